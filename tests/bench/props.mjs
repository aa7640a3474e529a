// Draw calls the prop libraries cost: meshes (glTF primitives, one draw each per pass) and triangles
// per prop, read straight from the files' JSON chunks.
//   node tests/bench/props.mjs [assets folder, default build/content/assets]
import { readFileSync } from 'node:fs';
import path from 'node:path';

const dir = process.argv[2] ?? 'build/content/assets';

function gltf(file) {
  const bytes = readFileSync(file);
  const length = bytes.readUInt32LE(12);
  return { json: JSON.parse(bytes.subarray(20, 20 + length).toString('utf8')), bytes: bytes.length };
}

for (const lib of ['nature', 'city', 'casino', 'animals']) {
  const { json, bytes } = gltf(path.join(dir, 'props', `${lib}.glb`));
  let meshes = 0, triangles = 0;
  const rows = json.scenes[json.scene ?? 0].nodes.map((n) => {
    const node = json.nodes[n];
    const prims = json.meshes[node.mesh].primitives;
    const tris = prims.reduce((t, p) => t + json.accessors[p.indices].count / 3, 0);
    meshes += prims.length;
    triangles += tris;
    return `  ${node.name.padEnd(40)} ${String(prims.length).padStart(3)} meshes ${String(tris).padStart(7)} triangles  `
      + prims.map((p) => json.materials[p.material].name).join(', ');
  });
  console.log(`${lib}: ${bytes} bytes, ${rows.length} props, ${meshes} meshes, ${triangles} triangles, `
    + `${json.materials.length} materials, ${json.textures?.length ?? 0} textures`);
  console.log(rows.join('\n'));
}

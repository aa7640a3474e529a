// Times the valley's mesh build in the wasm build under node: the core's geometry for a generated and
// built world, and copying every array out of wasm memory as the page does.
// Run: node tests/bench/meshes-wasm.mjs
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const dir = path.join(ROOT, 'build/wasm/core');
const create = createRequire(import.meta.url)(path.join(dir, 'vorna-core.js'));
const core = await create({ wasmBinary: readFileSync(path.join(dir, 'vorna-core.wasm')) });

const world = new core.World('genesis');
world.build('{}');

const runs = [];
let triangles = 0, vertices = 0, pieces = 0;
for (let i = 0; i < 7; i++) {
  const t = performance.now(), c = process.cpuUsage();
  const meshes = new core.WorldMeshes(world);
  const built = performance.now();
  const list = JSON.parse(meshes.meshes());
  const heap = core.HEAPU8.buffer;
  triangles = vertices = 0;
  for (const m of list) {
    for (const [name, size] of [['position', 3], ['normal', 3], ['uv', 2], ['color', 3], ['detail', 1]]) {
      if (m[name]) new Float32Array(heap, m[name], m.vertices * size).slice();
    }
    new Uint32Array(heap, m.index, m.indices).slice();
    triangles += m.indices / 3;
    vertices += m.vertices;
  }
  pieces = list.length;
  meshes.delete();
  const used = process.cpuUsage(c);
  runs.push({ build: built - t, copy: performance.now() - built, cpu: (used.user + used.system) / 1000 });
}
const median = (key) => runs.map((r) => r[key]).sort((a, b) => a - b)[3].toFixed(1);
console.log(`world meshes: ${pieces} pieces, ${vertices} vertices, ${triangles} triangles`);
console.log(`core build ${median('build')} ms, copy out ${median('copy')} ms (cpu of both ${median('cpu')} ms)`);
world.delete();

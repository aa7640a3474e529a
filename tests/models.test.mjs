// The generated models: every file loads with three.js's glTF loader in Chromium and holds the props,
// bones and clips the game asks for; the forge is deterministic and fails loudly. The contact sheets
// and the load figures are the models tool's (tests/bench).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, DEV, ROOT } from './lib/browser.mjs';
import { LIBRARIES } from './lib/props.mjs';
import { RIGS, openModelsPage, summariseLibrary, summariseRig, readPictures } from './lib/models.mjs';

const FORGE = path.join(ROOT, 'build/native/forge/vorna-forge');

const EXTENSIONS = {
  nature: ['EXT_meshopt_compression', 'EXT_texture_webp'],
  city: ['EXT_meshopt_compression', 'EXT_texture_webp', 'KHR_materials_emissive_strength', 'KHR_materials_ior', 'KHR_materials_specular'],
  casino: ['EXT_meshopt_compression', 'EXT_texture_webp', 'KHR_materials_emissive_strength'],
  animals: ['EXT_meshopt_compression', 'EXT_texture_webp'],
};
const BONES = ['Hips', 'Spine', 'Spine1', 'Neck', 'Head', 'LeftArm', 'RightArm', 'LeftForeArm', 'RightForeArm',
  'LeftHand', 'RightHand', 'LeftUpLeg', 'RightUpLeg', 'LeftLeg', 'RightLeg', 'LeftFoot', 'RightFoot'];
// Clip lengths in seconds: [shortest, longest] accepted.
const CLIPS = { run: [1.1, 1.3], walk: [1.6, 1.8], idle: [2, 8], clap: [6.7, 7.1], happy: [3.3, 3.7], sad: [4.8, 5.2] };

let server, browser, page;
const loaded = {}; // file -> summary from the page
const PUFF = ['puff', 'puffFar', 'puffFaint'];  // the puff trees, nearest first

before(async () => {
  browser = await launch();
  ({ server, page } = await openModelsPage(browser));
  for (const lib of [...Object.keys(LIBRARIES), 'natureFar', ...PUFF]) {
    loaded[lib] = await page.evaluate(summariseLibrary, `/assets/props/${lib}.glb`);
  }
  for (const rig of RIGS) loaded[rig] = await page.evaluate(summariseRig, `/assets/villains/${rig}.glb`);
  loaded.villainProps = await page.evaluate(summariseLibrary, '/assets/villains/props.glb');
});

after(async () => {
  await browser?.close();
  await server?.close();
});

test('prop libraries hold exactly the named props, one root each, standing centred on y = 0', () => {
  for (const [lib, names] of Object.entries(LIBRARIES)) {
    const { props } = loaded[lib];
    assert.deepEqual(props.map((p) => p.name).sort(), [...names].sort(), lib);
    assert.ok(props.some((p) => p.stored !== p.name), `${lib} has some duplicate-suffixed names`);
    for (const p of props) {
      const where = `${lib}/${p.name}`;
      assert.ok(Math.abs(p.min[1]) < 1e-3, `${where} base at ${p.min[1]}`);
      assert.ok(Math.abs(p.min[0] + p.max[0]) < 1e-3 && Math.abs(p.min[2] + p.max[2]) < 1e-3, `${where} footprint centred`);
      assert.ok(p.triangles > 0, where);
    }
  }
  assert.deepEqual(page.errors, [], 'every file loaded without a complaint');
});

test('prop sizes are natural metres', () => {
  const size = (lib, name) => {
    const p = loaded[lib].props.find((q) => q.name === name);
    return [0, 1, 2].map((i) => p.max[i] - p.min[i]);
  };
  // [library, prop, axis (0 x, 1 y, 2 z), low, high]
  const cases = [
    ['nature', 'CommonTree_1', 1, 4, 9], ['nature', 'Pine_3', 1, 6, 12], ['nature', 'Grass_Common_Tall', 1, 0.3, 1],
    ['nature', 'Rock_Medium_1', 0, 1.2, 3.5], ['nature', 'Mushroom_Common', 1, 0.15, 0.5],
    ['city', 'Car_06', 2, 3.6, 5], ['city', 'Van', 1, 1.9, 2.8], ['city', 'Bus_Stop_02', 0, 4, 5.6],
    ['city', 'Spotlight_02', 1, 4.5, 8], ['city', 'Eco_Building_Grid', 1, 30, 80],
    ['city', 'Regular_Building_TwistedTower_Large', 1, 50, 120], ['city', 'Fountain_03', 0, 5, 8],
    ['city', 'Palm_03', 1, 6, 13], ['casino', 'ATM_01', 1, 1.5, 2.4], ['casino', 'SafeBox_01', 1, 0.6, 1.4],
    ['casino', 'Slot_Machine_01', 1, 1.5, 2.5], ['animals', 'horse', 1, 1.5, 2.4], ['animals', 'chicken', 1, 0.3, 0.7],
    ['animals', 'deer', 1, 1.3, 2.2], ['animals', 'tiger', 2, 1.6, 2.8],
  ];
  for (const [lib, name, axis, lo, hi] of cases) {
    const s = size(lib, name)[axis];
    assert.ok(s >= lo && s <= hi, `${lib}/${name} axis ${axis} is ${s.toFixed(2)} m, wanted ${lo}..${hi}`);
  }
});

test('props seen from across the valley draw once or twice per pass', () => {
  // Skyline and plaza pieces stand in nearly every frame and shadow pass: meshes allowed each.
  const budget = {
    city: { Eco_Building_Grid: 1, Eco_Building_Slope: 1, Eco_Building_Terrace: 1, Regular_Building_TwistedTower_Large: 1,
      Palm_03: 1, Spotlight_02: 1, Fountain_03: 2, Bus_Stop_02: 2 },
    casino: { Flower_03: 1, ATM_01: 2, SafeBox_01: 1 },
  };
  for (const [lib, props] of Object.entries(budget)) {
    for (const [name, most] of Object.entries(props)) {
      const p = loaded[lib].props.find((q) => q.name === name);
      assert.ok(p.meshes <= most, `${lib}/${name} has ${p.meshes} meshes, at most ${most} wanted`);
    }
  }
});

test('extensions used and required, and the material facts of each library', () => {
  for (const lib of Object.keys(LIBRARIES)) {
    assert.deepEqual([...loaded[lib].used].sort(), EXTENSIONS[lib], lib);
    assert.deepEqual(loaded[lib].required, ['EXT_texture_webp', 'EXT_meshopt_compression'], lib);
  }
  // Nature: one textured material per prop, named after it, so that every prop draws once; leaves,
  // bark and flowers keep their cut-outs, only the stones and the mushroom are solid.
  const nature = loaded.nature.materials;
  assert.deepEqual(nature.map((m) => m.name).sort(), [...LIBRARIES.nature].sort(), 'nature: a material per prop');
  assert.ok(loaded.nature.props.every((p) => p.meshes === 1), 'nature: one mesh per prop');
  assert.ok(nature.every((m) => m.meshes === 1 && m.textured), 'nature: one mesh per material, all textured');
  const solid = ['Mushroom_Common', 'Pebble_Round_3', 'Rock_Medium_1', 'Rock_Medium_2', 'Rock_Medium_3'];
  for (const m of nature) assert.equal(m.alphaTest > 0, !solid.includes(m.name), `nature ${m.name} masked`);
  const city = loaded.city.materials;
  assert.equal(city.length, 16, 'city has sixteen materials');
  assert.ok(city.every((m) => m.meshes >= 2), 'city materials are shared');
  for (const name of ['Billboard', 'scrolling text', 'Car_Color', 'Car_Headlights', 'Car_Taillights', 'Emissive', 'Roads']) {
    assert.ok(city.some((m) => m.name === name), `city material ${name}`);
  }
  assert.ok(city.some((m) => m.transparent && m.opacity === 0.5), 'city glass blends at opacity 0.5');
  const animals = loaded.animals.materials;
  assert.ok(animals.length === 1 && animals[0].textured && animals[0].meshes === 7, 'animals share one textured material');
});

test('rigs: skinned humanoids, each one mesh (one draw), with the named bones and six looping clips of the stated lengths', () => {
  for (const rig of RIGS) {
    const r = loaded[rig];
    assert.equal(r.skinned, 1, rig);
    for (const b of BONES) assert.ok(r.bones.includes(b), `${rig} bone ${b}`);
    assert.deepEqual(Object.keys(r.clips).sort(), Object.keys(CLIPS).sort(), rig);
    for (const [name, [lo, hi]] of Object.entries(CLIPS)) {
      const d = r.clips[name].duration;
      assert.ok(d >= lo && d <= hi, `${rig} ${name} lasts ${d}`);
    }
  }
});

test('the villains\' props: one mesh each on one shared material, kept where they were modelled', () => {
  const { props, materials } = loaded.villainProps;
  assert.deepEqual(props.map((p) => p.name).sort(), ['banknote', 'clipboard', 'dirtRing', 'printer', 'printerWheel']);
  for (const p of props) assert.equal(p.meshes, 1, p.name);
  assert.equal(materials.length, 1);
  // the dirt ring sits half sunk round its hole, the banknote and the clipboard turn about their middles
  const at = Object.fromEntries(props.map((p) => [p.name, p]));
  assert.ok(at.dirtRing.min[1] < 0 && at.dirtRing.max[1] > 0);
  for (const name of ['banknote', 'clipboard']) {
    for (let axis = 0; axis < 3; axis++) assert.ok(Math.abs(at[name].min[axis] + at[name].max[axis]) < 0.1, `${name} axis ${axis}`);
  }
  assert.deepEqual(page.errors, []);
});

test('rig clips read at a glance', () => {
  for (const rig of RIGS) {
    const { clips: c, height: h } = loaded[rig];
    const m = (clip) => `${rig} ${clip}: ${JSON.stringify(c[clip], (k, v) => (typeof v === 'number' ? +v.toFixed(3) : v))} h ${h.toFixed(2)}`;
    assert.ok(c.clap.minHands < 0.08 * h && c.clap.maxHands > 0.15 * h, `hands meet and part in ${m('clap')}`);
    assert.ok(c.walk.swing > 0 && c.run.swing > 0, `opposite arm and leg swing in ${m('walk')} ${m('run')}`);
    assert.ok(c.run.headLean > c.walk.headLean + 0.03 * h, `run leans more than walk: ${m('walk')} ${m('run')}`);
    assert.ok(c.happy.handTop > 0, `hands above the head in ${m('happy')}`);
    assert.ok(c.happy.bob[1] - c.happy.bob[0] > 0.03 * h, `bounces in ${m('happy')}`);
    assert.ok(c.sad.headLean > c.idle.headLean + 0.02 * h, `slumps in ${m('sad')} vs ${m('idle')}`);
    assert.ok(c.idle.bob[1] - c.idle.bob[0] < 0.02 * h, `stays in place in ${m('idle')}`);
  }
});

test('every tree of the woods has a far model of its size with at most half its triangles', () => {
  const near = new Map(loaded.nature.props.map((p) => [p.name, p]));
  const trees = loaded.natureFar.props.map((p) => p.name).sort();
  assert.deepEqual(trees, LIBRARIES.nature.filter((n) => /Tree|Pine/.test(n)).sort());
  for (const far of loaded.natureFar.props) {
    const full = near.get(far.name);
    assert.ok(far.meshes === 1 && far.triangles <= full.triangles / 2, `${far.name}: ${far.triangles} of ${full.triangles}`);
    const size = (p) => p.max.map((v, i) => v - p.min[i]);
    size(far).forEach((v, i) => assert.ok(Math.abs(v - size(full)[i]) < 0.08 * size(full)[i], `${far.name} size ${size(far)} vs ${size(full)}`));
  }
});

test('puff trees: six at each detail, one mesh and material each, about the same size, fewer triangles farther away', () => {
  const names = ['puff0', 'puff1', 'puff2', 'puff3', 'puff4', 'puff5'];
  const size = (p) => p.max.map((v, i) => v - p.min[i]);
  const [near] = PUFF.map((lib) => loaded[lib]);
  PUFF.forEach((lib, i) => {
    const { props, materials } = loaded[lib];
    assert.deepEqual(props.map((p) => p.name), names, lib);
    assert.ok(props.every((p) => p.meshes === 1 && Math.abs(p.min[1]) < 1e-3), `${lib}: one mesh standing on y = 0`);
    assert.ok(materials.length === 1 && materials[0].textured && materials[0].alphaTest === 0, `${lib}: one solid textured material`);
    props.forEach((p, k) => {
      // the bare icosahedra of the faintest are up to a fifth narrower across their faces
      size(p).forEach((v, axis) => assert.ok(Math.abs(v - size(near.props[k])[axis]) < 0.2 * v, `${lib}/${p.name} size ${size(p)}`));
      assert.ok(p.triangles > 0 && size(p)[1] > 4 && size(p)[1] < 6, `${lib}/${p.name}: ${size(p)[1]} m tall`);
      if (i > 0) assert.ok(p.triangles < loaded[PUFF[i - 1]].props[k].triangles, `${lib}/${p.name} lighter than ${PUFF[i - 1]}`);
    });
  });
});

test('the game reads each model picture as the loader alone does, and a picture several files carry once', async () => {
  const files = JSON.parse(readFileSync(path.join(DEV, 'assets/models.json'), 'utf8')).map((f) => `/assets/${f}`);
  const read = await page.evaluate(readPictures, files);
  for (const [file, textures] of Object.entries(read)) {
    assert.ok(textures.length > 0 && textures.every((t) => t.same && t.flipY), `${file}: ${JSON.stringify(textures)}`);
  }
  // the far trees wear the near trees' bark and leaves: no picture of their own
  const near = new Set(read['/assets/props/nature.glb'].map((t) => t.source));
  assert.ok(read['/assets/props/natureFar.glb'].every((t) => near.has(t.source)), 'natureFar decodes pictures of its own');
  const puffs = PUFF.map((lib) => read[`/assets/props/${lib}.glb`][0].source);
  assert.equal(new Set(puffs).size, 1, 'the puff trees share one picture');
});

// The build made build/dev/assets with a run of its own; one more run here must match it byte for byte.
test('the forge writes byte-identical files run to run', () => {
  const built = path.join(DEV, 'assets');
  assert.ok(statSync(FORGE).mtimeMs <= statSync(path.join(built, 'models.json')).mtimeMs,
    'build/dev/assets is older than the forge: rebuild the page tree (scripts/assemble.sh)');
  const dir = mkdtempSync(path.join(os.tmpdir(), 'forge-'));
  try {
    const t0 = performance.now();
    execFileSync(FORGE, [dir]);
    const ms = performance.now() - t0;
    const files = ['props', 'villains', 'textures'].flatMap((d) => readdirSync(path.join(dir, d)).map((f) => `${d}/${f}`));
    assert.equal(files.length, 18);
    // the list the page loads ahead names every model
    assert.deepEqual(JSON.parse(readFileSync(path.join(dir, 'models.json'), 'utf8')).sort(), files.filter((f) => f.endsWith('.glb')).sort());
    files.push('models.json');
    for (const f of files) assert.ok(readFileSync(path.join(dir, f)).equals(readFileSync(path.join(built, f))), f);
    console.log(`forge: generation ${ms.toFixed(0)} ms for all ${files.length} files`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('the forge fails loudly and leaves nothing when it cannot write', () => {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'forge-bad-'));
  try {
    writeFileSync(path.join(dir, 'props'), 'a file where a folder should be');
    const run = spawnSync(FORGE, [dir], { encoding: 'utf8' });
    assert.notEqual(run.status, 0);
    assert.match(run.stderr, /cannot write .*props/);
    assert.deepEqual(readdirSync(dir), ['props']);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

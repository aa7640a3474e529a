// The generated models: every file loads with three.js's glTF loader in Chromium and holds the props,
// bones and clips the game asks for; the forge is deterministic and fails loudly; a contact sheet of
// every prop and every rig clip is rendered to build/shots for a look.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync, mkdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, open, CONTENT, DEV, SHOTS, ROOT } from './lib/browser.mjs';
import { LIBRARIES } from './lib/props.mjs';

const FORGE = path.join(ROOT, 'build/native/forge/vorna-forge');

const EXTENSIONS = {
  nature: ['EXT_meshopt_compression', 'EXT_texture_webp'],
  city: ['EXT_meshopt_compression', 'EXT_texture_webp', 'KHR_materials_emissive_strength', 'KHR_materials_ior', 'KHR_materials_specular'],
  casino: ['EXT_meshopt_compression', 'EXT_texture_webp', 'KHR_materials_emissive_strength'],
  animals: ['EXT_meshopt_compression', 'EXT_texture_webp'],
};
const RIGS = ['banker', 'sec', 'irs', 'fed'];
const BONES = ['Hips', 'Spine', 'Spine1', 'Neck', 'Head', 'LeftArm', 'RightArm', 'LeftForeArm', 'RightForeArm',
  'LeftHand', 'RightHand', 'LeftUpLeg', 'RightUpLeg', 'LeftLeg', 'RightLeg', 'LeftFoot', 'RightFoot'];
// Clip lengths in seconds: [shortest, longest] accepted.
const CLIPS = { run: [1.1, 1.3], walk: [1.6, 1.8], idle: [2, 8], clap: [6.7, 7.1], happy: [3.3, 3.7], sad: [4.8, 5.2] };

const PAGE = `<!doctype html><html><head><link rel="icon" href="data:,"><style>
body{margin:0;background:#dfe9f2;font:13px sans-serif}
.cell{position:absolute;color:#223;text-align:center;pointer-events:none}
</style>
<script type="importmap">{"imports":{"three":"/vendor/three/build/three.module.js",
"three/addons/":"/vendor/three/examples/jsm/"}}</script></head><body>
<script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { MeshoptDecoder } from 'three/addons/libs/meshopt_decoder.module.js';
window.THREE = THREE;
window.loader = new GLTFLoader().setMeshoptDecoder(MeshoptDecoder);
window.ready = true;
</script></body></html>`;

let server, browser, page;
const loaded = {}; // file -> summary from the page

before(async () => {
  server = await serve(DEV, { '/models.html': (req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(PAGE);
  } });
  browser = await launch();
  page = await open(browser, server.url + 'models.html', { width: 1600, height: 1000 });
  await page.waitForFunction(() => window.ready === true);
  for (const lib of [...Object.keys(LIBRARIES), 'natureFar']) {
    loaded[lib] = await page.evaluate(summariseLibrary, `/assets/props/${lib}.glb`);
  }
  for (const rig of RIGS) loaded[rig] = await page.evaluate(summariseRig, `/assets/villains/${rig}.glb`);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Runs in the page: loads a prop library the way the game does and describes every prop.
async function summariseLibrary(url) {
  const { THREE, loader } = window;
  const t0 = performance.now();
  const gltf = await loader.loadAsync(url);
  const ms = performance.now() - t0;
  const meshesOf = new Map();
  const props = gltf.scene.children.map((root) => {
    root.position.set(0, 0, 0);
    root.rotation.set(0, 0, 0);
    root.scale.set(1, 1, 1);
    root.updateMatrixWorld(true);
    const box = new THREE.Box3().setFromObject(root);
    let triangles = 0, meshes = 0;
    root.traverse((o) => {
      if (!o.isMesh) return;
      meshes++;
      triangles += (o.geometry.index ? o.geometry.index.count : o.geometry.attributes.position.count) / 3;
      for (const m of [o.material].flat()) meshesOf.set(m, (meshesOf.get(m) ?? 0) + 1);
    });
    return { name: root.userData.prop, stored: root.userData.name, min: box.min.toArray(), max: box.max.toArray(), meshes, triangles };
  });
  const materials = [...meshesOf].map(([m, meshes]) => ({
    name: m.name, meshes, textured: !!m.map, alphaTest: m.alphaTest, transparent: m.transparent,
    opacity: m.opacity, emissive: m.emissive.r + m.emissive.g + m.emissive.b,
  }));
  const json = gltf.parser.json;
  return { ms, props, materials, used: json.extensionsUsed ?? [], required: json.extensionsRequired ?? [] };
}

// Runs in the page: loads a rig, lists its bones and clips, and measures poses the clips must show.
async function summariseRig(url) {
  const { THREE, loader } = window;
  const t0 = performance.now();
  const gltf = await loader.loadAsync(url);
  const ms = performance.now() - t0;
  const model = gltf.scene;
  const bones = [];
  let skinned = 0;
  model.traverse((o) => { if (o.isBone) bones.push(o.name); if (o.isSkinnedMesh) skinned++; });
  const height = new THREE.Box3().setFromObject(model).getSize(new THREE.Vector3()).y;
  const mixer = new THREE.AnimationMixer(model);
  const at = (name) => model.getObjectByName(name).getWorldPosition(new THREE.Vector3());
  // Samples a clip and reports what a glance would judge: hands apart or together, arm and leg swing,
  // how high the hands go, how far the head leans and how much the body bobs.
  const sample = (clip) => {
    mixer.stopAllAction();
    const action = mixer.clipAction(clip);
    action.play();
    const out = { minHands: Infinity, maxHands: 0, swing: 0, handTop: -Infinity, headLean: 0, bob: [Infinity, -Infinity] };
    for (let i = 0; i < 60; i++) {
      mixer.setTime((clip.duration * i) / 60);
      model.updateMatrixWorld(true);
      const lh = at('LeftHand'), rh = at('RightHand'), hips = at('Hips'), head = at('Head');
      const d = lh.distanceTo(rh);
      out.minHands = Math.min(out.minHands, d);
      out.maxHands = Math.max(out.maxHands, d);
      // opposite arm and leg: the left hand is ahead when the right foot is ahead
      out.swing += (lh.z - rh.z) * (at('RightFoot').z - at('LeftFoot').z);
      out.handTop = Math.max(out.handTop, Math.min(lh.y, rh.y) - head.y);
      out.headLean += (head.z - hips.z) / 60;
      out.bob = [Math.min(out.bob[0], hips.y), Math.max(out.bob[1], hips.y)];
    }
    action.stop();
    return out;
  };
  const clips = Object.fromEntries(gltf.animations.map((c) => [c.name, { duration: c.duration, ...sample(c) }]));
  return { ms, bones, skinned, height, clips };
}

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

test('rigs: skinned humanoids with the named bones and six looping clips of the stated lengths', () => {
  for (const rig of RIGS) {
    const r = loaded[rig];
    assert.equal(r.skinned >= 1, true, rig);
    for (const b of BONES) assert.ok(r.bones.includes(b), `${rig} bone ${b}`);
    assert.deepEqual(Object.keys(r.clips).sort(), Object.keys(CLIPS).sort(), rig);
    for (const [name, [lo, hi]] of Object.entries(CLIPS)) {
      const d = r.clips[name].duration;
      assert.ok(d >= lo && d <= hi, `${rig} ${name} lasts ${d}`);
    }
  }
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

test('the forge writes byte-identical files run to run', () => {
  const a = mkdtempSync(path.join(os.tmpdir(), 'forge-a-'));
  const b = mkdtempSync(path.join(os.tmpdir(), 'forge-b-'));
  try {
    const t0 = performance.now();
    execFileSync(FORGE, [a]);
    const ms = performance.now() - t0;
    execFileSync(FORGE, [b]);
    const files = ['props', 'villains'].flatMap((d) => readdirSync(path.join(a, d)).map((f) => `${d}/${f}`));
    assert.equal(files.length, 9);
    for (const f of files) assert.ok(readFileSync(path.join(a, f)).equals(readFileSync(path.join(b, f))), f);
    console.log(`forge: generation ${ms.toFixed(0)} ms for all nine files`);
  } finally {
    rmSync(a, { recursive: true, force: true });
    rmSync(b, { recursive: true, force: true });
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

test('figures and contact sheets', async () => {
  for (const [file, r] of Object.entries(loaded)) {
    const url = RIGS.includes(file) ? `villains/${file}.glb` : `props/${file}.glb`;
    const bytes = readFileSync(path.join(CONTENT, 'assets', url)).length;
    console.log(`${url}: ${bytes} bytes, loaded and parsed in ${r.ms.toFixed(0)} ms`);
    for (const p of r.props ?? []) console.log(`  ${p.name}: ${p.meshes} meshes, ${p.triangles} triangles`);
  }
  mkdirSync(SHOTS, { recursive: true });
  for (const lib of Object.keys(LIBRARIES)) {
    await page.evaluate(renderSheet, { urls: [`/assets/props/${lib}.glb`], clips: false });
    await page.screenshot({ path: path.join(SHOTS, `models-${lib}.png`) });
  }
  await page.evaluate(renderSheet, { urls: RIGS.map((r) => `/assets/villains/${r}.glb`), clips: true });
  await page.screenshot({ path: path.join(SHOTS, 'models-rigs.png') });
  assert.deepEqual(page.errors, []);
  for (const f of ['nature', 'city', 'casino', 'animals', 'rigs']) assert.ok(existsSync(path.join(SHOTS, `models-${f}.png`)));
});

// Runs in the page: draws every prop (or every rig in every clip, posed mid-clip with the game's toy
// proportions) in a grid of labelled cells.
async function renderSheet({ urls, clips }) {
  const { THREE, loader } = window;
  document.querySelectorAll('canvas,.cell').forEach((e) => e.remove());
  const W = 1600, H = 1000;
  const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
  renderer.setSize(W, H);
  renderer.toneMapping = THREE.NeutralToneMapping;
  renderer.setClearColor(0xdfe9f2);
  document.body.appendChild(renderer.domElement);
  const items = [];
  for (const url of urls) {
    const gltf = await loader.loadAsync(url);
    if (!clips) {
      for (const root of [...gltf.scene.children]) {
        root.position.set(0, 0, 0);
        items.push({ label: root.name, object: root });
      }
      continue;
    }
    for (const clip of gltf.animations) {
      const model = (await loader.loadAsync(url)).scene;
      const mixer = new THREE.AnimationMixer(model);
      mixer.clipAction(clip).play();
      mixer.setTime(clip.duration * 0.37);
      const toy = (name, s) => model.getObjectByName(name)?.scale.set(...s);
      toy('Head', [3.2, 3.2, 3.2]);
      for (const b of ['LeftArm', 'RightArm', 'LeftUpLeg', 'RightUpLeg']) toy(b, [1.6, 1, 1.6]);
      toy('Spine', [1.25, 1, 1.25]);
      model.scale.set(1.6, 1, 1.6);
      model.traverse((o) => { if (o.isMesh) o.frustumCulled = false; });
      items.push({ label: `${url.split('/').pop()} ${clip.name}`, object: model });
    }
  }
  const cols = Math.ceil(Math.sqrt(items.length * W / H)), rows = Math.ceil(items.length / cols);
  const cw = Math.floor(W / cols), ch = Math.floor(H / rows);
  renderer.setScissorTest(true);
  for (const [i, { label, object }] of items.entries()) {
    const scene = new THREE.Scene();
    scene.add(new THREE.HemisphereLight(0xffffff, 0x8a7a66, 1.6));
    const sun = new THREE.DirectionalLight(0xffffff, 2.2);
    sun.position.set(3, 5, 4);
    scene.add(sun, object);
    object.updateMatrixWorld(true);
    const box = new THREE.Box3().setFromObject(object);
    const sphere = box.getBoundingSphere(new THREE.Sphere());
    const camera = new THREE.PerspectiveCamera(30, cw / ch, 0.01, 5000);
    const dir = new THREE.Vector3(0.55, 0.35, 1).normalize();
    camera.position.copy(sphere.center).addScaledVector(dir, sphere.radius / Math.sin((15 * Math.PI) / 180) * 1.02);
    camera.lookAt(sphere.center);
    const x = (i % cols) * cw, y = Math.floor(i / cols) * ch;
    renderer.setViewport(x, H - y - ch, cw, ch);
    renderer.setScissor(x, H - y - ch, cw, ch);
    renderer.render(scene, camera);
    const tag = document.createElement('div');
    tag.className = 'cell';
    tag.style.cssText = `left:${x}px;top:${y + ch - 18}px;width:${cw}px`;
    const s = box.getSize(new THREE.Vector3());
    tag.textContent = `${label}  ${s.x.toFixed(1)}×${s.y.toFixed(1)}×${s.z.toFixed(1)} m`;
    document.body.appendChild(tag);
  }
}

// The generated models in a bare page with three.js's glTF loader: each file read the way the game
// loads it (and as the loader alone reads it, for its pictures), and contact sheets of every prop and rig clip. Shared by the models test and its bench tool.
import { serve, open, DEV } from './browser.mjs';

export const RIGS = ['banker', 'sec', 'irs', 'fed'];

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
import { EmbeddedPictures } from '/js/pictures.js';
window.THREE = THREE;
const pictures = new Map();
window.loader = new GLTFLoader().setMeshoptDecoder(MeshoptDecoder).register((parser) => new EmbeddedPictures(parser, pictures));
window.plainLoader = new GLTFLoader().setMeshoptDecoder(MeshoptDecoder);
window.ready = true;
</script></body></html>`;

// Serves the page tree with the bare page at /models.html, and opens it.
export async function openModelsPage(browser) {
  const server = await serve(DEV, { '/models.html': (req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(PAGE);
  } });
  const page = await open(browser, server.url + 'models.html', { width: 1600, height: 1000 });
  await page.waitForFunction(() => window.ready === true);
  return { server, page };
}

// Runs in the page: loads a prop library the way the game does and describes every prop.
export async function summariseLibrary(url) {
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
export async function summariseRig(url) {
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

// Runs in the page: each file's textures in order, as the game's loader and the loader alone read
// them: whether each pair has the same pixels, and each of the game's textures' source picture by a
// number shared across the files (one number, one decoded picture).
export async function readPictures(urls) {
  const { loader, plainLoader } = window;
  const pixels = (bitmap) => {
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    return g.getImageData(0, 0, bitmap.width, bitmap.height).data;
  };
  const textures = async (from, url) => (await from.loadAsync(url)).parser.getDependencies('texture');
  const ids = new Map();
  const out = {};
  for (const url of urls) {
    const [game, plain] = [await textures(loader, url), await textures(plainLoader, url)];
    out[url] = game.map((t, i) => {
      const [a, b] = [pixels(t.image), pixels(plain[i].image)];
      const same = t.image.width === plain[i].image.width && t.image.height === plain[i].image.height
        && a.every((v, k) => v === b[k]);
      if (!ids.has(t.source)) ids.set(t.source, ids.size);
      return { same, source: ids.get(t.source), flipY: t.flipY === plain[i].flipY };
    });
  }
  return out;
}

// Runs in the page: draws every prop (or every rig in every clip, posed mid-clip with the game's toy
// proportions) in a grid of labelled cells.
export async function renderSheet({ urls, clips }) {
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

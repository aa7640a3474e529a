// The scene's look: renderer, fog, lens, sky dome, environment light, sun and sky lights with a shadow
// box that rides with the focus point, clouds, graphics levels, sizing and the per-frame look updates.
import { THREE, mat } from './kit.js';
import { Rng } from './rng.js';
import { EffectComposer } from 'three/addons/postprocessing/EffectComposer.js';
import { RenderPass } from 'three/addons/postprocessing/RenderPass.js';
import { BloomPass } from './bloom.js';

// The sun's shadow map has `shadow` texels a side over a box `shadowBox` metres wide round the focus.
// Props are drawn as far as `reach` metres from the camera, ground cover as far as `coverReach`, the
// towers on the skyline as far as `skylineReach`; puff trees beyond `detail` metres wear their lighter
// model, the woods' trees beyond `woodDetail`, terrain tiles beyond `groundDetail` their lighter cover. The coins cast shadows where `coinShadows` and
// have `coinSides` round; each cloud puff has `cloudSides` round. The snake's eyes, mouth and hat
// cast shadows beside its skull where `faceShadows`.
export const GFX = {
  high: {
    dpr: 1.5, shadow: 4096, shadowBox: 110, bloom: true, reach: 720, coverReach: 160, skylineReach: 720,
    detail: 90, woodDetail: 720, groundDetail: 720, coinShadows: true, coinSides: 32, cloudSides: 14,
    faceShadows: true,
  },
  medium: {
    dpr: 1, shadow: 2048, shadowBox: 110, bloom: false, reach: 320, coverReach: 110, skylineReach: 720,
    detail: 60, woodDetail: 60, groundDetail: 60, coinShadows: false, coinSides: 18, cloudSides: 12,
    faceShadows: true,
  },
  low: {
    dpr: 0.75, shadow: 1024, shadowBox: 80, bloom: false, reach: 140, coverReach: 70, skylineReach: 400,
    detail: 25, woodDetail: 25, groundDetail: 0, coinShadows: false, coinSides: 10, cloudSides: 8,
    faceShadows: false,
  },
};

export const FOG = { color: '#eaf0ff', near: 170, far: 720 };
export const SUN_DIR = new THREE.Vector3(0.45, 0.85, 0.55).normalize();
const SUN_DISTANCE = 120;
const ENV_INTENSITY = 0.7;

// Multisampling on a software rasteriser doubles a frame's cost, and its first frames into a
// multisampled half-float target (High's bloom) take minutes; there the game draws without it.
export function softwareGpu(gpu) {
  return /swiftshader|llvmpipe|softpipe|software/i.test(gpu);
}

// The game's WebGL 2 context and the GPU's name. The name is read from a context without
// multisampling on the game's canvas, which the game keeps on a software rasteriser; on any other GPU
// a multisampled context on a fresh canvas in its place is made instead. The desktop host names the
// GPU itself, as its web view masks the name.
function gameContext(canvas, preserveDrawingBuffer) {
  const attributes = (antialias) => ({
    alpha: false, depth: true, stencil: false, antialias, premultipliedAlpha: true, preserveDrawingBuffer,
    powerPreference: 'high-performance',
  });
  const named = globalThis.__VORNA__?.gpu;
  if (typeof named === 'string' && named) return { gpu: named, gl: webgl2(canvas, attributes(!softwareGpu(named))) };
  const probe = webgl2(canvas, attributes(false));
  const info = probe.getExtension('WEBGL_debug_renderer_info');
  const gpu = String(probe.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : probe.RENDERER));
  if (softwareGpu(gpu)) return { gpu, gl: probe };
  probe.getExtension('WEBGL_lose_context')?.loseContext();
  const fresh = canvas.cloneNode();
  canvas.replaceWith(fresh);
  return { gpu, gl: webgl2(fresh, attributes(true)) };
}

function webgl2(canvas, attributes) {
  const gl = canvas.getContext('webgl2', attributes);
  if (!gl) throw new Error('this browser cannot draw with WebGL 2');
  return gl;
}

const SKY_VERTEX = /* glsl */`
varying vec3 vDir;
void main() {
  vDir = position;
  gl_Position = (projectionMatrix * modelViewMatrix * vec4(position, 1.0)).xyww; // on the far plane
}`;

const SKY_FRAGMENT = /* glsl */`
uniform vec3 top, mid, hor, sd, sc;
varying vec3 vDir;
void main() {
  vec3 d = normalize(vDir);
  vec3 c = mix(hor, mid, smoothstep(-0.03, 0.12, d.y));
  c = mix(c, top, smoothstep(0.12, 0.6, d.y));
  float s = max(dot(d, sd), 0.0);
  c += sc * (0.35 * pow(s, 24.0) + 0.5 * pow(s, 400.0));
  gl_FragColor = vec4(min(c, vec3(0.97)), 1.0);
  #include <colorspace_fragment>
}`;

function skyMaterial() {
  return new THREE.ShaderMaterial({
    uniforms: {
      top: { value: new THREE.Color('#5aa8ff') },
      mid: { value: new THREE.Color('#a8d6ff') },
      hor: { value: new THREE.Color('#fdf1e2') },
      sd: { value: new THREE.Vector3(0.45, 0.55, -0.7).normalize() },
      sc: { value: new THREE.Color('#fff6d8') },
    },
    vertexShader: SKY_VERTEX,
    fragmentShader: SKY_FRAGMENT,
    side: THREE.BackSide,
    depthWrite: false,
    toneMapped: false,
  });
}

function makeSky() {
  const sky = new THREE.Mesh(new THREE.SphereGeometry(1800, 48, 24), skyMaterial());
  sky.name = 'sky';
  sky.renderOrder = -10;
  sky.frustumCulled = false;
  return sky;
}

// sides round -> the cloud puff of that many, made when a graphics level first asks for it
const puffShapes = {};
function puffShape(sides) {
  puffShapes[sides] ??= new THREE.SphereGeometry(1, sides, Math.round(0.7 * sides));
  return puffShapes[sides];
}

// 22 clouds from the fixed stream 77, the same sky over every world. Every puff is an instance of
// one sphere, so the whole sky of clouds is a single draw.
function makeClouds() {
  const rng = new Rng(77);
  const puffs = [];
  const cloud = new THREE.Object3D();
  const puff = new THREE.Object3D();
  cloud.add(puff);
  for (let c = 0; c < 22; c++) {
    const n = 6 + rng.int(0, 3);
    const size = rng.range(18, 34);
    const shapes = [];
    for (let i = 0; i < n; i++) {
      const t = i / (n - 1) - 0.5;
      const r = size * (0.22 + 0.2 * (1 - 1.6 * Math.abs(t))) * rng.range(0.8, 1.2);
      const y = 0.25 * r + rng.range(0, 0.12 * size);
      shapes.push({ r, x: t * 1.6 * size, y, z: rng.range(-0.25, 0.25) * size });
    }
    const a = rng.range(0, 6.28);
    const d = rng.range(380, 900);
    cloud.position.set(Math.cos(a) * d, rng.range(110, 220), Math.sin(a) * d);
    cloud.lookAt(0, cloud.position.y, 0);
    for (const { r, x, y, z } of shapes) {
      puff.position.set(x, y, z);
      puff.scale.set(r, 0.8 * r, r);
      cloud.updateMatrixWorld(true);
      puffs.push(puff.matrixWorld.clone());
    }
  }
  const material = mat({ color: '#ffffff', rough: 1, emissive: '#dfe8ff', emissiveIntensity: 0.35, fog: false });
  const clouds = new THREE.InstancedMesh(puffShape(GFX.high.cloudSides), material, puffs.length);
  puffs.forEach((m, i) => clouds.setMatrixAt(i, m));
  clouds.computeBoundingSphere();
  clouds.name = 'clouds';
  return clouds;
}

// The shadow pass's depth material, one for each kind of object. With one for all, as three.js has,
// every switch between a plain, batched, instanced and skinned caster looks the depth program up
// again. Materials cut out by alpha testing keep three.js's own, which takes their cut-out along.
const DEPTH_KINDS = new Map();

function depthMaterialOf(object) {
  const materials = Array.isArray(object.material) ? object.material : [object.material];
  if (materials.some((m) => m.alphaTest > 0)) return undefined;
  const kind = object.isInstancedMesh ? 'instanced' : object.isBatchedMesh ? 'batched' : object.isSkinnedMesh ? 'skinned' : 'plain';
  if (!DEPTH_KINDS.has(kind)) DEPTH_KINDS.set(kind, new THREE.MeshDepthMaterial());
  return DEPTH_KINDS.get(kind);
}

function giveDepthMaterial(object) {
  if (object.isMesh && object.castShadow && object.customDepthMaterial === undefined) object.customDepthMaterial = depthMaterialOf(object);
}

export class Look {
  constructor(canvas, { test, shot }) {
    this.fixedSize = test && !shot;
    this.level = 'high';
    this.composer = null;
    this.fovOffset = 0;  // the player's degrees on top of every view's lens

    const { gpu, gl } = gameContext(canvas, Boolean(test));
    this.gpu = gpu;
    this.multisample = !softwareGpu(gpu);
    this.renderer = new THREE.WebGLRenderer({ canvas: gl.canvas, context: gl });
    this.canvas = gl.canvas;
    this.renderer.toneMapping = THREE.NeutralToneMapping;
    this.renderer.toneMappingExposure = 1;
    this.renderer.outputColorSpace = THREE.SRGBColorSpace;
    this.renderer.shadowMap.enabled = true;
    this.renderer.shadowMap.type = THREE.PCFShadowMap;

    this.scene = new THREE.Scene();
    this.scene.fog = new THREE.Fog(FOG.color, FOG.near, FOG.far);
    this.camera = new THREE.PerspectiveCamera(60, 16 / 9, 0.1, 2400);

    this.sky = makeSky();
    this.sun = new THREE.DirectionalLight('#fff0d6', 2.3);
    this.sun.castShadow = true;
    Object.assign(this.sun.shadow.camera, { near: 1, far: 260 });
    Object.assign(this.sun.shadow, { bias: -0.0004, normalBias: 0.04, intensity: 0.5 });
    this.fitShadowBox();
    this.hemi = new THREE.HemisphereLight('#d6e8ff', '#e9d6b8', 0.95);
    this.clouds = makeClouds();
    this.scene.add(this.sky, this.sun, this.sun.target, this.hemi, this.clouds);
  }

  applyGfx(level = this.level) {
    this.level = level;
    const g = GFX[level];
    this.renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, g.dpr));
    this.sun.shadow.mapSize.set(g.shadow, g.shadow);
    this.fitShadowBox();
    this.clouds.geometry = puffShape(g.cloudSides);
    this.sun.shadow.map?.dispose();
    this.sun.shadow.map = null;
    this.dropBloom();
    if (g.bloom) this.composer = this.bloomChain();
  }

  fitShadowBox() {
    const half = GFX[this.level].shadowBox / 2;
    Object.assign(this.sun.shadow.camera, { left: -half, right: half, top: half, bottom: -half });
    this.sun.shadow.camera.updateProjectionMatrix();
  }

  bloomChain() {
    const size = this.renderer.getDrawingBufferSize(new THREE.Vector2());
    const target = new THREE.WebGLRenderTarget(size.x, size.y, { type: THREE.HalfFloatType, samples: this.multisample ? 4 : 0 });
    const composer = new EffectComposer(this.renderer, target);
    composer.setPixelRatio(1); // the target is already in drawing-buffer pixels
    composer.addPass(new RenderPass(this.scene, this.camera));
    composer.addPass(new BloomPass(0.2, 0.4, 0.94));
    return composer;
  }

  dropBloom() {
    if (!this.composer) return;
    for (const pass of this.composer.passes) pass.dispose();
    this.composer.dispose();
    this.composer = null;
  }

  resize() {
    const [w, h] = this.fixedSize ? [1280, 720] : [window.innerWidth, window.innerHeight];
    this.renderer.setSize(w, h, !this.fixedSize);
    this.camera.aspect = w / h;
    this.camera.updateProjectionMatrix();
    this.applyGfx();
  }

  // The environment light: the sky over a grass-green floor, prefiltered by the forge. Materials that
  // set an environment strength of their own (the water's 1.4) take the map as theirs: the renderer
  // gives those that borrow the scene's the scene's strength every frame.
  useEnvironment(map, ownStrength = []) {
    this.scene.environment = map;
    this.scene.environmentIntensity = ENV_INTENSITY;
    for (const m of ownStrength) m.envMap = map;
  }

  // Builds the program of every material in the scene while the loading card is up, in parallel
  // where the driver can. With the glow the scene is drawn into the chain's picture, not the canvas,
  // which keys other programs (no tone mapping, linear colour): those are built for it.
  compile() {
    this.renderer.setRenderTarget(this.composer?.readBuffer ?? null);
    const built = this.renderer.compileAsync(this.scene, this.camera);
    this.renderer.setRenderTarget(null);
    return built;
  }

  // Draws the frame into one pixel: what only a drawing builds (the shadow and bloom programs, the
  // textures and buffers on the GPU) is built, without the cost of the picture. The scissor holds
  // only on the canvas, so the shadow map and the bloom's targets are made one pixel for this draw;
  // they take their size back on the next.
  warm() {
    const size = this.renderer.getDrawingBufferSize(new THREE.Vector2());
    const shadowSize = this.sun.shadow.mapSize.clone();
    this.sun.shadow.mapSize.set(1, 1);
    this.composer?.setSize(1, 1);
    this.renderer.setScissorTest(true);
    this.renderer.setScissor(0, 0, 1, 1);
    this.draw();
    this.renderer.setScissorTest(false);
    this.composer?.setSize(size.x, size.y);
    this.sun.shadow.mapSize.copy(shadowSize);
  }

  // Shadow texel in metres at the level in force; the box centre snaps to it so edges do not crawl.
  shadowTarget(focus, out) {
    const snap = GFX[this.level].shadowBox / GFX[this.level].shadow;
    return out.set(Math.round(focus.x / snap) * snap, focus.y, Math.round(focus.z / snap) * snap);
  }

  // What the sun's shadow camera takes in this frame (the scene's matrices up to date).
  shadowView() {
    this.sun.shadow.updateMatrices(this.sun);
    return this.sun.shadow.getFrustum();
  }

  // Per frame: the camera pose from the core (position xyz, target xyz, fov) and the focus point (the
  // head, or the origin in the menu).
  update(cam, focus) {
    this.camera.position.set(cam[0], cam[1], cam[2]);
    this.camera.lookAt(cam[3], cam[4], cam[5]);
    if (this.camera.fov !== cam[6] + this.fovOffset) {
      this.camera.fov = cam[6] + this.fovOffset;
      this.camera.updateProjectionMatrix();
    }
    const target = this.shadowTarget(focus, this.sun.target.position);
    this.sun.position.copy(target).addScaledVector(SUN_DIR, SUN_DISTANCE);
    this.sky.position.copy(this.camera.position);
  }

  draw() {
    this.scene.traverse(giveDepthMaterial);  // what came into the scene since the last frame
    if (this.composer) this.composer.render();
    else this.renderer.render(this.scene, this.camera);
  }
}

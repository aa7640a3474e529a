// The render kit: the one door to three.js for the visual modules. Soft cartoon materials, shapes,
// painted textures, the shared glow, cached model loads, the prop libraries and instanced props.
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { RoundedBoxGeometry } from 'three/addons/geometries/RoundedBoxGeometry.js';
import * as SkeletonUtils from 'three/addons/utils/SkeletonUtils.js';
import { mergeGeometries, mergeVertices } from 'three/addons/utils/BufferGeometryUtils.js';

export { THREE, SkeletonUtils, mergeGeometries, mergeVertices };

const ANISOTROPY = 8;

// Library name -> (prop name -> prop root).
export const props = {};

export function mat({
  color = '#ffffff', map = null, vertexColors = false, spec = 0, emissive = '#000000',
  emissiveIntensity = 1, emissiveMap = null, transparent = false, opacity = 1,
  side = THREE.FrontSide, fog = true, metal = 0, rough, depthWrite = true,
} = {}) {
  const roughness = rough ?? (spec > 0.5 ? 0.32 : spec > 0.2 ? 0.5 : 0.75);
  return new THREE.MeshStandardMaterial({
    color, map, vertexColors, roughness, metalness: metal, emissive, emissiveIntensity, emissiveMap,
    transparent, opacity, side, fog, depthWrite,
  });
}

export function mesh(geometry, material, { cast = true, recv = true } = {}) {
  const m = new THREE.Mesh(geometry, material);
  m.castShadow = cast;
  m.receiveShadow = recv;
  return m;
}

export function sphere(r, material, sx = 1, sy = 1, sz = 1, seg = 32) {
  const m = mesh(new THREE.SphereGeometry(r, seg, Math.max(12, Math.floor(0.66 * seg))), material);
  m.scale.set(sx, sy, sz);
  return m;
}

export function rbox(w, h, d, r, material, seg = 4) {
  return mesh(new RoundedBoxGeometry(w, h, d, seg, r), material);
}

// profile: [radius, height] pairs, swept round the y axis.
export function lathe(profile, seg = 48) {
  return new THREE.LatheGeometry(profile.map(([r, y]) => new THREE.Vector2(r, y)), seg);
}

// A disc of radius R and thickness T about y = 0 whose rim is rounded at radius e.
export function roundedDisc(R, T, e = 0.45 * T, seg = 48) {
  const cy = T / 2 - e;
  const arc = (from, yc) => Array.from({ length: 7 }, (_, i) => {
    const a = from + (i / 6) * (Math.PI / 2);
    return [R - e + e * Math.cos(a), yc + e * Math.sin(a)];
  });
  return lathe([[0, -T / 2], ...arc(-Math.PI / 2, -cy), ...arc(0, cy), [0, T / 2]], seg);
}

export function canvasTex(w, h, draw) {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  draw(canvas.getContext('2d'), w, h);
  const tex = new THREE.CanvasTexture(canvas);
  tex.colorSpace = THREE.SRGBColorSpace;
  tex.anisotropy = ANISOTROPY;
  return tex;
}

// A canvas gradient with its colour stops: [offset, colour] pairs.
export function withStops(gradient, stops) {
  for (const [at, colour] of stops) gradient.addColorStop(at, colour);
  return gradient;
}

let glow = null;
function glowTexture() {
  glow ??= canvasTex(128, 128, (g) => {
    g.fillStyle = withStops(g.createRadialGradient(64, 64, 0, 64, 64, 64),
      [[0, 'rgba(255,255,255,1)'], [0.25, 'rgba(255,255,255,0.5)'], [1, 'rgba(255,255,255,0)']]);
    g.fillRect(0, 0, 128, 128);
  });
  return glow;
}

export function glowSprite(color = '#ffd36b', size = 1, opacity = 0.6) {
  const sprite = new THREE.Sprite(new THREE.SpriteMaterial({
    map: glowTexture(), color, opacity, transparent: true, blending: THREE.AdditiveBlending,
    depthWrite: false, fog: false,
  }));
  sprite.scale.set(size, size, 1);
  return sprite;
}

// Path -> the one load of that file, pending or finished (a failed load stays failed).
const loads = new Map();
const loader = new GLTFLoader();

export function loadGLB(path) {
  if (!loads.has(path)) {
    loads.set(path, loader.loadAsync(path).then((gltf) => ({ scene: gltf.scene, animations: gltf.animations })));
  }
  return loads.get(path);
}

// Per-library material tweaks.
const ADJUST = {
  // The city's lights would glare beside the soft props.
  city: (m) => {
    if (m.emissive.r + m.emissive.g + m.emissive.b > 0.05) m.emissiveIntensity *= 0.35;
  },
  // The foliage reads too dark beside the other libraries: brighten it and add a faint self-lit copy.
  nature: (m) => {
    m.color.multiplyScalar(1.12);
    if (m.map) {
      m.emissive.set(0xffffff);
      m.emissiveMap = m.map;
      m.emissiveIntensity = 0.16;
    } else {
      m.emissive.copy(m.color).multiplyScalar(0.16);
      m.emissiveIntensity = 1;
    }
  },
};

// Materials are shared between meshes (the city's lamps are one material on many meshes), so each
// is adjusted once however many meshes use it.
const adjusted = new WeakSet();

function adjustMaterial(m, library) {
  if (adjusted.has(m)) return;
  adjusted.add(m);
  if (m.map) m.map.anisotropy = ANISOTROPY;
  // Some atlases are marked blended although they are opaque.
  if (m.transparent && m.opacity > 0.98) {
    m.transparent = false;
    m.depthWrite = true;
  }
  ADJUST[library]?.(m);
}

// The tweaks change the loaded materials in place, so each library is prepared once per path.
const libraries = new Map();

export function loadPropLib(name, path) {
  if (!libraries.has(path)) libraries.set(path, prepareLibrary(name, path));
  return libraries.get(path);
}

async function prepareLibrary(name, path) {
  const { scene } = await loadGLB(path);
  const lib = {};
  for (const root of scene.children) {
    root.position.set(0, 0, 0);
    root.rotation.set(0, 0, 0);
    root.scale.set(1, 1, 1);
    root.traverse((o) => {
      if (!o.isMesh) return;
      o.castShadow = o.receiveShadow = true;
      for (const m of [o.material].flat()) adjustMaterial(m, name);
    });
    lib[root.userData.prop] = root;  // the prop name the forge gives each root
  }
  props[name] = lib;
  return lib;
}

export function propSize(object) {
  return new THREE.Box3().setFromObject(object).getSize(new THREE.Vector3());
}

const _pos = new THREE.Vector3();
const _rot = new THREE.Quaternion();
const _scale = new THREE.Vector3();
const _m = new THREE.Matrix4();
const UP = new THREE.Vector3(0, 1, 0);

// T(x, y, z) · Ry(ry) · S(sx, sy, sz) · local, into instance i.
function placeInstance(im, i, p, sx, sy) {
  _pos.set(p.x, p.y, p.z);
  _rot.setFromAxisAngle(UP, p.ry ?? 0);
  _scale.set(sx, sy, sx);
  im.setMatrixAt(i, _m.compose(_pos, _rot, _scale).multiply(im.local));
}

export function instanceProp(proto, placements, { cast = true, recv = true } = {}) {
  proto.updateWorldMatrix(true, true);
  const inverseRoot = proto.matrixWorld.clone().invert();
  const group = new THREE.Group();
  group.instances = [];
  proto.traverse((source) => {
    if (!source.isMesh) return;
    const im = new THREE.InstancedMesh(source.geometry, source.material, placements.length);
    im.local = inverseRoot.clone().multiply(source.matrixWorld);
    im.castShadow = cast;
    im.receiveShadow = recv;
    placements.forEach((p, i) => {
      const s = p.s ?? 1;
      placeInstance(im, i, p, s, s * (p.sy ?? 1));
    });
    im.instanceMatrix.needsUpdate = true;
    im.computeBoundingSphere();
    group.instances.push(im);
    group.add(im);
  });
  return group;
}

// Sinks placement i by k in [0, 1]: narrower to a quarter and flatter to 2% as k falls to 0.
export function setInstance(group, i, p, k) {
  const s = p.s ?? 1;
  const wide = s * (0.25 + 0.75 * k);
  const tall = s * (p.sy ?? 1) * Math.max(0.02, k);
  for (const im of group.instances) {
    placeInstance(im, i, p, wide, tall);
    im.instanceMatrix.needsUpdate = true;
  }
}

// The render kit: the one door to three.js for the visual modules. Soft cartoon materials, shapes,
// painted textures, the shared glow, cached model loads, the prop libraries and instanced props.
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { MeshoptDecoder } from 'three/addons/libs/meshopt_decoder.module.js';
import { RoundedBoxGeometry } from 'three/addons/geometries/RoundedBoxGeometry.js';
import * as SkeletonUtils from 'three/addons/utils/SkeletonUtils.js';
import { mergeGeometries, mergeVertices } from 'three/addons/utils/BufferGeometryUtils.js';
import { EmbeddedPictures } from './pictures.js';

export { THREE, SkeletonUtils, mergeGeometries, mergeVertices };

const ANISOTROPY = 8;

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
  const arc = (from, yc) => Array.from({ length: 4 }, (_, i) => {
    const a = from + (i / 3) * (Math.PI / 2);
    return [R - e + e * Math.cos(a), yc + e * Math.sin(a)];
  });
  return lathe([[0, -T / 2], ...arc(-Math.PI / 2, -cy), ...arc(0, cy), [0, T / 2]], seg);
}

// Colours every vertex of g by colourAt(y).
export function paint(g, colourAt) {
  const p = g.attributes.position;
  const colours = new Float32Array(p.count * 3);
  for (let i = 0; i < p.count; i++) colourAt(p.getY(i)).toArray(colours, 3 * i);
  g.setAttribute('color', new THREE.BufferAttribute(colours, 3));
  return g;
}

export function oneColour(g, colour) {
  const c = new THREE.Color(colour);
  return paint(g, () => c);
}

// Hands the float vertex attribute `name` to the fragment shader as `v_<name>` and puts `code` in
// place of the fragment chunk `chunk`. The cache key keeps two such materials from sharing a program
// (three.js would otherwise key both by this one function's text).
export function withVertexValue(material, name, chunk, code) {
  material.onBeforeCompile = (shader) => {
    shader.vertexShader = shader.vertexShader
      .replace('#include <common>', `#include <common>\nattribute float ${name};\nvarying float v_${name};`)
      .replace('#include <uv_vertex>', `#include <uv_vertex>\nv_${name} = ${name};`);
    shader.fragmentShader = shader.fragmentShader
      .replace('#include <common>', `#include <common>\nvarying float v_${name};`)
      .replace(`#include <${chunk}>`, code);
  };
  material.customProgramCacheKey = () => `${name}:${chunk}:${code}`;
  return material;
}

// Parts of many colours and finishes as one material: colour and roughness taken from each vertex
// (the attribute is not called `roughness`: that is already the material's uniform). Every
// vertex-coloured surface wears it, one finish or many, so that they share one program.
export const solidMaterial = () => withVertexValue(mat({ vertexColors: true }),
  'vertexRoughness', 'roughnessmap_fragment', 'float roughnessFactor = v_vertexRoughness;');

// Gives every vertex of g the roughness `rough`, for solidMaterial.
export function evenRoughness(g, rough) {
  g.setAttribute('vertexRoughness', new THREE.BufferAttribute(new Float32Array(g.attributes.position.count).fill(rough), 1));
  return g;
}

// `meshes` (under `root`) taken out of the tree and merged into one geometry in root's frame, each
// one's material colour and roughness carried by its vertices, for solidMaterial (or an unlit
// material with vertex colours): one draw for what were many.
export function bakeParts(root, meshes) {
  root.updateMatrixWorld(true);
  const toRoot = root.matrixWorld.clone().invert();
  const geometries = meshes.map((part) => {
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', part.geometry.attributes.position.clone());
    g.setAttribute('normal', part.geometry.attributes.normal.clone());
    g.setIndex(part.geometry.index.clone());
    g.applyMatrix4(toRoot.clone().multiply(part.matrixWorld));
    evenRoughness(oneColour(g, part.material.color), part.material.roughness ?? 1);
    part.removeFromParent();
    return g;
  });
  return mergeGeometries(geometries);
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

// A texture over a decoded picture (an ImageBitmap, flipped as it was decoded).
export function bitmapTex(bitmap) {
  const tex = new THREE.Texture(bitmap);
  tex.flipY = false;
  tex.colorSpace = THREE.SRGBColorSpace;
  tex.anisotropy = ANISOTROPY;
  tex.needsUpdate = true;
  return tex;
}

// A canvas gradient with its colour stops: [offset, colour] pairs.
export function withStops(gradient, stops) {
  for (const [at, colour] of stops) gradient.addColorStop(at, colour);
  return gradient;
}

// One white texel: a material lacking a map wears this in its place and looks just as it did
// (colour, glow, roughness and metalness each × 1), while it keys the same shader program as its
// textured kin.
let white = null;
export function whiteTex() {
  if (!white) {
    white = new THREE.DataTexture(new Uint8Array([255, 255, 255, 255]), 1, 1);
    white.colorSpace = THREE.SRGBColorSpace;
    white.needsUpdate = true;
  }
  return white;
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
// The pictures those files carry, each decoded once (pictures.js).
const pictures = new Map();
const loader = new GLTFLoader().setMeshoptDecoder(MeshoptDecoder).register((parser) => new EmbeddedPictures(parser, pictures));

export function loadGLB(path) {
  if (!loads.has(path)) {
    loads.set(path, loader.loadAsync(path).then((gltf) => ({ scene: gltf.scene, animations: gltf.animations })));
  }
  return loads.get(path);
}

// Starts loading every model the forge lists in `folder`/models.json, before anyone asks for them:
// whoever does later gets the load under way. A file nobody asks for fails quietly.
export async function prefetchModels(folder) {
  const response = await fetch(`${folder}/models.json`);
  if (!response.ok) return;
  for (const file of await response.json()) loadGLB(`${folder}/${file}`).catch(() => {});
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
ADJUST.natureFar = ADJUST.nature;  // the lighter trees look like the trees they stand in for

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
  // All four maps on every library material: the props then need one program each for opaque, cut-out
  // and two-sided cut-out, whichever maps their models came with.
  for (const slot of ['map', 'emissiveMap', 'roughnessMap', 'metalnessMap']) m[slot] ??= whiteTex();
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
  return lib;
}

export function propSize(object) {
  return new THREE.Box3().setFromObject(object).getSize(new THREE.Vector3());
}

const _pos = new THREE.Vector3();
const _rot = new THREE.Quaternion();
const _scale = new THREE.Vector3();
const _m = new THREE.Matrix4();
const _sphere = new THREE.Sphere();
const UP = new THREE.Vector3(0, 1, 0);

// T(x, y, z) · Ry(ry) · S(sx, sy, sz) · local, into placement i's slot of the whole list.
function placeInstance(im, i, p, sx, sy) {
  _pos.set(p.x, p.y, p.z);
  _rot.setFromAxisAngle(UP, p.ry ?? 0);
  _scale.set(sx, sy, sx);
  _m.compose(_pos, _rot, _scale).multiply(im.local).toArray(im.placed, 16 * i);
}

// The shadow pass draws only the first `casters` of the instances drawn (see showInstances).
function castersOnly(renderer, im) { im.count = im.casters; }
function allDrawn(renderer, im) { im.count = im.drawn; }

// Instanced meshes of `proto`'s meshes over every placement. Each mesh keeps the whole list's
// matrices in `placed` (placement i at 16 i); what it draws is the part showInstances chose.
function instancedMeshes(proto, placements, cast, recv) {
  proto.updateWorldMatrix(true, true);
  const inverseRoot = proto.matrixWorld.clone().invert();
  const out = [];
  proto.traverse((source) => {
    if (!source.isMesh) return;
    const im = new THREE.InstancedMesh(source.geometry, source.material, placements.length);
    im.local = inverseRoot.clone().multiply(source.matrixWorld);
    im.placed = im.instanceMatrix.array.slice();
    im.castShadow = cast;
    im.receiveShadow = recv;
    placements.forEach((p, i) => {
      const s = p.s ?? 1;
      placeInstance(im, i, p, s, s * (p.sy ?? 1));
    });
    im.instanceMatrix.array.set(im.placed);
    im.instanceMatrix.needsUpdate = true;
    im.computeBoundingSphere();
    im.drawn = im.casters = placements.length;
    im.onBeforeShadow = castersOnly;
    im.onAfterShadow = allDrawn;
    out.push(im);
  });
  return out;
}

// One prop kind: its meshes instanced over every placement, and with `far` (a lighter model of the
// same prop) a second set that stands in for it beyond the level's detail distance, in the shadow
// pass too. The far set starts hidden.
export function instanceProp(proto, placements, { cast = true, recv = true, far = null } = {}) {
  const group = new THREE.Group();
  group.instances = instancedMeshes(proto, placements, cast, recv);
  group.farInstances = far ? instancedMeshes(far, placements, cast, recv) : [];
  for (const im of group.farInstances) {
    im.count = im.drawn = im.casters = 0;
    im.visible = false;
  }
  group.bounds = placementSpheres(proto, placements);
  Object.assign(group, placementCells(group.bounds));
  group.near = choice(placements.length);
  group.far = choice(far ? placements.length : 0);
  group.casting = new Uint8Array(placements.length);
  group.add(...group.instances, ...group.farInstances);
  return group;
}

// The placements one set of meshes draws this frame: chosen[0 … n), its shadow casters first. Each
// keeps its slot in the drawn buffers (`slotOf`, and `at` the other way) from frame to frame while it
// stays drawn in the same pass, so that a frame copies only the slots whose placement came, went or
// moved (`dirty`) instead of the whole list.
function choice(size) {
  return {
    chosen: new Int32Array(size), n: 0, casters: 0,
    slotOf: new Int32Array(size).fill(-1), at: new Int32Array(size), drawn: 0,
    // 2 · frame + 1 for a shadow caster, 2 · frame + 2 for the rest, as each placement was last chosen
    mark: new Float64Array(size), frame: 0,
    dirty: new Uint8Array(size), firstDirty: size, lastDirty: -1,
  };
}

function choose(set, i, caster) {
  set.mark[i] = 2 * set.frame + (caster ? 1 : 2);
  set.chosen[set.n++] = i;
}

function markDirty(set, slot) {
  set.dirty[slot] = 1;
  set.firstDirty = Math.min(set.firstDirty, slot);
  set.lastDirty = Math.max(set.lastDirty, slot);
}

// Gives every chosen placement a slot: the casters in [0, casters), the rest in [casters, n). One
// that stays where it belongs keeps its slot; the others fill the slots left free, in order.
function arrange(set) {
  const { chosen, n, casters, slotOf, at, mark, frame } = set;
  const belongs = (slot) => 2 * frame + (slot < casters ? 1 : 2);
  for (let s = 0; s < set.drawn; s++) {
    if (s < n && mark[at[s]] === belongs(s)) continue;
    slotOf[at[s]] = -1;
    at[s] = -1;
  }
  at.fill(-1, set.drawn, n);
  const free = [0, casters];  // the next slot to look at for a caster, and for the rest
  for (let k = 0; k < n; k++) {
    const i = chosen[k];
    if (slotOf[i] >= 0) continue;
    const part = k < casters ? 0 : 1;
    while (at[free[part]] >= 0) free[part]++;
    at[free[part]] = i;
    slotOf[i] = free[part];
    markDirty(set, free[part]);
  }
  set.drawn = n;
  set.frame++;
}

// A sphere round each placement at full size (x, y, z, radius), for choosing what to draw.
function placementSpheres(proto, placements) {
  const local = new THREE.Box3().setFromObject(proto).getBoundingSphere(new THREE.Sphere());
  const off = Math.hypot(local.center.x, local.center.z);
  const out = new Float32Array(4 * placements.length);
  placements.forEach((p, i) => {
    const s = p.s ?? 1, sy = s * (p.sy ?? 1);
    out.set([p.x, p.y + sy * local.center.y, p.z, Math.max(s, sy) * (local.radius + off)], 4 * i);
  });
  return out;
}

const CELL = 32;  // metres

// The placements by square cells of the ground: `order` lists them cell by cell, cell c holding
// order[cellFirst[c] … cellFirst[c + 1]), inside the sphere cellSpheres[c] that holds all of theirs.
// A cell wholly outside a frustum or beyond reach rejects its placements without testing each.
function placementCells(bounds) {
  const count = bounds.length / 4;
  const byCell = new Map();
  for (let i = 0; i < count; i++) {
    const key = `${Math.floor(bounds[4 * i] / CELL)},${Math.floor(bounds[4 * i + 2] / CELL)}`;
    if (!byCell.has(key)) byCell.set(key, []);
    byCell.get(key).push(i);
  }
  const cells = [...byCell.values()];
  const order = new Int32Array(cells.flat());
  const cellFirst = new Int32Array(cells.length + 1);
  const cellSpheres = cells.map((members, c) => {
    cellFirst[c + 1] = cellFirst[c] + members.length;
    const box = new THREE.Box3();
    for (const i of members) box.expandByPoint(_pos.fromArray(bounds, 4 * i));
    const sphere = new THREE.Sphere(box.getCenter(new THREE.Vector3()), 0);
    for (const i of members) {
      sphere.radius = Math.max(sphere.radius, sphere.center.distanceTo(_pos.fromArray(bounds, 4 * i)) + bounds[4 * i + 3]);
    }
    return sphere;
  });
  return { order, cellFirst, cellSpheres, cellCasting: new Uint8Array(cells.length) };
}

const OUTSIDE = 0, PARTLY = 1, INSIDE = 2;

// Where `sphere` lies against `frustum`: wholly outside, partly or wholly inside.
function sideOf(frustum, sphere) {
  let side = INSIDE;
  for (const plane of frustum.planes) {
    const d = plane.distanceToPoint(sphere.center);
    if (d < -sphere.radius) return OUTSIDE;
    if (d < sphere.radius) side = PARTLY;
  }
  return side;
}

function sphereOf(bounds, i) {
  return _sphere.set(_pos.fromArray(bounds, 4 * i), bounds[4 * i + 3]);
}

// Draws the placements whose spheres are in `view` (a frustum) and within `reach` of `eye`, putting
// first those that cast into `shadowView`, which alone go into the shadow pass. Beyond `detail`
// metres the far model, where the kind has one, stands in for the prop in both passes.
// Only the instances that came, went or moved are copied into the drawn buffers.
export function showInstances(group, eye, view, shadowView, reach, detail) {
  const { bounds, casting, instances, farInstances, order, cellFirst, cellSpheres, cellCasting, near, far } = group;
  const cells = cellSpheres.length;
  const lighter = farInstances.length > 0;
  near.n = far.n = 0;
  const casts = instances[0]?.castShadow;
  for (let c = 0; c < cells; c++) {
    const side = casts ? sideOf(shadowView, cellSpheres[c]) : OUTSIDE;
    cellCasting[c] = side !== OUTSIDE ? 1 : 0;
    if (side === OUTSIDE) continue;
    for (let k = cellFirst[c]; k < cellFirst[c + 1]; k++) {
      const i = order[k];
      sphereOf(bounds, i);
      casting[i] = side === INSIDE || shadowView.intersectsSphere(_sphere) ? 1 : 0;
      if (!casting[i]) continue;
      const distance = _sphere.center.distanceTo(eye) - _sphere.radius;
      choose(lighter && distance > detail ? far : near, i, true);
    }
  }
  near.casters = near.n;
  far.casters = far.n;
  for (let c = 0; c < cells; c++) {
    const cell = cellSpheres[c];
    if (cell.center.distanceTo(eye) - cell.radius > reach) continue;
    const side = sideOf(view, cell);
    if (side === OUTSIDE) continue;
    for (let k = cellFirst[c]; k < cellFirst[c + 1]; k++) {
      const i = order[k];
      if (cellCasting[c] && casting[i]) continue;
      const distance = sphereOf(bounds, i).center.distanceTo(eye) - _sphere.radius;
      if (distance > reach || (side === PARTLY && !view.intersectsSphere(_sphere))) continue;
      choose(lighter && distance > detail ? far : near, i, false);
    }
  }
  arrange(near);
  arrange(far);
  show(instances, near);
  show(farInstances, far);
}

// Slots this many apart or closer are copied in one piece: a piece is one upload.
const PIECE_GAP = 8;
// The pieces wait for the next drawing of the mesh; past this many, the whole drawn list goes instead.
const MAX_PIECES = 64;

// Draws the placements `set` chose with the meshes given, its casters in the shadow pass too; copies
// the matrices of the dirty slots, in pieces.
function show(meshes, set) {
  const { n, casters, at, dirty } = set;
  for (const im of meshes) {
    im.drawn = im.count = n;
    im.casters = casters;
    im.visible = n > 0;
    if (im.instanceMatrix.updateRanges.length > MAX_PIECES) {
      im.instanceMatrix.clearUpdateRanges();
      im.instanceMatrix.addUpdateRange(0, 16 * n);
    }
  }
  const last = Math.min(set.lastDirty, n - 1);
  for (let s = set.firstDirty; s <= last; s++) {
    if (!dirty[s]) continue;
    let end = s;  // the piece's last dirty slot
    for (let t = s + 1; t <= last && t - end <= PIECE_GAP; t++) if (dirty[t]) end = t;
    for (const im of meshes) {
      const { array } = im.instanceMatrix;
      for (let k = s; k <= end; k++) {
        for (let e = 0, from = 16 * at[k]; e < 16; e++) array[16 * k + e] = im.placed[from + e];
      }
      im.instanceMatrix.addUpdateRange(16 * s, 16 * (end - s + 1));
      im.instanceMatrix.needsUpdate = true;
    }
    s = end;
  }
  dirty.fill(0, set.firstDirty, set.lastDirty + 1);
  set.firstDirty = dirty.length;
  set.lastDirty = -1;
}

// Sinks placement i by k in [0, 1]: narrower to a quarter and flatter to 2% as k falls to 0.
export function setInstance(group, i, p, k) {
  const s = p.s ?? 1;
  const wide = s * (0.25 + 0.75 * k);
  const tall = s * (p.sy ?? 1) * Math.max(0.02, k);
  for (let m = 0; m < group.instances.length; m++) placeInstance(group.instances[m], i, p, wide, tall);
  for (let m = 0; m < group.farInstances.length; m++) placeInstance(group.farInstances[m], i, p, wide, tall);
  for (const set of [group.near, group.far]) if (set.slotOf[i] >= 0) markDirty(set, set.slotOf[i]);
}

// The regulators on screen: chunky toy bodies cloned from the four rigs (each one mesh, worn props
// included), ground rings and badges, and the behaviour props from the rigs' prop library (dirt
// ring, flying clipboard and target ring, money printer, banknotes). Every decision (where, which
// clip, when) is the core's; this module draws the looks the core writes for each villain, a fixed
// stride of named floats apiece.
import { THREE, SkeletonUtils, mesh, canvasTex, mergeGeometries } from './kit.js';
import { KIND_SHAPES, kindColour } from './palette.js';

const BIG_HEAD = 3.2;
const LIMBS = ['LeftArm', 'RightArm', 'LeftUpLeg', 'RightUpLeg'];
const CHUNKY = new THREE.Vector3(1.6, 1, 1.6);
const ROUND_TORSO = new THREE.Vector3(1.25, 1, 1.25);
const ICY = new THREE.Color().setRGB(0.15, 0.35, 0.55, THREE.LinearSRGBColorSpace);
const BLACK = new THREE.Color(0);
const EMOJI = { banker: '💼', sec: '📋', irs: '🧾', fed: '🖨️' };
const EMOJI_FONT = '"Noto Color Emoji", "Segoe UI Emoji", "Apple Color Emoji", sans-serif';

const _v = new THREE.Vector3();
const _s = new THREE.Vector3();
const _box = new THREE.Box3();
const _m = new THREE.Matrix4();
const _q = new THREE.Quaternion();
const _e = new THREE.Euler();

function bone(root, name) {
  let found = null;
  root.traverse((o) => { if (!found && o.isBone && o.name === name) found = o; });
  return found;
}

// Painted textures, made on first use and kept.
const textures = new Map();
function painted(key, w, h, draw) {
  if (!textures.has(key)) textures.set(key, canvasTex(w, h, draw));
  return textures.get(key);
}

function badgeTex(kind, color) {
  return painted(`badge:${kind}`, 128, 128, (g) => {
    g.fillStyle = '#2b2440';
    g.beginPath(); g.arc(64, 64, 62, 0, 2 * Math.PI); g.fill();
    g.fillStyle = color;
    g.beginPath(); g.arc(64, 64, 52, 0, 2 * Math.PI); g.fill();
    g.font = `64px ${EMOJI_FONT}`;
    g.fillStyle = '#ffffff';
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText(EMOJI[kind], 64, 68);
  });
}

// A new body of a kind from its rig, `height` tall at rest (before the head grows), feet on y = 0.
export function makeModel(rig, kind, height) {
  const model = SkeletonUtils.clone(rig.scene);
  model.traverse((o) => {
    if (!o.isMesh) return;
    o.castShadow = o.receiveShadow = true;
    o.frustumCulled = false;  // a skinned body moves outside its rest-pose bounds
  });
  model.updateMatrixWorld(true);
  _box.setFromObject(model);
  const k = height / (_box.max.y - _box.min.y);
  model.scale.setScalar(k);
  model.position.y = -_box.min.y * k;
  model.updateMatrixWorld(true);
  const restHeight = _box.setFromObject(model).max.y - _box.min.y;
  const root = new THREE.Group();
  root.add(model);
  root.scale.copy(CHUNKY);
  root.updateMatrixWorld(true);
  _box.setFromObject(model);
  const head = bone(model, 'Head');
  // what the forge dressed the body in (the rig's root carries the list)
  const worn = model.children.find((o) => o.userData.worn)?.userData.worn ?? [];
  const mixer = new THREE.AnimationMixer(model);
  const acts = Object.fromEntries(rig.animations.map((clip) => [clip.name, mixer.clipAction(clip)]));
  const limbs = LIMBS.map((n) => bone(model, n)).filter(Boolean);
  return { root, model, mixer, acts, head, limbs, spine: bone(model, 'Spine'), clip: null, restHeight, feet: _box.min.y, worn };
}

// The clips reset bone scales each update: the toy's big head, thick limbs and round torso go back on.
function toyProportions(m) {
  m.head?.scale.setScalar(BIG_HEAD);
  for (const l of m.limbs) l.scale.copy(CHUNKY);
  m.spine?.scale.copy(ROUND_TORSO);
}

function play(m, name, fade) {
  const next = m.acts[name];
  if (!next || m.clip === name) return;
  const prev = m.acts[m.clip];
  next.reset().setEffectiveWeight(1).fadeIn(fade).play();
  prev?.fadeOut(fade);
  m.clip = name;
}

function tint(root, frozen) {
  root.traverse((o) => {
    if (!o.isMesh) return;
    for (const material of [o.material].flat()) material.emissive?.copy(frozen ? ICY : BLACK);
  });
}

const BILLS = 26;

const RING_IN = 1.15, RING_OUT = 1.45, RING_DASHES = 8;

// A flat ring round a villain's feet in its kind's shape: a polygon's outline, a circle, or (hollow
// kinds) a circle of dashes.
function ringGeometry({ corners, turn, hollow }) {
  const flat = (g) => g.rotateX(-Math.PI / 2);
  if (corners) return flat(new THREE.RingGeometry(RING_IN, RING_OUT, corners, 1, turn));
  if (!hollow) return flat(new THREE.RingGeometry(RING_IN, RING_OUT, 40));
  const arc = (2 * Math.PI) / RING_DASHES;
  return flat(mergeGeometries(Array.from({ length: RING_DASHES },
    (_, i) => new THREE.RingGeometry(RING_IN, RING_OUT, 6, 1, i * arc, arc * 0.6))));
}

// The Fed's money printer: its wheel turns about the axle through the wheel's middle.
function printer(props) {
  const g = props.printer.clone();
  const wheel = props.printerWheel.clone();
  const hub = new THREE.Group();
  new THREE.Box3().setFromObject(wheel).getCenter(hub.position);
  wheel.position.copy(hub.position).negate();
  hub.add(wheel);
  g.add(hub);
  g.wheel = hub;
  return g;
}

// The regulators' views: a body and its props per villain id, made when the id first shows and
// dropped when it leaves the scene.
export class VillainsView {
  // `tables`: the core's KINDS and VILLAIN tables (clip names, sizes, the looks' field names);
  // `rigs`: the RigLibrary the bodies are cloned from, with the props the villains use.
  constructor(scene, tables, rigs) {
    const { HEIGHT, CLIPS, FIELDS } = tables.VILLAIN;
    this.scene = scene;
    this.rigs = rigs;
    this.kinds = tables.KINDS;
    this.clips = CLIPS;
    this.height = 1.5 * HEIGHT;
    this.F = Object.fromEntries(FIELDS.map((n, i) => [n, i]));
    this.stride = FIELDS.length;
    this.bodies = new Map();
    this.seen = new Set();
    this.dots = [];  // the minimap's marks: [x, z, kind key, colour] per villain alive and above ground
    this.dotPool = [];  // the marks' arrays, reused frame after frame
    this.target = new THREE.MeshBasicMaterial({ color: '#ff3b3b', transparent: true, opacity: 0.5, depthWrite: false });
    this.sticky = new THREE.MeshBasicMaterial({ color: '#7fe07a', transparent: true, opacity: 0.18, depthWrite: false });
    // Each kind's ring has the shape of its minimap mark, so that no two differ by colour alone.
    this.ringGeos = this.kinds.map((k) => ringGeometry(KIND_SHAPES[k.key]));
    this.ringMats = this.kinds.map(() => new THREE.MeshBasicMaterial({ transparent: true, opacity: 0.6, depthWrite: false }));
    this.recolour();
  }

  // The kinds' colours in the player's colour-vision palette.
  recolour() {
    this.colours = this.kinds.map((k) => kindColour(k.key, k.color));
    this.ringMats.forEach((m, i) => m.color.set(this.colours[i]));
  }

  // Draws the villains of this frame: `looks` holds `count` records.
  update(looks, count, clock) {
    const F = this.F;
    this.seen.clear();
    this.dots.length = 0;
    for (let i = 0; i < count; i++) {
      const o = i * this.stride;
      const id = looks[o + F.id];
      this.seen.add(id);
      if (looks[o + F.alive] > 0 && looks[o + F.visible] > 0) {
        const dot = this.dotPool[this.dots.length] ??= [0, 0, '', ''];
        const k = looks[o + F.kind];
        dot[0] = looks[o + F.x];
        dot[1] = looks[o + F.z];
        dot[2] = this.kinds[k].key;
        dot[3] = this.colours[k];
        this.dots.push(dot);
      }
      let v = this.bodies.get(id);
      if (!v) {
        v = this.make(this.kinds[looks[o + F.kind]].key);
        this.bodies.set(id, v);
      }
      this.pose(v, looks, o, clock);
    }
    for (const [id, v] of this.bodies) {
      if (this.seen.has(id)) continue;
      for (const g of v.groups) this.scene.remove(g);
      v.m.mixer.stopAllAction();
      this.bodies.delete(id);
    }
  }

  make(kind) {
    const m = makeModel(this.rigs.get(kind), kind, this.height);
    const k = this.kinds.findIndex((info) => info.key === kind);
    const ring = mesh(this.ringGeos[k], this.ringMats[k], { cast: false, recv: false });
    ring.position.y = 0.06;
    const badge = new THREE.Sprite(new THREE.SpriteMaterial({ map: badgeTex(kind, this.kinds[k].color), depthWrite: false }));
    badge.renderOrder = 3;
    badge.position.y = this.height + 2.4;
    m.root.add(ring, badge);
    m.badge = badge;
    const v = { kind, m, groups: [m.root] };
    const { props } = this.rigs;
    if (kind === 'sec') v.dirt = props.dirtRing.clone();
    if (kind === 'irs') {
      v.board = props.clipboard.clone();
      v.mark = mesh(new THREE.RingGeometry(0.9, 1.6, 32).rotateX(-Math.PI / 2), this.target, { cast: false });
    }
    if (kind === 'fed') {
      v.printer = printer(props);
      v.bills = this.bills(props.banknote);
    }
    for (const g of [v.dirt, v.board, v.mark, v.printer, v.bills]) if (g) v.groups.push(g);
    for (const g of v.groups) this.scene.add(g);
    return v;
  }

  pose(v, L, o, clock) {
    const F = this.F, m = v.m, root = m.root;
    root.visible = L[o + F.visible] > 0;
    root.position.set(L[o + F.x], L[o + F.y], L[o + F.z]);
    root.rotation.set(0, L[o + F.yaw], L[o + F.roll]);
    root.scale.set(L[o + F.scaleXZ], L[o + F.scaleY], L[o + F.scaleXZ]);
    m.badge.scale.set(L[o + F.badge], L[o + F.badge], 1);
    const clip = L[o + F.clip];
    if (clip >= 0) play(m, this.clips[clip], L[o + F.fade]);
    m.mixer.update(L[o + F.clipAdvance]);
    toyProportions(m);
    const frozen = L[o + F.tint] > 0;
    if (frozen !== v.frozen) tint(root, (v.frozen = frozen));
    if (v.dirt) {
      v.dirt.visible = L[o + F.ring] > 0;
      v.dirt.position.set(L[o + F.ringX], L[o + F.ringY] + 0.03, L[o + F.ringZ]);
      v.dirt.scale.setScalar(L[o + F.ringScale]);
    }
    if (v.board) {
      const flying = L[o + F.board] > 0;
      v.board.visible = v.mark.visible = flying;
      v.board.position.set(L[o + F.boardX], L[o + F.boardY], L[o + F.boardZ]);
      v.board.rotation.set(L[o + F.boardRx], L[o + F.boardRy], 0);
      v.mark.position.set(L[o + F.markX], L[o + F.markY] + 0.08, L[o + F.markZ]);
      if (flying) this.target.opacity = L[o + F.markOpacity];
    }
    if (v.printer) {
      v.printer.visible = L[o + F.printer] > 0;
      v.printer.position.set(L[o + F.printerX], L[o + F.printerY], L[o + F.printerZ]);
      v.printer.rotation.y = L[o + F.printerYaw];
      v.printer.wheel.rotation.x = L[o + F.wheel];
      v.bills.visible = L[o + F.bills] > 0;
      v.bills.position.set(L[o + F.printerX], L[o + F.y], L[o + F.printerZ]);
      if (v.bills.visible) this.swirl(v.bills, clock);
    }
  }

  // 26 banknotes (one instanced draw) and the sticky zone; phases and radii are looks only.
  bills(note) {
    const g = new THREE.Group();
    const notes = new THREE.InstancedMesh(note.geometry, note.material, BILLS);
    notes.castShadow = false;
    notes.frustumCulled = false;
    notes.seeds = Array.from({ length: BILLS }, () => [Math.random() * 6.28, Math.random() * 5.5]);
    const zone = mesh(new THREE.CircleGeometry(6, 40).rotateX(-Math.PI / 2), this.sticky, { cast: false });
    zone.position.y = 0.05;
    g.add(notes, zone);
    g.notes = notes;
    g.visible = false;
    return g;
  }

  // Notes circle at five speeds and rise through 4 m before starting again at 0.4 m.
  swirl(g, T) {
    const notes = g.notes;
    _s.set(1, 1, 1);
    for (let i = 0; i < BILLS; i++) {
      const [seed, r] = notes.seeds[i];
      const s = seed + T * (0.6 + 0.2 * (i % 5));
      _v.set(Math.sin(s) * r, 0.4 + ((1.5 * T + 0.37 * i) % 4), Math.cos(1.3 * s) * r);
      _q.setFromEuler(_e.set(2 * s, s, 1.5 * s));
      notes.setMatrixAt(i, _m.compose(_v, _q, _s));
    }
    notes.instanceMatrix.needsUpdate = true;
  }

  // What the automation reads of a body: its rest height, clip and badge.
  inspect(id) {
    const v = this.bodies.get(id);
    if (!v) return null;
    const { m } = v;
    return {
      kind: v.kind, clip: m.clip, badge: m.badge.scale.y, visible: m.root.visible, height: m.restHeight, feet: m.feet,
      worn: m.worn, props: v.groups.length,
    };
  }
}

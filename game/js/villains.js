// The regulators on screen: chunky toy bodies cloned from the four rigs, their worn props, ground
// rings and badges, and the behaviour props (dirt ring, flying clipboard and target ring, money
// printer, banknotes). Every decision (where, which clip, when) is the core's; this module draws the
// looks the core writes for each villain, a fixed stride of named floats apiece.
import { THREE, SkeletonUtils, mat, mesh, sphere, rbox, canvasTex, mergeGeometries } from './kit.js';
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

// Hangs a prop on a bone at a world point of the rest pose, keeping its size in world units.
export function attachAt(root, boneName, object, worldPos, worldScale = 1, rotation = null) {
  const b = bone(root, boneName);
  if (!b) return false;
  root.updateMatrixWorld(true);
  object.position.copy(b.worldToLocal(worldPos.clone()));
  b.getWorldScale(_s);
  object.scale.multiplyScalar(worldScale / _s.x);
  if (rotation) object.rotation.copy(rotation);
  b.add(object);
  return true;
}

// Painted textures, made on first use and kept.
const textures = new Map();
function painted(key, w, h, draw) {
  if (!textures.has(key)) textures.set(key, canvasTex(w, h, draw));
  return textures.get(key);
}

function centredText(g, text, font, color, w, h, below) {
  g.font = font;
  g.fillStyle = color;
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText(text, w / 2, h / 2 + below);
}

export function badgeTex(kind, color) {
  return painted(`badge:${kind}`, 128, 128, (g) => {
    g.fillStyle = '#2b2440';
    g.beginPath(); g.arc(64, 64, 62, 0, 2 * Math.PI); g.fill();
    g.fillStyle = color;
    g.beginPath(); g.arc(64, 64, 52, 0, 2 * Math.PI); g.fill();
    centredText(g, EMOJI[kind], `64px ${EMOJI_FONT}`, '#ffffff', 128, 128, 4);
  });
}

let bill = null;
export function billMat() {
  bill ??= mat({
    side: THREE.DoubleSide,
    map: painted('bill', 256, 128, (g, w, h) => {
      g.fillStyle = '#9fe0a0'; g.fillRect(0, 0, w, h);
      g.strokeStyle = '#3c8a4c'; g.lineWidth = 10; g.strokeRect(8, 8, w - 16, h - 16);
      g.fillStyle = '#d9f5d6'; g.beginPath(); g.arc(w / 2, h / 2, 34, 0, 2 * Math.PI); g.fill();
      centredText(g, '$', 'bold 56px "Arial Black", Arial', '#2f7a3a', w, h, 3);
    }),
  });
  return bill;
}

function label(tex, w, h) {
  return mesh(new THREE.PlaneGeometry(w, h), mat({ map: tex }), { cast: false });
}

export function moneyBag(s = 0.5) {
  const g = new THREE.Group();
  const cloth = mat({ color: '#d9b26a' });
  g.add(sphere(0.5, cloth, 1, 0.9, 1, 24));
  const neck = mesh(new THREE.CylinderGeometry(0.16, 0.24, 0.25, 16), cloth);
  neck.position.y = 0.48;
  const tie = mesh(new THREE.TorusGeometry(0.17, 0.05, 8, 20), mat({ color: '#7a4a1e' }));
  tie.rotation.x = Math.PI / 2;
  tie.position.y = 0.42;
  const tag = mesh(new THREE.CircleGeometry(0.26, 24), mat({
    map: painted('bag', 128, 128, (c, w, h) => {
      c.fillStyle = '#d9b26a'; c.fillRect(0, 0, w, h);
      centredText(c, '$', 'bold 96px Arial Black, Arial', '#5a3a12', w, h, 6);
    }),
  }), { cast: false });
  tag.position.set(0, 0.02, 0.49);
  g.add(neck, tie, tag);
  g.scale.setScalar(s);
  return g;
}

export function clipboard(s = 0.5) {
  const g = new THREE.Group();
  g.add(rbox(0.7, 0.95, 0.06, 0.04, mat({ color: '#b07a45' })));
  const paper = label(painted('audit', 256, 320, (c, w, h) => {
    c.fillStyle = '#ffffff'; c.fillRect(0, 0, w, h);
    c.font = 'bold 54px Arial'; c.fillStyle = '#c9302c'; c.fillText('AUDIT', 30, 70);
    c.fillStyle = '#9aa3b5';
    for (let i = 0; i < 6; i++) c.fillRect(30, 110 + 34 * i, i % 2 ? 140 : 190, 12);
  }), 0.58, 0.78);
  paper.position.set(0, -0.04, 0.035);
  const clip = rbox(0.3, 0.12, 0.08, 0.03, mat({ color: '#c8ccd8', rough: 0.32 }));
  clip.position.set(0, 0.45, 0.03);
  g.add(paper, clip);
  g.scale.setScalar(s);
  return g;
}

export function visor(R = 0.5) {
  const g = new THREE.Group();
  const shade = mesh(new THREE.CylinderGeometry(1.05 * R, 1.25 * R, 0.1 * R, 32, 1, true, -0.42 * Math.PI, 0.84 * Math.PI),
    mat({ color: '#3fcf6a', transparent: true, opacity: 0.85, side: THREE.DoubleSide }));
  const band = mesh(new THREE.TorusGeometry(0.98 * R, 0.07 * R, 8, 32), mat({ color: '#1f8a45' }));
  band.rotation.x = Math.PI / 2;
  band.position.y = 0.06 * R;
  g.add(shade, band);
  return g;
}

export function moneyPrinter(s = 1) {
  const g = new THREE.Group();
  const body = rbox(1.6, 1.15, 1.1, 0.18, mat({ color: '#3eb46a', rough: 0.5 }));
  body.position.y = 0.6;
  const top = rbox(1.3, 0.25, 0.85, 0.1, mat({ color: '#285f48' }));
  top.position.y = 1.25;
  const slot = rbox(1.1, 0.14, 0.2, 0.05, mat({ color: '#1d2a26' }));
  slot.position.set(0, 0.62, 0.52);
  const wheel = mesh(new THREE.CylinderGeometry(0.32, 0.32, 0.12, 24), mat({ color: '#d9dde8', rough: 0.32 }));
  wheel.rotation.z = Math.PI / 2;
  const hub = new THREE.Group();  // turns about the axle along x
  hub.position.set(0.86, 0.75, 0);
  hub.add(wheel);
  g.add(body, top, slot, hub);
  ['#ff5468', '#ffd13d', '#4fd1ff'].forEach((color, i) => {
    const b = sphere(0.07, mat({ color, rough: 0.32 }), 1, 1, 0.6, 12);
    b.position.set(-0.45 + 0.22 * i, 1.0, 0.56);
    g.add(b);
  });
  const brrr = label(painted('brrr', 256, 96, (c, w, h) => {
    c.fillStyle = '#285f48'; c.fillRect(0, 0, w, h);
    centredText(c, 'BRRR', 'bold 58px "Arial Black"', '#ffe36b', w, h, 3);
  }), 0.8, 0.3);
  brrr.position.set(0, 0.33, 0.556);
  g.add(brrr);
  g.wheel = hub;
  g.scale.setScalar(s);
  return g;
}

function sealBand() {
  const band = mesh(new THREE.CylinderGeometry(0.2, 0.22, 0.15, 32, 1, true), mat({
    side: THREE.DoubleSide,
    map: painted('sec', 512, 160, (c, w, h) => {
      c.fillStyle = '#ffd21f'; c.fillRect(0, 0, w, h);
      centredText(c, 'SEC', 'bold 128px "Arial Black"', '#1f2d63', w, h, 6);
    }),
  }), { cast: false });
  band.scale.set(1, 1, 0.75);
  return band;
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
  const top = _box.setFromObject(model).max.y;
  // Worn props are measured in the rig's own units (a person's size): they fit its head, chest and
  // hands whatever the file's scale; the chest band is widened with the body to wrap it.
  const head = bone(model, 'Head');
  const hb = head ? head.getWorldPosition(new THREE.Vector3()) : new THREE.Vector3();
  const at = (name, dx, dy, dz) => {
    const b = bone(model, name);
    return b ? b.getWorldPosition(new THREE.Vector3()).add(_v.set(dx * k, dy * k, dz * k)) : null;
  };
  const worn = [];
  const wear = (name, boneName, object, p, scale = k, rotation = null) => {
    if (p && attachAt(model, boneName, object, p, scale, rotation)) worn.push(name);
  };
  if (kind === 'fed') {
    wear('hair', 'Head', sphere(0.17, mat({ color: '#f2f2f6', rough: 0.8 }), 1.15, 0.55, 1.1, 24),
      new THREE.Vector3(hb.x, top - 0.07 * k, hb.z - 0.03 * k));
  } else if (kind === 'sec') {
    wear('band', 'Spine1', sealBand(), at('Spine1', 0, 0.05, 0), k * CHUNKY.x, new THREE.Euler(0, Math.PI, 0));
  } else if (kind === 'irs') {
    wear('visor', 'Head', visor(0.17), new THREE.Vector3(hb.x, top - 0.13 * k, hb.z + 0.02 * k), k, new THREE.Euler(0.25, 0, 0));
    wear('clipboard', 'LeftHand', clipboard(0.5), at('LeftHand', 0, -0.12, 0.1));
  } else {
    wear('bag', 'RightHand', moneyBag(0.36), at('RightHand', 0, -0.2, 0));
  }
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

// The regulators' views: a body and its props per villain id, made when the id first shows and
// dropped when it leaves the scene.
export class VillainsView {
  // `tables`: the core's KINDS and VILLAIN tables (clip names, sizes, the looks' field names);
  // `rigs`: the RigLibrary the bodies are cloned from.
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
    this.dirt = mat({ color: '#8a5a32', rough: 1 });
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
    if (kind === 'sec') v.dirt = this.dirtRing();
    if (kind === 'irs') {
      v.board = clipboard(0.55);
      v.mark = mesh(new THREE.RingGeometry(0.9, 1.6, 32).rotateX(-Math.PI / 2), this.target, { cast: false });
    }
    if (kind === 'fed') {
      v.printer = moneyPrinter(1.15);
      v.bills = this.bills();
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

  dirtRing() {
    const g = new THREE.Group();
    const torus = mesh(new THREE.TorusGeometry(0.85, 0.22, 10, 28), this.dirt);
    torus.rotation.x = Math.PI / 2;
    torus.scale.z = 0.5;
    g.add(torus);
    for (let i = 0; i < 7; i++) {
      const a = 0.9 * i;
      const clod = sphere(0.16, this.dirt, 1, 0.7, 1, 10);
      clod.position.set(1.2 * Math.cos(a), 0.08, 1.05 * Math.sin(a));
      g.add(clod);
    }
    return g;
  }

  // 26 banknotes (one instanced draw) and the sticky zone; phases and radii are looks only.
  bills() {
    const g = new THREE.Group();
    const notes = new THREE.InstancedMesh(new THREE.PlaneGeometry(0.62, 0.3), billMat(), BILLS);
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

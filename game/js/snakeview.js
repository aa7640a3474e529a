// The snake on screen. The core rebuilds the tube, its contact shadow, the tail cap and the head's
// pose every frame into views over wasm memory; this module owns the meshes, the painted skin and
// the head, hands the core's rings to buffers sized once for the longest snake, and shows the
// power-up looks.
import {
  THREE, mat, mesh, sphere, lathe, canvasTex, withStops, glowSprite, mergeVertices, bakeParts, solidMaterial,
  evenRoughness, whiteTex,
} from './kit.js';

export const SKINS = {
  miner: { back: '#1fae9c', pattern: '#ffd447', belly: '#fff3c4', cheek: '#ff8fa3' },
  royal: { back: '#8b6cf0', pattern: '#ffcd3c', belly: '#ffe7f3', cheek: '#ff9ac0' },
};

// The head is modelled at the starting radius; the core scales the whole group.
const HEAD_R = 0.66;
const UP = new THREE.Vector3(0, 1, 0);

const smoothstep = (e0, e1, x) => {
  const u = Math.min(1, Math.max(0, (x - e0) / (e1 - e0)));
  return u * u * (3 - 2 * u);
};

// One diamond per segment along the spine (v = 0.25), dots between them, a pale belly with scutes.
function skinTexture(skin) {
  const tex = canvasTex(256, 256, (g) => {
    g.fillStyle = skin.back;
    g.fillRect(0, 0, 256, 256);
    g.fillStyle = withStops(g.createLinearGradient(0, 0, 0, 256), [
      [0, 'rgba(255,243,196,0.9)'], [0.06, 'rgba(255,243,196,0)'], [0.48, 'rgba(255,243,196,0)'],
      [0.56, skin.belly], [0.94, skin.belly], [1, 'rgba(255,243,196,0.9)'],
    ]);
    g.fillRect(0, 0, 256, 256);
    g.fillStyle = 'rgba(0,0,0,0.06)';
    for (let y = 140; y <= 236; y += 16) g.fillRect(0, y, 256, 3);
    const diamond = (hw, hh, colour) => {
      g.fillStyle = colour;
      g.beginPath();
      g.moveTo(128 - hw, 64);
      g.lineTo(128, 64 - hh);
      g.lineTo(128 + hw, 64);
      g.lineTo(128, 64 + hh);
      g.closePath();
      g.fill();
    };
    diamond(104, 30, 'rgba(20,60,55,0.35)');
    diamond(92, 24, skin.pattern);
    for (const [x, y] of [[0, 30], [256, 30], [0, 98], [256, 98]]) {
      g.beginPath();
      g.arc(x, y, 9, 0, 2 * Math.PI);
      g.fill();
    }
  });
  tex.wrapS = tex.wrapT = THREE.RepeatWrapping;
  tex.flipY = false;
  return tex;
}

// Index buffer of a strip of rings, `per` vertices a ring and `sides` quads between two rings.
function ringIndices(rings, per, sides) {
  const index = new Uint16Array((rings - 1) * sides * 6);
  let k = 0;
  for (let i = 0; i < rings - 1; i++)
    for (let j = 0; j < sides; j++) {
      const a = i * per + j, b = a + per;
      index.set([a, b, a + 1, b, b + 1, a + 1], k);
      k += 6;
    }
  return index;
}

function dynamicGeometry(vertices, index, attributes) {
  const geo = new THREE.BufferGeometry();
  for (const [name, size, array] of attributes) {
    const attr = new THREE.BufferAttribute(array ?? new Float32Array(vertices * size), size);
    if (!array) attr.setUsage(THREE.DynamicDrawUsage);
    geo.setAttribute(name, attr);
  }
  geo.setIndex(new THREE.BufferAttribute(index, 1));
  return geo;
}

// A unit sphere pushed into the cartoon skull: wide at the back, a flatter snout, a shallow chin;
// pale underneath.
function skullGeometry(skin) {
  const geo = mergeVertices(new THREE.SphereGeometry(1, 48, 32).deleteAttribute('uv').deleteAttribute('normal'));
  const pos = geo.attributes.position;
  const colours = new Float32Array(pos.count * 3);
  const back = new THREE.Color(skin.back), belly = new THREE.Color(skin.belly), c = new THREE.Color();
  for (let i = 0; i < pos.count; i++) {
    const x = pos.getX(i), y = pos.getY(i), z = pos.getZ(i);
    const front = smoothstep(-0.2, 1, z);
    const ny = y * (y > 0 ? 1 - 0.12 * front : 0.78);
    pos.setXYZ(i, x * (1.3 - 0.25 * front) * HEAD_R, ny * HEAD_R, z * 1.35 * HEAD_R);
    c.copy(back).lerp(belly, smoothstep(0.2, 0.45, -ny)).toArray(colours, 3 * i);
  }
  geo.setAttribute('color', new THREE.BufferAttribute(colours, 3));
  geo.computeVertexNormals();
  return geo;
}

function at(object, x, y, z) {
  object.position.set(x * HEAD_R, y * HEAD_R, z * HEAD_R);
  return object;
}

function eye(sx) {
  const group = at(new THREE.Group(), 0.6 * sx, 0.62, 0.5);
  group.rotation.y = 0.22 * sx;
  const R = HEAD_R;
  group.add(
    sphere(0.46 * R, mat({ rough: 0.32 }), 1, 1.05, 0.95, 32),
    at(sphere(0.25 * R, mat({ color: '#1b1630', rough: 0.32 }), 1, 1.15, 0.6, 24), 0.04 * sx, 0.02, 0.36),
    at(sphere(0.085 * R, new THREE.MeshBasicMaterial({ color: '#ffffff' }), 1, 1, 0.5, 12), 0.09, 0.13, 0.5),
  );
  return group;
}

function face(skin) {
  const R = HEAD_R;
  const mouth = mat({ color: '#3a1830', rough: 0.75 });
  const smile = at(mesh(new THREE.TorusGeometry(0.36 * R, 0.05 * R, 8, 32, 0.55 * Math.PI), mouth), 0, 0.2, 1.2);
  smile.rotation.set(-0.5, 0, -Math.PI / 2 - 0.275 * Math.PI);
  const parts = [smile];
  const cheek = mat({ color: skin.cheek, transparent: true, opacity: 0.8 });
  for (const sx of [-1, 1]) {
    parts.push(at(sphere(0.05 * R, mouth, 1, 0.7, 1, 10), 0.17 * sx, 0.3, 1.3));
    const disc = at(mesh(new THREE.CircleGeometry(0.17 * R, 20), cheek, { cast: false }), 0.99 * sx, 0.02, 0.72);
    disc.rotation.y = sx;
    parts.push(disc);
  }
  return parts;
}

// The yellow hard hat, worn back on the skull, with its headlamp; lengths in the hat's own units.
function hardHat() {
  const hat = at(new THREE.Group(), 0, 0.95, -0.38);
  hat.rotation.x = -0.3;
  hat.scale.setScalar(0.64 * HEAD_R);
  const yellow = mat({ color: '#ffcf1f', rough: 0.5 });
  const dome = mesh(new THREE.SphereGeometry(0.82, 40, 20, 0, 2 * Math.PI, 0, Math.PI / 2), yellow);
  dome.scale.set(1.05, 0.78, 1.12);
  const brim = mesh(lathe([[0, 0], [1.02, 0], [1.12, 0.03], [1.14, 0.08], [1.05, 0.1], [0, 0.1]], 40), yellow);
  brim.scale.set(1, 1, 1.12);
  brim.position.y = -0.04;
  const ridge = mesh(new THREE.CapsuleGeometry(0.11, 1.2, 6, 12).rotateX(Math.PI / 2), yellow);
  ridge.position.y = 0.58;
  ridge.scale.set(1, 1, 0.8);

  const lamp = new THREE.Group();
  lamp.position.set(0, 0.28, 0.86);
  lamp.rotation.x = 0.55;
  const housing = mesh(new THREE.CylinderGeometry(0.24, 0.28, 0.24, 24).rotateX(Math.PI / 2),
    mat({ color: '#3b3f55', rough: 0.32 }));
  const lens = mesh(new THREE.CircleGeometry(0.19, 24), new THREE.MeshBasicMaterial({ color: '#fff7c8' }), { cast: false });
  lens.position.z = 0.125;
  const glow = glowSprite('#fff1a8', 1.4, 0.5);
  glow.position.z = 0.2;
  lamp.add(housing, lens, glow);
  hat.add(dome, brim, ridge, lamp);
  return { hat, glow };
}

// The head's parts as three draws: the opaque ones, the unlit ones and the see-through cheeks, each
// merged; what is not a mesh (the eyes' places, the lamp's glow) stays where it was. The skull stays
// apart: it alone glows with the body. Returns the opaque parts' mesh.
function mergeHead(headInner) {
  const parts = [];
  headInner.traverse((o) => { if (o.isMesh) parts.push(o); });
  const of = (test) => parts.filter((m) => test(m.material));
  const opaque = of((m) => m.isMeshStandardMaterial && !m.transparent);
  const unlitParts = of((m) => m.isMeshBasicMaterial);
  const cheeks = of((m) => m.transparent);
  const { opacity } = cheeks[0].material;
  const merged = mesh(bakeParts(headInner, opaque), solidMaterial());
  headInner.add(
    merged,
    mesh(bakeParts(headInner, unlitParts), new THREE.MeshBasicMaterial({ vertexColors: true }), { cast: false }),
    mesh(bakeParts(headInner, cheeks), mat({ vertexColors: true, transparent: true, opacity }), { cast: false }),
  );
  return merged;
}

function unlit(color, extra = {}) {
  return new THREE.MeshBasicMaterial({ color, transparent: true, depthWrite: false, ...extra });
}

// A slot or region of the frame by its name for the snake's tube (prefix ''), or the ghost's.
const named = (prefix, name) => (prefix ? prefix + name[0].toUpperCase() + name.slice(1) : name);
const TUBE_SLOTS = ['tubeRings', 'tipX', 'tipY', 'tipZ', 'tipScale', 'headX', 'headY', 'headZ', 'headYaw', 'headPitch', 'headScale'];

// A tube the core rebuilds every frame: the body's rings, the tail cap and the head's pose, read from
// the slots and regions named with `prefix`. Its owner dresses the head (`headInner`).
class Tube {
  // tube: the core's ring constants {SUB, NR, MAXR}; body, tip: their materials.
  constructor({ SUB, NR, MAXR }, { body, tip }, prefix, { cast = true } = {}) {
    this.ringFloats = (NR + 1) * 3;
    this.NR = NR;
    this.slots = Object.fromEntries(TUBE_SLOTS.map((name) => [name, named(prefix, name)]));
    this.regions = { positions: named(prefix, 'tubePositions'), normals: named(prefix, 'tubeNormals') };
    const uv = new Float32Array(MAXR * (NR + 1) * 2);
    for (let i = 0, k = 0; i < MAXR; i++)
      for (let j = 0; j <= NR; j++, k += 2) {
        uv[k] = i / SUB;
        uv[k + 1] = j / NR;
      }
    this.body = mesh(dynamicGeometry(MAXR * (NR + 1), ringIndices(MAXR, NR + 1, NR),
      [['position', 3], ['normal', 3], ['uv', 2, uv]]), body, { cast, recv: cast });
    this.body.frustumCulled = false;
    this.tip = sphere(1, tip, 1, 1, 1, 16);
    this.tip.castShadow = this.tip.receiveShadow = cast;
    this.headInner = new THREE.Group();
    this.head = new THREE.Group();
    this.head.add(this.headInner);
  }

  get parts() { return [this.body, this.tip, this.head]; }

  // v: the frame's views; H, S: its header and slot names. Returns the rings drawn (none below two).
  update(v, H, S) {
    const n = this.slots;
    const rings = H[S[n.tubeRings]];
    if (rings < 2) return 0;
    const floats = rings * this.ringFloats;
    const geo = this.body.geometry;
    upload(geo.attributes.position, v[this.regions.positions], floats);
    upload(geo.attributes.normal, v[this.regions.normals], floats);
    geo.setDrawRange(0, (rings - 1) * this.NR * 6);
    this.tip.position.set(H[S[n.tipX]], H[S[n.tipY]], H[S[n.tipZ]]);
    this.tip.scale.setScalar(H[S[n.tipScale]]);
    this.head.position.set(H[S[n.headX]], H[S[n.headY]], H[S[n.headZ]]);
    this.head.rotation.y = H[S[n.headYaw]];
    this.headInner.rotation.x = H[S[n.headPitch]];
    this.head.scale.setScalar(H[S[n.headScale]]);
    return rings;
  }
}

export class ZivorView {
  // tube: the core's ring constants {SUB, NR, MAXR}.
  constructor(scene, tube, skin = 'miner') {
    const look = SKINS[skin];
    this.bodyMat = mat({ map: skinTexture(look), rough: 0.38 });
    // the tip's white map puts it in the body's program
    this.tube = new Tube(tube, { body: this.bodyMat, tip: mat({ color: look.back, map: whiteTex(), spec: 0.5 }) }, '');
    ({ body: this.body, tip: this.tip, head: this.head, headInner: this.headInner } = this.tube);
    this.body.name = 'zivor-body';
    const { MAXR } = tube;

    // Both sides in one pass (the strip is flat and of one colour: the back-then-front passes three.js
    // gives a see-through two-sided surface would draw the same, with two programs).
    this.shadowStrip = new THREE.Mesh(dynamicGeometry(MAXR * 2, ringIndices(MAXR, 2, 1), [['position', 3]]),
      unlit('#1d3a1a', { opacity: 0.28, side: THREE.DoubleSide, forceSinglePass: true }));
    this.shadowStrip.renderOrder = 1;
    this.shadowStrip.frustumCulled = false;

    this.skullMat = solidMaterial();
    this.eyes = [eye(-1), eye(1)];
    const { hat, glow } = hardHat();
    this.lampGlow = glow;
    this.headInner.add(...this.eyes, ...face(look), hat);
    this.faceParts = mergeHead(this.headInner);
    this.headInner.add(mesh(evenRoughness(skullGeometry(look), 0.38), this.skullMat));
    this.shield = sphere(1, mat({
      color: '#7ff3ff', transparent: true, rough: 0.1, emissive: '#00c8ff', emissiveIntensity: 0.5, depthWrite: false,
    }), 1.6, 1.6, 1.6, 32);
    this.shield.castShadow = false;
    this.shield.visible = false;
    this.head.name = 'zivor-head';
    this.head.add(this.shield);

    const beamGeo = new THREE.CylinderGeometry(0.13, 0.13, 1, 10);
    this.beams = [0, 1].map(() => {
      const beam = new THREE.Mesh(beamGeo, unlit('#ff3a1f', { opacity: 0.9, blending: THREE.AdditiveBlending }));
      beam.visible = false;
      return beam;
    });
    this.loopRing = new THREE.Mesh(new THREE.TorusGeometry(1, 0.08, 8, 48).rotateX(Math.PI / 2), unlit('#ffd23f', { opacity: 0 }));

    this.scratch = { from: new THREE.Vector3(), to: new THREE.Vector3() };
    this.shown = true;
    scene.add(this.body, this.shadowStrip, this.tip, this.head, ...this.beams, this.loopRing);
  }

  // The graphics level's head: whether its eyes, mouth and hat cast shadows beside the skull.
  useLevel({ faceShadows }) {
    this.faceParts.castShadow = faceShadows;
  }

  // The menu hides the snake, and with it the beams and the coil ring of a run that has ended.
  setVisible(on) {
    this.shown = on;
    this.body.visible = this.head.visible = this.tip.visible = this.shadowStrip.visible = on;
  }

  // v: the frame's views (tubePositions, tubeNormals, tubeShadow, lasers); H, S: its header and slot
  // names; t: the page's clock in seconds.
  update(v, H, S, t) {
    const rings = this.tube.update(v, H, S);
    if (!rings) return;
    upload(this.shadowStrip.geometry.attributes.position, v.tubeShadow, rings * 6);
    this.shadowStrip.geometry.setDrawRange(0, (rings - 1) * 6);
    this.bodyMat.emissive.setRGB(H[S.glowR], H[S.glowG], H[S.glowB]);
    this.skullMat.emissive.copy(this.bodyMat.emissive);

    this.shield.visible = H[S.shield] > 0;
    this.shield.material.opacity = 0.16 + 0.08 * Math.sin(6 * t);
    this.lampGlow.material.opacity = 0.35 + 0.15 * Math.sin(3 * t);
    this.aimLasers(v.lasers, this.shown ? H[S.laserCount] : 0, t);
    this.placeLoop(this.shown ? H[S.loopR] : 0, H, S);
  }

  // Each beam runs from its eye to its target, thickness flickering.
  aimLasers(targets, count, t) {
    const { from, to } = this.scratch;
    if (count > 0) this.head.updateMatrixWorld(true);
    for (let i = 0; i < this.beams.length; i++) {
      const beam = this.beams[i];
      beam.visible = i < count;
      if (!beam.visible) continue;
      this.eyes[i].getWorldPosition(from);
      to.fromArray(targets, 3 * i).sub(from);
      const length = to.length();
      beam.position.copy(from).addScaledVector(to, 0.5);
      beam.quaternion.setFromUnitVectors(UP, to.normalize());
      const thick = 1 + 0.3 * Math.sin(40 * t);
      beam.scale.set(thick, length, thick);
    }
  }

  // The golden ring round a coiled villain, brighter as the coil closes; none near: not drawn.
  placeLoop(r, H, S) {
    this.loopRing.material.opacity = r > 0 ? 0.35 + 0.35 * H[S.loopK] : 0;
    this.loopRing.visible = r > 0;
    if (r > 0) {
      this.loopRing.position.set(H[S.loopX], H[S.loopY] + 0.15, H[S.loopZ]);
      this.loopRing.scale.setScalar(r);
    }
  }
}

// The best run on this valley beside the player's: the same tube, pale and see-through, with a bare
// skull; it casts no shadow and hides whenever the core sends no rings.
export class GhostView {
  constructor(scene, tube) {
    const ghostly = new THREE.MeshLambertMaterial({
      color: '#bfe9ff', emissive: '#5fb4ff', emissiveIntensity: 0.6, transparent: true, opacity: 0.38, depthWrite: false,
    });
    this.tube = new Tube(tube, { body: ghostly, tip: ghostly }, 'ghost', { cast: false });
    this.tube.body.name = 'ghost-body';
    this.tube.head.name = 'ghost-head';
    this.tube.headInner.add(mesh(skullGeometry(SKINS.miner), ghostly, { cast: false, recv: false }));
    for (const part of this.tube.parts) part.renderOrder = 2;
    scene.add(...this.tube.parts);
  }

  update(v, H, S) {
    const shown = this.tube.update(v, H, S) > 0;
    for (const part of this.tube.parts) part.visible = shown;
  }
}

// The core's view, sized like the attribute, becomes its array (no copy); only its valid front goes
// to the GPU.
function upload(attr, view, floats) {
  attr.array = view;
  attr.clearUpdateRanges();
  attr.addUpdateRange(0, floats);
  attr.needsUpdate = true;
}

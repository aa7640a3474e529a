// The coins on screen. The core writes the instance matrix of every coin near the camera into wasm
// memory each frame, type after type; this view gathers those the camera sees (and first, where
// coins cast shadows, those in the sun's view) into one instanced rim and one instanced pair of faces
// for every type at once, each instance knowing its type. It also shows the gold coin's column of light.
import { THREE, mat, roundedDisc, canvasTex, withStops, glowSprite, mergeGeometries, whiteTex } from './kit.js';
import { GFX } from './look.js';

// The coin's symbol on a glossy disc of radius r that fills its square.
function drawFace(g, type, r) {
  g.fillStyle = withStops(g.createRadialGradient(0.75 * r, 0.7 * r, 0.1 * r, r, r, r),
    [[0, '#ffffff'], [0.22, type.c], [1, type.rim]]);
  g.fillRect(0, 0, 2 * r, 2 * r);
  g.strokeStyle = 'rgba(255,255,255,0.55)';
  g.lineWidth = 12;
  g.beginPath();
  g.arc(r, r, 0.8 * r, 0, 2 * Math.PI);
  g.stroke();
  g.font = 'bold 150px "Arial Black", Arial, sans-serif';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillStyle = 'rgba(80,40,0,0.35)';
  g.fillText(type.s, r + 5, r + 12);
  g.fillStyle = '#ffffff';
  g.fillText(type.s, r, r + 7);
}

// Every type's face side by side, type t in the t-th square.
function faceAtlas(types) {
  const r = 128;
  return canvasTex(2 * r * types.length, 2 * r, (g) => types.forEach((type, t) => {
    g.save();
    g.translate(2 * r * t, 0);
    drawFace(g, type, r);
    g.restore();
  }));
}

// The shader's chunks patched so that each instance wears its type (attribute coinType): its square
// of the atlas in `map` and `emissiveMap`, and its colour (`rim`, multiplying the surface's) and glow
// (`glow`, multiplying the glow's), one colour a type. Rim and faces share the one program: the rim
// wears white maps, the faces white colours.
function perType(material, n, { rim, glow }) {
  material.onBeforeCompile = (shader) => {
    Object.assign(shader.uniforms, { rimColour: { value: rim }, glowColour: { value: glow } });
    shader.vertexShader = shader.vertexShader
      .replace('#include <common>', '#include <common>\nattribute float coinType;\nvarying float vCoinType;')
      .replace('#include <uv_vertex>', `#include <uv_vertex>
vCoinType = coinType;
vMapUv.x = (vMapUv.x + coinType) / ${n.toFixed(1)};
vEmissiveMapUv.x = (vEmissiveMapUv.x + coinType) / ${n.toFixed(1)};`);
    shader.fragmentShader = shader.fragmentShader
      .replace('#include <common>', `#include <common>
varying float vCoinType;
uniform vec3 rimColour[${n}];
uniform vec3 glowColour[${n}];`)
      .replace('#include <emissivemap_fragment>', `#include <emissivemap_fragment>
int type = int(vCoinType + 0.5);
diffuseColor.rgb *= rimColour[type];
totalEmissiveRadiance *= glowColour[type];`);
  };
  material.customProgramCacheKey = () => `coinType:${n}`;
  return material;
}

// The rim: its type's rim colour, lit from within by its type's colour.
function rimMaterial(types) {
  const colours = (key) => types.map((t) => new THREE.Color(t[key]));
  return perType(mat({
    map: whiteTex(), emissiveMap: whiteTex(), rough: 0.32, metal: 0.35, emissive: '#ffffff', emissiveIntensity: 0.22,
  }), types.length, { rim: colours('rim'), glow: colours('c') });
}

// The faces: their type's square of the atlas.
function facesMaterial(types) {
  const atlas = faceAtlas(types);
  const white = types.map(() => new THREE.Color(1, 1, 1));
  return perType(mat({ map: atlas, emissiveMap: atlas, emissive: '#ffffff', emissiveIntensity: 0.35, rough: 0.32 }),
    types.length, { rim: white, glow: white });
}

// Texture coordinates projected on the coin's x/y plane; `mirror` reads the back face from behind.
function projectUv(geo, CR, mirror = false) {
  const pos = geo.attributes.position, uv = geo.attributes.uv, span = 1.72 * CR;
  for (let i = 0; i < pos.count; i++) uv.setXY(i, (mirror ? -1 : 1) * pos.getX(i) / span + 0.5, pos.getY(i) / span + 0.5);
  return geo;
}

// An upright coin (axis along z) of `sides` round: its rounded rim, and both faces lying on it.
function coinGeometry(CR, sides) {
  const T = 0.32 * CR, faceZ = T / 2 + 0.003;
  const rim = projectUv(roundedDisc(CR, T, 0.45 * T, sides).rotateX(Math.PI / 2), CR);
  const front = projectUv(new THREE.CircleGeometry(0.86 * CR, sides).translate(0, 0, faceZ), CR);
  const back = projectUv(new THREE.CircleGeometry(0.86 * CR, sides).rotateY(Math.PI).translate(0, 0, -faceZ), CR, true);
  return { rim, faces: mergeGeometries([front, back]) };
}

function coinMesh(geometry, material, matrices) {
  const im = new THREE.InstancedMesh(geometry, material, 0);
  im.instanceMatrix = matrices;
  im.count = 0;
  im.receiveShadow = true;
  im.frustumCulled = false;
  return im;
}

const _frustum = new THREE.Frustum();
const _sphere = new THREE.Sphere();
const _matrix = new THREE.Matrix4();

export class CoinsView {
  // types: the core's coin types, COINS then GOLD ({n, c, rim, s}); coin: its {CAP, CR}.
  constructor(scene, types, coin) {
    // sides round -> the coin of that many, made when a graphics level first asks for it
    this.shapes = {};
    this.CR = coin.CR;
    this.cap = coin.CAP;
    this.counts = new Int32Array(types.length);
    const most = types.length * coin.CAP;
    this.matrices = new THREE.InstancedBufferAttribute(new Float32Array(16 * most), 16).setUsage(THREE.DynamicDrawUsage);
    this.types = new THREE.InstancedBufferAttribute(new Float32Array(most), 1).setUsage(THREE.DynamicDrawUsage);
    const shape = this.shape(GFX.high.coinSides);
    // The faces lie on the rim, which alone casts the coin's shadow: the casters come first, and the
    // shadow pass draws only them.
    this.rim = coinMesh(shape.rim, rimMaterial(types), this.matrices);
    this.rim.name = 'coins';
    this.rim.onBeforeShadow = (renderer, im) => { im.count = this.casters; };
    this.rim.onAfterShadow = (renderer, im) => { im.count = this.drawn; };
    this.faces = coinMesh(shape.faces, facesMaterial(types), this.matrices);
    this.faces.name = 'coins:faces';
    this.drawn = this.casters = 0;

    this.beacon = new THREE.Mesh(new THREE.CylinderGeometry(0.9, 1.6, 70, 16, 1, true),
      new THREE.MeshBasicMaterial({
        color: '#ffd23f', transparent: true, blending: THREE.AdditiveBlending, depthWrite: false, fog: false,
      }));
    const halo = glowSprite('#ffd23f', 4, 0.8);
    halo.position.y = -34;
    this.beacon.add(halo);
    this.beacon.visible = false;
    scene.add(this.rim, this.faces, this.beacon);
  }

  // matrices: the core's CAP column-major 4×4 matrices per type, type after type; H, S: the frame's
  // header and slot names (drawn count per type, the beacon).
  update(matrices, H, S) {
    this.source = matrices;
    for (let type = 0; type < this.counts.length; type++) this.counts[type] = H[S.coins0 + type];
    this.beacon.visible = H[S.beacon] > 0;
    if (this.beacon.visible) {
      this.beacon.position.set(H[S.beaconX], H[S.beaconY], H[S.beaconZ]);
      this.beacon.material.opacity = H[S.beaconOpacity];
    }
  }

  shape(sides) {
    if (!this.shapes[sides]) {
      this.shapes[sides] = coinGeometry(this.CR, sides);
      for (const g of Object.values(this.shapes[sides])) g.setAttribute('coinType', this.types);
    }
    return this.shapes[sides];
  }

  // Before each drawing: the graphics level's coins (how many sides round, whether they cast
  // shadows), and the coins `camera` sees, after those in `shadowView` where they cast.
  prepare(camera, shadowView, { coinShadows, coinSides }) {
    const shape = this.shape(coinSides);
    this.rim.geometry = shape.rim;
    this.faces.geometry = shape.faces;
    this.rim.castShadow = coinShadows;
    _frustum.setFromProjectionMatrix(_matrix.multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse));
    this.drawn = 0;
    if (coinShadows) this.gather(shadowView, null);
    this.casters = this.drawn;
    this.gather(_frustum, coinShadows ? shadowView : null);
    this.rim.count = this.faces.count = this.drawn;
    for (const attribute of [this.matrices, this.types]) {
      attribute.clearUpdateRanges();
      attribute.addUpdateRange(0, attribute.itemSize * this.drawn);
      attribute.needsUpdate = true;
    }
  }

  // Appends the coins inside `frustum` but not inside `taken` (a frustum already gathered, or null).
  gather(frustum, taken) {
    const { source, cap, counts, CR } = this;
    const out = this.matrices.array, types = this.types.array;
    for (let type = 0; type < counts.length; type++) {
      for (let k = 0, at = 16 * cap * type; k < counts[type]; k++, at += 16) {
        _sphere.center.set(source[at + 12], source[at + 13], source[at + 14]);
        // the scale is the length of the matrix's upright column
        _sphere.radius = CR * Math.abs(source[at + 5]);
        if (!frustum.intersectsSphere(_sphere)) continue;
        if (taken?.intersectsSphere(_sphere)) continue;
        out.set(source.subarray(at, at + 16), 16 * this.drawn);
        types[this.drawn++] = type;
      }
    }
  }
}

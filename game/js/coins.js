// The coins on screen: one instanced mesh per coin type, whose instance matrices the core writes
// into wasm memory every frame, and the gold coin's column of light.
import { THREE, mat, roundedDisc, canvasTex, withStops, glowSprite, mergeGeometries } from './kit.js';
import { GFX } from './look.js';

// The coin's symbol on a glossy disc that fills the square.
function faceTex(type) {
  const r = 128;
  return canvasTex(256, 256, (g) => {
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
  });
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

function coinMesh(geometry, material, cap) {
  const im = new THREE.InstancedMesh(geometry, material, cap);
  im.count = 0;
  im.receiveShadow = true;
  im.frustumCulled = false;
  return im;
}

export class CoinsView {
  // types: the core's coin types, COINS then GOLD ({n, c, rim, s}); coin: its {CAP, CR}.
  constructor(scene, types, coin) {
    // sides round -> the coin of that many, made when a graphics level first asks for it
    this.shapes = {};
    this.CR = coin.CR;
    const shape = this.shape(GFX.high.coinSides);
    // Each type's rim and faces over one set of matrices: the rim alone casts the coin's shadow
    // (the faces lie on it), which spares the shadow pass a draw per type.
    this.meshes = types.map((type) => {
      const face = faceTex(type);
      const rim = coinMesh(shape.rim,
        mat({ color: type.rim, rough: 0.32, metal: 0.35, emissive: type.c, emissiveIntensity: 0.22 }), coin.CAP);
      rim.name = `coins:${type.n}`;
      rim.castShadow = true;
      rim.instanceMatrix.setUsage(THREE.DynamicDrawUsage);
      const faces = coinMesh(shape.faces,
        mat({ map: face, emissiveMap: face, emissive: '#ffffff', emissiveIntensity: 0.35, rough: 0.32 }), coin.CAP);
      faces.name = `coins:${type.n}:faces`;
      faces.instanceMatrix = rim.instanceMatrix;
      return { rim, faces };
    });
    this.cap = coin.CAP;

    this.beacon = new THREE.Mesh(new THREE.CylinderGeometry(0.9, 1.6, 70, 16, 1, true),
      new THREE.MeshBasicMaterial({
        color: '#ffd23f', transparent: true, blending: THREE.AdditiveBlending, depthWrite: false, fog: false,
      }));
    const halo = glowSprite('#ffd23f', 4, 0.8);
    halo.position.y = -34;
    this.beacon.add(halo);
    this.beacon.visible = false;
    scene.add(...this.meshes.flatMap(({ rim, faces }) => [rim, faces]), this.beacon);
  }

  // matrices: the core's CAP column-major 4×4 matrices per type, type after type; H, S: the frame's
  // header and slot names (drawn count per type, the beacon).
  update(matrices, H, S) {
    if (matrices !== this.matrices) this.adopt(matrices);
    for (let type = 0; type < this.meshes.length; type++) {
      const { rim, faces } = this.meshes[type], count = H[S.coins0 + type];
      rim.count = faces.count = count;
      if (!count) continue;
      rim.instanceMatrix.clearUpdateRanges();
      rim.instanceMatrix.addUpdateRange(0, 16 * count);
      rim.instanceMatrix.needsUpdate = true;
    }
    this.beacon.visible = H[S.beacon] > 0;
    if (this.beacon.visible) {
      this.beacon.position.set(H[S.beaconX], H[S.beaconY], H[S.beaconZ]);
      this.beacon.material.opacity = H[S.beaconOpacity];
    }
  }

  shape(sides) {
    this.shapes[sides] ??= coinGeometry(this.CR, sides);
    return this.shapes[sides];
  }

  // The graphics level's coins: whether they cast shadows and how many sides they have round.
  useLevel({ coinShadows, coinSides }) {
    const shape = this.shape(coinSides);
    for (const { rim, faces } of this.meshes) {
      rim.castShadow = coinShadows;
      rim.geometry = shape.rim;
      faces.geometry = shape.faces;
    }
  }

  // Each mesh's instance data becomes its type's stretch of the core's view (no copy); again only
  // when wasm memory has grown and the views were made anew.
  adopt(matrices) {
    this.matrices = matrices;
    const per = 16 * this.cap;
    this.meshes.forEach(({ rim }, type) => { rim.instanceMatrix.array = matrices.subarray(per * type, per * (type + 1)); });
  }
}

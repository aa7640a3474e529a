// The valley on screen. The core computes every bulk mesh (terrain, water ribbons, roads, firewall,
// trench walls, bridges, tunnel); this view copies them out of wasm memory once, dresses them in
// materials and painted textures, adds the plaza, the lake and the puff trees, and draws every prop
// kind the core placed as one instanced group, with the tall ones linked to their occluders.
import {
  THREE, mat, mesh, instanceProp, showInstances, setInstance, propSize, mergeGeometries, oneColour,
  withVertexValue, solidMaterial, evenRoughness, whiteTex,
} from './kit.js';
import * as tex from './textures.js';

const FIREWALL_FRAGMENT = `
uniform float t;
varying vec2 vUv;
void main() {
  vec2 g = vec2(160.0 * vUv.x, 6.0 * vUv.y - 0.6 * t);
  vec2 f = abs(fract(g) - 0.5);
  float line = smoothstep(0.46, 0.5, max(f.x, f.y));
  float fade = 1.0 - smoothstep(0.0, 1.0, vUv.y);
  vec3 colour = mix(vec3(1.0, 0.35, 0.2), vec3(1.0, 0.8, 0.25), vUv.y);
  gl_FragColor = vec4(colour, (0.14 + 0.5 * line) * fade);
  #include <tonemapping_fragment>
  #include <colorspace_fragment>
}`;
const FIREWALL_VERTEX = `
varying vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;

const RIPPLE_DRIFT = new THREE.Vector2(0.012, 0.007); // water normal map offset per second

function offset(material, units) {
  material.polygonOffset = true;
  material.polygonOffsetFactor = units;
  material.polygonOffsetUnits = units;
  return material;
}

// The terrain shows the grass texture only as far as each vertex's detail says:
// colour = vertex colour × mix(1, grass, detail).
const terrainMaterial = () => withVertexValue(mat({ map: tex.grassTex(), vertexColors: true, rough: 0.95 }),
  'detail', 'map_fragment', 'diffuseColor *= mix(vec4(1.0), texture2D(map, vMapUv), v_detail);');

function waterMaterials(normalMap) {
  const stream = mat({ color: '#45abcf', rough: 0.08, metal: 0.1, transparent: true, opacity: 0.86 });
  Object.assign(stream, { envMapIntensity: 1.4, normalMap, normalScale: new THREE.Vector2(0.22, 0.22) });
  const lake = stream.clone();
  lake.color.set('#ffffff');
  lake.opacity = 0.92;
  lake.map = tex.lakeTex();
  return { stream, lake };
}

function firewallMaterial() {
  return new THREE.ShaderMaterial({
    uniforms: { t: { value: 0 } },
    vertexShader: FIREWALL_VERTEX,
    fragmentShader: FIREWALL_FRAGMENT,
    transparent: true,
    depthWrite: false,
    side: THREE.DoubleSide,
  });
}

// Material name (from the core) -> material.
function materials(layout, normalMap, firewall) {
  const water = waterMaterials(normalMap);
  const tunnelGrass = tex.grassTex().clone();
  tunnelGrass.repeat.set(1 / 7, 1 / 7);
  // The lines and the kerbs wear a white map: they share the programs of the textured roads and walls.
  const painted = (color) => offset(mat({ color, map: whiteTex(), rough: 0.6, emissive: color, emissiveIntensity: 0.18 }), -4);
  return {
    terrain: terrainMaterial(),
    stream: water.stream,
    lake: water.lake,
    firewall,
    express: offset(mat({ map: tex.expressTex(), rough: 0.8 }), -2),
    kerb: mat({ color: '#e6e1d6', map: whiteTex(), rough: 0.75, side: THREE.DoubleSide }),
    asphalt: offset(mat({ map: tex.asphaltTex(), rough: 0.82 }), -2),
    path: offset(mat({ map: tex.pathTex(), rough: 0.95 }), -2),
    white: painted('#f4f1e6'),
    yellow: painted('#ffc93c'),
    solid: solidMaterial(),
    tunnelGrass: mat({ color: '#86c95f', map: tunnelGrass, rough: 0.95 }),
    // Lit from within: under the lid only the grass's green bounce would reach it.
    tunnelCeiling: mat({ map: tex.ceilingTex(), emissiveMap: tex.ceilingTex(), emissive: '#ffffff', emissiveIntensity: 0.6, rough: 0.7 }),
    mural: Object.assign(mat({ map: tex.muralAtlas(layout.murals), rough: 0.7 }), { alphaTest: 0.5 }),
    wall: mat({ map: tex.wallTex(), rough: 0.85, side: THREE.DoubleSide }),
    sign: mat({ map: tex.signTex('TUNNEL', 3.4, 0.9), rough: 0.6, side: THREE.DoubleSide }),
  };
}

// A geometry over the core's arrays in wasm memory, read in place: it lasts only until the core's
// next call, which may grow that memory and so move them. What keeps it copies it out (`kept`).
function coreGeometry(heap, m) {
  const f32 = (address, size) => new Float32Array(heap, address, m.vertices * size);
  const g = new THREE.BufferGeometry();
  g.setAttribute('position', new THREE.BufferAttribute(f32(m.position, 3), 3));
  g.setAttribute('normal', new THREE.BufferAttribute(f32(m.normal, 3), 3));
  g.setAttribute('uv', new THREE.BufferAttribute(f32(m.uv, 2), 2));
  if (m.color) g.setAttribute('color', new THREE.BufferAttribute(f32(m.color, 3), 3));
  if (m.detail) g.setAttribute('detail', new THREE.BufferAttribute(f32(m.detail, 1), 1));
  if (m.roughness) g.setAttribute('vertexRoughness', new THREE.BufferAttribute(f32(m.roughness, 1), 1));
  g.setIndex(new THREE.BufferAttribute(new Uint32Array(heap, m.index, m.indices), 1));
  return g;
}

// `geometry` with its arrays copied out of wasm memory, to keep.
function kept(geometry) {
  for (const attribute of [...Object.values(geometry.attributes), geometry.index]) attribute.array = attribute.array.slice();
  return geometry;
}

function plaza({ y, r }) {
  const group = new THREE.Group();
  group.name = 'plaza';
  const flat = (g, lift) => g.rotateX(-Math.PI / 2).translate(0, y + lift, 0);
  group.add(mesh(flat(new THREE.CircleGeometry(r, 72), 0.07), mat({ map: tex.pavingTex(), rough: 0.85 }),
    { cast: false }));
  const rings = [[10.2, 11.0, '#e98a5a'], [21.5, 22.4, '#3fb7c9'], [29.2, 30.6, '#f2c94c']]
    .map(([a, b, color]) => oneColour(flat(new THREE.RingGeometry(a, b, 96), 0.08), color));
  // The grass rim joins the inlaid rings as one vertex-coloured mesh: one draw instead of two.
  const rim = new THREE.TorusGeometry(r, 0.16, 8, 96).rotateX(Math.PI / 2).translate(0, y + 0.1, 0);
  const inlay = mergeGeometries([...rings, oneColour(rim, '#9bd36a')].map((g) => g.deleteAttribute('uv')));
  group.add(mesh(evenRoughness(inlay, 0.7), offset(solidMaterial(), -1), { cast: false }));
  const logo = mesh(flat(new THREE.CircleGeometry(9, 64), 0.09).translate(14, 0, 14),
    offset(mat({ map: tex.logoTex(), transparent: true, rough: 0.6 }), -2), { cast: false });
  group.add(logo);
  return group;
}

function lake(layout, material) {
  const { lake: L, waterY } = layout;
  const g = new THREE.CircleGeometry(1, 64).rotateX(-Math.PI / 2).scale(1.5 * L.rx, 1, 1.5 * L.rz);
  const m = mesh(g.translate(L.x, waterY, L.z), material, { cast: false });
  m.name = 'water:lake';
  return m;
}

const GROUPS = ['roads', 'water', 'structures'];

// The terrain by the core's tiles: for each, a mesh of its full grid and one of its lighter cover,
// over the same vertex arrays, each drawing its own run of the two index lists.
function tiled(heap, m, geometry, material, options) {
  const indices = (address, count) => new THREE.BufferAttribute(new Uint32Array(heap, address, count).slice(), 1);
  const tiles = new Uint32Array(heap, m.tiles, 4 * m.tileCount);
  const light = indices(m.lightIndex, tiles[4 * m.tileCount - 2] + tiles[4 * m.tileCount - 1]);
  const group = new THREE.Group();
  group.tiles = [];
  const point = new THREE.Vector3();
  const part = (index, first, count, box) => {
    const g = new THREE.BufferGeometry();
    for (const [name, attribute] of Object.entries(geometry.attributes)) g.setAttribute(name, attribute);
    g.setIndex(index);
    g.setDrawRange(first, count);
    g.boundingBox = box;
    g.boundingSphere = box.getBoundingSphere(new THREE.Sphere());
    const piece = mesh(g, material, options);
    group.add(piece);
    return piece;
  };
  for (let t = 0; t < m.tileCount; t++) {
    const [first, count, lightFirst, lightCount] = tiles.subarray(4 * t, 4 * t + 4);
    const box = new THREE.Box3();
    for (let k = first; k < first + count; k++) box.expandByPoint(point.fromBufferAttribute(geometry.attributes.position, geometry.index.getX(k)));
    const full = part(geometry.index, first, count, box);
    const lighter = part(light, lightFirst, lightCount, box);
    lighter.visible = false;
    group.tiles.push({ box, full, lighter });
  }
  return group;
}

// A mesh that spans the valley is cut into square cells of the ground (see CellBatch).
const CELL = 40;  // metres

// The triangles of `geometry` by the cell their centre lies in: `order` lists the triangle numbers
// cell by cell, cell c holding order[starts[c] … starts[c + 1]).
function trianglesByCell(geometry) {
  const index = geometry.index.array, xyz = geometry.attributes.position.array, triangles = index.length / 3;
  const cellOf = new Int32Array(2 * triangles);
  let iMin = Infinity, kMin = Infinity, iMax = -Infinity, kMax = -Infinity;
  for (let t = 0; t < triangles; t++) {
    const a = 3 * index[3 * t], b = 3 * index[3 * t + 1], c = 3 * index[3 * t + 2];
    const i = Math.floor((xyz[a] + xyz[b] + xyz[c]) / (3 * CELL)), k = Math.floor((xyz[a + 2] + xyz[b + 2] + xyz[c + 2]) / (3 * CELL));
    cellOf[2 * t] = i;
    cellOf[2 * t + 1] = k;
    iMin = Math.min(iMin, i); iMax = Math.max(iMax, i); kMin = Math.min(kMin, k); kMax = Math.max(kMax, k);
  }
  const row = kMax - kMin + 1, counts = new Uint32Array((iMax - iMin + 1) * row + 1);
  const key = (t) => (cellOf[2 * t] - iMin) * row + cellOf[2 * t + 1] - kMin;
  for (let t = 0; t < triangles; t++) counts[key(t) + 1]++;
  for (let c = 1; c < counts.length; c++) counts[c] += counts[c - 1];
  const order = new Uint32Array(triangles), next = counts.slice();
  for (let t = 0; t < triangles; t++) order[next[key(t)]++] = t;
  const starts = [...new Set(counts)];  // the empty cells dropped
  return { order, starts };
}

// `geometry`'s triangles cell by cell (`index`), and the cells' `runs`: each cell's run of that index
// (`first`, `count`) and its bounding sphere (`spheres`: x, y, z, radius).
function cellRuns(geometry) {
  const { order, starts } = trianglesByCell(geometry);
  const from = geometry.index.array, xyz = geometry.attributes.position.array;
  const cells = starts.length - 1;
  const index = new Uint32Array(from.length);
  const first = new Uint32Array(cells), count = new Uint32Array(cells), spheres = new Float32Array(4 * cells);
  const box = new THREE.Box3(), point = new THREE.Vector3(), sphere = new THREE.Sphere();
  for (let c = 0; c < cells; c++) {
    box.makeEmpty();
    for (let k = starts[c]; k < starts[c + 1]; k++) {
      for (let v = 0; v < 3; v++) {
        const vertex = from[3 * order[k] + v];
        index[3 * k + v] = vertex;
        box.expandByPoint(point.fromArray(xyz, 3 * vertex));
      }
    }
    first[c] = 3 * starts[c];
    count[c] = 3 * (starts[c + 1] - starts[c]);
    box.getBoundingSphere(sphere);
    sphere.center.toArray(spheres, 4 * c);
    spheres[4 * c + 3] = sphere.radius;
  }
  return { index, runs: { first, count, spheres } };
}

const _cells = new THREE.Frustum();
const _cellsMatrix = new THREE.Matrix4();
const _cell = new THREE.Sphere();

// A mesh that spans the valley as one batch whose triangles run cell by cell: before each pass the
// camera or the sun draws only the runs of the cells its frustum takes in, in one draw. The batch has
// one instance (the valley does not move: its matrix stays the identity) that every run draws, so its
// list of drawn instances is all zeros, uploaded once; a pass only rewrites the draw ranges, which
// the draw call takes as arguments (three.js's own culling would upload that list every pass).
class CellBatch extends THREE.BatchedMesh {
  // geometry: its triangles cell by cell, as `runs` (cellRuns) lists them; copied into the batch.
  constructor(geometry, material, runs) {
    super(runs.first.length, geometry.attributes.position.count, geometry.index.count, material);
    this.runs = runs;
    this.addInstance(this.addGeometry(geometry));
    this.perObjectFrustumCulled = this.sortObjects = false;
    this._indirectTexture.needsUpdate = true;
  }

  onBeforeRender(renderer, scene, camera) {
    const { first, count, spheres } = this.runs;
    const bytes = this.geometry.index.array.BYTES_PER_ELEMENT;
    _cells.setFromProjectionMatrix(_cellsMatrix.multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse));
    const starts = this._multiDrawStarts, counts = this._multiDrawCounts;
    let n = 0, end = -1;  // the draws so far, and where the last one ends
    for (let c = 0; c < first.length; c++) {
      _cell.center.fromArray(spheres, 4 * c);
      _cell.radius = spheres[4 * c + 3];
      if (!_cells.intersectsSphere(_cell)) continue;
      // a run that follows on from the last drawn extends its draw
      if (first[c] === end) counts[n - 1] += count[c];
      else {
        starts[n] = first[c] * bytes;
        counts[n++] = count[c];
      }
      end = first[c] + count[c];
    }
    this._multiDrawCount = n;
  }

  onBeforeShadow(renderer, object, camera, shadowCamera) {
    this.onBeforeRender(renderer, null, shadowCamera);
  }
}

// `geometry` (over the core's arrays) as a batch of its cells, or null where it lies in one cell (then
// it is culled whole).
function cellBatch(geometry, material, { cast, recv }) {
  const { index, runs } = cellRuns(geometry);
  if (runs.first.length < 2) return null;
  geometry.setIndex(new THREE.BufferAttribute(index, 1));
  const batch = new CellBatch(geometry, material, runs);
  batch.computeBoundingBox();
  batch.computeBoundingSphere();
  batch.castShadow = cast;
  batch.receiveShadow = recv;
  return batch;
}

const SHADOW_MIN_HEIGHT = 1.2;  // metres
// Towers stand out on the skyline from far away, where a missing one is plain to see.
const SKYLINE_MIN_HEIGHT = 20;  // metres

// Ground cover is drawn by the hundred across the valley; its shadows cost a whole extra pass of
// geometry for specks nobody sees, so only props taller than a knee cast them. The rim woods stand
// beyond the firewall, where no shadow of theirs falls on anything the snake can reach, yet as a
// ring round the whole valley they would cost their draws in every shadow pass.
function castsShadow(library, proto) {
  return library !== 'puffFar' && propSize(proto).y > SHADOW_MIN_HEIGHT;
}

const _view = new THREE.Frustum();
const _viewMatrix = new THREE.Matrix4();

export class WorldView {
  // module: the wasm core; world: its World, generated and built; props: the PropLibrary it was built from.
  constructor(scene, module, world, props) {
    const started = performance.now();
    const core = new module.WorldMeshes(world);
    const built = performance.now();
    try {
      this.layout = JSON.parse(core.layout());
      this.root = new THREE.Group();
      this.root.name = 'world';
      this.materials = materials(this.layout, tex.waterNormalTex(), firewallMaterial());
      this.addMeshes(module.HEAPU8.buffer, JSON.parse(core.meshes()));
      this.root.add(plaza(this.layout.plaza));
      this.addProps(module.HEAPU8.buffer, JSON.parse(core.props()), props);
      const { address, size } = JSON.parse(core.mapPicture());
      this.mapPicture = { rgb: new Uint8Array(module.HEAPU8.buffer, address, 3 * size * size).slice(), size };
      const issues = JSON.parse(core.issues());
      if (issues.length) console.warn(`road network: ${issues.join('; ')}`);
    } finally {
      core.delete();
    }
    // Nothing in the valley moves: its matrices are made once instead of every frame.
    this.root.traverse((o) => {
      o.updateMatrix();
      o.matrixAutoUpdate = false;
    });
    scene.add(this.root);
    this.timing = { coreMs: built - started, pageMs: performance.now() - built };
  }

  // Pieces named "roads:…", "water:…" and "structures:…" go into that group; the rest stand alone.
  addMeshes(heap, list) {
    const groups = {};
    const groupFor = (key) => {
      if (!groups[key]) {
        groups[key] = new THREE.Group();
        groups[key].name = key;
        this.root.add(groups[key]);
      }
      return groups[key];
    };
    for (const m of list) {
      const geometry = coreGeometry(heap, m);
      const material = this.materials[m.material];
      const options = { cast: m.cast, recv: true };
      // (the firewall's own shader cannot draw a batch: it stays one mesh)
      const object = m.tiles ? tiled(heap, m, kept(geometry), material, options)
        : (!material.isShaderMaterial && cellBatch(geometry, material, options)) || mesh(kept(geometry), material, options);
      object.name = m.name;
      if (m.tiles) this.terrain = object;
      if (m.material === 'firewall') object.renderOrder = 5;
      const key = m.name.split(':')[0];
      (GROUPS.includes(key) ? groupFor(key) : this.root).add(object);
    }
    groupFor('water').add(lake(this.layout, this.materials.lake));
  }

  // One instanced group per prop kind the libraries hold; occluders point at their instances.
  addProps(heap, { groups, placements, placementCount, occluders, occluderCount }, props) {
    const all = new Float64Array(heap, placements, placementCount * 5).slice();
    const links = new Int32Array(heap, occluders, occluderCount * 2).slice();
    const drawn = groups.map((g) => {
      const proto = props.get(g.library, g.name);
      if (!proto) return null;
      const list = [];
      for (let i = g.first; i < g.first + g.count; i++) {
        list.push({ x: all[5 * i], y: all[5 * i + 1], z: all[5 * i + 2], ry: all[5 * i + 3], s: all[5 * i + 4] });
      }
      const far = props.far(g.library, g.name);
      const group = instanceProp(proto, list, { cast: castsShadow(g.library, proto), far });
      group.name = `props:${g.name}`;
      group.cover = propSize(proto).y <= SHADOW_MIN_HEIGHT;
      group.skyline = propSize(proto).y > SKYLINE_MIN_HEIGHT;
      group.wood = g.library === 'nature';
      this.root.add(group);
      return { group, list };
    });
    this.propGroups = drawn.filter((d) => d).map((d) => d.group);
    this.occluders = Array.from({ length: occluderCount }, (_, o) => {
      const d = drawn[links[2 * o]];
      return d ? { g: d.group, i: links[2 * o + 1], t: d.list[links[2 * o + 1]] } : null;
    });
  }

  // Before each drawing of the scene, what `camera` gets at the level `gfx`: the props it sees within
  // reach (ground cover within its shorter one, towers within their longer one), those that cast into
  // `shadowView` first, lighter trees beyond the detail distances, and the lighter ground beyond the
  // ground's.
  prepare(camera, shadowView, { reach, coverReach, skylineReach, detail, woodDetail, groundDetail }) {
    _view.setFromProjectionMatrix(_viewMatrix.multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse));
    for (const group of this.propGroups) {
      const within = group.cover ? coverReach : group.skyline ? skylineReach : reach;
      showInstances(group, camera.position, _view, shadowView, within, group.wood ? woodDetail : detail);
    }
    for (const { box, full, lighter } of this.terrain.tiles) {
      full.visible = box.distanceToPoint(camera.position) < groundDetail;
      lighter.visible = !full.visible;
    }
  }

  // The firewall's grid climbs and the water's ripples drift with the frame time.
  update(dt) {
    this.materials.firewall.uniforms.t.value += dt;
    this.materials.stream.normalMap.offset.addScaledVector(RIPPLE_DRIFT, dt);
  }

  // Occluder o sinks to scale factor k (1 = full size); the core decides k.
  fadeOccluder(o, k) {
    const inst = this.occluders[o];
    if (inst) setInstance(inst.g, inst.i, inst.t, k);
  }
}

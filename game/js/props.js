// The prop libraries the valley is dressed from, as one object handed to whoever draws or measures
// props: the forge's model files, loaded, and the puff trees, made here.
import { THREE, mat, mesh, loadPropLib, propSize, mergeGeometries, paint, oneColour } from './kit.js';
import { scribble } from './textures.js';

// Each library's lighter stand-in far away.
const LIGHTER = { puff: 'puffFar', puffFar: 'puffFaint', nature: 'natureFar' };
// The puff libraries by sphere detail.
const PUFF_DETAIL = { puff: 2, puffFar: 1, puffFaint: 0 };

export class PropLibrary {
  // libraries: library name -> (prop name -> prop root)
  constructor(libraries) {
    this.libraries = { ...libraries, ...puffTrees() };
  }

  // The libraries the core's props come from (its PROPS table), each file with its lighter stand-in;
  // `loaded(name)` is told as each library is in.
  static async load(props, loaded = () => {}) {
    const libraries = {};
    await Promise.all(PropLibrary.files(props).map((name) => Promise.all([name, LIGHTER[name]].filter(Boolean).map(async (file) => {
      libraries[file] = await loadPropLib(file, `assets/props/${file}.glb`);
    })).then(() => loaded(name))));
    return new PropLibrary(libraries);
  }

  // The libraries of the core's PROPS that load from files: all but the puff trees.
  static files(props) {
    return [...new Set(props.map((p) => p.library))].filter((name) => !(name in PUFF_DETAIL));
  }

  get(library, name) {
    return this.libraries[library]?.[name];
  }

  // The lighter model that stands in for the prop far away, if its library has one.
  far(library, name) {
    return this.get(LIGHTER[library], name);
  }

  // What the loaded files hold, for the core's World.build: {library: {prop: [x, y, z]}}. The puff
  // trees and the far models are the page's own.
  catalog() {
    const out = {};
    for (const [library, lib] of Object.entries(this.libraries)) {
      if (library in PUFF_DETAIL || Object.values(LIGHTER).includes(library)) continue;
      out[library] = {};
      for (const [name, root] of Object.entries(lib)) out[library][name] = propSize(root).toArray();
    }
    return out;
  }
}

// Puff trees: a trunk and a canopy of five round spheres, darker underneath. Trunk and canopy are one
// mesh coloured per vertex, so each kind of tree costs one draw (and one in the shadow pass).
const PUFF_COLOURS = [
  ['#5fbf4f', '#8fdc63'], ['#4ea84a', '#7fcf5c'], ['#6cc458', '#a6e070'],
  ['#3f9a4a', '#69bf5c'], ['#7fca52', '#c0e778'], ['#e98ab3', '#ffc1d8'],
];
const CANOPY = [[0, 3.1, 0, 1.35], [0.75, 2.75, 0.25, 0.95], [-0.7, 2.8, -0.2, 1.0], [0.15, 2.65, -0.8, 0.9],
  [-0.2, 3.85, 0.15, 0.95]];

function puffTree(detail, seed, [dark, light]) {
  const r = scribble(seed);
  const spheres = CANOPY.map(([x, y, z, radius]) => {
    const g = new THREE.IcosahedronGeometry(radius * (0.9 + 0.2 * r()), detail);
    g.deleteAttribute('uv');
    const p = g.attributes.position, n = new THREE.Vector3();
    for (let i = 0; i < p.count; i++) {
      n.fromBufferAttribute(p, i).normalize();
      g.attributes.normal.setXYZ(i, n.x, n.y, n.z);
    }
    return g.translate(x, y, z);
  });
  const c = new THREE.Color(), from = new THREE.Color(dark), to = new THREE.Color(light);
  const canopy = paint(mergeGeometries(spheres), (y) => {
    const h = THREE.MathUtils.clamp((y - 1.9) / 2.8, 0, 1);
    return c.lerpColors(from, to, h * h * (3 - 2 * h));
  });
  const trunk = new THREE.CylinderGeometry(0.16, 0.3, 2.4, 10).translate(0, 1.2, 0).toNonIndexed();
  trunk.deleteAttribute('uv');
  return mergeGeometries([oneColour(trunk, '#8a5a3a'), canopy]);
}

// The three puff libraries, each kind's next lighter library standing in for it far away as the
// forge's far trees do for the nature library's.
function puffTrees() {
  const material = mat({ vertexColors: true, rough: 0.85 });
  const out = {};
  for (const [library, detail] of Object.entries(PUFF_DETAIL)) {
    out[library] = {};
    PUFF_COLOURS.forEach((pair, vi) => {
      const tree = new THREE.Group();
      tree.name = `puff${vi}`;
      tree.add(mesh(puffTree(detail, 17 + 31 * vi, pair), material));
      out[library][tree.name] = tree;
    });
  }
  return out;
}

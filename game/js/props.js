// The prop libraries the valley is dressed from, as one object handed to whoever draws or measures
// props: the forge's model files, loaded.
import { loadPropLib, propSize } from './kit.js';

// Each library's lighter stand-in far away.
const LIGHTER = { puff: 'puffFar', puffFar: 'puffFaint', nature: 'natureFar' };

export class PropLibrary {
  // libraries: library name -> (prop name -> prop root)
  constructor(libraries) {
    this.libraries = libraries;
  }

  // The libraries the core's props come from (its PROPS table), each file with its lighter stand-ins
  // (the puff trees' far one has a fainter one again); `loaded(name)` is told as each library is in.
  static async load(props, loaded = () => {}) {
    const libraries = {};
    const withStandIns = (name) => (name ? [name, ...withStandIns(LIGHTER[name])] : []);
    await Promise.all(PropLibrary.files(props).map((name) => Promise.all(withStandIns(name).map(async (file) => {
      libraries[file] = await loadPropLib(file, `assets/props/${file}.glb`);
    })).then(() => loaded(name))));
    return new PropLibrary(libraries);
  }

  // The libraries of the core's PROPS.
  static files(props) {
    return [...new Set(props.map((p) => p.library))];
  }

  get(library, name) {
    return this.libraries[library]?.[name];
  }

  // The lighter model that stands in for the prop far away, if its library has one.
  far(library, name) {
    return this.get(LIGHTER[library], name);
  }

  // What the loaded files hold, for the core's World.build: {library: {prop: [x, y, z]}}, less the
  // far stand-ins.
  catalog() {
    const out = {};
    for (const [library, lib] of Object.entries(this.libraries)) {
      if (Object.values(LIGHTER).includes(library)) continue;
      out[library] = {};
      for (const [name, root] of Object.entries(lib)) out[library][name] = propSize(root).toArray();
    }
    return out;
  }
}

// The regulators' rigs, as one object handed to whoever draws them or tells the core about them:
// the forge's rig files the core's KINDS table names, loaded, and the props the villains use.
import { loadGLB, loadPropLib } from './kit.js';

const PROPS = 'assets/villains/props.glb';

export class RigLibrary {
  // rigs: kind key -> {scene, animations}; props: prop name -> its model (the forge's prop library)
  constructor(rigs, props) {
    this.rigs = rigs;
    this.props = props;
  }

  // The rig of each of the core's KINDS, from the file it names, and the villains' props;
  // `loaded()` is told when all are in.
  static async load(kinds, loaded = () => {}) {
    const [props, ...rigs] = await Promise.all([loadPropLib('villainProps', PROPS), ...kinds.map((k) => loadGLB(k.file))]);
    loaded();
    return new RigLibrary(Object.fromEntries(kinds.map((k, i) => [k.key, rigs[i]])), props);
  }

  get(kind) {
    return this.rigs[kind];
  }

  // What the core needs to know of the rigs: {kind: [clip names]}.
  catalog() {
    return Object.fromEntries(Object.entries(this.rigs).map(([kind, rig]) => [kind, rig.animations.map((c) => c.name)]));
  }
}

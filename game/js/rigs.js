// The regulators' rigs, as one object handed to whoever draws them or tells the core about them:
// the forge's rig files the core's KINDS table names, loaded.
import { loadGLB } from './kit.js';

export class RigLibrary {
  // rigs: kind key -> {scene, animations}
  constructor(rigs) {
    this.rigs = rigs;
  }

  // The rig of each of the core's KINDS, from the file it names; `loaded()` is told when all are in.
  static async load(kinds, loaded = () => {}) {
    const rigs = await Promise.all(kinds.map((k) => loadGLB(k.file)));
    loaded();
    return new RigLibrary(Object.fromEntries(kinds.map((k, i) => [k.key, rigs[i]])));
  }

  get(kind) {
    return this.rigs[kind];
  }

  // What the core needs to know of the rigs: {kind: [clip names]}.
  catalog() {
    return Object.fromEntries(Object.entries(this.rigs).map(([kind, rig]) => [kind, rig.animations.map((c) => c.name)]));
  }
}

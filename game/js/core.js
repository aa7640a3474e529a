// The wasm core as the page uses it: a session with JSON for rare calls and views for bulk data.
// The module script (core/vorna-core.js) defines the global createVornaCore.

export async function loadCore() {
  if (typeof globalThis.createVornaCore !== 'function') throw new Error('core/vorna-core.js did not load');
  return globalThis.createVornaCore();
}

export class CoreSession {
  constructor(module, options, stored) {
    this.m = module;
    this.h = new module.Session(JSON.stringify(options), JSON.stringify(stored));
  }

  get state() { return this.h.state(); }
  useWorld(world) { this.h.useWorld(world); }
  booted() { this.h.booted(); }
  menu() { this.h.menu(); }
  start(opts, choices) { this.h.start(JSON.stringify(opts ?? {}), JSON.stringify(choices), Date.now()); }
  togglePause() { this.h.togglePause(); }
  cycleView() { this.h.cycleView(); }
  setAspect(aspect) { this.h.setAspect(aspect); }
  quit() { this.h.quit(); }
  setInput(input) { this.h.setInput(input.turn, input.sprint); }
  step(dt) { this.h.step(dt); }
  frame(elapsed, pageMs) { this.h.frame(elapsed, pageMs); }
  render(dt, pageMs) { this.h.render(dt, pageMs); }
  takeEvents() { return JSON.parse(this.h.takeEvents()); }
  hud() { return JSON.parse(this.h.hud()); }
  snap() { return JSON.parse(this.h.snap()); }
  get zoom() { return this.h.zoom(); }

  // Views are made afresh each frame: growing wasm memory replaces the buffer under them.
  body() { return new Float32Array(this.m.HEAPU8.buffer, this.h.bodyPtr(), this.h.bodyCount() * 4); }
  camera() { return new Float64Array(this.m.HEAPU8.buffer, this.h.cameraPtr(), 7); }
  // The occluders whose fading changed this frame: (occluder index, scale) pairs.
  fades() { return new Float32Array(this.m.HEAPU8.buffer, this.h.fadesPtr(), this.h.fadeCount() * 2); }
}

// The wasm core as the page uses it: a session with JSON for rare calls and events, and typed views
// over wasm memory for everything a frame hands over. The module script (core/vorna-core.js) defines
// the global createVornaCore.

export async function loadCore() {
  if (typeof globalThis.createVornaCore !== 'function') throw new Error('core/vorna-core.js did not load');
  return globalThis.createVornaCore();
}

export class CoreSession {
  // tables: the core's tables (STEER_MODES names the input's modes by index).
  constructor(module, tables, options, stored) {
    this.m = module;
    this.modes = tables.STEER_MODES;
    this.h = new module.Session(JSON.stringify(options), JSON.stringify(stored));
  }

  useWorld(world) {
    this.h.useWorld(world);
    // The frame's arrays are sized for the world now and stay where they are.
    this.layout = JSON.parse(this.h.layout());
    this.slots = this.layout.slots;
    this.buffer = null;
  }

  // The clips each rig holds; a malformed catalogue is an error.
  useRigs(catalogue) {
    const problem = this.h.useRigs(JSON.stringify(catalogue));
    if (problem) throw new Error(problem);
  }

  // A villain of that kind at (x, z): its index in the villain list, or {error}.
  spawn(kind, x, z) { return JSON.parse(this.h.spawn(String(kind), Number(x), Number(z))); }

  // Frees the wasm session; the object is done with.
  close() { this.h.delete(); }

  booted() { this.h.booted(); }
  menu() { this.h.menu(); }
  start(opts, choices) { this.h.start(JSON.stringify(opts ?? {}), JSON.stringify(choices), Date.now()); }
  togglePause() { this.h.togglePause(); }
  cycleView() { this.h.cycleView(); }
  command(name) { return this.h.command(name); }
  zoomBy(f) { this.h.zoomBy(f); }
  setZoom(z) { this.h.setZoom(z); }
  musicBox(on) { this.h.musicBox(on); }
  setCalm(on) { this.h.setCalm(on); }
  setAspect(aspect) { this.h.setAspect(aspect); }
  quit() { this.h.quit(); }
  setInput({ turn, sprint, mode, mouse }) {
    this.h.setInput(turn, sprint, this.modes.indexOf(mode), mouse ? mouse.x : NaN, mouse ? mouse.y : NaN);
  }
  step(dt) { this.h.step(dt); }
  frame(elapsed, pageMs) { this.h.frame(elapsed, pageMs); }
  render(dt, pageMs) { this.h.render(dt, pageMs); }
  takeEvents() { return JSON.parse(this.h.takeEvents()); }
  // The current or last run's record, its bytes; an Error saying why there is none.
  recordBytes() {
    const bytes = this.h.record();
    if (typeof bytes === 'string') throw new Error(bytes);
    return bytes;
  }

  // The best run on this valley (bytes, or null for none) as the ghost from the next start on:
  // {best: its score}, or {error: why} and no ghost.
  useGhost(bytes) {
    const out = JSON.parse(this.h.useGhost(bytes ?? new Uint8Array()));  // no bytes: no ghost
    return bytes ? out : {};
  }

  // Starts watching a record (bytes), checked and played through once first: its summary, or an
  // Error with the reason it was refused or does not match.
  watch(bytes) {
    const out = JSON.parse(this.h.watch(bytes));
    if (out.error) throw new Error(out.error);
    return out;
  }
  watchPause(paused) { this.h.watchPause(paused); }
  watchSpeed(speed) { this.h.watchSpeed(speed); }
  watchSeek(t) { this.h.watchSeek(t); }
  snap() { return JSON.parse(this.h.snap()); }
  get zoom() { return this.h.zoom(); }

  // The frame's views by region name (header, body, fades, …) plus `camera` (position xyz, aim xyz,
  // fov). Made again only when wasm memory has grown, which replaces the buffer under them.
  get views() {
    const buffer = this.m.HEAPU8.buffer;
    if (buffer !== this.buffer) {
      this.buffer = buffer;
      this.v = {};
      for (const [name, [address, length]] of Object.entries(this.layout.regions)) {
        this.v[name] = new Float32Array(buffer, address, length);
      }
      this.v.camera = this.v.header.subarray(this.slots.camX, this.slots.fov + 1);
    }
    return this.v;
  }
}

// The largest record the core reads, and as base64 text.
export const MAX_RECORD_BYTES = 8 << 20;
const MAX_BASE64 = Math.ceil(MAX_RECORD_BYTES / 3) * 4;

export function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

// Bytes from base64 text; an Error for anything else, or for text longer than any record.
export function fromBase64(text) {
  if (typeof text !== 'string') throw new Error('a record is base64 text');
  if (text.length > MAX_BASE64) throw new Error('the record is too large');
  if (!/^[A-Za-z0-9+/]*={0,2}$/.test(text) || text.length % 4) throw new Error('the record is not base64 text');
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

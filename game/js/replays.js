// The kept replays: the last runs and the best run of each world seed, in the desktop host's replay
// folder (through its bridge) or in the browser's IndexedDB. Both stores are plain name → bytes maps
// with a time saved; which names hold what is decided here. Names are "last-0" … "last-9" and
// "best-" with eight hex digits of the world seed's hash.
import { toBase64, fromBase64 } from './core.js';

export const LAST_KEPT = 10;

// The browser's store: one object store of {name, saved, bytes}.
class BrowserStore {
  constructor() {
    this.db = new Promise((resolve, reject) => {
      const open = indexedDB.open('vn3d-replays', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('replays', { keyPath: 'name' });
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error ?? new Error('IndexedDB refused to open'));
    });
    this.db.catch(() => {});  // said when a replay is kept, not at boot
  }

  async request(mode, make) {
    const db = await this.db;
    return new Promise((resolve, reject) => {
      const tx = db.transaction('replays', mode);
      const req = make(tx.objectStore('replays'));
      // a write counts once it is committed, not when it was asked for
      tx.oncomplete = () => resolve(req.result);
      tx.onabort = tx.onerror = () => reject(tx.error ?? new Error('IndexedDB refused the write'));
    });
  }

  async list() {
    const all = await this.request('readonly', (s) => s.getAll());
    return all.map(({ name, saved }) => ({ name, saved }));
  }

  async read(name) { return (await this.request('readonly', (s) => s.get(name)))?.bytes ?? null; }
  write(name, bytes) { return this.request('readwrite', (s) => s.put({ name, saved: Date.now(), bytes })); }
}

// The desktop host's store: it checks the names, bounds sizes and counts, and writes atomically.
class HostStore {
  constructor(bridge) { this.bridge = bridge; }
  list() { return this.bridge.list(); }
  async read(name) {
    const base64 = await this.bridge.read(name);
    return base64 === null ? null : fromBase64(base64);
  }
  write(name, bytes) { return this.bridge.write(name, toBase64(bytes)); }
}

export function replayStore() {
  const host = globalThis.__VORNA__?.replays;
  return host ? new HostStore(host) : new BrowserStore();
}

export class Replays {
  // module: the core (recordInfo); store: list/read/write; refused(why): told when a
  // record could not be kept.
  constructor(module, store, refused) {
    this.m = module;
    this.store = store;
    this.refused = refused;
  }

  // What a record says of itself: {seed, run, steps, score, len, time, …}; an Error for a damaged one.
  info(bytes) {
    const out = JSON.parse(this.m.recordInfo(bytes));
    if (out.error) throw new Error(out.error);
    return out;
  }

  bestName(seed) { return `best-${fnv1a(String(seed)).toString(16).padStart(8, '0')}`; }

  // A finished run's record: into the oldest of the last slots, and as its world's best when it
  // beats the one kept. Resolves false (after telling `refused`) when the store would not take it.
  async keep(bytes) {
    try {
      const info = this.info(bytes);
      const kept = await this.store.list();
      await this.store.write(lastSlot(kept), bytes);
      const best = await this.bestFor(info.seed);
      if (!best || info.score > this.info(best).score) await this.store.write(this.bestName(info.seed), bytes);
      return true;
    } catch (err) {
      this.refused(err);
      return false;
    }
  }

  // The best kept run of this world seed, its bytes; null when there is none.
  async bestFor(seed) {
    const bytes = await this.store.read(this.bestName(seed));
    if (!bytes) return null;
    try {
      return this.info(bytes).seed === String(seed) ? bytes : null;  // another seed with the same hash
    } catch {
      return null;
    }
  }

  // Every kept replay, newest first: {name, saved, bytes, info, best}; damaged ones are left out.
  // A best run that is also among the last runs shows once, marked best.
  async list() {
    const entries = [];
    for (const { name, saved } of await this.store.list()) {
      const bytes = await this.store.read(name);
      try {
        if (bytes) entries.push({ name, saved, bytes, info: this.info(bytes), best: name.startsWith('best-') });
      } catch { /* damaged: not listed */ }
    }
    const digestOf = (e) => e.info.digest;
    const bests = new Set(entries.filter((e) => e.best).map(digestOf));
    return entries.filter((e) => e.best || !bests.has(digestOf(e))).sort((a, b) => b.saved - a.saved);
  }
}

// A world seed's 32-bit FNV-1a hash over its UTF-8 bytes: names a valley's best run. Two seeds
// that share it share the name; bestFor checks the record's own seed.
function fnv1a(text) {
  let h = 0x811c9dc5;
  for (const byte of new TextEncoder().encode(text)) h = Math.imul(h ^ byte, 0x01000193) >>> 0;
  return h;
}

// The first free last slot, else the one saved longest ago.
function lastSlot(kept) {
  const saved = new Map(kept.map((e) => [e.name, e.saved]));
  let oldest = 'last-0';
  for (let i = 0; i < LAST_KEPT; i++) {
    const name = `last-${i}`;
    if (!saved.has(name)) return name;
    if (saved.get(name) < saved.get(oldest)) oldest = name;
  }
  return oldest;
}

// The seeded stream (mulberry32) for looks the page makes itself; it repeats the core's Rng draw for
// draw, so a seed gives the same values on both sides.
export class Rng {
  constructor(seed) {
    this.s = Math.trunc(seed) >>> 0 || 1;
  }

  next() {
    this.s = (this.s + 0x6d2b79f5) >>> 0;
    let t = this.s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }

  range(a, b) { return a + (b - a) * this.next(); }
  int(a, b) { return a + Math.floor(this.next() * (b - a + 1)); }
}

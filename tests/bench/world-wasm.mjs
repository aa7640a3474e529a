// Times the valley in the wasm build under node: construction, the build (colliders and
// placement), and the surface and solid queries per call. Run: node tests/bench/world-wasm.mjs
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const dir = path.join(ROOT, 'build/wasm/core');
const create = createRequire(import.meta.url)(path.join(dir, 'vorna-core.js'));
const core = await create({ wasmBinary: readFileSync(path.join(dir, 'vorna-core.wasm')) });

// The median of `runs` timings of fn, in milliseconds.
function median(runs, fn) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    fn();
    times.push(performance.now() - t);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(runs / 2)];
}

const worlds = [];
const construct = median(9, () => worlds.push(new core.World('genesis')));
const build = median(9, () => worlds[worlds.length - 1].build('{}'));
const complete = median(9, () => {
  const w = new core.World('genesis');
  w.build('{}');
  w.delete();
});
const w = worlds[0];
w.build('{}');
const calls = 200000;
const surface = (median(5, () => w.sumSurfaces(calls)) * 1e6) / calls;
const solid = (median(5, () => w.countSolids(calls)) * 1e6) / calls;
for (const x of worlds) x.delete();

console.log(`world construction   ${construct.toFixed(1)} ms`);
console.log(`world build          ${build.toFixed(1)} ms`);
console.log(`complete valley      ${complete.toFixed(1)} ms`);
console.log(`surface              ${surface.toFixed(0)} ns per call`);
console.log(`solid                ${solid.toFixed(0)} ns per call`);

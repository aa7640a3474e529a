// Times the valley in the wasm build under node: construction, the build (colliders and
// placement), and the surface and solid queries per call; then the complete valley (generation and
// placement) beside its noise pass, native and wasm side by side in the same run.
// Run: node tests/bench/world-wasm.mjs
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { median } from '../lib/timing.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const dir = path.join(ROOT, 'build/wasm/core');
const create = createRequire(import.meta.url)(path.join(dir, 'vorna-bench.js'));
const core = await create({ wasmBinary: readFileSync(path.join(dir, 'vorna-bench.wasm')) });

const ms = (t) => `${t.wall.toFixed(1)} ms (cpu ${t.cpu.toFixed(1)} ms)`;
const perCall = (t, calls) => `${((t.wall * 1e6) / calls).toFixed(0)} ns per call (cpu ${((t.cpu * 1e6) / calls).toFixed(0)} ns)`;

const construct = median(9, () => new core.World('genesis').delete());
const w = new core.World('genesis');
const build = median(9, () => w.build('{}'));
const complete = median(9, () => {
  const v = new core.World('genesis');
  v.build('{}');
  v.delete();
});
const noise = median(9, () => w.noisePass());
const calls = 200000;
const surface = median(5, () => w.sumSurfaces(calls));
const solid = median(5, () => w.countSolids(calls));
w.delete();

console.log(`noise pass           ${ms(noise)}`);
console.log(`world construction   ${ms(construct)}`);
console.log(`world build          ${ms(build)}`);
console.log(`complete valley      ${ms(complete)}`);
console.log(`surface              ${perCall(surface, calls)}`);
console.log(`solid                ${perCall(solid, calls)}`);

// Native: google benchmark's median CPU time of the same two, from the native bench binary.
const native = JSON.parse(
  execFileSync(path.join(ROOT, 'build/native/core/core_bench'), [
    '--benchmark_filter=^(NoisePass|WorldComplete)$',
    '--benchmark_repetitions=9',
    '--benchmark_report_aggregates_only=true',
    '--benchmark_format=json',
  ]),
);
const nativeCpu = (name) => native.benchmarks.find((b) => b.name === `${name}_median`).cpu_time;
const rows = [
  ['noise pass', nativeCpu('NoisePass'), noise.cpu],
  ['complete valley', nativeCpu('WorldComplete'), complete.cpu],
];
console.log('\ncpu ms              native     wasm   wasm/native');
for (const [name, n, m] of rows) {
  console.log(`${name.padEnd(18)}${n.toFixed(1).padStart(7)}${m.toFixed(1).padStart(9)}${(m / n).toFixed(2).padStart(14)}`);
}
const ratio = (i) => (rows[1][i] / rows[0][i]).toFixed(2);
console.log(`${'valley / noise'.padEnd(18)}${ratio(1).padStart(7)}${ratio(2).padStart(9)}`);

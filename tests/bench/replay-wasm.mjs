// Re-simulation of replay records in the page's wasm core under node: the autopilot plays runs of the
// genesis valley natively (`vorna run --record`) until they add up to ten minutes of play, and the
// wasm core plays every record again to its digest. The native figure is core_bench's
// ResimulateTenMinutes.
// Run: node tests/bench/replay-wasm.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const VORNA = path.join(ROOT, 'build/native/core/vorna');
const dir = path.join(ROOT, 'build/wasm/core');
const create = createRequire(import.meta.url)(path.join(dir, 'vorna-core.js'));
const core = await create({ wasmBinary: readFileSync(path.join(dir, 'vorna-core.wasm')) });

const TEN_MINUTES = 10 * 60 * 60;
const tmp = mkdtempSync(path.join(tmpdir(), 'vorna-replays-'));
const records = [];
for (let run = 1, steps = 0; steps < TEN_MINUTES; run++) {
  const file = path.join(tmp, `${run}.vzr`);
  const seconds = (TEN_MINUTES - steps) / 60;
  const out = JSON.parse(execFileSync(VORNA, ['run', '--run', String(run), '--seconds', String(seconds), '--record', file],
    { encoding: 'utf8' }));
  steps += out.steps;
  records.push({ bytes: readFileSync(file), steps: out.steps });
}
const bytes = records.reduce((n, r) => n + r.bytes.length, 0);

// Wall and CPU milliseconds of fn, the median of `runs` after one untimed run.
function median(runs, fn) {
  fn();
  const wall = [], cpu = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now(), c = process.cpuUsage();
    fn();
    const used = process.cpuUsage(c);
    wall.push(performance.now() - t);
    cpu.push((used.user + used.system) / 1000);
  }
  const mid = (list) => list.sort((a, b) => a - b)[Math.floor(runs / 2)];
  return { wall: mid(wall), cpu: mid(cpu) };
}

const world = new core.World('genesis');
world.build('{}');
let matched = 0;
const wasm = median(3, () => {
  matched = 0;
  for (const r of records) matched += JSON.parse(core.replay(world, r.bytes)).matches ? 1 : 0;
});
world.delete();

const ms = (t) => `${t.wall.toFixed(0)} ms (cpu ${t.cpu.toFixed(0)} ms)`;
console.log(`records              ${records.length} runs, ${TEN_MINUTES} steps, ${bytes} bytes (${(bytes / 10).toFixed(0)} B per minute)`);
console.log(`wasm re-simulation   ${ms(wasm)} for ten minutes, ${matched}/${records.length} matching`);

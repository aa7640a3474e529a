// Re-simulation of replay records in the page's wasm core under node: the autopilot plays runs of the
// genesis valley natively (`vorna run --record`) until they add up to ten minutes of play, and the
// wasm core watches every record, which plays it again to its digest. The native figure is
// core_bench's ResimulateTenMinutes.
// Run: node tests/bench/replay-wasm.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { median } from '../lib/timing.mjs';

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

// Watching a record plays it through once and checks it ends where it says; a mismatch is an error.
const world = new core.World('genesis');
world.build('{}');
const session = new core.Session(JSON.stringify({ seed: 'genesis' }), '{}');
session.useWorld(world);
session.booted();
let matched = 0;
const wasm = median(3, () => {
  matched = 0;
  for (const r of records) matched += JSON.parse(session.watch(r.bytes)).error ? 0 : 1;
});
session.delete();
world.delete();

const ms = (t) => `${t.wall.toFixed(0)} ms (cpu ${t.cpu.toFixed(0)} ms)`;
console.log(`records              ${records.length} runs, ${TEN_MINUTES} steps, ${bytes} bytes (${(bytes / 10).toFixed(0)} B per minute)`);
console.log(`wasm re-simulation   ${ms(wasm)} for ten minutes, ${matched}/${records.length} matching`);

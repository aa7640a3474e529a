// Times the snake's tube rebuild at the length cap in the wasm build under node: 2000 rebuilds in a
// loop inside wasm, five times; the median per rebuild. Run: node tests/bench/tube-wasm.mjs
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const dir = path.join(ROOT, 'build/wasm/core');
const create = createRequire(import.meta.url)(path.join(dir, 'vorna-bench.js'));
const core = await create({ wasmBinary: readFileSync(path.join(dir, 'vorna-bench.wasm')) });

const COUNT = 2000;
const times = [];
let rings = 0;
for (let run = 0; run < 5; run++) {
  const c = process.cpuUsage();
  rings = core.buildTubes(COUNT);
  const used = process.cpuUsage(c);
  times.push((used.user + used.system) / COUNT);
}
times.sort((a, b) => a - b);
console.log(`tube rebuild at the cap (${rings} rings): ${times[2].toFixed(1)} µs cpu per rebuild`);

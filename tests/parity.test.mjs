// The native build and the wasm build must compute the same bits: same streams, noise, functions,
// snake, and (as they come) worlds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { ROOT } from './lib/browser.mjs';

const require = createRequire(import.meta.url);

// The core built for wasm, in the module that carries the digests (the page's does not).
async function loadWasmCore() {
  const dir = path.join(ROOT, 'build/wasm/core');
  const create = require(path.join(dir, 'vorna-bench.js'));
  // Under node the loader cannot fetch by file path; it gets the bytes instead.
  return create({ wasmBinary: readFileSync(path.join(dir, 'vorna-bench.wasm')) });
}

test('native and wasm digests agree', async () => {
  const native = JSON.parse(execFileSync(path.join(ROOT, 'build/native/core/vorna'), ['digests'], { encoding: 'utf8' }));
  const core = await loadWasmCore();
  const wasm = JSON.parse(core.parityDigests());
  assert.ok(Object.keys(native).length >= 4);
  assert.deepEqual(wasm, native);
});

test('seed hashing agrees with the CLI for any text', async () => {
  const core = await loadWasmCore();
  for (const text of ['genesis', '', 'h\u00e9llo', '\u{1F40D} snake', 'x'.repeat(5000)]) {
    const native = Number(execFileSync(path.join(ROOT, 'build/native/core/vorna'), ['hash', text], { encoding: 'utf8' }));
    assert.equal(core.hashStr(text), native, JSON.stringify(text.slice(0, 20)));
  }
});

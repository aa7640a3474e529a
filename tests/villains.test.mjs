// The regulators in a real browser: each kind's body, clip and badge read from the page's state, bad
// spawns refused, a touch that ends the run. Nothing is drawn; the stills are the villains-shots tool's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gamePageForFile } from './lib/file-page.mjs';
import * as scene from './lib/villains.mjs';

let page;
gamePageForFile('?test', (booted) => { page = booted; });

const { HEAD } = scene;
const startRun = () => scene.startRun(page);
const step = (n) => scene.step(page, n);
const spawn = (kind, x, z) => scene.spawn(page, kind, x, z);
const bodies = () => page.evaluate(() => [...__VN.game.villains.bodies.keys()].map((id) => __VN.game.villains.inspect(id)));

test('each kind gets a toy body 4.05 m tall on its feet, its clip, badge and worn props', async () => {
  await startRun();
  for (const [kind, dx] of [['banker', -14], ['sec', -6], ['irs', 6], ['fed', 14]]) await spawn(kind, HEAD.x + dx, HEAD.z - 40);
  await step(75);  // the SEC Agent has burst out
  const seen = Object.fromEntries((await bodies()).map((b) => [b.kind, b]));
  assert.deepEqual(Object.keys(seen).sort(), ['banker', 'fed', 'irs', 'sec']);
  const clips = { banker: 'walk', sec: 'run', irs: 'walk', fed: 'clap' };
  const worn = { banker: ['bag'], sec: ['band'], irs: ['visor', 'clipboard'], fed: ['hair'] };
  for (const [kind, b] of Object.entries(seen)) {
    assert.ok(Math.abs(b.height - 4.05) < 1e-3, `${kind} stands ${b.height} m`);
    assert.ok(Math.abs(b.feet) < 1e-3, `${kind} feet at ${b.feet}`);
    assert.equal(b.clip, clips[kind], kind);
    assert.ok(b.badge >= 0.75 && b.badge <= 2.6, `${kind} badge ${b.badge}`);
    assert.equal(b.visible, true, kind);
    assert.deepEqual(b.worn, worn[kind], kind);
  }
  const snap = await page.evaluate(() => __VN.snap().villains);
  assert.deepEqual(snap.map((v) => v.kind).sort(), ['banker', 'fed', 'irs', 'sec']);
  assert.deepEqual(page.errors, []);
});

test('a bad spawn is refused with a clear error and spawns nothing', async () => {
  await startRun();
  const tries = [['ceo', 0, 0, /unknown villain kind/], ['banker', NaN, 0, /finite/], ['sec', 0, Infinity, /finite/]];
  for (const [kind, x, z, error] of tries) {
    const message = await page.evaluate(([k, a, b]) => { try { __VN.spawn(k, a, b); return null; } catch (e) { return e.message; } }, [kind, x, z]);
    assert.match(message ?? '', error, kind);
  }
  assert.deepEqual(await page.evaluate(() => __VN.snap().villains), []);
});

test('each kind doing its thing, and a touch that ends the run', async () => {
  for (const s of scene.SCENES) await scene.playScene(page, s);
  await scene.audited(page);
  assert.equal(await page.evaluate(() => __VN.snap().cause), '🧾 AUDITED!');
  assert.equal(await step(5), 'over');
  assert.deepEqual(page.errors, []);
});

// The regulators in a real browser: each kind's body, clip and badge read from the page's state, bad
// spawns refused, and a few frames drawn of each kind doing its thing (saved to build/shots).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { serve, launch, SHOTS } from './lib/browser.mjs';

let server, browser, page;
before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  server = await serve();
  browser = await launch();
  page = await browser.newPage({ viewport: { width: 960, height: 540 } });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  // The frame loop is held: these tests draw only the frames they look at.
  await page.addInitScript(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => (window.game && window.game.state !== 'loading' ? 0 : raf(cb));
  });
  await page.goto(`${server.url}?test`, { waitUntil: 'domcontentloaded', timeout: 120000 });
  await page.waitForFunction(() => window.__VN?.ready(), null, { timeout: 120000 });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// A run on the south footpath facing the plaza (heading pi: toward -z).
const HEAD = { x: 0, z: 78 };
const startRun = () => page.evaluate((h) => { __VN.start({ seed: 5, x: h.x, z: h.z, heading: Math.PI, len: 20 }); }, HEAD);
const step = (n, dt = 1 / 60, draw = false) => page.evaluate(([a, b, c]) => __VN.step(a, b, c), [n, dt, draw]);
const spawn = (kind, x, z) => page.evaluate(([k, a, b]) => __VN.spawn(k, a, b), [kind, x, z]);
const bodies = () => page.evaluate(() => [...__VN.game.villains.bodies.keys()].map((id) => __VN.game.villains.inspect(id)));
const shot = (name) => page.screenshot({ path: path.join(SHOTS, `villains-${name}.png`) });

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

test('look: each kind doing its thing', async () => {
  await startRun();
  await spawn('banker', HEAD.x - 9, HEAD.z - 22);
  await spawn('fed', HEAD.x + 8, HEAD.z - 26);
  await step(60);
  await step(1, 1 / 60, true);
  await shot('banker-fed');

  await startRun();
  await spawn('sec', HEAD.x - 2, HEAD.z - 24);
  await step(66);
  await step(1, 1 / 60, true);
  await shot('sec-burst');

  await startRun();
  await spawn('irs', HEAD.x + 6, HEAD.z - 18);
  await step(75);
  await step(1, 1 / 60, true);
  await shot('irs-throw');
  assert.deepEqual(page.errors, []);
});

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
const shot = (name) => page.screenshot({ path: path.join(SHOTS, `villains-${name}.png`), timeout: 300000 });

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

// A point d metres ahead of the head and `side` metres to one side.
async function ahead(d, side = 0) {
  const s = await page.evaluate(() => __VN.snap());
  const [sx, sz] = [Math.sin(s.heading), Math.cos(s.heading)];
  return [s.x + sx * d + sz * side, s.z + sz * d - sx * side];
}

test('look: each kind doing its thing, and the over card after a touch', async () => {
  const scenes = [
    ['banker-fed', [['banker', 30, -8], ['fed', 24, 7]], 90],  // the Fed's printer prints after 1 s
    ['sec-burst', [['sec', 22, 0]], 68],                        // surfaces 1.1 s after its warning
    ['irs-throw', [['irs', 15, 5]], 75],                        // 0.9 s wind-up, then the throw
  ];
  for (const [name, villains, frames] of scenes) {
    await startRun();
    await step(1);
    for (const [kind, d, side] of villains) await spawn(kind, ...(await ahead(d, side)));
    await step(frames);
    await step(1, 1 / 60, true);
    await shot(name);
  }
  await startRun();
  await step(1);
  await spawn('irs', ...(await ahead(0.8)));
  await step(1);
  assert.equal(await page.evaluate(() => __VN.snap().cause), '🧾 AUDITED!');
  assert.equal(await step(5), 'over');
  await step(1, 1 / 60, true);
  await shot('over');
  assert.deepEqual(page.errors, []);
});

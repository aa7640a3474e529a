// The valley on screen: the world view built from the core's meshes, and a few of the places a player
// knows drawn with the page's own renderer (saved as build/shots/world-*.png).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { serve, launch, open, SHOTS } from './lib/browser.mjs';
import { shot, VIEWS } from './lib/world-shots.mjs';

let server, browser, page;
before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  server = await serve();
  browser = await launch();
  page = await open(browser, `${server.url}?test`);
  await page.waitForFunction(() => document.body.dataset.state === 'menu', null, { timeout: 180000 });
  // The test owns the renderer from here: the page's own frame loop stops at its next request.
  await page.evaluate(() => { window.requestAnimationFrame = () => 0; });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test('the world view holds the valley, its structures and its props', async () => {
  const info = await page.evaluate(() => {
    const { root, timing } = window.game.worldView;
    const names = root.children.map((c) => c.name);
    const meshes = (name) => root.getObjectByName(name)?.children.map((c) => c.name) ?? [];
    return { names, roads: meshes('roads'), structures: meshes('structures'), water: meshes('water'), timing };
  });
  for (const name of ['terrain', 'water', 'firewall', 'lane:express', 'roads', 'structures', 'trench-walls', 'plaza']) {
    assert.ok(info.names.includes(name), `world has ${name}`);
  }
  assert.deepEqual(info.roads, ['roads:kerbs', 'roads:asphalt', 'roads:paths', 'roads:white', 'roads:yellow']);
  assert.deepEqual(info.water, ['water:streams', 'water:lake']);
  assert.ok(info.structures.includes('structures:solid') && info.structures.includes('structures:sign'));
  for (const prop of ['props:Fountain_03', 'props:Palm_03', 'props:puff0', 'props:Spotlight_02', 'props:deer']) {
    assert.ok(info.names.includes(prop), `world has ${prop}`);
  }
  assert.deepEqual(page.errors, []);
  console.log(`world view: core meshes ${info.timing.coreMs.toFixed(0)} ms, page build ${info.timing.pageMs.toFixed(0)} ms`);
});

test('a hidden occluder sinks its instance and grows back', async () => {
  const scales = await page.evaluate(() => {
    const view = window.game.worldView;
    const o = view.occluders.findIndex((x) => x);
    const { g, i } = view.occluders[o];
    const height = () => {
      const m = new window.__VN.THREE.Matrix4();
      m.fromArray(g.instances[0].placed, 16 * i);
      return new window.__VN.THREE.Vector3().setFromMatrixScale(m).y;
    };
    const full = height();
    view.fadeOccluder(o, 0);
    const sunk = height();
    view.fadeOccluder(o, 1);
    return { full, sunk, back: height() };
  });
  assert.ok(scales.sunk < scales.full * 0.05, `sunk to ${scales.sunk} from ${scales.full}`);
  assert.equal(scales.back.toFixed(6), scales.full.toFixed(6));
});

// One view at each level here; every view at every level is the world-shots tool's (tests/bench).
test('the valley draws at every graphics level without errors', async () => {
  const views = { high: 'plaza', medium: 'bridge', low: 'city' };
  for (const [level, name] of Object.entries(views)) {
    const { bytes, calls } = await shot(page, name, level, VIEWS[name]);
    assert.ok(bytes.length > 50000, `${name} at ${level} is a real picture (${bytes.length} bytes)`);
    console.log(`${name} at ${level}: ${calls} draw calls`);
  }
  assert.deepEqual(page.errors, []);
});

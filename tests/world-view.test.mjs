// The valley on screen: the world view built from the core's meshes, looked at from the places a
// player knows. Each view is drawn with the page's own renderer and saved as build/shots/world-*.png.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { serve, launch, open, SHOTS } from './lib/browser.mjs';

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

const LEVELS = ['high', 'medium', 'low'];

// Draws one frame at the level given and saves it as build/shots/world-<name>-<level>.png; returns
// the PNG bytes and the frame's draw calls (shadow pass and bloom included). With a view, the camera
// stands at `eye` looking at `at` (x and z in metres; y in metres above the ground, or absolute with
// `abs`); without one, the frame is the menu's own orbit.
async function shot(name, level, view) {
  const { png, calls } = await page.evaluate(({ level, view }) => {
    const { game } = window;
    const { THREE } = window.__VN;
    const { info } = game.look.renderer;
    if (game.look.level !== level) game.look.applyGfx(level);
    const counted = (draw) => {
      info.autoReset = false;
      info.reset();
      draw();
      info.autoReset = true;
      return { png: game.look.renderer.domElement.toDataURL('image/png'), calls: info.render.calls };
    };
    if (!view) return counted(() => game.render(0));
    const terrain = game.worldView.root.getObjectByName('terrain');
    const ray = new THREE.Raycaster();
    const ground = (x, z) => {
      ray.set(new THREE.Vector3(x, 200, z), new THREE.Vector3(0, -1, 0));
      return ray.intersectObject(terrain)[0]?.point.y ?? 0;
    };
    const y = (p) => (p.abs ? p.y : ground(p.x, p.z) + p.y);
    const { eye, at, fov = 60 } = view;
    const e = [eye.x, y(eye), eye.z], a = [at.x, y(at), at.z];
    game.look.update([...e, ...a, fov], new THREE.Vector3(...a), 0);
    return counted(() => game.look.draw());
  }, { level, view });
  const bytes = Buffer.from(png.split(',')[1], 'base64');
  writeFileSync(path.join(SHOTS, `world-${name}-${level}.png`), bytes);
  return { bytes, calls };
}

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
      g.instances[0].getMatrixAt(i, m);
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

const VIEWS = {
  menu: null,
  plaza: { eye: { x: -34, y: 16, z: -40 }, at: { x: 0, y: 1, z: 0 } },
  bridge: { eye: { x: -80, y: 2.5, z: 110 }, at: { x: -50, y: 4, z: 92 } },
  tunnel: { eye: { x: -36, y: 2.5, z: 84 }, at: { x: 0, y: 2, z: 62 } },
  lake: { eye: { x: -178, y: 22, z: 48 }, at: { x: -228, y: 0, z: 4 } },
  city: { eye: { x: 185, y: 28, z: -180 }, at: { x: 240, y: 8, z: -240 } },
  firewall: { eye: { x: 255, y: 6, z: 30 }, at: { x: 288, y: 4, z: 0 } },
  forest: { eye: { x: 0, y: 30, z: 0 }, at: { x: 0, y: 0, z: 0 } },
};

test('every view of the valley draws at every graphics level without errors', async () => {
  // The forest view looks at the densest stand of wood trees.
  VIEWS.forest = await page.evaluate(() => {
    const { THREE } = window.__VN;
    const trees = [];
    const m = new THREE.Matrix4(), p = new THREE.Vector3();
    for (const g of window.game.worldView.root.children.filter((c) => /^props:(puff\d|CommonTree)/.test(c.name))) {
      const im = g.instances[0];
      for (let i = 0; i < im.count; i += 3) {
        im.getMatrixAt(i, m);
        p.setFromMatrixPosition(m);
        if (Math.max(Math.abs(p.x), Math.abs(p.z)) < 270) trees.push(p.clone());
      }
    }
    let best = trees[0], most = 0;
    for (const t of trees) {
      const n = trees.filter((u) => u.distanceTo(t) < 25).length;
      if (n > most) [best, most] = [t, n];
    }
    return { eye: { x: best.x + 30, y: 14, z: best.z + 22 }, at: { x: best.x, y: 2, z: best.z } };
  });
  for (const level of LEVELS) {
    const calls = [];
    for (const [name, view] of Object.entries(VIEWS)) {
      const { bytes, calls: n } = await shot(name, level, view);
      assert.ok(bytes.length > 50000, `${name} at ${level} is a real picture (${bytes.length} bytes)`);
      calls.push(`${name} ${n}`);
    }
    console.log(`draw calls at ${level}: ${calls.join(', ')}`);
  }
  assert.deepEqual(page.errors, []);
});

test('draw calls and triangles of the world from the menu camera', async () => {
  const figures = await page.evaluate((levels) => {
    const { game } = window;
    const out = {};
    for (const level of levels) {
      game.look.applyGfx(level);
      game.look.update([60, 40, 60, 0, 0, 0, 60], new window.__VN.THREE.Vector3(), 0);
      const { info } = game.look.renderer;
      info.autoReset = false;
      info.reset();
      game.look.draw();
      out[level] = { calls: info.render.calls, triangles: info.render.triangles };
      info.autoReset = true;
    }
    return out;
  }, LEVELS);
  for (const [level, f] of Object.entries(figures)) console.log(`${level}: ${f.calls} draw calls, ${f.triangles} triangles`);
  assert.ok(figures.high.calls > 0);
});

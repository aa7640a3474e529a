// The snake, its looks, the coins and the crates in the page's scene after a scripted start: what
// the core handed over reaches the meshes (read from the scene; nothing is drawn).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve, launch, openHeld } from './lib/browser.mjs';

let server, browser, page;
before(async () => {
  server = await serve();
  browser = await launch();
  page = await openHeld(browser, server.url);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// The scene's snake after `steps` undrawn frames of a run of `len` turning left.
const snake = (len, steps) => page.evaluate(({ len, steps }) => {
  __VN.start({ len });
  __VN.keys(0.5);
  __VN.step(steps, 1 / 60, false);
  const scene = game.look.scene;
  const body = scene.getObjectByName('zivor-body'), head = scene.getObjectByName('zivor-head');
  const pos = body.geometry.attributes.position.array;
  const { header: H } = game.core.views, S = game.core.slots;
  return {
    state: game.state,
    draw: body.geometry.drawRange.count,
    shadowDraw: game.view.shadowStrip.geometry.drawRange.count,
    visible: [body.visible, head.visible, game.view.tip.visible, game.view.shadowStrip.visible],
    // the first ring's middle lies above the head point
    ringToHead: Math.hypot((pos[0] + pos[33]) / 2 - H[S.headX], (pos[2] + pos[35]) / 2 - H[S.headZ]),
    headScale: head.scale.x,
    shield: game.view.shield.visible,
    beams: game.view.beams.map((b) => b.visible),
    loopOpacity: game.view.loopRing.material.opacity,
    inScene: game.view.loopRing.parent === scene,
  };
}, { len, steps });

test('the tube follows the body: draw ranges trimmed to its rings, the head on its first ring', async () => {
  const { NR, SUB } = await page.evaluate(() => game.tables.TUBE);
  for (const len of [24, 180]) {
    const s = await snake(len, 30);
    const rings = len * SUB + 1;
    assert.equal(s.state, 'play');
    assert.equal(s.draw, (rings - 1) * NR * 6, `tube of ${len}`);
    assert.equal(s.shadowDraw, (rings - 1) * 6);
    assert.deepEqual(s.visible, [true, true, true, true]);
    assert.ok(s.ringToHead < 0.05, `first ring ${s.ringToHead} m from the head`);
    assert.ok(Math.abs(s.headScale - 1.3) < 1e-6, `head scale ${s.headScale} at girth 1`);
    assert.equal(s.shield, false);
    assert.deepEqual(s.beams, [false, false]);
    assert.equal(s.loopOpacity, 0);
    assert.equal(s.inScene, true);
  }
  assert.deepEqual(page.errors, []);
});

test('the menu hides the snake', async () => {
  const visible = await page.evaluate(() => {
    game.menu();
    game.render(0, false);
    return ['zivor-body', 'zivor-head'].map((n) => game.look.scene.getObjectByName(n).visible);
  });
  assert.deepEqual(visible, [false, false]);
});

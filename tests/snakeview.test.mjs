// The snake, its looks, the coins and the crates in the page's scene after a scripted start: what
// the core handed over reaches the meshes (read from the scene; nothing is drawn).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gamePageForFile } from './lib/file-page.mjs';

let page;
gamePageForFile('?test', (booted) => { page = booted; });

// The scene's snake, coins and crates after `steps` undrawn frames of a run of `len` turning left.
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
    len: __VN.snap().len,
    draw: body.geometry.drawRange.count,
    shadowDraw: game.view.shadowStrip.geometry.drawRange.count,
    visible: [body.visible, head.visible, game.view.tip.visible, game.view.shadowStrip.visible],
    // the first ring's middle lies above the head point
    ringToHead: Math.hypot((pos[0] + pos[33]) / 2 - H[S.headX], (pos[2] + pos[35]) / 2 - H[S.headZ]),
    headScale: head.scale.x,
    shield: game.view.shield.visible,
    beams: game.view.beams.map((b) => b.visible),
    loop: [game.view.loopRing.material.opacity, game.view.loopRing.visible],
    inScene: game.view.loopRing.parent === scene,
    coins: (() => {
      scene.updateMatrixWorld();
      game.look.camera.updateMatrixWorld();
      game.coins.prepare(game.look.camera, game.look.shadowView(), { coinShadows: true, coinSides: 8 });
      const rim = scene.getObjectByName('coins'), faces = scene.getObjectByName('coins:faces');
      const types = rim.geometry.attributes.coinType.array.slice(0, rim.count);
      return {
        drawn: [rim.count, faces.count],
        handed: game.tables.COIN_TYPES.reduce((n, t, i) => n + H[S.coins0 + i], 0),
        typesKnown: types.every((t) => Number.isInteger(t) && t >= 0 && t < game.tables.COIN_TYPES.length),
      };
    })(),
    beacon: game.coins.beacon.visible,
    crates: scene.children.filter((o) => o.name === 'crate').map((g) => g.visible),
    crateCount: H[S.crateCount],
  };
}, { len, steps });

test('the snake, the coins and the crates take what the core hands over', async () => {
  const { NR, SUB } = await page.evaluate(() => game.tables.TUBE);
  for (const len of [24, 180]) {
    const s = await snake(len, len === 180 ? 420 : 30);
    // a long body turning for 7 s may bite itself and be cut; the tube is drawn for what is left
    const rings = s.len * SUB + 1;
    assert.equal(s.state, 'play');
    assert.ok(s.len >= Math.min(len, 30), `a body of ${s.len}`);
    assert.equal(s.draw, (rings - 1) * NR * 6, `tube of ${len}`);
    assert.equal(s.shadowDraw, (rings - 1) * 6);
    assert.deepEqual(s.visible, [true, true, true, true]);
    assert.ok(s.ringToHead < 0.05, `first ring ${s.ringToHead} m from the head`);
    assert.ok(Math.abs(s.headScale - 1.3) < 1e-6, `head scale ${s.headScale} at girth 1`);
    assert.equal(s.shield, false);
    assert.deepEqual(s.beams, [false, false]);
    assert.deepEqual(s.loop, [0, false]);
    assert.equal(s.inScene, true);
    // one instanced rim and one pair of faces for every type, drawing the coins the core counted that
    // the camera or the sun sees; home coins round the start
    const [rims, faces] = s.coins.drawn;
    assert.equal(rims, faces);
    assert.ok(rims > 0 && rims <= s.coins.handed, `${rims} coins drawn of ${s.coins.handed}`);
    assert.ok(s.coins.typesKnown);
    assert.equal(s.beacon, false);
    // a pool of four, as many shown as the core holds (the first comes 6 s into a run)
    assert.equal(s.crates.length, 4);
    assert.equal(s.crates.filter(Boolean).length, s.crateCount);
  }
  assert.deepEqual(page.errors, []);
});

test('beams run from the eyes to their targets; the coil ring sits on its loop', async () => {
  const got = await page.evaluate(() => {
    const { THREE } = __VN;
    const views = game.core.views, S = game.core.slots;
    const H = Float32Array.from(views.header);
    const lasers = new Float32Array([H[S.headX] + 10, H[S.headY], H[S.headZ], H[S.headX], H[S.headY] + 5, H[S.headZ] - 8]);
    Object.assign(H, { [S.laserCount]: 2, [S.loopX]: 3, [S.loopY]: 1, [S.loopZ]: 4, [S.loopR]: 6, [S.loopK]: 0.5 });
    game.view.update({ ...views, lasers }, H, S, 0);
    const eye = new THREE.Vector3();
    const beams = game.view.beams.map((b, i) => {
      game.view.eyes[i].getWorldPosition(eye);
      const target = new THREE.Vector3().fromArray(lasers, 3 * i);
      return {
        visible: b.visible,
        length: b.scale.y - eye.distanceTo(target),
        middle: b.position.distanceTo(eye.clone().lerp(target, 0.5)),
        along: new THREE.Vector3(0, 1, 0).applyQuaternion(b.quaternion).dot(target.clone().sub(eye).normalize()),
      };
    });
    const ring = game.view.loopRing;
    return { beams, ring: [ring.material.opacity, ring.position.x, ring.position.y, ring.position.z, ring.scale.x], ringShown: ring.visible };
  });
  for (const b of got.beams) {
    assert.equal(b.visible, true);
    assert.ok(Math.abs(b.length) < 1e-4 && b.middle < 1e-4 && b.along > 0.9999, JSON.stringify(b));
  }
  got.ring.forEach((v, i) => assert.ok(Math.abs(v - [0.525, 3, 1.15, 4, 6][i]) < 1e-6, `ring ${got.ring}`));
  assert.equal(got.ringShown, true);
});

test('the menu hides the snake', async () => {
  const visible = await page.evaluate(() => {
    game.menu();
    game.render(0, false);
    return ['zivor-body', 'zivor-head'].map((n) => game.look.scene.getObjectByName(n).visible);
  });
  assert.deepEqual(visible, [false, false]);
});

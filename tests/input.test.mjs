// The player's devices in a real browser: keys, the mouse, BOOST, the wheel, touch and pinch fill the
// input record and reach the core. Nothing here paints a frame: the page's frame loop is held.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gamePageForFile } from './lib/file-page.mjs';

let page;
gamePageForFile('?test', async (booted) => {
  page = booted;
  await page.evaluate(() => __VN.start({ seed: 1 }));
});

const read = () => page.evaluate(() => {
  const i = __readInput();
  return { turn: i.turn, sprint: i.sprint, mode: i.mode, mouse: i.mouse };
});

// Synthetic pointer events on an element; their pointer ids are unknown to the browser, so every
// pointer capture is refused, as a browser may.
const pointer = (selector, type, init) => page.evaluate(([selector, type, init]) => {
  document.querySelector(selector).dispatchEvent(new PointerEvent(type, { bubbles: true, cancelable: true, ...init }));
}, [selector, type, init]);

test('keys: held bindings steer and boost; both sides cancel; losing focus forgets them and pauses', async () => {
  await page.keyboard.down('KeyD');
  assert.equal((await read()).turn, -1);
  await page.keyboard.down('ArrowLeft');
  assert.equal((await read()).turn, 0);
  await page.keyboard.up('KeyD');
  await page.keyboard.down('Space');
  assert.deepEqual([(await read()).turn, (await read()).sprint], [1, true]);
  await page.evaluate(() => dispatchEvent(new Event('blur')));
  assert.deepEqual([(await read()).turn, (await read()).sprint], [0, false]);
  assert.equal(await page.evaluate(() => game.state), 'pause');  // and the run waits for the player
  await page.evaluate(() => game.togglePause());
  await page.keyboard.up('ArrowLeft');
  await page.keyboard.up('Space');
});

test('mouse: a deliberate move takes the steering and a key takes it back; a drift or a click does not', async () => {
  const mode = async () => (await read()).mode;
  await page.mouse.move(640, 360);  // the pointer arrives: where it rests
  await page.mouse.move(660, 372);  // a hand resting on the mouse drifts
  assert.equal(await mode(), 'keys');
  await page.mouse.down();  // the click that focuses the window
  assert.equal((await read()).sprint, false);
  await page.mouse.up();
  await page.mouse.move(960, 360);
  let i = await read();
  assert.equal(i.mode, 'mouse');
  assert.ok(Math.abs(i.mouse.x - 0.5) < 0.01 && Math.abs(i.mouse.y) < 0.01, JSON.stringify(i.mouse));
  await page.keyboard.press('KeyA');
  assert.equal(await mode(), 'keys');
  await page.mouse.move(961, 360);
  await page.mouse.move(1000, 380);  // 0.07 of the canvas from where the keys took over
  assert.equal(await mode(), 'keys');
  await page.mouse.move(1050, 360);
  assert.equal(await mode(), 'mouse');
  await page.mouse.down({ button: 'right' });
  assert.equal((await read()).sprint, true);
  await page.mouse.up({ button: 'right' });
  assert.equal((await read()).sprint, false);
  // a release the page never saw (outside the window) ends the boost at the next move
  await page.mouse.down();
  await page.evaluate(() => document.getElementById('gl').dispatchEvent(new MouseEvent('mousemove', { clientX: 1050, clientY: 362, buttons: 0 })));
  assert.equal((await read()).sprint, false);
  await page.mouse.up();
});

test('PLAY clicked with the mouse, then played with keys: the mouse neither steers nor boosts', async () => {
  await page.evaluate(() => game.quit());
  await page.mouse.move(900, 500);  // over the menu card, not the canvas
  await page.click('#play');
  assert.equal(await page.evaluate(() => game.state), 'play');
  await page.mouse.move(655, 380);  // off the button, onto the canvas
  await page.mouse.move(640, 400);
  await page.mouse.down();
  const before = await read();
  await page.mouse.up();
  await page.keyboard.down('KeyD');
  const after = await read();
  await page.keyboard.up('KeyD');
  // the last test left the mouse steering: a new run starts with the keys all the same
  assert.deepEqual([before.mode, before.sprint], ['keys', false]);
  assert.deepEqual([after.mode, after.turn, after.sprint], ['keys', -1, false]);
});

test('BOOST boosts while held, also when the browser refuses the pointer capture', async () => {
  await pointer('#boost', 'pointerdown', { pointerId: 7, pointerType: 'mouse' });
  assert.equal((await read()).sprint, true);
  assert.equal(await page.$eval('#boost', (b) => b.classList.contains('on')), true);
  // pressed as a finger sees it: shrunk and glowing, without the mouse's :active
  await page.waitForFunction(() => getComputedStyle(document.getElementById('boost')).transform === 'matrix(0.94, 0, 0, 0.94, 0, 0)',
    null, { timeout: 10000, polling: 100 });
  await pointer('#boost', 'pointerup', { pointerId: 7, pointerType: 'mouse' });
  assert.equal((await read()).sprint, false);
  assert.equal(await page.$eval('#boost', (b) => b.classList.contains('on')), false);
});

test('zoom: wheel, keys and buttons scale it within its limits, stored to three decimals', async () => {
  const zoom = () => page.evaluate(() => __VN.zoom());
  await page.evaluate(() => __VN.zoom(1));
  await page.mouse.move(640, 360);
  await page.mouse.wheel(0, 100);
  assert.ok(Math.abs((await zoom()) - 1.0015 ** 100) < 1e-9);
  await page.click('#z-in');
  assert.ok(Math.abs((await zoom()) - 1.0015 ** 100 / 1.2) < 1e-9);
  for (let i = 0; i < 20; i++) await page.keyboard.press('Equal');
  assert.equal(await zoom(), 0.55);
  assert.equal(await page.evaluate(() => localStorage.getItem('vn3d.zoom')), '0.55');
  await page.evaluate(() => __VN.zoom(1));
});

test('touch: one finger turns toward its half, a third stops it; two fingers apart zoom in', async () => {
  const touch = (type, id, x, y) => pointer('#gl', type, { pointerId: id, pointerType: 'touch', clientX: x, clientY: y });
  await touch('pointerdown', 1, 1000, 400);
  assert.deepEqual([(await read()).mode, (await read()).turn], ['touch', -1]);
  await touch('pointerdown', 2, 300, 400);
  await touch('pointerdown', 3, 600, 400);
  assert.equal((await read()).turn, 0);
  await touch('pointerup', 3, 600, 400);
  const before = await page.evaluate(() => __VN.zoom());
  await touch('pointermove', 1, 1010, 400);  // sets the pinch's reference distance
  await touch('pointermove', 1, 1200, 400);  // fingers spread: closer
  const after = await page.evaluate(() => __VN.zoom());
  assert.ok(Math.abs(after - before * (710 / 900)) < 1e-9, `${before} -> ${after}`);
  await touch('pointerup', 1, 1200, 400);
  await touch('pointerup', 2, 300, 400);
  assert.equal((await read()).turn, 0);
  assert.deepEqual(page.errors, []);
});

test('mouse steering: the core turns toward the pointer, and the centre falls back to the keys', async () => {
  const turned = await page.evaluate(() => {
    const turn = (mouse, keysTurn) => {
      __VN.start({ seed: 1, x: 0, z: 40, heading: 0 });
      __VN.step(1, 1 / 60, false);  // the camera rig settles behind the snake
      const before = __VN.snap().heading;
      const i = __readInput();
      Object.assign(i, { mode: 'mouse', mouse, turn: keysTurn, sprint: false });
      for (let k = 0; k < 6; k++) { game.core.setInput(i); game.step(1 / 60); }
      return (__VN.snap().heading - before) / 0.1;  // rad/s
    };
    return [turn({ x: 0.6, y: 0 }, 0), turn({ x: -0.6, y: 0 }, 0), turn({ x: 0.03, y: 0.03 }, 1)];
  });
  assert.ok(Math.abs(turned[0] + 2.7) < 0.05, `pointer right turns right at the full rate: ${turned[0]}`);
  assert.ok(Math.abs(turned[1] - 2.7) < 0.05, `pointer left turns left: ${turned[1]}`);
  assert.ok(Math.abs(turned[2] - 2.7) < 0.05, `inside the dead zone the keys steer: ${turned[2]}`);
});

// The HUD in a real browser: the minimap's marks and turning, toasts. Only 2D canvases and the DOM are
// read; no 3D frame is painted.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gamePageForFile } from './lib/file-page.mjs';

let page;
gamePageForFile('?test&film', async (booted) => {
  page = booted;
  // A held page draws no menu frame, after which the page would make what only play shows.
  await page.evaluate(() => window.game.preparePlay());
});

test('minimap: turned with the camera, the gold coin on the rim along an axis only', async () => {
  // Whether the pixel at metres (dx, dz) from the head, in the turned frame, is the gold coin's.
  const cases = [
    // [yaw, gold x, gold z, where to look as [right, up] metres on the map, gold shows there]
    [Math.PI / 2, 50, 0, [0, 50], true],     // facing +x: a coin 50 m in +x is straight above the head
    [Math.PI / 2, 0, 50, [50, 0], true],     // and one 50 m in +z is to its right
    [0, 0, 50, [0, 50], true],               // facing +z: +z is up
    [0, 300, 0, [-164, 0], true],            // 300 m along an axis: on the rim (clamped to 164 m)
    [0, 300, 300, [-164, 164], false],       // 300 m diagonally: clamped outside the round map
  ];
  const got = await page.evaluate((cases) => {
    const { minimap } = window.game;
    const g = minimap.canvas.getContext('2d');
    const s = minimap.canvas.width, k = s / 340;
    return cases.map(([yaw, gx, gz, [right, up]]) => {
      minimap.draw({ x: 0, z: 0, yaw, body: new Float32Array(0), bodyCount: 0, R: 0.66, crateCount: 0, villains: [], gold: [gx, gz] });
      const [r, gr, b] = g.getImageData(Math.round(s / 2 + right * k), Math.round(s / 2 - up * k), 1, 1).data;
      return r > 240 && gr > 200 && gr < 230 && b < 40;
    });
  }, cases);
  assert.deepEqual(got, cases.map((c) => c[4]));
});

test('toasts: none for a point behind the camera; the fifteenth removes the oldest', async () => {
  const counts = await page.evaluate(async () => {
    const ui = await import('./js/ui.js');
    const cam = window.game.look.camera;
    cam.position.set(0, 10, 0);
    cam.lookAt(0, 10, 10);
    cam.updateMatrixWorld();
    const box = document.getElementById('toasts');
    box.replaceChildren();
    ui.toast(cam, { text: 'behind', x: 0, y: 10, z: -10 });
    const behind = box.childElementCount;
    for (let i = 0; i < 15; i++) ui.toast(cam, { text: `t${i}`, x: 0, y: 10, z: 10 });
    return { behind, shown: box.childElementCount, first: box.firstElementChild.textContent };
  });
  assert.deepEqual(counts, { behind: 0, shown: 14, first: 't1' });
  assert.deepEqual(page.errors, []);
});

test('film mode: banners and toasts keep run time, not the wall clock', async () => {
  const seen = await page.evaluate(async () => {
    const ui = await import('./js/ui.js');
    const cam = window.game.look.camera;
    const shown = () => document.getElementById('banner').classList.contains('show');
    ui.filmTick(10);
    ui.banner('FIRST', 1000);
    ui.banner('SECOND', 500);  // replaces the first, and its own duration counts
    document.getElementById('toasts').replaceChildren();
    ui.toast(cam, { text: 'rising', x: 0, y: 10, z: 10 });
    const toast = document.getElementById('toasts').firstElementChild;
    await new Promise((ok) => setTimeout(ok, 1200));  // wall-clock time passes: nothing changes
    const still = [shown(), toast.isConnected];
    ui.filmTick(10.4);
    const early = [shown(), Number(toast.style.opacity).toFixed(2)];
    ui.filmTick(10.6);
    const late = [shown(), toast.isConnected];
    ui.filmTick(11.2);
    return { text: document.getElementById('banner').textContent, still, early, late, gone: toast.isConnected };
  });
  assert.deepEqual(seen, { text: 'SECOND', still: [true, true], early: [true, '0.64'], late: [false, true], gone: false });
});

test('minimap: a long snake shows as a line a player can follow, edged in dark', async () => {
  // A body of 180 points running 1 m apart straight back from the head, across the map picture.
  const across = await page.evaluate(() => {
    const { minimap } = window.game;
    const g = minimap.canvas.getContext('2d');
    const s = minimap.canvas.width, k = s / 340;
    const body = new Float32Array(4 * 180);
    for (let i = 0; i < 180; i++) body[4 * i + 2] = -i;
    const row = (count) => {
      minimap.draw({ x: 0, z: 0, yaw: 0, body, bodyCount: count, R: 0.7, crateCount: 0, villains: [], gold: null });
      // 40 m behind the head, the row of pixels across the body
      return Array.from(g.getImageData(0, Math.round(s / 2 + 40 * k), s, 1).data);
    };
    const bare = row(0), drawn = row(180);
    const changed = [];
    for (let x = 0; x < s; x++) {
      if ([0, 1, 2].some((c) => Math.abs(drawn[4 * x + c] - bare[4 * x + c]) > 40)) changed.push(x);
    }
    const px = (x) => drawn.slice(4 * x, 4 * x + 3);
    return { changed, centre: px(s / 2), edges: [px(changed[0]), px(changed.at(-1))] };
  });
  assert.ok(across.changed.length >= 6, `the body covers ${across.changed.length} pixels across`);
  const [r, g, b] = across.centre;
  assert.ok(g > 150 && g > r + 40 && g > b + 40, `a bright green core: ${across.centre}`);
  for (const edge of across.edges) assert.ok(Math.max(...edge) < 90, `a dark edge: ${edge}`);
});

test('the banner stands below the score block and the combo row at every window size', async () => {
  const sizes = [[1280, 720], [1280, 600], [1024, 768], [800, 450], [640, 480], [480, 640]];
  const clashes = [];
  await page.evaluate(async () => {
    document.documentElement.classList.remove('film');
    __VN.start({ seed: 1 });
    (await import('./js/ui.js')).banner('🐍 BIT YOURSELF!', 60000);
  });
  for (const [width, height] of sizes) {
    await page.setViewportSize({ width, height });
    const box = await page.evaluate(() => {
      const text = document.createRange();
      text.selectNodeContents(document.getElementById('banner'));
      const t = text.getBoundingClientRect(), top = document.querySelector('.top-centre').getBoundingClientRect();
      return { textTop: t.top, textBottom: t.bottom, blockBottom: top.bottom };
    });
    if (box.textTop < box.blockBottom || box.textBottom > height / 2) clashes.push({ width, height, ...box });
  }
  await page.setViewportSize({ width: 1280, height: 720 });
  await page.evaluate(() => document.documentElement.classList.add('film'));
  assert.deepEqual(clashes, []);
});

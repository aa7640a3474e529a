// What a player sees in the places that were hard to read, saved as build/shots/player-<name>.png
// with the HUD over the frame: running along the trench, inside the tunnel, a long snake on the
// minimap, and the HUD with a banner in a 640 × 480 window. Each shot paints one frame.
// Run: node tests/bench/player-shots.mjs [names…] (after the build)
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { serve, launch, heldGamePage, SHOTS } from '../lib/browser.mjs';

mkdirSync(SHOTS, { recursive: true });
const server = await serve();
const browser = await launch();
const only = process.argv.slice(2);
const wanted = (name) => !only.length || only.includes(name);

// In the trench of genesis, heading along it toward the tunnel (its lid is centred at (0, 62)).
const TRENCH = { seed: 1, x: -62, z: 100, heading: 2.12, len: 30 };

async function openAt(width, height) {
  const page = await heldGamePage(browser, { width, height });
  await page.goto(`${server.url}?test`, { timeout: 120000 });
  await page.waitForFunction(() => document.body.dataset.state === 'menu', null, { timeout: 180000 });
  return page;
}

// Starts a run and steps it without drawing until `until` (a function source of the snapshot) holds.
const runTo = (page, opts, until, most = 2000) => page.evaluate(({ opts, until, most }) => {
  const done = new Function('s', `return ${until}`);
  __VN.start(opts);
  __VN.keys(0);
  for (let i = 0; i < most && !done(__VN.snap()) && game.state === 'play'; i++) __VN.step(1, 1 / 60, false);
  __VN.step(30, 1 / 60, false);  // the camera settles
  return __VN.snap();
}, { opts, until, most });

async function shoot(page, name, element) {
  await page.evaluate(() => game.render(0));
  const file = path.join(SHOTS, `player-${name}.png`);
  await (element ? page.locator(element).screenshot({ path: file, timeout: 180000 }) : page.screenshot({ path: file, timeout: 180000 }));
  console.log(`saved player-${name}.png`);
}

try {
  const page = await openAt(1280, 720);
  if (wanted('trench')) {
    const s = await runTo(page, TRENCH, 'Math.hypot(s.x + 40, s.z - 87) < 3');
    console.log('trench', JSON.stringify({ x: s.x, y: s.y, z: s.z, cam: s.cam }));
    await shoot(page, 'trench');
  }
  if (wanted('tunnel')) {
    const s = await runTo(page, TRENCH, 'Math.hypot(s.x, s.z - 62) < 4');
    console.log('tunnel', JSON.stringify({ x: s.x, y: s.y, z: s.z, cam: s.cam }));
    await shoot(page, 'tunnel');
  }
  if (wanted('minimap')) {
    await runTo(page, { seed: 1, len: 180 }, 'false', 600);
    await page.evaluate(() => { __VN.keys(0.6); __VN.step(240, 1 / 60, false); });
    await shoot(page, 'minimap-page');
    await shoot(page, 'minimap', '#minimap');
  }
  await page.close();
  if (wanted('small')) {
    const small = await openAt(640, 480);
    await runTo(small, { seed: 1, len: 30 }, 'false', 120);
    await small.evaluate(async () => (await import('./js/ui.js')).banner('🐍 BIT YOURSELF!', 60000));
    await shoot(small, 'small');
    await small.close();
  }
} finally {
  await browser.close();
  await server.close();
}

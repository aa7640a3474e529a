// The SETTINGS card as a player sees it, saved into build/shots at 1280 × 720 and 640 × 480 (100 %
// UI scale), opened from the menu by the keyboard so that the focus ring shows. Prints which of the
// card's buttons (DONE, the switches, the resets) can be clicked without scrolling.
// Run: node tests/bench/settings-shots.mjs (after the build)
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { serve, launch, heldGamePage, SHOTS } from '../lib/browser.mjs';

mkdirSync(SHOTS, { recursive: true });
const server = await serve();
const browser = await launch();

// Each of the card's buttons: its text, and whether it can be clicked where it is (inside the window
// and not scrolled out of the card).
const reach = (page) => page.evaluate(() => [...document.querySelectorAll('#settings button:not([data-kind])')].map((b) => {
  const r = b.getBoundingClientRect();
  const shown = r.top >= 0 && r.bottom <= innerHeight && document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === b;
  return `${b.textContent} ${shown ? 'in view' : `out of view (${Math.round(r.top)}–${Math.round(r.bottom)} of ${innerHeight})`}`;
}));

try {
  for (const [width, height] of [[1280, 720], [640, 480]]) {
    const page = await heldGamePage(browser, { width, height });
    await page.goto(`${server.url}?test`, { timeout: 120000 });
    await page.waitForFunction(() => document.body.dataset.state === 'menu', null, { timeout: 180000 });
    const t0 = Date.now();
    await page.evaluate(() => game.render(0));
    console.log(`first frame drawn in ${Date.now() - t0} ms`);
    await page.evaluate(() => document.getElementById('m-settings').focus());
    await page.keyboard.press('Enter');
    console.log(`${width}×${height}:`, (await reach(page)).join('; '));
    await page.screenshot({ path: path.join(SHOTS, `settings-${width}.png`), timeout: 180000 });
    console.log(`saved settings-${width}.png`);
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
}

// Every view of the valley at every graphics level, saved as build/shots/world-<view>-<level>.png,
// with the draw calls and triangles of each frame (shadow pass included).
// Run: node tests/bench/world-shots.mjs (after the build; takes minutes on a software renderer)
import { mkdirSync } from 'node:fs';
import { serve, launch, open, SHOTS } from '../lib/browser.mjs';
import { shot, findForest, findLamp, LEVELS, VIEWS } from '../lib/world-shots.mjs';

mkdirSync(SHOTS, { recursive: true });
const server = await serve();
const browser = await launch();
try {
  const page = await open(browser, `${server.url}?test`);
  await page.waitForFunction(() => document.body.dataset.state === 'menu', null, { timeout: 180000 });
  await page.evaluate(() => { window.requestAnimationFrame = () => 0; });
  const views = { ...VIEWS, forest: await findForest(page), lamps: (await findLamp(page)).view };
  for (const level of LEVELS) {
    console.log(`${level}:`);
    for (const [name, view] of Object.entries(views)) {
      const { calls, triangles } = await shot(page, name, level, view);
      console.log(`  ${name.padEnd(9)} ${String(calls).padStart(4)} draw calls ${String(triangles).padStart(9)} triangles`);
    }
  }
  if (page.errors.length) console.log(`page errors: ${page.errors.join('; ')}`);
} finally {
  await browser.close();
  await server.close();
}

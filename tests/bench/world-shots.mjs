// Every view of the valley at every graphics level, saved as build/shots/world-<view>-<level>.png,
// with the draw calls of each frame and the menu camera's draw calls and triangles per level.
// Run: node tests/bench/world-shots.mjs (after the build; takes minutes on a software renderer)
import { mkdirSync } from 'node:fs';
import { serve, launch, open, SHOTS } from '../lib/browser.mjs';
import { shot, findForest, LEVELS, VIEWS } from '../lib/world-shots.mjs';

mkdirSync(SHOTS, { recursive: true });
const server = await serve();
const browser = await launch();
try {
  const page = await open(browser, `${server.url}?test`);
  await page.waitForFunction(() => document.body.dataset.state === 'menu', null, { timeout: 180000 });
  await page.evaluate(() => { window.requestAnimationFrame = () => 0; });
  const views = { ...VIEWS, forest: await findForest(page) };
  for (const level of LEVELS) {
    const calls = [];
    for (const [name, view] of Object.entries(views)) calls.push(`${name} ${(await shot(page, name, level, view)).calls}`);
    console.log(`draw calls at ${level}: ${calls.join(', ')}`);
  }
  if (page.errors.length) console.log(`page errors: ${page.errors.join('; ')}`);
} finally {
  await browser.close();
  await server.close();
}

// The regulators as a player sees them, saved as build/shots/villains-<scene>.png: each kind doing its
// thing a moment after it was spawned ahead of the snake, and the game-over card after an IRS
// Agent's touch. Each still is one software-rendered frame. Run: node tests/bench/villains-shots.mjs
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { serve, launch, openHeld, SHOTS } from '../lib/browser.mjs';
import { SCENES, playScene, audited, step } from '../lib/villains.mjs';

mkdirSync(SHOTS, { recursive: true });
const server = await serve();
const browser = await launch();
try {
  const page = await openHeld(browser, server.url);
  const shot = async (name) => {
    await step(page, 1, 1 / 60, true);
    await page.screenshot({ path: path.join(SHOTS, `villains-${name}.png`), timeout: 300000 });
    console.log(`villains-${name}.png`);
  };
  for (const scene of SCENES) {
    await playScene(page, scene);
    await shot(scene[0]);
  }
  await audited(page);
  await step(page, 5);
  await shot('over');
  if (page.errors.length) throw new Error(`the page complained:\n${page.errors.join('\n')}`);
} finally {
  await browser.close();
  await server.close();
}

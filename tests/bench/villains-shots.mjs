// The regulators as a player sees them, saved as build/shots/villains-<scene>.png: each kind doing its
// thing a moment after it was spawned ahead of the snake, each kind close up from the front, and the
// game-over card after an IRS Agent's touch. Each still is one software-rendered frame.
// Run: node tests/bench/villains-shots.mjs
import { mkdirSync, writeFileSync } from 'node:fs';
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
  // the four kinds side by side, each seen from 7 m in front of its face
  await playScene(page, ['close', [['banker', 30, -18], ['sec', 30, -6], ['irs', 30, 6], ['fed', 30, 18]], 75]);
  for (const kind of ['banker', 'sec', 'irs', 'fed']) {
    const png = await page.evaluate((kind) => {
      const { game } = window;
      const { THREE } = window.__VN;
      const body = [...game.villains.bodies.values()].find((v) => v.kind === kind);
      const { position: p, rotation } = body.m.root;
      const [fx, fz] = [Math.sin(rotation.y), Math.cos(rotation.y)];
      game.render(0, false);
      const at = [p.x, p.y + 2.3, p.z];
      game.look.update([p.x + 7 * fx, p.y + 3.2, p.z + 7 * fz, ...at, 45], new THREE.Vector3(...at));
      game.look.draw();
      return game.look.renderer.domElement.toDataURL('image/png');
    }, kind);
    writeFileSync(path.join(SHOTS, `villains-close-${kind}.png`), Buffer.from(png.split(',')[1], 'base64'));
    console.log(`villains-close-${kind}.png`);
  }
  await audited(page);
  await step(page, 5);
  await shot('over');
  if (page.errors.length) throw new Error(`the page complained:\n${page.errors.join('\n')}`);
} finally {
  await browser.close();
  await server.close();
}

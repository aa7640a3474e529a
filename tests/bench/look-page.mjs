// The game page in headless Chromium at each graphics level, in the menu: draw calls and triangles of
// one whole frame (shadow pass and bloom included) and the main thread's time per frame, with a still
// of each level in build/shots/look-page-*.png. Run: node tests/bench/look-page.mjs
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { serve, launch, open, SHOTS } from '../lib/browser.mjs';

const FRAMES = 10;
mkdirSync(SHOTS, { recursive: true });
const server = await serve();
const browser = await launch();
try {
  const page = await open(browser, server.url + '?test');
  await page.waitForFunction(() => document.body.dataset.state === 'menu', null, { timeout: 300000 });
  // Stop the page's own frame loop: the figures below time frames drawn one by one.
  await page.evaluate(() => { window.requestAnimationFrame = () => 0; });
  await page.addStyleTag({ content: '.screen { display: none !important; }' });
  for (const level of ['high', 'medium', 'low']) {
    const f = await page.evaluate(([lv, frames]) => {
      const { look } = window.game;
      const { info } = look.renderer;
      const gl = look.renderer.getContext();
      look.applyGfx(lv);
      window.game.render(1 / 60); // compiles what the level needs
      gl.finish();
      info.autoReset = false;
      info.reset();
      window.game.render(1 / 60);
      const one = { calls: info.render.calls, triangles: info.render.triangles };
      info.autoReset = true;
      const t0 = performance.now();
      for (let i = 0; i < frames; i++) window.game.render(1 / 60);
      const issue = (performance.now() - t0) / frames;
      gl.finish();
      return { ...one, issue, finished: (performance.now() - t0) / frames };
    }, [level, FRAMES]);
    console.log(`${level.padEnd(6)} ${String(f.calls).padStart(4)} draw calls  ${String(f.triangles).padStart(8)} triangles  `
      + `${f.issue.toFixed(1)} ms main thread per frame  (${f.finished.toFixed(1)} ms with the software GPU's work)`);
    await page.screenshot({ path: path.join(SHOTS, `look-page-${level}.png`), timeout: 300000 });
  }
  if (page.errors.length) console.log('page errors:', page.errors);
} finally {
  await browser.close();
  await server.close();
}

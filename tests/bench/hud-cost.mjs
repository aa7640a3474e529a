// What the HUD costs the page per frame in play: main-thread time of the HUD's texts, of the minimap
// and of the page's whole frame short of painting, and how many DOM writes a frame makes (a steady
// frame should make none for values that did not change). The 3D scene is not painted.
// Run: node tests/bench/hud-cost.mjs [frames] (after the build)
import { serve, launch, openHeld } from '../lib/browser.mjs';

const frames = Number(process.argv[2] ?? 600);
const server = await serve();
const browser = await launch();
try {
  const page = await openHeld(browser, server.url);
  const figures = await page.evaluate(async (frames) => {
    const { EVENTS } = await import('./js/game.js');
    const { game } = window;
    const spent = { hud: 0, minimap: 0, draw: 0 };
    const timed = (owner, key, label) => {
      const inner = owner[key].bind(owner);
      owner[key] = (...args) => { const t0 = performance.now(); inner(...args); spent[label] += performance.now() - t0; };
    };
    timed(EVENTS, 'hud', 'hud');
    timed(game, 'drawMinimap', 'minimap');
    timed(game, 'draw', 'draw');
    __VN.start({ seed: 11, len: 30 });
    __VN.keys(0.3);
    __VN.step(120, 1 / 60, false);
    spent.hud = spent.minimap = spent.draw = 0;
    const watch = new MutationObserver(() => {});
    watch.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    const writes = [];
    for (let i = 0; i < frames && game.state === 'play'; i++) {
      __VN.step(1, 1 / 60, false);
      writes.push(watch.takeRecords().length);
    }
    watch.disconnect();
    return { frames: writes.length, ...spent, writes: writes.reduce((a, b) => a + b, 0), quiet: writes.filter((w) => !w).length };
  }, frames);
  const per = (ms) => `${((1000 * ms) / figures.frames).toFixed(1)} µs`;
  console.log(`${figures.frames} frames in play`);
  console.log(`hud texts: ${per(figures.hud)}, minimap: ${per(figures.minimap)}, the page's whole frame without painting: ${per(figures.draw)}`);
  console.log(`DOM writes: ${(figures.writes / figures.frames).toFixed(2)} per frame; ${figures.quiet} frames wrote nothing`);
  if (page.errors.length) console.log(`page errors: ${page.errors.join('; ')}`);
} finally {
  await browser.close();
  await server.close();
}

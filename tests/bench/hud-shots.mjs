// The HUD as a player sees it, saved into build/shots: a run in play with the HUD full (score,
// combo, a power-up, toasts, the live minimap), the pause card and the game-over card, each at
// 1280 × 720 and in a small window. The run steers itself to crates and coins without drawing; each shot paints one
// frame. Scripted mode shows no toasts, so the shot adds two where the run would, held as they start.
// Run: node tests/bench/hud-shots.mjs (after the build)
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { serve, launch, heldGamePage, SHOTS } from '../lib/browser.mjs';

mkdirSync(SHOTS, { recursive: true });
const server = await serve();
const browser = await launch();

// Steps a run toward the nearest crate, then toward coins, until it has a score and a power-up on
// (or a power-up about to end), or the steps run out. A crate chased for 4 s without getting 5 m nearer (behind a wall, across water) is
// given up.
const collect = (page) => page.evaluate(() => {
  const { header: H, crates, coins } = game.core.views, S = game.core.slots;
  const active = () => [0, 1, 2, 3, 4].filter((i) => H[S[`pu${i}`]] > 0).length;
  const skipped = new Set();
  let chase = { key: '', since: 0, best: Infinity };
  const { CAP } = game.tables.COIN;
  // crates (straight on while there are none) until a power-up is on, then coins
  const places = () => (active()
    ? game.tables.COIN_TYPES.flatMap((t, type) => Array.from({ length: H[S[`coins${type}`]] },
      (_, j) => [coins[(type * CAP + j) * 16 + 12], coins[(type * CAP + j) * 16 + 14]]))
    : Array.from({ length: H[S.crateCount] }, (_, k) => [crates[5 * k], crates[5 * k + 2]]));
  const target = (s, i) => {
    let best = [s.x + Math.sin(s.heading), s.z + Math.cos(s.heading)], d = Infinity;
    for (const [x, z] of places()) {
      const e = Math.hypot(x - s.x, z - s.z);
      if (e > 1 && !skipped.has(`${x},${z}`) && e < d) [best, d] = [[x, z], e];
    }
    const key = `${best}`;
    if (key !== chase.key) chase = { key, since: i, best: d };
    else if (d < chase.best - 5) chase = { key, since: i, best: d };
    else if (d < Infinity && i - chase.since > 48) skipped.add(key);
    return best;
  };
  __VN.start({ seed: 21, len: 14 });
  const fading = () => [0, 1, 2, 3, 4].some((i) => H[S[`pu${i}`]] > 0 && H[S[`pu${i}`]] < 0.3);
  for (let i = 0; i < 1500 && !(active() && (__VN.snap().score > 0 || fading())) && game.state === 'play'; i++) {
    const s = __VN.snap();
    const [tx, tz] = target(s, i);
    let off = Math.atan2(tx - s.x, tz - s.z) - s.heading;
    off = Math.atan2(Math.sin(off), Math.cos(off));
    __VN.keys(Math.max(-1, Math.min(1, 3 * off)));
    __VN.step(5, 1 / 60, false);
  }
  const s = __VN.snap();
  return { state: game.state, powerUps: active(), score: s.score, len: s.len };
});

const shoot = async (page, name, w) => {
  await page.screenshot({ path: path.join(SHOTS, `hud-${name}-${w}.png`), timeout: 180000 });
  console.log(`saved hud-${name}-${w}.png`);
};

try {
  for (const [width, height] of [[1280, 720], [640, 480]]) {
    const page = await heldGamePage(browser, { width, height });
    await page.goto(`${server.url}?test`, { timeout: 120000 });
    await page.waitForFunction(() => document.body.dataset.state === 'menu', null, { timeout: 180000 });
    console.log(`${width}×${height}:`, JSON.stringify(await collect(page)));
    await page.evaluate(async () => {
      const ui = await import('./js/ui.js');
      const s = __VN.snap(), f = [Math.sin(s.heading), Math.cos(s.heading)];
      game.render(0);
      // held where they start rising (a software-rendered shot takes longer than a toast lives)
      const later = window.setTimeout;
      window.setTimeout = () => 0;
      ui.toast(game.look.camera, { text: '+12 BTC x3', x: s.x + 4 * f[0], y: s.y + 1.8, z: s.z + 4 * f[1], color: '#f7931a' });
      ui.toast(game.look.camera, { text: '😱 CLOSE CALL +10', x: s.x + 9 * f[0] - 3 * f[1], y: s.y + 2.6, z: s.z + 9 * f[1] + 3 * f[0], color: '#ffe36b' });
      window.setTimeout = later;
      for (const a of document.getElementById('toasts').getAnimations({ subtree: true })) a.pause();
    });
    await shoot(page, 'play', width);
    await page.evaluate(() => document.getElementById('toasts').replaceChildren());
    await page.keyboard.press('KeyP');
    await page.evaluate(() => game.render(0));
    await shoot(page, 'pause', width);
    await page.keyboard.press('KeyP');
    // an auditor right at the head until one catches it (a Shield saves the first)
    const state = await page.evaluate(() => {
      for (let i = 0; i < 20 && game.state === 'play'; i++) {
        const s = __VN.snap();
        __VN.spawn('irs', s.x + 0.8 * Math.sin(s.heading), s.z + 0.8 * Math.cos(s.heading));
        __VN.step(1, 1 / 60, false);
      }
      __VN.step(5, 1 / 60, false);
      game.render(0);
      return game.state;
    });
    if (state === 'over') await shoot(page, 'over', width);
    else console.log(`no game-over card: the run is in "${state}"`);
    if (page.errors.length) console.log(`page errors: ${page.errors.join('; ')}`);
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
}

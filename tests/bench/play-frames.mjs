// Frames at each graphics level, round the menu's orbit (36 places) and through a 60 s autopilot run
// sampled each second: the draw calls and triangles of each frame (shadow pass and bloom included)
// against the level's budget, and in play the main thread's time for the page's frame (the core's frame, the views and three.js issuing the
// draws). The GPU's own work is left out: before each timed frame the GPU is drained (outside the
// timing), so the page never waits on the frame before, and every picture is cut to one pixel
// (one-pixel.mjs) so the software renderer's drawing stays short; issuing the draws costs the main
// thread the same either way. Each sample is the quickest of a few frames in a row, which
// keeps other processes' time on the shared cores out of the figure.
// Run: node tests/bench/play-frames.mjs [seconds] (after the build)
import { serve, launch, openHeld } from '../lib/browser.mjs';
import { drawOnePixel } from './one-pixel.mjs';

const SECONDS = Number(process.argv[2] ?? 60);
const TRIES = 5;
const ORBIT_PLACES = 36;
const BUDGET = { high: 1_500_000, medium: 800_000, low: 400_000 };
const MAX_CALLS = 150;  // fewer than this at every level

const server = await serve();
const browser = await launch();
try {
  const page = await openHeld(browser, server.url, '?test&auto', 'play');
  await drawOnePixel(page);
  for (const level of Object.keys(BUDGET)) {
    const samples = await page.evaluate(({ level, seconds, tries, places }) => {
      const { game } = window;
      const { info } = game.look.renderer;
      // a fresh session applies the stored level: the level under test goes on after each
      const fresh = (changes) => {
        __VN.reset(changes);
        game.look.applyGfx(level);
      };
      info.autoReset = false;
      const out = [];
      // the menu's camera goes round once in 2π / 0.05 s
      fresh({ auto: false });
      for (let k = 0; k < places; k++) {
        info.reset();
        game.core.render(0, (1000 * 2 * Math.PI / 0.05) * (k / places));
        game.draw();
        out.push({ calls: info.render.calls, triangles: info.render.triangles, state: 'orbit' });
      }
      fresh({ auto: true, run: 7 });
      for (let s = 0; s < seconds; s++) {
        __VN.step(60 - tries, 1 / 60, false);
        let ms = Infinity;
        for (let i = 0; i < tries; i++) {
          __drainGpu();
          info.reset();
          const t0 = performance.now();
          game.frame(1 / 60, window.__readInput());
          ms = Math.min(ms, performance.now() - t0);
        }
        out.push({ ms, calls: info.render.calls, triangles: info.render.triangles, state: game.state });
      }
      info.autoReset = true;
      if (game.look.level !== level) throw new Error(`the frames were drawn at ${game.look.level}, not ${level}`);
      return out;
    }, { level, seconds: SECONDS, tries: TRIES, places: ORBIT_PLACES });
    const at = (xs, q) => xs[Math.min(xs.length - 1, Math.floor(q * xs.length))];
    const figures = (list) => {
      const sorted = (key) => list.map((s) => s[key]).sort((a, b) => a - b);
      const calls = sorted('calls'), triangles = sorted('triangles');
      const over = list.filter((s) => s.triangles > BUDGET[level] || s.calls >= MAX_CALLS).length;
      return `draw calls ${at(calls, 0.5)} median, ${calls.at(-1)} max; triangles ${at(triangles, 0.5)} median,`
        + ` ${triangles.at(-1)} max; ${over} of ${list.length} over budget`;
    };
    const orbit = samples.filter((s) => s.state === 'orbit'), play = samples.filter((s) => s.state !== 'orbit');
    const ms = play.map((s) => s.ms).sort((a, b) => a - b);
    console.log(`${level} (budget ${BUDGET[level]} triangles, fewer than ${MAX_CALLS} draw calls):`);
    console.log(`  menu orbit: ${figures(orbit)}`);
    console.log(`  play: ${figures(play)}; states ${[...new Set(play.map((s) => s.state))].join(', ')}`);
    console.log(`  play, main thread per frame: ${at(ms, 0.5).toFixed(2)} ms median, ${at(ms, 0.9).toFixed(2)} ms p90,`
      + ` ${ms.at(-1).toFixed(2)} ms max`);
  }
  if (page.errors.length) console.log(`page errors: ${page.errors.join('; ')}`);
} finally {
  await browser.close();
  await server.close();
}

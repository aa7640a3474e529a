// Time from page load to the menu in headless Chromium, the page as a player gets it (not scripted),
// split by stage (ms since navigation): the core and the five model loads (concurrent), the world's
// generation (beside the loads, once the core is in), its build (colliders, props, meshes,
// environment light), the shader programs, the frame drawn behind the loading card and the first menu
// frame on screen.
// Run: node tests/bench/boot.mjs [runs] [high|medium|low] [page tree, build/content by default]
import path from 'node:path';
import { serve, launch, CONTENT } from '../lib/browser.mjs';

const RUNS = Number(process.argv[2] ?? 5);
const LEVEL = process.argv[3] ?? 'medium';
const FOLLOWING = 6;
const STAGES = ['start', 'core', 'generation', 'loads', 'build', 'shaders', 'warm', 'firstFrame'];
const READY = STAGES.slice(0, STAGES.indexOf('shaders') + 1);
// The core and the world's generation run beside the loads, each counted from the mark it waits for.
const BESIDE = { core: 'start', generation: 'core' };

// Each stage's length in ms: the loads are counted from the boot's start, every other stage from the
// end of the one before it (or of the one it waits for, beside the loads).
function stages(t) {
  const parts = {};
  let last = 0;
  for (const s of STAGES) {
    parts[s] = t[s] - (s in BESIDE ? t[BESIDE[s]] : s === 'loads' ? t.start : last);
    if (!(s in BESIDE)) last = t[s];
  }
  return parts;
}

const server = await serve(process.argv[4] ? path.resolve(process.argv[4]) : CONTENT);
try {
  const rows = [];
  for (let run = 0; run < RUNS; run++) {
    // A browser of its own each time: a page closed in the middle of a software-rendered frame
    // keeps the shared GPU process busy and would slow the next page's start.
    const browser = await launch();
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    await context.addInitScript((level) => localStorage.setItem('vn3d.gfx', JSON.stringify(level)), LEVEL);
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.game?.bootTimes?.firstFrame, null, { timeout: 300000, polling: 50 });
    const t = await page.evaluate(() => window.game.bootTimes);
    // the frames that follow, each timed from the one before
    const next = await page.evaluate((n) => new Promise((done) => {
      const times = [performance.now()];
      const tick = () => (times.push(performance.now()) > n ? done(times.slice(1).map((x, i) => x - times[i])) : requestAnimationFrame(tick));
      requestAnimationFrame(tick);
    }), FOLLOWING);
    const parts = stages(t);
    rows.push({ parts, ready: t.shaders, firstFrame: t.firstFrame });
    console.log(`run ${run + 1}: ` + Object.entries(parts).map(([s, ms]) => `${s} ${ms.toFixed(0)}`).join(', ')
      + `  → ready to draw at ${t.shaders.toFixed(0)} ms, menu drawn at ${t.firstFrame.toFixed(0)} ms;`
      + ` the next frames ${next.map((x) => x.toFixed(0)).join(', ')} ms`);
    await browser.close();
  }
  const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
  const ready = median(rows.map((r) => r.ready));
  // Ready to draw: every stage before the first drawing (the software renderer's work is not ours).
  console.log(`at ${LEVEL}, median: ready to draw at ${ready.toFixed(0)} ms (`
    + READY.map((s) => {
      const ms = median(rows.map((r) => r.parts[s]));
      return `${s} ${ms.toFixed(0)}${s in BESIDE ? ' beside the loads' : ` (${((100 * ms) / ready).toFixed(0)}%)`}`;
    }).join(', ')
    + `), first menu frame drawn at ${median(rows.map((r) => r.firstFrame)).toFixed(0)} ms`);
} finally {
  await server.close();
}

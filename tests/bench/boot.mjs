// Time from page load to the menu in headless Chromium, the page as a player gets it (not scripted),
// split by stage (ms since navigation): the core and the five model loads (concurrent), the world's
// generation, its build (colliders, props, meshes, environment light), the shader programs, the frame
// drawn behind the loading card and the first menu frame on screen.
// Run: node tests/bench/boot.mjs [runs] [high|medium|low]
import { serve, launch } from '../lib/browser.mjs';

const RUNS = Number(process.argv[2] ?? 5);
const LEVEL = process.argv[3] ?? 'medium';
const FOLLOWING = 6;
const STAGES = ['start', 'core', 'loads', 'generation', 'build', 'shaders', 'warm', 'firstFrame'];
const server = await serve();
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
    rows.push(t);
    let last = 0;
    console.log(`run ${run + 1}: ` + STAGES.filter((s) => s in t).map((s) => {
      // the core and the models load side by side: both count from the start of the boot
      const part = `${s} ${(t[s] - (s === 'core' || s === 'loads' ? t.start : last)).toFixed(0)}`;
      if (s !== 'core') last = t[s];
      return part;
    }).join(', ') + `  → menu drawn at ${t.firstFrame.toFixed(0)} ms; the next frames ${next.map((x) => x.toFixed(0)).join(', ')} ms`);
    await browser.close();
  }
  const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
  console.log(`at ${LEVEL}, median: menu up at ${median(rows.map((t) => t.warm ?? t.build)).toFixed(0)} ms, `
    + `first menu frame drawn at ${median(rows.map((t) => t.firstFrame)).toFixed(0)} ms`);
} finally {
  await server.close();
}

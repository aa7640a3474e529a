// Time from page load to the menu in headless Chromium, split by stage (ms since navigation):
// the core and the five model loads (concurrent), the world's generation, its build (colliders,
// props, meshes, environment light) and the first frame drawn. Run: node tests/bench/boot.mjs [runs]
import { serve, launch, open } from '../lib/browser.mjs';

const RUNS = Number(process.argv[2] ?? 5);
const STAGES = ['start', 'core', 'loads', 'generation', 'build', 'firstFrame'];
const server = await serve();
try {
  const rows = [];
  for (let run = 0; run < RUNS; run++) {
    // A browser of its own each time: a page closed in the middle of a software-rendered frame
    // keeps the shared GPU process busy and would slow the next page's start.
    const browser = await launch();
    const page = await open(browser, `${server.url}?test`);
    await page.waitForFunction(() => window.game?.bootTimes?.firstFrame, null, { timeout: 300000, polling: 50 });
    const t = await page.evaluate(() => window.game.bootTimes);
    rows.push(t);
    let last = 0;
    console.log(`run ${run + 1}: ` + STAGES.map((s) => {
      // the core and the models load side by side: both count from the start of the boot
      const part = `${s} ${(t[s] - (s === 'core' || s === 'loads' ? t.start : last)).toFixed(0)}`;
      if (s !== 'core') last = t[s];
      return part;
    }).join(', ') + `  → menu drawn at ${t.firstFrame.toFixed(0)} ms`);
    await browser.close();
  }
  const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
  console.log(`median: menu up at ${median(rows.map((t) => t.build)).toFixed(0)} ms, `
    + `first menu frame drawn at ${median(rows.map((t) => t.firstFrame)).toFixed(0)} ms`);
} finally {
  await server.close();
}

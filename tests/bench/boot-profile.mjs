// Where boot spends the main thread, stage by stage (the stages of boot.mjs, up to ready-to-draw):
// the DevTools profiler samples a player's boot (plain modules from build/dev by default, so that
// the names read) and each sample goes to the stage it fell in; prints each stage's own time and
// time under, per function. "(program)" is the browser's own work (parsing, compiling, the GPU
// process's replies), "(idle)" waiting.
// Run: node tests/bench/boot-profile.mjs [high|medium|low] [page tree] [rows] (after the build)
import path from 'node:path';
import { serve, launch, DEV } from '../lib/browser.mjs';

const LEVEL = process.argv[2] ?? 'medium';
const TREE = process.argv[3] ? path.resolve(process.argv[3]) : DEV;
const TOP = Number(process.argv[4] ?? 20);
// Windows in time: the loads' work before the core is in falls in 'core', and the world's
// generation (beside the loads, once the core is in) in 'generation'.
const STAGES = ['start', 'core', 'generation', 'loads', 'build', 'shaders'];

const server = await serve(TREE);
const browser = await launch();
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  await context.addInitScript((level) => localStorage.setItem('vn3d.gfx', JSON.stringify(level)), LEVEL);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Performance.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  await page.goto(server.url);
  await page.waitForFunction(() => window.game?.bootTimes?.shaders, null, { timeout: 300000, polling: 50 });
  const { profile } = await cdp.send('Profiler.stop');
  const t = await page.evaluate(() => window.game.bootTimes);
  // The profile's clock and the page's share their origin at the navigation's start.
  const { metrics } = await cdp.send('Performance.getMetrics');
  const origin = metrics.find((m) => m.name === 'NavigationStart').value * 1e6;

  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const label = (n) => {
    const f = n.callFrame;
    const file = f.url.split('/').pop();
    return `${f.functionName || '(anonymous)'} ${file ? `${file}:${f.lineNumber + 1}` : ''}`.trim();
  };
  const stages = Object.fromEntries([...STAGES, 'after'].map((s) => [s, { ms: 0, own: new Map(), under: new Map() }]));
  const add = (map, key, ms) => map.set(key, (map.get(key) ?? 0) + ms);
  let at = profile.startTime;
  profile.samples.forEach((id, i) => {
    at += profile.timeDeltas[i];
    const ms = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    const stage = stages[STAGES.find((s) => (at - origin) / 1000 <= t[s]) ?? 'after'];
    stage.ms += ms;
    add(stage.own, label(byId.get(id)), ms);
    const seen = new Set();
    for (let k = id; k !== undefined; k = parent.get(k)) seen.add(label(byId.get(k)));
    for (const key of seen) add(stage.under, key, ms);
  });

  console.log(`at ${LEVEL}: ` + STAGES.map((s) => `${s} ends at ${t[s].toFixed(0)} ms`).join(', '));
  const rows = (map) => [...map].sort((a, b) => b[1] - a[1]).slice(0, TOP)
    .map(([key, ms]) => `    ${ms.toFixed(1).padStart(8)}  ${key}`).join('\n');
  for (const s of STAGES) {
    console.log(`${s}: ${stages[s].ms.toFixed(0)} ms sampled\n  own time, ms:\n${rows(stages[s].own)}\n  time under, ms:\n${rows(stages[s].under)}`);
  }
} finally {
  await browser.close();
  await server.close();
}

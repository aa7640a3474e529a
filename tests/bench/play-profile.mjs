// Where a frame in play spends the main thread's time at a graphics level: the page (plain modules
// from build/dev, so that the names read) plays an autopilot run while the DevTools profiler samples
// it; prints each function's own time and the time under it, per frame. The GPU's own work is kept
// out: every picture is cut to one pixel and the GPU is drained before each frame (one-pixel.mjs), so
// the frame never waits on the frames before; the drain itself is left out of the figures.
// Run: node tests/bench/play-profile.mjs [level] [frames] [tree] (after the build); tree: a page
// tree's folder, build/dev by default (build/content for the figures of the bundled page that ships).
import path from 'node:path';
import { serve, launch, openHeld, DEV } from '../lib/browser.mjs';
import { drawOnePixel } from './one-pixel.mjs';

const LEVEL = process.argv[2] ?? 'high';
const FRAMES = Number(process.argv[3] ?? 300);
const TOP = 40;

const server = await serve(process.argv[4] ? path.resolve(process.argv[4]) : DEV);
const browser = await launch();
try {
  const page = await openHeld(browser, server.url, '?test&auto', 'play');
  await drawOnePixel(page);
  // drains only: what the drain costs the main thread's CPU, taken off the frames' figure
  const play = (frames, drainsOnly = false) => page.evaluate(({ level, frames, drainsOnly }) => {
    const { game } = window;
    if (game.look.level !== level) game.look.applyGfx(level);
    let ms = 0;
    for (let i = 0; i < frames; i++) {
      if (game.state !== 'play') { __VN.reset({ auto: true, run: 7 }); game.look.applyGfx(level); }
      __drainGpu();
      if (drainsOnly) continue;
      const t0 = performance.now();
      game.frame(1 / 60, window.__readInput());
      ms += performance.now() - t0;
    }
    __drainGpu();
    return ms / frames;
  }, { level: LEVEL, frames, drainsOnly });
  await play(60);  // programs, buffers and shadow maps made before the sampling
  const cdp = await page.context().newCDPSession(page);
  // The main thread's own CPU time (its thread time): waits on the GPU process and the turns other
  // processes take on the shared cores are not in it, as they are in the wall-clock times below.
  await cdp.send('Performance.enable');
  const threadTime = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ThreadTime').value;
  const cpuOf = async (drainsOnly) => {
    const before = await threadTime();
    await play(FRAMES, drainsOnly);
    return (1000 * (await threadTime() - before)) / FRAMES;
  };
  const drain = await cpuOf(true);
  const cpu = (await cpuOf(false)) - drain;
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  const ms = await play(FRAMES);
  const { profile } = await cdp.send('Profiler.stop');

  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const hits = new Map();
  profile.samples.forEach((id, i) => hits.set(id, (hits.get(id) ?? 0) + (profile.timeDeltas[i + 1] ?? 0)));
  const label = (n) => {
    const f = n.callFrame;
    const file = f.url.split('/').pop();
    return `${f.functionName || '(anonymous)'} ${file ? `${file}:${f.lineNumber + 1}` : ''}`.trim();
  };
  const own = new Map(), under = new Map();
  const walk = (n, seen) => {
    const key = label(n);
    let total = hits.get(n.id) ?? 0;
    own.set(key, (own.get(key) ?? 0) + total);
    for (const c of n.children ?? []) total += walk(byId.get(c), new Set([...seen, key]));
    if (!seen.has(key)) under.set(key, (under.get(key) ?? 0) + total);
    return total;
  };
  walk(profile.nodes[0], new Set());
  const perFrame = (us) => (us / 1000 / FRAMES).toFixed(3).padStart(7);
  // Native functions carry no script: under the frame they are the WebGL calls, which also hold the
  // time the main thread waits on the GPU process when its command buffer is full.
  const sum = (test) => [...own].filter(([k]) => test(k)).reduce((t, [, us]) => t + us, 0);
  const native = (k) => !k.includes('.js:') && !k.startsWith('(') && k !== 'readPixels';
  console.log(`${LEVEL}: main thread's CPU ${cpu.toFixed(2)} ms a frame (unprofiled; the drain's ${drain.toFixed(2)} ms taken off)`);
  console.log(`${LEVEL}: ${FRAMES} frames, ${ms.toFixed(2)} ms a frame round game.frame:`
    + ` script ${perFrame(sum((k) => k.includes('.js:')))} ms, WebGL calls ${perFrame(sum(native))} ms,`
    + ` garbage collector ${perFrame(sum((k) => k.startsWith('(garbage')))} ms`);
  // the drain, and the calls that hold it, are not the frame's
  const drainOrAbove = new Set(['readPixels', 'window.__drainGpu', '(anonymous)', 'evaluate', '(root)']);
  const listed = (times) => [...times].filter(([k]) => !drainOrAbove.has(k)).sort((a, b) => b[1] - a[1]).slice(0, TOP);
  console.log('own time, ms a frame:');
  for (const [k, us] of listed(own)) console.log(`  ${perFrame(us)}  ${k}`);
  console.log('time under, ms a frame:');
  for (const [k, us] of listed(under)) console.log(`  ${perFrame(us)}  ${k}`);
  if (page.errors.length) console.log(`page errors: ${page.errors.join('; ')}`);
} finally {
  await browser.close();
  await server.close();
}

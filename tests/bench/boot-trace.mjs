// Where boot's CPU goes in every process, up to ready-to-draw: one player's boot under a Chrome trace,
// each thread's CPU time (the browser, the page's main thread and its workers, the compositor, the
// GPU process), and the named work that a JS profile shows only as "(program)": the core's
// compilation (lazy and optimising tiers), picture decoding, style and layout, canvas flushes,
// the compositor's frames. Thread CPU time, not wall time: the figures hold on a loaded machine.
// Run: node tests/bench/boot-trace.mjs [high|medium|low] [page tree, build/content by default] [rows]
import path from 'node:path';
import { readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { serve, launch, CONTENT } from '../lib/browser.mjs';

const LEVEL = process.argv[2] ?? 'medium';
const TREE = process.argv[3] ? path.resolve(process.argv[3]) : CONTENT;
const TOP = Number(process.argv[4] ?? 25);
const CATEGORIES = [
  'toplevel', 'blink', 'loading', 'blink.user_timing', 'devtools.timeline', 'disabled-by-default-devtools.timeline',
  'v8', 'v8.wasm', 'v8.execute', 'cc', 'viz', 'gpu',
];

const file = path.join(tmpdir(), `boot-trace-${process.pid}.json`);
const server = await serve(TREE);
const browser = await launch();
let times;
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  await context.addInitScript((level) => localStorage.setItem('vn3d.gfx', JSON.stringify(level)), LEVEL);
  const page = await context.newPage();
  await browser.startTracing(page, { path: file, categories: CATEGORIES });
  await page.goto(server.url);
  await page.waitForFunction(() => window.game?.bootTimes?.shaders, null, { timeout: 300000, polling: 50 });
  times = await page.evaluate(() => window.game.bootTimes);
  await browser.stopTracing();
} finally {
  await browser.close();
  await server.close();
}
const events = JSON.parse(await readFile(file, 'utf8')).traceEvents;
await rm(file);

// The page's navigation starts its clock; its process is the renderer to read.
const navigation = events.find((e) => e.name === 'navigationStart' && e.args?.data?.isLoadingMainFrame
  && e.args.data.documentLoaderURL?.startsWith('http'));
const from = navigation.ts, to = from + times.shaders * 1000;
const names = new Map();
for (const e of events) {
  if (e.ph === 'M' && e.name === 'process_name') names.set(`${e.pid}`, e.args.name);
  if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name.replace(/\d+$/, ''));
}
// Other renderers (the browser's own pages) are not the game's.
const ours = (e) => !names.get(`${e.pid}`)?.endsWith('Renderer') || e.pid === navigation.pid;

// Per thread, its slices in order; a slice's own time is its thread time less its children's.
const threads = new Map();
for (const e of events) {
  if (e.ph !== 'X' || e.tdur === undefined || e.ts < from || e.ts > to || !ours(e)) continue;
  const key = `${e.pid}:${e.tid}`;
  if (!threads.has(key)) threads.set(key, []);
  threads.get(key).push(e);
}
const busy = new Map(), own = new Map();
const add = (map, key, ms) => map.set(key, (map.get(key) ?? 0) + ms);
for (const [key, slices] of threads) {
  const thread = `${names.get(key.split(':')[0])}/${names.get(key) ?? '?'}`;
  slices.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const open = [];
  const close = (e) => add(own, `${thread}: ${e.name}`, e.ownTime / 1000);
  for (const e of slices) {
    while (open.length && open.at(-1).ts + open.at(-1).dur <= e.ts) close(open.pop());
    e.ownTime = e.tdur;
    if (open.length) open.at(-1).ownTime -= e.tdur;
    else add(busy, thread, e.tdur / 1000);
    open.push(e);
  }
  while (open.length) close(open.pop());
}

const rows = (map, n) => [...map].sort((a, b) => b[1] - a[1]).slice(0, n)
  .map(([key, ms]) => `  ${ms.toFixed(0).padStart(7)}  ${key}`).join('\n');
const total = [...busy.values()].reduce((a, b) => a + b, 0);
console.log(`at ${LEVEL}: ready to draw at ${times.shaders.toFixed(0)} ms (traced); CPU before it ${total.toFixed(0)} ms`);
console.log(`CPU by thread, ms:\n${rows(busy, 12)}`);
// Slices with no name of their own below them (a task's own time is JS and what the trace leaves out).
console.log(`own CPU by slice, ms:\n${rows(own, TOP)}`);

#!/usr/bin/env node
// Renders a music track and/or a list of sound effects to a WAV file through headless Chromium, so
// anyone can listen to what the game synthesises.
//   node scripts/render-audio.mjs --track 2 --out /tmp/t2.wav
//   node scripts/render-audio.mjs --sfx coin:3,combo:8,death --out /tmp/fx.wav
// Options: --track N (0-4, music on), --sfx list (name[:level], where level is the combo level and,
// for combo, its argument; "all" plays every effect), --gap seconds between effects (1.5),
// --seconds length (30 with a track, else enough for the effects), --rate Hz (48000), --out file.
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { serve, launch, ROOT } from '../tests/lib/browser.mjs';

const USAGE = 'usage: node scripts/render-audio.mjs [--track 0-4] [--sfx name[:level],...|all] '
  + '[--gap s] [--seconds s] [--rate hz] --out file.wav';

function options() {
  const { values } = parseArgs({
    options: {
      track: { type: 'string' }, sfx: { type: 'string' }, gap: { type: 'string', default: '1.5' },
      seconds: { type: 'string' }, rate: { type: 'string', default: '48000' }, out: { type: 'string' },
    },
  });
  if (!values.out || (values.track === undefined && !values.sfx)) throw new Error(USAGE);
  const number = (name) => {
    const v = Number(values[name]);
    if (values[name] === undefined || !Number.isFinite(v)) throw new Error(`--${name} must be a number\n${USAGE}`);
    return v;
  };
  return {
    track: values.track === undefined ? null : number('track'),
    sfx: values.sfx ? values.sfx.split(',').map((s) => s.trim()).filter(Boolean) : [],
    gap: number('gap'),
    seconds: values.seconds === undefined ? null : number('seconds'),
    rate: number('rate'),
    out: values.out,
  };
}

// Runs in the page: builds the event list, checks the names and renders.
async function renderInPage({ track, sfx, gap, seconds, rate }) {
  const { SFX, renderOffline } = await import('/js/audio.js');
  const names = sfx.length === 1 && sfx[0] === 'all' ? Object.keys(SFX) : sfx;
  const events = names.map((item, i) => {
    const [name, level] = item.split(':');
    if (!Object.hasOwn(SFX, name)) throw new Error(`unknown effect "${name}"; effects: ${Object.keys(SFX).join(', ')}`);
    const combo = level === undefined ? 1 : Number(level);
    return { t: 0.25 + i * gap, name, args: name === 'combo' ? [combo] : [], combo };
  });
  const length = seconds ?? (track === null ? 0.25 + events.length * gap : 30);
  const bytes = await renderOffline({
    seconds: length, track: track ?? 0, music: track !== null, events, sampleRate: rate,
  });
  return { bytes, names: events.map((e) => e.name), length };
}

async function main() {
  const opts = options();
  const server = await serve(path.join(ROOT, 'game'), {
    '/blank.html': (req, res) => { res.writeHead(200, { 'content-type': 'text/html' }); res.end('<!doctype html>'); },
  });
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(`${server.url}blank.html`);
    const started = Date.now();
    const { bytes, names, length } = await page.evaluate(renderInPage, opts);
    await writeFile(opts.out, Buffer.from(bytes));
    const what = [opts.track !== null && `track ${opts.track}`, names.length && names.join(' ')].filter(Boolean);
    console.log(`${opts.out}: ${what.join(' + ')}, ${length} s, ${bytes.length} bytes, rendered in ${Date.now() - started} ms`);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((e) => {
  console.error(e.message.split('\n')[0]);
  process.exitCode = 1;
});

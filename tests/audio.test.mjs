// The sound module in headless Chromium: offline renders analysed as numbers (header, silence,
// spectral peaks and onsets of the effects, the kick grid and bar rules of the music, peaks), and
// the live sequencer and effects switch observed through the nodes they create.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { serve, launch, open, ROOT } from './lib/browser.mjs';
import { readWav, spectralPeak, toneLevel, onset, rms, matches } from './lib/wav.mjs';

let server, browser, page;

before(async () => {
  server = await serve(path.join(ROOT, 'game'), {
    '/blank.html': (req, res) => { res.writeHead(200, { 'content-type': 'text/html' }); res.end('<!doctype html>'); },
  });
  browser = await launch();
  page = await open(browser, `${server.url}blank.html`);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const render = async (opts) => readWav(await page.evaluate(
  async (o) => (await import('/js/audio.js')).renderOffline(o), opts));

const BPM = [128, 130, 126, 128, 132];
const sixteenth = (track) => 60 / BPM[track] / 4;

// The kick's body as the drum machine plays it: a sine falling exponentially from 150 to 30 Hz
// over 0.12 s under a 0.3 s exponential decay; the first 0.1 s serves as a matched filter.
function kickTemplate(rate) {
  const tpl = new Float64Array(Math.round(0.1 * rate));
  let phase = 0;
  for (let i = 0; i < tpl.length; i++) {
    const t = i / rate;
    tpl[i] = Math.sin(phase) * 0.7 * (0.001 / 0.7) ** (t / 0.3);
    phase += (2 * Math.PI * 150 * (30 / 150) ** (Math.min(t, 0.12) / 0.12)) / rate;
  }
  return tpl;
}

// Kicks fall every beat from 0.02 s, delayed as a whole by the music compressor's look-ahead.
function assertKickGrid(wav, track, seconds, t) {
  const beat = 4 * sixteenth(track);
  const kicks = matches(wav, kickTemplate(wav.rate)).filter((k) => k < seconds - 0.15);
  const expected = Math.floor((seconds - 0.15 - 0.02) / beat) + 1;
  assert.equal(kicks.length, expected, `track ${track}: ${kicks.length} kicks, expected ${expected}`);
  const delay = kicks[0] - 0.02;
  assert.ok(delay >= 0 && delay < 0.008, `track ${track}: first kick at ${kicks[0]} s`);
  kicks.forEach((k, i) => assert.ok(Math.abs(k - (0.02 + delay + i * beat)) < 0.001,
    `track ${track}: kick ${i} at ${k.toFixed(4)} s is off the ${beat} s grid`));
  t.diagnostic(`track ${track}: ${kicks.length} kicks every ${beat.toFixed(5)} s from ${kicks[0].toFixed(4)} s; peak ${wav.peak}`);
}

// The first track's 16 bars, all it plays before the next track takes over. At half the default
// rate: every check here lives far below 12 kHz.
test('16 bars of Pump It, rendered at 24 kHz', async (t) => {
  const started = Date.now();
  const wav = await render({ sampleRate: 24000 });
  t.diagnostic(`rendered in ${Date.now() - started} ms, peak ${wav.peak} of 32767`);
  assert.equal(wav.frames, 30 * 24000);

  await t.test('never reaches full scale', () => assert.ok(wav.peak < 32767, `peak ${wav.peak}`));

  await t.test('kicks land on the beat grid', (tt) => assertKickGrid(wav, 0, 30, tt));

  const bar = 16 * sixteenth(0);
  const barStart = (b) => 0.02 + b * bar;
  await t.test('the lead rests in every fourth bar', () => {
    // A4 on steps 0-1 and B4 on steps 12-13, where neither the arpeggio nor the bass plays them.
    for (let b = 0; b < 16; b++) {
      const a4 = toneLevel(wav, 440, barStart(b) + 0.01, 2 * sixteenth(0) - 0.02);
      const b4 = toneLevel(wav, 493.88, barStart(b) + 12 * sixteenth(0) + 0.01, 2 * sixteenth(0) - 0.02);
      if (b % 4 === 3) assert.ok(a4 < 0.006 && b4 < 0.004, `bar ${b}: lead heard (${a4}, ${b4})`);
      else assert.ok(a4 > 0.015 && b4 > 0.012, `bar ${b}: lead missing (${a4}, ${b4})`);
    }
  });

  await t.test('the pad sounds in even bars only', () => {
    // A3 of the opening chord over steps 4-7, where the bass plays G1.
    for (let b = 0; b < 16; b++) {
      const a3 = toneLevel(wav, 220, barStart(b) + 4 * sixteenth(0), 4 * sixteenth(0));
      if (b % 2 === 0) assert.ok(a3 > 0.01, `bar ${b}: pad missing (${a3})`);
      else assert.ok(a3 < 0.003, `bar ${b}: pad heard (${a3})`);
    }
  });
});

test('each track keeps its kick on its own beat grid without clipping', async (t) => {
  for (const track of [1, 2, 3, 4]) {
    const wav = await render({ track, seconds: 3 });
    assertKickGrid(wav, track, 3, t);
    assert.ok(wav.peak < 32767, `track ${track}: peak ${wav.peak}`);
  }
});

test('music under a pile of simultaneous effects stays below full scale', async (t) => {
  const pile = ['death', 'coinGold', 'laserHit', 'bullRun', 'halving', 'killStreak', 'shieldBlock', 'diggerBurst', 'coin'];
  const wav = await render({
    track: 2, seconds: 2.5,
    events: [...pile.map((name) => ({ t: 0.5, name, combo: 8 })), { t: 0.5, name: 'combo', args: [8] }],
  });
  t.diagnostic(`peak ${wav.peak} of 32767 (${(wav.peak / 32767).toFixed(3)})`);
  assert.ok(wav.peak < 32767, `peak ${wav.peak}`);
});

test('the default render is 30 s as a stereo 16-bit WAV of 5,760,044 bytes; music off and no events, silent', async () => {
  const wav = await render({ music: false });
  assert.deepEqual(wav.header, {
    riff: 'RIFF', riffSize: 36 + 4 * 1440000, wave: 'WAVE', fmt: 'fmt ', fmtSize: 16, format: 1,
    channels: 2, sampleRate: 48000, byteRate: 192000, blockAlign: 4, bits: 16, data: 'data', dataSize: 5760000,
  });
  assert.equal(44 + 4 * wav.frames, 5760044);
  assert.equal(wav.peak, 0);
});

test('coin chimes and combo flourishes sound their notes at their times', async (t) => {
  // [effect, combo level, args, tones as [Hz, ms after the event], notes that must not sound]
  const cases = [
    ['coin', 1, [], [[261, 0], [391.5, 0]], [522]],
    ['coin', 3, [], [[329, 0], [493.5, 0], [658, 60]], []],
    ['coin', 12, [], [[523, 0], [784.5, 0], [1046, 60]], []],
    ['combo', 1, [2], [[293, 0]], [439.5, 586]],
    ['combo', 1, [8], [[523, 0], [784.5, 25], [1046, 50], [1307.5, 75]], []],
  ];
  const at = (i) => 0.5 + i;
  const wav = await render({
    music: false, seconds: cases.length + 0.5,
    events: cases.map(([name, combo, args], i) => ({ t: at(i), name, combo, args })),
  });
  t.diagnostic(`peak ${wav.peak}`);
  cases.forEach(([name, combo, args, tones, absent], i) => {
    const what = args.length ? `${name}(${args})` : `${name} at combo ${combo}`;
    for (const [f, ms] of tones) {
      const start = at(i) + ms / 1000;
      const { freq } = spectralPeak(wav, start, 0.04, f - 40, f + 40);
      assert.ok(Math.abs(freq - f) < 2, `${what}: peak at ${freq.toFixed(1)} Hz, expected ${f}`);
      const heard = onset(wav, f, start - 0.03, start + 0.03);
      assert.ok(Math.abs(heard - start) < 0.004, `${what}: ${f} Hz starts at ${heard.toFixed(4)} s, expected ${start}`);
      t.diagnostic(`${what}: ${freq.toFixed(2)} Hz from ${((heard - at(i)) * 1000).toFixed(1)} ms`);
    }
    for (const f of absent) {
      const level = toneLevel(wav, f, at(i), 0.1);
      assert.ok(level < 0.002, `${what}: ${f} Hz should be silent, level ${level}`);
    }
  });
});

test('death ends in the falling horn, 0.7 to 1.3 s after it begins', async (t) => {
  const t0 = 0.25;
  const wav = await render({ music: false, seconds: 2, events: [{ t: t0, name: 'death' }] });
  const horn = rms(wav, t0 + 0.7, 0.6);
  t.diagnostic(`horn rms ${horn.toFixed(4)}, after it ${rms(wav, t0 + 1.35, 0.3).toFixed(6)}`);
  assert.ok(horn > 0.005, `horn rms ${horn}`);
  assert.ok(rms(wav, t0 + 1.35, 0.3) < 0.0005, 'silence after the horn');
  // Nested delays add up: the horn's timer at 700 ms starts its notes at 0, 120, 240 and 400 ms.
  [[350, 0.7], [300, 0.82], [260, 0.94], [200, 1.1]].forEach(([f, delay]) => {
    const { freq } = spectralPeak(wav, t0 + delay, 0.1, 150, 450);
    assert.ok(Math.abs(freq - f) < 3, `horn note at ${delay} s: ${freq.toFixed(1)} Hz, expected ${f}`);
  });
});

test('bad render options reject clearly and the live state survives every render', async () => {
  const result = await page.evaluate(async () => {
    const { A, output, initAudio, setMusic, nowPlaying, renderOffline } = await import('/js/audio.js');
    initAudio();
    setMusic(true);
    const before = { ctx: output.ctx, sfxBus: output.sfxBus, musicBus: output.musicBus, track: nowPlaying() };
    const errors = [];
    const bad = [5, -1, 1.5, '1', null].map((track) => ({ track, seconds: 0.1 }))
      .concat({ seconds: 0 }, { sampleRate: 1 });
    for (const opts of bad) await renderOffline(opts).catch((e) => errors.push(`${e.name}: ${e.message}`));
    // Two renders asked for at once take turns, each handing the module back as it found it.
    const [quiet, chime] = await Promise.all([
      renderOffline({ music: false, seconds: 0.5 }),
      renderOffline({ music: false, seconds: 2, events: [{ t: 0.1, name: 'coin', combo: 7 }, { t: 0.2, name: 'nope' }] }),
    ]);
    const sounds = [quiet, chime].map((wav) => wav.subarray(44).some((b) => b !== 0));
    const same = output.ctx === before.ctx && output.sfxBus === before.sfxBus && output.musicBus === before.musicBus;
    const state = { errors, sounds, same, track: nowPlaying() === before.track, offset: A.offset };
    setMusic(false);
    return state;
  });
  const { errors, ...state } = result;
  assert.equal(errors.length, 7);
  for (const e of errors.slice(0, 5)) assert.match(e, /^RangeError: renderOffline: track must be an index of TRACKS \(0 to 4\)/);
  for (const e of errors.slice(5)) assert.match(e, /OfflineAudioContext/);
  assert.deepEqual(state, { sounds: [false, true], same: true, track: true, offset: 0 });
});

// Records, from now on, the oscillators the live context creates in `window.oscs`.
async function spyOscillators(p) {
  await p.evaluate(async () => {
    const { output, initAudio } = await import('/js/audio.js');
    initAudio();
    window.oscs = [];
    if (Object.hasOwn(output.ctx, 'createOscillator')) return; // already spied on
    const create = output.ctx.createOscillator.bind(output.ctx);
    output.ctx.createOscillator = () => {
      const o = create();
      window.oscs.push({ o });
      return o;
    };
  });
}

test('the live sequencer: one track at a time, a fresh one after a stop, holding its place in a pause', async () => {
  await spyOscillators(page);
  const result = await page.evaluate(async () => {
    const { TRACKS, nf, setMusic, pauseMusic, nowPlaying } = await import('/js/audio.js');
    const wait = (ms) => new Promise((ok) => setTimeout(ok, ms));
    // The arpeggio plays one note per step: two sawtooths detuned +6 and -6 cents.
    const arpNotes = () => window.oscs.filter(({ o }) => o.type === 'sawtooth' && o.detune.value === 6)
      .map(({ o }) => o.frequency.value);
    const cycle = (name) => TRACKS.find((tr) => tr.name === name).arp.map((e) => Math.fround(nf(e.n, e.o)));

    setMusic(true);
    const first = nowPlaying();
    setMusic(true);
    const second = nowPlaying();
    await wait(600);
    pauseMusic(true);
    const atPause = arpNotes().length;
    await wait(500);
    const afterPause = arpNotes().length;
    pauseMusic(false);
    await wait(600);
    const played = arpNotes();
    setMusic(false);
    const stopped = nowPlaying();

    const names = [first];
    const openings = [];
    for (let i = 0; i < 12; i++) {
      window.oscs.length = 0;
      setMusic(true);
      names.push(nowPlaying());
      await wait(300);
      openings.push(arpNotes()[0] === cycle(nowPlaying())[0]);
      setMusic(false);
    }
    return { first, second, atPause, afterPause, played, expected: cycle(first), stopped, names, openings };
  });
  assert.equal(result.second, result.first, 'a second setMusic(true) keeps the track');
  assert.equal(result.afterPause, result.atPause, 'no step is placed while paused');
  // One sequencer from step 0, continuing after the pause with the next step: the notes follow the
  // arpeggio cycle without a gap or a repeat.
  assert.ok(result.played.length >= 4, `${result.played.length} steps played`);
  result.played.forEach((f, i) => assert.equal(f, result.expected[i % 16], `step ${i}`));
  assert.equal(result.stopped, null);
  result.names.forEach((name, i) => i && assert.notEqual(name, result.names[i - 1], 'a restart picks another track'));
  assert.deepEqual(result.openings, Array(12).fill(true), 'every start plays step 0');
});

test('the effects switch silences effects, including the deferred steps of one under way', async () => {
  await spyOscillators(page);
  const counts = await page.evaluate(async () => {
    const { play, setSound } = await import('/js/audio.js');
    const wait = (ms) => new Promise((ok) => setTimeout(ok, ms));
    setSound(false);
    play('death');
    await wait(1300);
    const off = window.oscs.length;
    setSound(true);
    play('death');
    await wait(150);
    setSound(false);
    await wait(1200);
    const cut = window.oscs.map(({ o }) => `${o.type} ${o.frequency.value}`);
    setSound(true);
    return { off, cut };
  });
  assert.equal(counts.off, 0);
  // What started before the switch went off: the sawtooth at once, the square at 100 ms.
  assert.deepEqual(counts.cut, ['sawtooth 200', 'square 100']);
});

test('no audio platform, unknown names and failing effects never disturb the page', async () => {
  const fresh = await open(browser, `${server.url}blank.html`);
  try {
    const before = await fresh.evaluate(async () => {
      const { SFX, play } = await import('/js/audio.js');
      for (const name of Object.keys(SFX)) play(name, [3]); // before any context exists
      return 'ok';
    });
    assert.equal(before, 'ok');
    await fresh.addInitScript(() => { delete window.AudioContext; delete window.webkitAudioContext; });
    await fresh.reload();
    const none = await fresh.evaluate(async () => {
      const { SFX, play, initAudio, setMusic, nowPlaying } = await import('/js/audio.js');
      initAudio();
      for (const name of [...Object.keys(SFX), 'nope', 'toString', '__proto__']) play(name);
      setMusic(true);
      return nowPlaying();
    });
    assert.equal(none, null);
    const failing = await page.evaluate(async () => {
      const { play } = await import('/js/audio.js');
      play('combo'); // no level: a non-finite frequency, swallowed
      play('constructor');
      return 'ok';
    });
    assert.equal(failing, 'ok');
    await new Promise((ok) => setTimeout(ok, 200));
    assert.deepEqual([...fresh.errors, ...page.errors].filter((e) => !/favicon|404/.test(e)), []);
  } finally {
    await fresh.close();
  }
});

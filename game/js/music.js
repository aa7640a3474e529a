// The music engine: five synthesised dance tracks and a sixteenth-note sequencer on a page timer,
// which an offline render can drive on its own timeline.
import { A, output, audioNow, initAudio, safely, gainBus, shape, oscillator, filter, noiseSource, chain } from './synth.js';

// Key frequencies in the octave from middle C.
export const KEY_HZ = {
  C: 261.63, Cs: 277.18, D: 293.66, Ds: 311.13, E: 329.63, F: 349.23,
  Fs: 369.99, G: 392, Gs: 415.30, A: 440, As: 466.16, B: 493.88,
};

export const nf = (n, o) => n * 2 ** (o - 4);

// Tracks are written as they read in a score: drum rows 'x...' per step, notes 'step:KeyOctave/length'.
const drums = (row) => [...row].map((c) => (c === 'x' ? 1 : 0));
const note = (text) => {
  const [, s, key, o, d] = /^(\d+):([A-G]s?)(\d)(?:\/([\d.]+))?$/.exec(text);
  return { s: +s, n: KEY_HZ[key], o: +o, ...(d && { d: +d }) };
};
const notes = (text) => text.split(', ').map(note);
const arp = (text) => text.split(' ').map((n, s) => note(`${s}:${n}`));

const track = (name, bpm, rows, bass, lead, pad, arpNotes) => ({
  name, bpm,
  kick: drums(rows[0]), snare: drums(rows[1]), clap: drums(rows[2]), hat: drums(rows[3]), ohat: drums(rows[4]),
  bass: notes(bass), lead: notes(lead), pad: notes(pad), arp: arp(arpNotes),
});

export const TRACKS = [
  track('Pump It', 128,
    ['x...x...x...x...', '........x.......', '....x.......x...', '..x...x...x...x.', '.x...x...x...x..'],
    '0:A1/1.5, 2:A1/1, 4:G1/1.5, 6:G1/1, 8:F1/1.5, 10:F1/1, 12:G1/2, 14:E1/2',
    '0:A4/2, 2:C5/1, 3:E5/1, 4:D5/4, 8:C5/2, 10:A4/1, 12:B4/2, 14:A4/2',
    '0:A3/8, 0:C4/8, 0:E4/8, 8:F3/4, 8:A3/4, 12:G3/4, 12:B3/4',
    'A5 E5 C5 E5 G5 D5 B4 D5 F5 C5 A4 C5 G5 E5 B4 E5'),
  track('Neon Drop', 130,
    ['x...x...x...x...', '....x.......x...', '........x.......', 'x.x.x.x.x.x.x.x.', '.......x.......x'],
    '0:E1/2, 2:E1/1, 4:D1/2, 6:D1/1, 8:C1/2, 10:C1/1, 12:B0/2, 14:D1/2',
    '0:B4/2, 2:E5/2, 4:G5/2, 6:Fs5/2, 8:E5/4, 12:D5/2, 14:B4/2',
    '0:E3/8, 0:G3/8, 0:B3/8, 8:C3/4, 8:E3/4, 12:D3/4, 12:Fs3/4',
    'E5 B5 G5 B5 D5 A5 Fs5 A5 C5 G5 E5 G5 B4 Fs5 D5 Fs5'),
  track('Hash Power', 126,
    ['x...x...x...x...', '....x...........', '........x...x...', '..x...x...x...xx', '.x...x...x...x..'],
    '0:C1/1, 1:C1/1, 4:Ds1/1, 5:Ds1/1, 8:F1/1, 9:F1/1, 12:G1/2, 14:Ds1/2',
    '0:G5/2, 2:Ds5/2, 4:C5/2, 6:Ds5/2, 8:F5/2, 10:Ds5/1, 11:C5/1, 12:G4/4',
    '0:C3/8, 0:Ds3/8, 0:G3/8, 8:F3/4, 8:Gs3/4, 12:G3/4, 12:B3/4',
    'C5 Ds5 G5 C6 Ds5 G5 C6 G5 F5 Gs5 C6 Gs5 G5 D5 B4 G4'),
  track('Block Party', 128,
    ['x...x...x...x...', '................', '....x.......x...', '..x...x...x...x.', '.x...x...x...x..'],
    '0:F1/2, 2:F1/1, 4:Ds1/2, 6:Ds1/1, 8:Cs1/2, 10:Cs1/1, 12:Ds1/2, 14:Ds1/2',
    '0:C5/2, 2:F5/2, 4:Gs5/2, 6:F5/2, 8:Ds5/4, 12:F5/2, 14:C5/2',
    '0:F3/8, 0:Gs3/8, 0:C4/8, 8:Cs3/4, 8:F3/4, 12:Ds3/4, 12:Gs3/4',
    'F5 C5 Gs4 C5 Ds5 As4 Gs4 As4 Cs5 Gs4 F4 Gs4 Ds5 As4 Gs4 Ds5'),
  track('Moon Mission', 132,
    ['x...x...x...x...', '....x.......x...', '........x.......', 'x.x.x.x.x.x.x.x.', '...x.......x....'],
    '0:D1/1.5, 2:D1/1, 4:F1/1.5, 6:F1/1, 8:As0/1.5, 10:As0/1, 12:C1/2, 14:A0/2',
    '0:D5/2, 2:F5/1, 3:A5/1, 4:G5/4, 8:F5/2, 10:E5/2, 12:D5/2, 14:A4/2',
    '0:D3/8, 0:F3/8, 0:A3/8, 8:As2/4, 8:D3/4, 12:C3/4, 12:E3/4',
    'D5 A5 F5 A5 F5 C6 A5 C6 As4 F5 D5 F5 C5 A5 E5 A5'),
];

// Sequencer state.
let current = null;
let stepIdx = 0; // steps played since the track began
let barCnt = 0; // bars completed since the track began
let musicOn = false; // the player's setting
let playing = false; // the sequencer runs
let paused = false; // the session's pause holds it
let timer = null;
let timerBpm = 0;
let rendering = false; // an offline render owns the module's state

const sixteenth = (tr) => 60 / tr.bpm / 4;

function initMBus() {
  if (output.musicBus) return;
  const comp = output.ctx.createDynamicsCompressor();
  comp.threshold.value = -22;
  comp.knee.value = 10;
  comp.ratio.value = 5;
  const gain = gainBus(output.ctx, output.musVol);
  comp.connect(gain);
  output.musicBus = { comp, gain };
}

// --- Instruments: fresh nodes per note, into the music compressor. ---

// A source through optional filters and its own gain envelope into the music compressor.
function voice(src, t, gain, ...filters) {
  const g = output.ctx.createGain();
  shape(g.gain, t, ...gain);
  chain(src, ...filters, g, output.musicBus.comp);
}

// A drum's pitched part: a falling exponential sweep from f0 to f1 over `fall` seconds.
function drumTone(t, type, f0, f1, fall, stop, gain) {
  const o = oscillator(type, f0);
  shape(o.frequency, t, f0, ['exp', f1, fall]);
  voice(o, t, gain);
  o.start(t);
  o.stop(t + stop);
}

const noiseHit = (t, dur, vol, band, freq, q) =>
  voice(noiseSource(t, dur), t, [vol, ['exp', 0.001, dur]], filter(band, freq, q));

function kick(t) {
  drumTone(t, 'sine', 150, 30, 0.12, 0.3, [0.7, ['exp', 0.001, 0.3]]);
  drumTone(t, 'triangle', 800, 60, 0.012, 0.03, [0.3, ['exp', 0.001, 0.02]]);
}

const closedHat = (t) => noiseHit(t, 0.035, 0.08, 'highpass', 8500);
const openHat = (t) => noiseHit(t, 0.15, 0.06, 'highpass', 6000);

function snare(t) {
  drumTone(t, 'triangle', 200, 80, 0.04, 0.1, [0.25, ['exp', 0.001, 0.1]]);
  noiseHit(t, 0.12, 0.18, 'bandpass', 3500, 1);
}

// Three noise layers 8 ms apart; each envelope runs 20 ms past the end of its noise.
function clap(t) {
  for (const at of [t, t + 0.008, t + 0.016]) {
    voice(noiseSource(at, 0.07), at, [0.08, ['exp', 0.001, 0.09]], filter('bandpass', 1600, 1.5));
  }
}

// Oscillators [type, frequency, cents] mixed into one optional low-pass [Q, cutoff automation] and
// one gain, all stopped at L + 0.01.
function synth(t, L, oscs, gain, lowpass) {
  const mix = output.ctx.createGain();
  if (lowpass) {
    const [q, ...cutoff] = lowpass;
    const f = filter('lowpass', cutoff[0], q);
    shape(f.frequency, t, ...cutoff);
    voice(mix, t, gain, f);
  } else voice(mix, t, gain);
  for (const [type, freq, cents] of oscs) {
    const o = oscillator(type, freq, cents);
    o.connect(mix);
    o.start(t);
    o.stop(t + L + 0.01);
  }
}

const bass = (t, f, L) => synth(t, L, [['sawtooth', f], ['square', 0.998 * f]],
  [0.18, ['set', 0.16, 0.8 * L], ['exp', 0.001, L]],
  [7, 250, ['lin', 1400, 0.12 * L], ['exp', 180, L]]);

const lead = (t, f, L) => synth(t, L, [-10, -5, 0, 5, 10].map((c) => ['sawtooth', f, c]),
  [0, ['lin', 0.05, 0.01], ['set', 0.05, L - 0.04], ['exp', 0.001, L]],
  [3, 1500, ['lin', 5000, 0.15 * L], ['exp', 1000, L]]);

const arpVoice = (t, f, L) => synth(t, L, [['sawtooth', f, 6], ['sawtooth', f, -6]],
  [0.04, ['exp', 0.001, L]],
  [5, 3500, ['exp', 400, L]]);

const pad = (t, f, L) => synth(t, L,
  [['sine', f, 0], ['triangle', 2 * f, 5], ['sine', 0.5 * f, -3], ['sine', 1.002 * f, 7]],
  [0, ['lin', 0.02, 0.2 * L], ['lin', 0.02, 0.75 * L], ['exp', 0.001, L]]);

// --- Sequencer ---

function pickTrack() {
  let next;
  do next = TRACKS[Math.floor(Math.random() * TRACKS.length)];
  while (next === current && TRACKS.length > 1);
  current = next;
  stepIdx = 0;
  barCnt = 0;
}

// Places one step's notes 20 ms ahead of the clock, then moves on; a failing note costs only that
// step's remaining notes, never the sequencer's place.
function schedStep() {
  if (!musicOn || !output.ctx || !current) return;
  const tr = current;
  const st = stepIdx % 16;
  const bar = barCnt;
  safely(() => placeNotes(tr, st, bar, audioNow() + 0.02));
  stepIdx++;
  if (stepIdx % 16 === 0 && ++barCnt === 16) pickTrack();
}

function placeNotes(tr, st, bar, t) {
  const sd = sixteenth(tr);
  const on = (e) => e.s === st;
  if (tr.kick[st]) kick(t);
  if (tr.snare[st]) snare(t);
  if (tr.clap[st]) clap(t);
  if (tr.hat[st]) closedHat(t);
  if (tr.ohat[st]) openHat(t);
  for (const e of tr.bass.filter(on)) bass(t, nf(e.n, e.o), sd * e.d * 0.95);
  if (bar % 4 < 3) for (const e of tr.lead.filter(on)) lead(t, nf(e.n, e.o), sd * e.d * 0.9);
  for (const e of tr.arp.filter(on)) arpVoice(t, nf(e.n, e.o), sd * 0.75);
  if (bar % 2 === 0) for (const e of tr.pad.filter(on)) pad(t, nf(e.n, e.o), sd * (e.d ?? 4));
}

function startTimer() {
  if (!musicOn || !playing) return;
  timerBpm = current.bpm;
  clearInterval(timer);
  timer = setInterval(tick, sixteenth(current) * 1000);
}

function tick() {
  if (rendering) return;
  if (!musicOn || !playing) return stopMusic();
  if (paused) return;
  schedStep();
  if (current.bpm !== timerBpm) startTimer();
}

// The session's pause holds the sequencer where it is; it goes on from there.
export function pauseMusic(on) {
  paused = !!on;
}

export function setMusic(on) {
  initAudio();
  musicOn = !!on;
  if (musicOn && !playing) startMusic();
  else if (!musicOn) stopMusic();
}

export function startMusic() {
  if (!output.ctx) return;
  initMBus();
  pickTrack();
  playing = true;
  startTimer();
}

export function stopMusic() {
  playing = false;
  clearInterval(timer);
  timer = null;
}

export const nowPlaying = () => (playing && current ? current.name : null);

// --- Offline ---

// An offline render owns the sequencer: its state is set aside and the live timer skips its ticks
// until the returned function puts it back.
export function lendSequencer() {
  const saved = { musicOn, current, stepIdx, barCnt };
  rendering = true;
  return () => {
    ({ musicOn, current, stepIdx, barCnt } = saved);
    rendering = false;
  };
}

// Places the steps of `track` and of whatever follows it (a random other track, as in live play),
// each track's steps evenly on its own grid: the returned function places those before a time (in
// seconds from the render's start), so a render can place its notes a little ahead as it runs.
export function musicPlacer(track) {
  initMBus();
  musicOn = true;
  current = TRACKS[track];
  stepIdx = barCnt = 0;
  let trackStart = 0;
  return (until) => {
    for (;;) {
      const sd = sixteenth(current);
      const at = trackStart + stepIdx * sd;
      if (at >= until) return;
      A.offset = at - output.ctx.currentTime;
      schedStep();
      if (stepIdx === 0) trackStart = at + sd;
    }
  };
}

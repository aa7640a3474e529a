// Every sound of the game, synthesised on the Web Audio API: the effects, the offline render of music
// and effects to a WAV file, and the page's one door to the sound (the music engine and the synth's
// output are passed on from music.js and synth.js).
import {
  A, output, audioNow, safely, shape, oscillator, filter, noiseSource, chain, gainBus,
} from './synth.js';
import { TRACKS, musicPlacer, lendSequencer } from './music.js';

export { A, output, initAudio, setEffectsVolume, setMusicVolume } from './synth.js';
export { KEY_HZ, nf, TRACKS, setMusic, pauseMusic, startMusic, stopMusic, nowPlaying } from './music.js';

const live = () => output.soundOn && output.ctx;

export function setSound(on) {
  output.soundOn = !!on;
}

// The effect `name` with the core's arguments; `combo`, the run's combo, pitches the coin chime.
export function play(name, args = [], combo = 1) {
  if (Object.hasOwn(SFX, name)) safely(() => SFX[name](args, combo));
}

// One oscillator with its own frequency and gain automation into the effects bus; the tone, the
// squeaks and the whoosh are all this voice.
function sweep(type, freq, gain, stop, through) {
  if (!live()) return;
  safely(() => {
    const t = audioNow();
    const osc = oscillator(type, freq[0]);
    const g = output.ctx.createGain();
    shape(osc.frequency, t, ...freq);
    shape(g.gain, t, ...gain);
    chain(...[osc, through?.(), g, output.sfxBus].filter(Boolean));
    osc.start(t);
    osc.stop(t + stop);
  });
}

function playTone(freq, dur, type = 'sine', vol = 0.12) {
  sweep(type, [freq], [vol, ['exp', 0.001, dur]], dur);
}

function playNoise(dur, vol = 0.08) {
  if (!live()) return;
  safely(() => {
    const t = audioNow();
    const g = output.ctx.createGain();
    shape(g.gain, t, vol, ['exp', 0.001, dur]);
    chain(noiseSource(t, dur), g, output.sfxBus);
  });
}

const at = (ms, fn) => output.later(fn, ms);

// Notes of one waveform, length and gain, each on its own timer `gap` ms after the one before.
function series(type, freqs, gap, dur, vol) {
  freqs.forEach((f, i) => at(i * gap, () => playTone(f, dur, type, vol)));
}

// C major from middle C, in whole hertz; the coin chime and the combo flourish climb it.
const SCALE = [261, 293, 329, 349, 392, 440, 493, 523];
const scaleNote = (level) => SCALE[Math.max(0, Math.min(level - 1, 7))];

const squeak1 = () => sweep('sine',
  [800, ['lin', 2400, 0.08], ['lin', 600, 0.2], ['lin', 1800, 0.28], ['lin', 400, 0.45]],
  [0.2, ['set', 0.18, 0.25], ['exp', 0.001, 0.5]], 0.5);

const squeak2 = () => sweep('sine',
  [600, ['lin', 1600, 0.06], ['lin', 300, 0.25]],
  [0.15, ['exp', 0.001, 0.35]], 0.35);

const fallingHorn = () => {
  if (!live()) return;
  [350, 300, 260, 200].forEach((f, i) => at([0, 120, 240, 400][i], () => playTone(f, 0.2, 'triangle', 0.06)));
};

const whoosh = () => sweep('sawtooth',
  [200, ['exp', 1200, 0.06], ['exp', 100, 0.15]],
  [0.1, ['exp', 0.001, 0.18]], 0.2, () => filter('bandpass', 800, 2));

// Each effect takes the core's arguments and the run's combo.
export const SFX = {
  coin(args, combo) {
    const note = scaleNote(combo);
    playTone(note, 0.12, 'sine', 0.12);
    playTone(note * 1.5, 0.08, 'sine', 0.06);
    playTone(2200, 0.015, 'triangle', 0.15);
    at(15, () => playTone(1800, 0.02, 'triangle', 0.08));
    if (combo >= 3) at(60, () => playTone(note * 2, 0.06, 'sine', 0.04));
  },
  coinGold() {
    playTone(880, 0.2, 'sine', 0.12);
    playTone(1100, 0.18, 'sine', 0.1);
    playTone(1320, 0.15, 'sine', 0.08);
    playNoise(0.04, 0.12);
    at(60, () => { playTone(1760, 0.15, 'sine', 0.1); playTone(2200, 0.12, 'sine', 0.06); });
    at(120, () => { playTone(2640, 0.1, 'sine', 0.05); playTone(3300, 0.08, 'sine', 0.03); });
  },
  combo([lv]) {
    const n = scaleNote(lv);
    playTone(n, 0.1, 'sine', 0.05 + 0.01 * lv);
    if (lv >= 3) at(25, () => playTone(1.5 * n, 0.08, 'sine', 0.04));
    if (lv >= 5) at(50, () => playTone(2 * n, 0.06, 'sine', 0.03));
    if (lv >= 7) at(75, () => playTone(2.5 * n, 0.04, 'sine', 0.02));
  },
  powerup() {
    series('sine', [600, 800, 1000, 1200], 60, 0.12, 0.1);
  },
  laserPickup() {
    playTone(200, 0.3, 'sawtooth', 0.08);
    at(80, () => playTone(400, 0.25, 'sawtooth', 0.07));
    at(160, () => playTone(800, 0.2, 'sawtooth', 0.06));
    at(240, () => playTone(1600, 0.15, 'sine', 0.1));
  },
  laserHum() {
    playTone(80, 0.05, 'sawtooth', 0.03);
    playTone(160, 0.05, 'square', 0.02);
  },
  laserHit() {
    playTone(2000, 0.05, 'sawtooth', 0.12);
    playTone(400, 0.15, 'sawtooth', 0.08);
    at(30, () => { playNoise(0.2, 0.12); playTone(100, 0.2, 'sine', 0.06); });
  },
  shieldBlock() {
    playTone(1200, 0.15, 'triangle', 0.12);
    playTone(1800, 0.1, 'sine', 0.08);
    playNoise(0.05, 0.06);
  },
  freeze() {
    playTone(2400, 0.2, 'sine', 0.06);
    playTone(3200, 0.15, 'sine', 0.04);
  },
  death() {
    playTone(200, 0.15, 'sawtooth', 0.15);
    playNoise(0.3, 0.12);
    at(100, () => { playTone(100, 0.2, 'square', 0.1); playNoise(0.15, 0.08); });
    at(200, squeak1);
    at(500, squeak2);
    at(700, fallingHorn);
  },
  bullRun() {
    playTone(523, 0.12, 'square', 0.08);
    at(100, () => playTone(659, 0.12, 'square', 0.08));
    at(200, () => playTone(784, 0.12, 'square', 0.08));
    at(300, () => playTone(1047, 0.25, 'square', 0.1));
  },
  halving() {
    playTone(80, 0.4, 'sine', 0.12);
    playNoise(0.15, 0.08);
    at(150, () => { playTone(1200, 0.2, 'sine', 0.06); playTone(1500, 0.2, 'sine', 0.05); });
  },
  diggerWarn() {
    playTone(60, 0.3, 'sine', 0.06);
    playNoise(0.1, 0.04);
  },
  diggerBurst() {
    playNoise(0.2, 0.1);
    playTone(120, 0.15, 'sine', 0.08);
    playTone(80, 0.25, 'sine', 0.06);
  },
  start() {
    series('square', [400, 600, 800], 80, 0.1, 0.06);
    at(260, () => playTone(1200, 0.2, 'sine', 0.08));
  },
  nearMiss() {
    whoosh();
    playNoise(0.06, 0.06);
  },
  speedBonus() {
    playTone(800, 0.06, 'square', 0.06);
    at(40, () => playTone(1000, 0.06, 'square', 0.05));
    at(80, () => playTone(1200, 0.06, 'square', 0.05));
    at(120, () => playTone(1500, 0.08, 'square', 0.04));
    at(160, () => playTone(2000, 0.1, 'square', 0.03));
    at(30, () => playNoise(0.03, 0.05));
    at(90, () => playNoise(0.03, 0.04));
  },
  killStreak() {
    playTone(800, 0.1, 'square', 0.1);
    at(80, () => { playTone(1200, 0.1, 'square', 0.1); playTone(1600, 0.15, 'square', 0.08); });
  },
  achievement() {
    series('sine', [800, 1000, 1200, 1400], 100, 0.15, 0.08);
  },
};

// --- Offline render ---

// Deferred steps of effects land at their delay on the offline timeline, nested delays adding up.
function offlineLater(fn, ms = 0) {
  const saved = A.offset;
  A.offset += ms / 1000;
  safely(fn);
  A.offset = saved;
  return 0;
}

function placeEvents(events) {
  for (const e of events) {
    A.offset = e.t;
    play(e.name, e.args ?? [], e.combo || 1);
  }
}

// An offline render places its music one window ahead of where it has got to: notes placed up front
// would all be processed, silent, from the start, making a render's cost grow with its length squared.
const MUSIC_AHEAD = 1; // s

function placeMusicAhead(ctx, track, seconds) {
  const placeBefore = musicPlacer(track);
  const place = (until) => {
    try {
      placeBefore(until);
    } finally {
      A.offset = 0;
    }
  };
  place(2 * MUSIC_AHEAD);
  for (let at = MUSIC_AHEAD; at + MUSIC_AHEAD < seconds; at += MUSIC_AHEAD) {
    ctx.suspend(at).then(() => {
      try {
        place(at + 2 * MUSIC_AHEAD);
      } finally {
        ctx.resume();
      }
    });
  }
}

async function render({ seconds = 30, track = 0, events = [], sampleRate = 48000, music = true } = {}) {
  if (!Number.isInteger(track) || !TRACKS[track]) {
    throw new RangeError(`renderOffline: track must be an index of TRACKS (0 to ${TRACKS.length - 1}), not ${track}`);
  }
  const Offline = globalThis.OfflineAudioContext || globalThis.webkitOfflineAudioContext;
  if (!Offline) throw new Error('renderOffline: this platform has no offline audio context');
  const ctx = new Offline(2, Math.ceil(sampleRate * seconds), sampleRate);

  const saved = { ...output };
  const giveBack = lendSequencer();
  try {
    Object.assign(output, { ctx, sfxBus: gainBus(ctx, output.sfxVol), musicBus: null, soundOn: true, later: offlineLater });
    try {
      if (music) placeMusicAhead(ctx, track, seconds);
      placeEvents(events);
    } finally {
      A.offset = 0;
      output.later = saved.later;
    }
    return encodeWav(await ctx.startRendering());
  } finally {
    giveBack();
    Object.assign(output, { ctx: saved.ctx, sfxBus: saved.sfxBus, musicBus: saved.musicBus, soundOn: saved.soundOn });
  }
}

// Renders one at a time: a render owns the module's context and sequencer until it completes.
let renderQueue = Promise.resolve();

export function renderOffline(options) {
  const result = renderQueue.then(() => render(options));
  renderQueue = result.catch(() => {});
  return result;
}

// Stereo 16-bit PCM: samples clamped to [-1, 1], times 32767, truncated toward zero.
function encodeWav(buffer) {
  const n = buffer.length;
  const rate = buffer.sampleRate;
  const left = buffer.getChannelData(0);
  const right = buffer.getChannelData(buffer.numberOfChannels > 1 ? 1 : 0);
  const bytes = new Uint8Array(44 + 4 * n);
  const v = new DataView(bytes.buffer);
  const text = (at, s) => [...s].forEach((c, i) => v.setUint8(at + i, c.charCodeAt(0)));
  text(0, 'RIFF');
  v.setUint32(4, 36 + 4 * n, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  v.setUint32(16, 16, true);
  v.setUint16(20, 1, true);
  v.setUint16(22, 2, true);
  v.setUint32(24, rate, true);
  v.setUint32(28, 4 * rate, true);
  v.setUint16(32, 4, true);
  v.setUint16(34, 16, true);
  text(36, 'data');
  v.setUint32(40, 4 * n, true);
  const pcm = (x) => Math.trunc(Math.max(-1, Math.min(1, x)) * 32767);
  for (let i = 0; i < n; i++) {
    v.setInt16(44 + 4 * i, pcm(left[i]), true);
    v.setInt16(46 + 4 * i, pcm(right[i]), true);
  }
  return bytes;
}

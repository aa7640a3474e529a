// Every sound of the game, synthesised on the Web Audio API: the shared state, the effects and the
// public calls. The music engine (music.js) plays through the same context and clock; `out`, `NOW`,
// `safely` and the node helpers below are exported for it, not for the page.

export { N, nf, TRACKS, setMusic, startMusic, stopMusic, nowPlaying, renderOffline } from './music.js';

// Written by the session: the run's combo (the coin chime's pitch) and the pause flag (holds the music).
// `offset` shifts every scheduled time; only an offline render moves it.
export const A = { combo: 1, paused: false, offset: 0 };

// The module's output, shared with music.js. An offline render swaps `ctx`, the buses, `soundOn`
// and `later` for the length of the render.
export const out = {
  ctx: null,
  sfxBus: null,
  musicBus: null, // { comp, gain }, built by music.js on first need
  soundOn: true,
  sfxVol: 0.7,
  musVol: 0.45,
  later: (fn, ms) => setTimeout(() => safely(fn), ms), // one-shot timer for an effect's deferred steps
};

export const NOW = () => out.ctx.currentTime + A.offset;

export function safely(fn) {
  try { fn(); } catch { /* sound is best effort: a failing voice costs only itself */ }
}

export function gainBus(ctx, vol) {
  const g = ctx.createGain();
  g.gain.value = vol;
  g.connect(ctx.destination);
  return g;
}

// Automation from time t: v0 set at t, then steps ['set' | 'lin' | 'exp', value, seconds after t].
export function shape(param, t, v0, ...steps) {
  param.setValueAtTime(v0, t);
  for (const [kind, v, at] of steps) {
    if (kind === 'set') param.setValueAtTime(v, t + at);
    else if (kind === 'lin') param.linearRampToValueAtTime(v, t + at);
    else param.exponentialRampToValueAtTime(v, t + at);
  }
}

export function oscillator(type, freq, cents = 0) {
  const o = out.ctx.createOscillator();
  o.type = type;
  o.frequency.value = freq;
  o.detune.value = cents;
  return o;
}

export function filter(type, freq, q = 1) {
  const f = out.ctx.createBiquadFilter();
  f.type = type;
  f.frequency.value = freq;
  f.Q.value = q;
  return f;
}

// A fresh one-channel buffer of uniform white noise in [-1, 1), started at t.
export function noiseSource(t, dur) {
  const ctx = out.ctx;
  const buf = ctx.createBuffer(1, Math.floor(ctx.sampleRate * dur), ctx.sampleRate);
  const data = buf.getChannelData(0);
  for (let i = 0; i < data.length; i++) data[i] = Math.random() * 2 - 1;
  const src = ctx.createBufferSource();
  src.buffer = buf;
  src.start(t);
  return src;
}

export function chain(...nodes) {
  for (let i = 1; i < nodes.length; i++) nodes[i - 1].connect(nodes[i]);
}

const live = () => out.soundOn && out.ctx;

export function initAudio() {
  if (!out.ctx) {
    const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Context) return;
    try {
      out.ctx = new Context();
      out.sfxBus = gainBus(out.ctx, out.sfxVol);
    } catch {
      out.ctx = null;
      return;
    }
  }
  if (out.ctx.state === 'suspended') out.ctx.resume().catch(() => {});
}

export function setSound(on) {
  out.soundOn = !!on;
}

export function setVolumes(sfx, mus) {
  out.sfxVol = sfx;
  out.musVol = mus;
  if (out.sfxBus) out.sfxBus.gain.value = sfx;
  if (out.musicBus) out.musicBus.gain.gain.value = mus;
}

export function play(name, ...args) {
  if (Object.hasOwn(SFX, name)) safely(() => SFX[name](...args));
}

// One oscillator with its own frequency and gain automation into the effects bus; the tone, the
// squeaks and the whoosh are all this voice.
function sweep(type, freq, gain, stop, through) {
  if (!live()) return;
  safely(() => {
    const t = NOW();
    const osc = oscillator(type, freq[0]);
    const g = out.ctx.createGain();
    shape(osc.frequency, t, ...freq);
    shape(g.gain, t, ...gain);
    chain(...[osc, through?.(), g, out.sfxBus].filter(Boolean));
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
    const t = NOW();
    const g = out.ctx.createGain();
    shape(g.gain, t, vol, ['exp', 0.001, dur]);
    chain(noiseSource(t, dur), g, out.sfxBus);
  });
}

const at = (ms, fn) => out.later(fn, ms);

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

export const SFX = {
  coin() {
    const note = scaleNote(A.combo);
    playTone(note, 0.12, 'sine', 0.12);
    playTone(note * 1.5, 0.08, 'sine', 0.06);
    playTone(2200, 0.015, 'triangle', 0.15);
    at(15, () => playTone(1800, 0.02, 'triangle', 0.08));
    if (A.combo >= 3) at(60, () => playTone(note * 2, 0.06, 'sine', 0.04));
  },
  coinGold() {
    playTone(880, 0.2, 'sine', 0.12);
    playTone(1100, 0.18, 'sine', 0.1);
    playTone(1320, 0.15, 'sine', 0.08);
    playNoise(0.04, 0.12);
    at(60, () => { playTone(1760, 0.15, 'sine', 0.1); playTone(2200, 0.12, 'sine', 0.06); });
    at(120, () => { playTone(2640, 0.1, 'sine', 0.05); playTone(3300, 0.08, 'sine', 0.03); });
  },
  combo(lv) {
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

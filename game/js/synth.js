// What the effects (audio.js) and the music (music.js) share: the audio context with its buses, the
// clock every voice schedules by, and the node helpers.

// `offset` shifts every scheduled time; only an offline render moves it.
export const A = { offset: 0 };

const SFX_FULL = 0.7, MUSIC_FULL = 0.45;  // the buses' gains at full volume

// The audio output. An offline render swaps `ctx`, the buses, `soundOn` and `later` for the length
// of the render.
export const output = {
  ctx: null,
  sfxBus: null,
  musicBus: null, // { comp, gain }, built by the music on first need
  soundOn: true,
  sfxVol: SFX_FULL,
  musVol: MUSIC_FULL,
  later: (fn, ms) => setTimeout(() => safely(fn), ms), // one-shot timer for an effect's deferred steps
};

// The time a voice starts at: the audio clock, moved by an offline render's offset.
export const audioNow = () => output.ctx.currentTime + A.offset;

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
  const o = output.ctx.createOscillator();
  o.type = type;
  o.frequency.value = freq;
  o.detune.value = cents;
  return o;
}

export function filter(type, freq, q = 1) {
  const f = output.ctx.createBiquadFilter();
  f.type = type;
  f.frequency.value = freq;
  f.Q.value = q;
  return f;
}

// A fresh one-channel buffer of uniform white noise in [-1, 1), started at t.
export function noiseSource(t, dur) {
  const ctx = output.ctx;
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

export function initAudio() {
  if (!output.ctx) {
    const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Context) return;
    try {
      output.ctx = new Context();
      output.sfxBus = gainBus(output.ctx, output.sfxVol);
    } catch {
      output.ctx = null;
      return;
    }
  }
  if (output.ctx.state === 'suspended') output.ctx.resume().catch(() => {});
}

// The player's volumes, each a fraction 0..1 of its bus's full level; heard at once.

export function setEffectsVolume(f) {
  output.sfxVol = SFX_FULL * f;
  if (output.sfxBus) output.sfxBus.gain.value = output.sfxVol;
}

export function setMusicVolume(f) {
  output.musVol = MUSIC_FULL * f;
  if (output.musicBus) output.musicBus.gain.gain.value = output.musVol;
}

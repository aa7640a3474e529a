// Listening with numbers: a WAV reader and a few measurements on the samples (spectral peaks, the
// level of one frequency over a window, onsets, a matched filter).

// Reads a 16-bit PCM WAV; `left`/`right` are samples scaled to ±1 (full scale 32767).
export function readWav(bytes) {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const text = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
  const header = {
    riff: text(0), riffSize: v.getUint32(4, true), wave: text(8), fmt: text(12),
    fmtSize: v.getUint32(16, true), format: v.getUint16(20, true), channels: v.getUint16(22, true),
    sampleRate: v.getUint32(24, true), byteRate: v.getUint32(28, true), blockAlign: v.getUint16(32, true),
    bits: v.getUint16(34, true), data: text(36), dataSize: v.getUint32(40, true),
  };
  const frames = (bytes.byteLength - 44) / 4;
  const left = new Float64Array(frames);
  const right = new Float64Array(frames);
  let peak = 0;
  for (let i = 0; i < frames; i++) {
    const l = v.getInt16(44 + 4 * i, true);
    const r = v.getInt16(46 + 4 * i, true);
    peak = Math.max(peak, Math.abs(l), Math.abs(r));
    left[i] = l / 32767;
    right[i] = r / 32767;
  }
  return { header, frames, left, right, peak, rate: header.sampleRate };
}

// In-place iterative radix-2 FFT.
function fft(re, im) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; i++) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let len = 2; len <= n; len <<= 1) {
    const a = (-2 * Math.PI) / len;
    for (let i = 0; i < n; i += len) {
      for (let k = 0; k < len / 2; k++) {
        const c = Math.cos(a * k), s = Math.sin(a * k);
        const p = i + k, q = p + len / 2;
        const tr = re[q] * c - im[q] * s, ti = re[q] * s + im[q] * c;
        re[q] = re[p] - tr; im[q] = im[p] - ti;
        re[p] += tr; im[p] += ti;
      }
    }
  }
}

const hann = (i, n) => 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / (n - 1));

// The strongest spectral peak between lo and hi Hz of the window [t0, t0 + dur] s: Hann window,
// zero-padded to 2^16 points (0.73 Hz bins at 48 kHz), refined by parabolic interpolation.
export function spectralPeak({ left, rate }, t0, dur, lo, hi) {
  const n = 1 << 16;
  const re = new Float64Array(n), im = new Float64Array(n);
  const start = Math.round(t0 * rate), len = Math.min(Math.round(dur * rate), n);
  for (let i = 0; i < len; i++) re[i] = (left[start + i] ?? 0) * hann(i, len);
  fft(re, im);
  const mag = (k) => Math.hypot(re[k], im[k]);
  let best = Math.ceil((lo * n) / rate);
  for (let k = best; k <= Math.floor((hi * n) / rate); k++) if (mag(k) > mag(best)) best = k;
  const [a, b, c] = [mag(best - 1), mag(best), mag(best + 1)];
  const shift = (0.5 * (a - c)) / (a - 2 * b + c || 1);
  return { freq: ((best + shift) * rate) / n, amp: (2 * b) / (len / 2) };
}

// Amplitude of frequency f in the window [t0, t0 + dur] s (Hann weighted; a steady sine of
// amplitude a reads about a).
export function toneLevel({ left, rate }, f, t0, dur) {
  const start = Math.round(t0 * rate), len = Math.round(dur * rate);
  let re = 0, im = 0, wsum = 0;
  for (let i = 0; i < len; i++) {
    const w = hann(i, len) * (left[start + i] ?? 0);
    const ph = (2 * Math.PI * f * i) / rate;
    re += w * Math.cos(ph);
    im -= w * Math.sin(ph);
    wsum += hann(i, len);
  }
  return (2 * Math.hypot(re, im)) / wsum;
}

// When frequency f starts between t0 and t1: the centre of the first 10 ms window whose level
// reaches half the highest level seen in that span.
export function onset(wav, f, t0, t1, win = 0.01) {
  const levels = [];
  for (let t = t0; t <= t1; t += 0.001) levels.push([t, toneLevel(wav, f, t, win)]);
  const top = Math.max(...levels.map(([, l]) => l));
  return levels.find(([, l]) => l >= top / 2)[0] + win / 2;
}

export function rms({ left, rate }, t0, dur) {
  let sum = 0;
  const start = Math.round(t0 * rate), len = Math.round(dur * rate);
  for (let i = start; i < start + len; i++) sum += left[i] ** 2;
  return Math.sqrt(sum / len);
}

// Times (s) at which `template` (sampled at `rate`) matches the signal best: local maxima of the
// normalised cross-correlation above `threshold`, at least `spacing` s apart. Both are decimated by
// `step` samples to keep it quick; kicks live well below the decimated Nyquist frequency.
export function matches({ left, rate }, template, { threshold = 0.5, spacing = 0.05, step = 8 } = {}) {
  const sig = decimate(left, step), tpl = decimate(template, step);
  const tnorm = Math.hypot(...tpl);
  const score = new Float64Array(sig.length - tpl.length);
  for (let i = 0; i < score.length; i++) {
    let dot = 0, energy = 0;
    for (let j = 0; j < tpl.length; j++) {
      dot += sig[i + j] * tpl[j];
      energy += sig[i + j] ** 2;
    }
    score[i] = dot / (tnorm * Math.sqrt(energy) || 1);
  }
  const gap = Math.round((spacing * rate) / step);
  const found = [];
  for (let i = 0; i < score.length; i++) {
    if (score[i] < threshold) continue;
    let isMax = true;
    for (let j = Math.max(0, i - gap); j <= Math.min(score.length - 1, i + gap) && isMax; j++) {
      if (score[j] > score[i]) isMax = false;
    }
    if (isMax && (found.length === 0 || i - found[found.length - 1] > gap)) found.push(i);
  }
  return found.map((i) => (i * step) / rate);
}

function decimate(x, step) {
  const out = new Float64Array(Math.floor(x.length / step));
  for (let i = 0; i < out.length; i++) {
    let s = 0;
    for (let j = 0; j < step; j++) s += x[i * step + j];
    out[i] = s / step;
  }
  return out;
}

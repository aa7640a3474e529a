// The valley's painted textures, each drawn once on a canvas and shared. Seeded ones use a private
// scribble stream (Park–Miller), so they look the same on every launch; the path and the expressway
// use the page's own random and vary a little.
import { THREE, canvasTex, withStops } from './kit.js';

// Looks-only stream: k = k × 16807 mod 2147483647 (exact in doubles), a value in (0, 1).
export function scribble(seed) {
  let k = seed;
  return () => {
    k = (k * 16807) % 2147483647;
    return k / 2147483647;
  };
}

const cache = new Map();
function once(key, make) {
  if (!cache.has(key)) cache.set(key, make());
  return cache.get(key);
}

function repeating(tex, s = THREE.RepeatWrapping, t = THREE.RepeatWrapping) {
  tex.wrapS = s;
  tex.wrapT = t;
  return tex;
}

export const grassTex = () => once('grass', () => repeating(canvasTex(512, 512, (g, w, h) => {
  const r = scribble(9);
  g.fillStyle = '#e9f2e2';
  g.fillRect(0, 0, w, h);
  g.lineCap = 'round';
  for (let i = 0; i < 2600; i++) {
    const x = r() * w, y = r() * h, len = 6 + 12 * r(), a = -Math.PI / 2 + 0.9 * (r() - 0.5);
    const dark = r() < 0.5, alpha = r(), width = r();
    g.strokeStyle = dark ? `rgba(150,190,130,${0.25 + 0.3 * alpha})` : `rgba(255,255,240,${0.35 + 0.3 * alpha})`;
    g.lineWidth = 1.5 + 2 * width;
    for (const dx of [-w, 0, w]) {
      g.beginPath();
      g.moveTo(x + dx, y);
      g.lineTo(x + dx + Math.cos(a) * len, y + Math.sin(a) * len);
      g.stroke();
    }
  }
  for (let i = 0; i < 60; i++) {
    const alpha = r(), x = r() * w, y = r() * h;
    g.fillStyle = `rgba(255,255,255,${0.3 + 0.3 * alpha})`;
    for (const a of [0, 2.1, 4.2]) {
      g.beginPath();
      g.arc(x + 3 * Math.cos(a), y + 3 * Math.sin(a), 3, 0, 2 * Math.PI);
      g.fill();
    }
  }
})));

export const asphaltTex = () => once('asphalt', () => repeating(canvasTex(256, 256, (g, w, h) => {
  const r = scribble(11);
  g.fillStyle = '#6b7080';
  g.fillRect(0, 0, w, h);
  for (let i = 0; i < 1400; i++) {
    const white = r() < 0.5, alpha = 0.04 + 0.04 * r(), x = r() * w, y = r() * h, side = 1 + 2 * r();
    g.fillStyle = white ? `rgba(255,255,255,${alpha})` : `rgba(0,0,0,${alpha})`;
    g.fillRect(x, y, side, side);
  }
})));

export const pathTex = () => once('path', () => repeating(canvasTex(256, 256, (g, w, h) => {
  g.fillStyle = '#e6cf9c';
  g.fillRect(0, 0, w, h);
  for (let i = 0; i < 260; i++) {
    g.fillStyle = Math.random() < 0.5 ? 'rgba(200,170,120,0.5)' : 'rgba(255,240,205,0.5)';
    g.beginPath();
    g.arc(Math.random() * w, Math.random() * h, 2 + 7 * Math.random(), 0, 2 * Math.PI);
    g.fill();
  }
  g.fillStyle = withStops(g.createLinearGradient(0, 0, w, 0), [
    [0, 'rgba(120,180,80,0.7)'], [0.12, 'rgba(120,180,80,0)'], [0.88, 'rgba(120,180,80,0)'], [1, 'rgba(120,180,80,0.7)'],
  ]);
  g.fillRect(0, 0, w, h);
}), THREE.ClampToEdgeWrapping));

export const expressTex = () => once('express', () => repeating(canvasTex(256, 512, (g, w, h) => {
  g.fillStyle = '#666b78';
  g.fillRect(0, 0, w, h);
  for (let i = 0; i < 900; i++) {
    g.fillStyle = Math.random() < 0.5 ? 'rgba(255,255,255,0.05)' : 'rgba(0,0,0,0.05)';
    g.fillRect(Math.random() * w, Math.random() * h, 3, 3);
  }
  g.fillStyle = '#e9e6dc';
  for (const x of [8, 238]) g.fillRect(x, 0, 10, h);
  g.fillStyle = '#ffcf3f';
  for (const x of [116, 132]) g.fillRect(x, 0, 8, h);
  g.fillStyle = '#ffffff';
  for (const c of [0.27, 0.73])
    for (let y = 30; y < h; y += 128) g.fillRect(c * w - 5, y, 10, 64);
}), THREE.ClampToEdgeWrapping));

// Ripple directions from seven waves, as a normal map (data, not colour).
export const waterNormalTex = () => once('waterNormal', () => {
  const r = scribble(3);
  const waves = Array.from({ length: 7 }, () => ({
    phase: 6.28 * r(), fx: 1 + Math.floor(4 * r()), fy: 1 + Math.floor(4 * r()), a: r(),
  }));
  const tex = repeating(canvasTex(256, 256, (g, w, h) => {
    const img = g.createImageData(w, h);
    for (let y = 0; y < h; y++)
      for (let x = 0; x < w; x++) {
        let gx = 0, gy = 0;
        for (const v of waves) {
          const c = Math.cos((x / 256 * v.fx + y / 256 * v.fy) * 6.283 + v.phase);
          gx += c * v.fx * v.a;
          gy += c * v.fy * v.a;
        }
        const i = 4 * (y * w + x);
        img.data[i] = 128 + 9 * gx;
        img.data[i + 1] = 128 + 9 * gy;
        img.data[i + 2] = img.data[i + 3] = 255;
      }
    g.putImageData(img, 0, 0);
  }));
  tex.colorSpace = THREE.NoColorSpace;
  tex.repeat.set(2.5, 2.5);
  return tex;
});

export const lakeTex = () => once('lake', () => canvasTex(256, 256, (g, w, h) => {
  g.fillStyle = withStops(g.createRadialGradient(w / 2, h / 2, 0, w / 2, h / 2, w / 2), [
    [0, 'rgba(30,118,170,1)'], [0.42, 'rgba(52,160,200,1)'], [0.6, 'rgba(110,205,210,1)'], [1, 'rgba(150,222,214,1)'],
  ]);
  g.fillRect(0, 0, w, h);
}));

const PAVERS = ['#cfc6b8', '#d6cdbf', '#ccc3b4', '#d3cabc', '#d8cfc1'];
export const pavingTex = () => once('paving', () => {
  const tex = repeating(canvasTex(512, 512, (g, w, h) => {
    g.fillStyle = '#d9d4cc';
    g.fillRect(0, 0, w, h);
    for (let y = 0; y < 8; y++)
      for (let x = 0; x < 8; x++) {
        g.fillStyle = PAVERS[(7 * x + 13 * y) % 5];
        g.fillRect(x * 64 + 2, y * 64 + 2, 60, 60);
      }
  }));
  tex.repeat.set(22, 22);
  return tex;
});

// The coin-and-bar mark on a yellow disc, on a clear ground.
export const logoTex = () => once('logo', () => canvasTex(512, 512, (g, w) => {
  g.fillStyle = '#ffcf3f';
  g.beginPath();
  g.arc(w / 2, w / 2, 0.46 * w, 0, 2 * Math.PI);
  g.fill();
  g.fillStyle = '#2b2440';
  g.fillRect(0.24 * w, 0.26 * w, 0.52 * w, 0.13 * w);
  g.fillRect(0.435 * w, 0.26 * w, 0.13 * w, 0.5 * w);
}));

// The tunnel's ceiling, one 4 m tile: pale panels with dark joints and a lamp strip along the trench.
export const ceilingTex = () => once('ceiling', () => repeating(canvasTex(256, 256, (g, w, h) => {
  g.fillStyle = '#cfc8dc';
  g.fillRect(0, 0, w, h);
  g.fillStyle = 'rgba(70, 58, 96, 0.55)';
  g.fillRect(0, 0, w, 5);
  g.fillRect(0, 0, 5, h);
  g.fillRect(w / 2 - 2, 0, 4, h);
  g.fillStyle = withStops(g.createLinearGradient(0, h / 2 - 24, 0, h / 2 + 24),
    [[0, 'rgba(255, 236, 170, 0)'], [0.5, 'rgba(255, 236, 170, 0.35)'], [1, 'rgba(255, 236, 170, 0)']]);
  g.fillRect(0, h / 2 - 24, w, 48);
  g.fillStyle = '#fff8dc';
  g.fillRect(0, h / 2 - 6, w, 12);
})));

function roundRect(g, x, y, w, h, r) {
  g.beginPath();
  g.roundRect(x, y, w, h, r);
}

const FONT = (px) => `bold ${px}px "Arial Black", Arial, sans-serif`;

// Plates with a yellow word on a dark rounded panel, cached per text and shape.
export const signTex = (text, w, h) => once(`sign:${text}:${w}:${h}`, () => {
  const ch = Math.round(512 * h / w);
  return canvasTex(512, ch, (g, cw) => {
    g.fillStyle = '#2b2440';
    roundRect(g, 4, 4, cw - 8, ch - 8, 20);
    g.fill();
    g.fillStyle = '#ffe36b';
    g.font = FONT(0.62 * ch);
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText(text, cw / 2, ch / 2 + 4);
  });
});

// The murals stacked in one atlas (one row each, in mural order), so the trench costs one draw; the
// core says how many rows its walls use.
export const MURALS = ['hodl', 'btc', 'vorna', 'moon', 'zivor'];
const MURAL_W = 1024, MURAL_H = 384;
const GRADIENTS = {
  hodl: ['#ff8a5c', '#ffcf3f'], btc: ['#3fb7c9', '#7fe0d4'], vorna: ['#6c5ce7', '#a29bfe'],
  moon: ['#2b2440', '#5a4a9a'], zivor: ['#4cc76a', '#b9ec5c'],
};

function coin(g, x, y, r, color, symbol) {
  g.fillStyle = color;
  g.beginPath();
  g.arc(x, y, r, 0, 2 * Math.PI);
  g.fill();
  g.strokeStyle = 'rgba(255,255,255,0.8)';
  g.lineWidth = 0.12 * r;
  g.stroke();
  g.fillStyle = '#ffffff';
  g.font = FONT(1.2 * r);
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText(symbol, x, y + 0.08 * r);
}

function title(g, text, x, y, size, fill = '#ffffff') {
  g.font = FONT(size);
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.lineJoin = 'round';
  g.strokeStyle = '#2b2440';
  g.lineWidth = 0.16 * size;
  g.strokeText(text, x, y);
  g.fillStyle = fill;
  g.fillText(text, x, y);
}

function disc(g, x, y, r, color) {
  g.fillStyle = color;
  g.beginPath();
  g.arc(x, y, r, 0, 2 * Math.PI);
  g.fill();
}

const MURAL_ART = {
  hodl: (g, w, h) => {
    title(g, 'HODL', 0.42 * w, 0.52 * h, 190);
    coin(g, 0.82 * w, 0.5 * h, 110, '#f7931a', '₿');
  },
  btc: (g, w, h) => {
    coin(g, 0.22 * w, 0.5 * h, 120, '#f7931a', '₿');
    coin(g, 0.5 * w, 0.5 * h, 100, '#6f86ee', 'Ξ');
    coin(g, 0.76 * w, 0.5 * h, 90, '#d9b847', 'Ð');
  },
  vorna: (g, w, h) => {
    const cx = 0.2 * w, cy = 0.5 * h;
    disc(g, cx, cy, 120, '#ffcf3f');
    g.fillStyle = '#2b2440';
    g.fillRect(cx - 70, cy - 70, 140, 34);
    g.fillRect(cx - 17, cy - 70, 34, 130);
    title(g, 'VORNA', 0.62 * w, 0.5 * h, 150, '#ffe36b');
  },
  moon: (g, w, h) => {
    g.fillStyle = 'rgba(255,255,255,0.8)';
    for (let i = 0; i < 40; i++) g.fillRect((97 * i) % w, (53 * i) % h, 4, 4);
    disc(g, 0.82 * w, 0.42 * h, 100, '#ffe9a8');
    title(g, 'TO THE MOON', 0.4 * w, 0.55 * h, 96, '#ffe36b');
  },
  zivor: (g, w, h) => {
    g.strokeStyle = '#1fae9c';
    g.lineWidth = 56;
    g.lineCap = 'round';
    g.beginPath();
    g.moveTo(90, 0.7 * h);
    g.bezierCurveTo(280, 0.1 * h, 460, 0.95 * h, 680, 0.4 * h);
    g.stroke();
    disc(g, 700, 0.36 * h, 62, '#1fae9c');
    g.fillStyle = '#ffcf1f';
    g.beginPath();
    g.arc(700, 0.24 * h, 46, Math.PI, 2 * Math.PI);
    g.fill();
    disc(g, 722, 0.36 * h, 18, '#ffffff');
    disc(g, 728, 0.36 * h, 9, '#1b1630');
    title(g, 'MINE ON', 0.82 * w, 0.78 * h, 70);
  },
};

function drawMural(g, kind, w, h) {
  const [from, to] = GRADIENTS[kind];
  g.fillStyle = withStops(g.createLinearGradient(0, 0, w, h), [[0, from], [1, to]]);
  roundRect(g, 8, 8, w - 16, h - 16, 40);
  g.fill();
  g.strokeStyle = 'rgba(255,255,255,0.7)';
  g.lineWidth = 10;
  g.stroke();
  g.save();
  MURAL_ART[kind](g, w, h);
  g.restore();
}

export const muralAtlas = (rows) => once('murals', () => canvasTex(MURAL_W, MURAL_H * rows, (g) => {
  MURALS.slice(0, rows).forEach((kind, row) => {
    g.save();
    g.translate(0, row * MURAL_H);
    g.beginPath();
    g.rect(0, 0, MURAL_W, MURAL_H);
    g.clip();
    drawMural(g, kind, MURAL_W, MURAL_H);
    g.restore();
  });
}));

// The trench wall: a grassy cap above texture height grassV (the core's), concrete boards below.
export const wallTex = (grassV) => once('wall', () => repeating(canvasTex(512, 512, (g, w, h) => {
  const r = scribble(5);
  const top = (1 - grassV) * h;
  g.fillStyle = '#8acb63';
  g.fillRect(0, 0, w, top);
  for (let i = 0; i < 700; i++) {
    g.fillStyle = r() < 0.5 ? 'rgba(70,130,55,0.35)' : 'rgba(225,245,200,0.4)';
    g.fillRect(r() * w, r() * (top - 14), 2, 3);
  }
  g.fillStyle = '#e8dfcc';
  g.fillRect(0, top - 14, w, 14);
  g.fillStyle = '#ff8a5c';
  g.fillRect(0, top - 4, w, 4);
  g.fillStyle = withStops(g.createLinearGradient(0, top, 0, h), [[0, '#e9e3d8'], [0.6, '#d8d0c2'], [1, '#a89c88']]);
  g.fillRect(0, top, w, h - top);
  g.fillStyle = '#ff8a5c';
  g.fillRect(0, top + 22, w, 26);
  g.fillStyle = '#3fb7c9';
  g.fillRect(0, top + 52, w, 8);
  for (let x = 0, i = 0; x < w; x += 128, i++) {
    g.fillStyle = i % 2 ? 'rgba(150,130,100,0.12)' : 'rgba(255,250,240,0.18)';
    g.fillRect(x, top, 128, h - top);
    g.fillStyle = 'rgba(110,90,60,0.45)';
    g.fillRect(x, top, 5, h - top);
  }
  g.fillStyle = 'rgba(120,110,95,0.16)';
  for (let y = top + 70; y < h - 56; y += 22) g.fillRect(0, y, w, 2);
  g.fillStyle = 'rgba(80,72,60,0.35)';
  for (let y = top + 90; y < h - 60; y += 66)
    for (let x = 64; x < w; x += 128) {
      g.beginPath();
      g.arc(x, y, 3, 0, 2 * Math.PI);
      g.fill();
    }
  for (let i = 0; i < 40; i++) {
    const alpha = 0.05 + 0.08 * r(), x = r() * w, y = top + 50 + r() * (h - top - 50);
    const sw = 3 + 6 * r(), sh = 30 + 120 * r();
    g.fillStyle = `rgba(150,130,100,${alpha})`;
    g.fillRect(x, y, sw, sh);
  }
  g.fillStyle = 'rgba(90,70,50,0.35)';
  g.fillRect(0, h - 56, w, 56);
}), THREE.RepeatWrapping, THREE.ClampToEdgeWrapping));

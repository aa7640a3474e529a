// The valley's textures, each made once and shared. Those that cost more to paint than to decode come
// from the forge as pictures (the grass, the asphalt, the ripples, the trench wall, the environment
// light); the rest are drawn
// on canvases; the path and the expressway use the page's own random and vary a little.
import { THREE, bitmapTex, canvasTex, withStops } from './kit.js';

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

// The forge's pictures by name, decoded off the main thread while the models load.
const FORGED = ['grass', 'asphalt', 'ripples', 'wall', 'environment'];
const forged = {};
export function loadForgedTextures() {
  const loader = new THREE.ImageBitmapLoader()
    .setOptions({ imageOrientation: 'flipY', premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  return Promise.all(FORGED.map(async (name) => { forged[name] = await loader.loadAsync(`assets/textures/${name}.webp`); }));
}

function forgedTex(name) {
  if (!forged[name]) throw new Error(`the texture ${name} was used before it loaded`);
  return bitmapTex(forged[name]);
}

export const grassTex = () => once('grass', () => repeating(forgedTex('grass')));
export const asphaltTex = () => once('asphalt', () => repeating(forgedTex('asphalt')));

// Ripple directions, as a normal map (data, not colour).
export const waterNormalTex = () => once('waterNormal', () => {
  const tex = repeating(forgedTex('ripples'));
  tex.colorSpace = THREE.NoColorSpace;
  tex.repeat.set(2.5, 2.5);
  return tex;
});

// The environment light, prefiltered by the forge in the layout the PBR materials read as it is.
export const environmentTex = () => once('environment', () => {
  const tex = forgedTex('environment');
  Object.assign(tex, {
    mapping: THREE.CubeUVReflectionMapping, generateMipmaps: false, anisotropy: 1,
    minFilter: THREE.LinearFilter, magFilter: THREE.LinearFilter,
  });
  return tex;
});

// The trench wall: a grassy cap above the core's grass height, concrete boards below.
export const wallTex = () => once('wall', () => repeating(forgedTex('wall'), THREE.RepeatWrapping, THREE.ClampToEdgeWrapping));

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

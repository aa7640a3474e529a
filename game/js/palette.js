// What tells the marks of a run apart: each villain kind has a shape of its own (on the minimap and
// in its ring), and a colour-vision setting moves the colours that must differ (villain kinds,
// power-ups, the minimap's body and gold coin) to a palette that stays apart for that vision. The
// default palette is the core's own colours.
import { settings } from './settings.js';

// By kind key: the corners of its outline (0: round) and the outline's turn in radians; a hollow
// kind is a ring on the minimap and a dashed ring round its body.
export const KIND_SHAPES = {
  banker: { corners: 4, turn: Math.PI / 4 },  // square
  sec: { corners: 3, turn: Math.PI / 2 },     // triangle, pointing up
  irs: { corners: 0, turn: 0, hollow: true }, // ring
  fed: { corners: 0, turn: 0 },               // disc
};

// Safe for red-green vision (deuteranopia, protanopia): the Okabe–Ito colours.
const RED_GREEN = {
  kinds: { banker: '#d55e00', sec: '#f0e442', irs: '#56b4e9', fed: '#cc79a7' },
  pu: ['#f0e442', '#56b4e9', '#cc79a7', '#ffffff', '#d55e00'],
  body: '#0072b2',
  gold: '#f0e442',
};
// Safe for blue-yellow vision: reds, pinks, teal and white.
const BLUE_YELLOW = {
  kinds: { banker: '#e0301e', sec: '#ff9ed2', irs: '#009e95', fed: '#ffffff' },
  pu: ['#ff6e6e', '#009e95', '#ff9ed2', '#ffffff', '#c00000'],
  body: '#e0301e',
  gold: '#ff9ed2',
};
const PALETTES = { deuteranopia: RED_GREEN, protanopia: RED_GREEN, tritanopia: BLUE_YELLOW };

const palette = () => PALETTES[settings.colourVision] ?? null;

// A villain kind's colour: `fallback` is the core's.
export const kindColour = (key, fallback) => palette()?.kinds[key] ?? fallback;
// A power-up's colour by its index in PU.
export const puColour = (i, fallback) => palette()?.pu[i] ?? fallback;
export const bodyColour = (fallback) => palette()?.body ?? fallback;
export const goldColour = (fallback) => palette()?.gold ?? fallback;

// A kind's mark at (x, y) with radius r on a 2D canvas context, filled (or, hollow, stroked) in
// `colour` and edged in dark so that it stands out from any ground.
export function drawKindMark(g, key, x, y, r, colour) {
  const { corners, turn, hollow } = KIND_SHAPES[key];
  g.beginPath();
  if (!corners) g.arc(x, y, r, 0, 2 * Math.PI);
  for (let i = 0; i < corners; i++) {
    const a = turn + (i * 2 * Math.PI) / corners;
    g.lineTo(x + r * Math.cos(a), y - r * Math.sin(a));
  }
  g.closePath();
  g.lineJoin = 'round';
  g.strokeStyle = EDGE;
  g.lineWidth = hollow ? 6 : 2;
  g.stroke();
  if (hollow) {
    g.strokeStyle = colour;
    g.lineWidth = 3;
    g.stroke();
  } else {
    g.fillStyle = colour;
    g.fill();
  }
}
const EDGE = '#1c1430';

// The colour `hex` made light enough to read at 4.5:1 on `plate` (the darkest a text's translucent
// backing can turn out, over white): mixed toward white in small steps until it is.
export function readableOn(hex, plate) {
  const rgb = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
  const lum = (c) => {
    const [r, g2, b] = c.map((v) => {
      const s = v / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g2 + 0.0722 * b;
  };
  if (!/^#[0-9a-f]{6}$/i.test(hex)) return hex;
  const back = lum(rgb(plate));
  let c = rgb(hex);
  for (let i = 0; i < 30 && (lum(c) + 0.05) / (back + 0.05) < 4.5; i++) c = c.map((v) => v + (255 - v) * 0.1);
  return `#${c.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('')}`;
}

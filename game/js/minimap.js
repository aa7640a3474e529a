// The minimap: the core's map picture, drawn once, under the live marks of the 170 m round the head,
// turned with the camera so that its forward points up.
const RANGE = 170;         // metres from the centre to the rim
const GOLD_REACH = RANGE - 6;
import { drawKindMark, bodyColour, goldColour } from './palette.js';

const BODY = '#4cc76a', BODY_EDGE = '#1c1430', GOLD = '#ffd700';
const VILLAIN_PX = 8;  // a villain's mark, in canvas pixels: its shape must read at the minimap's size
// The body at its true width is under a pixel here: it is drawn at least BODY_PX wide, edged on each
// side by EDGE_PX of dark so that it stands out from the grass and the roads alike (canvas pixels).
const BODY_PX = 4, EDGE_PX = 1.5;

export class Minimap {
  // canvas: the HUD's minimap; picture: { rgb, size } of the whole valley inside the firewall of
  // half-width `edge` metres.
  constructor(canvas, { rgb, size }, edge) {
    this.canvas = canvas;
    this.g = canvas.getContext('2d');
    this.edge = edge;
    this.base = document.createElement('canvas');
    this.base.width = this.base.height = size;
    const image = new ImageData(size, size);
    for (let i = 0, n = size * size; i < n; i++) {
      image.data.set(rgb.subarray(3 * i, 3 * i + 3), 4 * i);
      image.data[4 * i + 3] = 255;
    }
    this.base.getContext('2d').putImageData(image, 0, 0);
  }

  // m: { x, z (the head), yaw, body (x, y, z, gap per point), bodyCount, R, crates (x, y, z, … per
  // crate, `crateStride` floats each), crateCount, villains: [[x, z, kind key, colour], …], gold: [x, z] or null }
  draw(m) {
    const { g, canvas: { width: s } } = this;
    const k = s / (2 * RANGE), c = Math.cos(m.yaw), n = Math.sin(m.yaw);
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.clearRect(0, 0, s, s);
    g.save();
    g.beginPath();
    g.arc(s / 2, s / 2, s / 2, 0, 2 * Math.PI);
    g.clip();
    // World (x, z) to the turned frame: the offset from the head, rotated by the camera's yaw.
    const a = -k * c, b = -k * n, cc = k * n, d = -k * c;
    const e = s / 2 - (a * m.x + cc * m.z), f = s / 2 - (b * m.x + d * m.z);
    g.setTransform(a, b, cc, d, e, f);
    g.drawImage(this.base, -this.edge, -this.edge, 2 * this.edge, 2 * this.edge);
    this.body(m, k);
    g.fillStyle = '#ffffff';
    for (let i = 0; i < m.crateCount; i++) {
      const c = i * m.crateStride;
      g.fillRect(m.crates[c] - 2.5, m.crates[c + 2] - 2.5, 5, 5);
    }
    if (m.gold) {
      const clampTo = (v) => Math.max(-GOLD_REACH, Math.min(GOLD_REACH, v));
      this.disc(m.x + clampTo(m.gold[0] - m.x), m.z + clampTo(m.gold[1] - m.z), 6, goldColour(GOLD));
    }
    // The villains' marks upright on the screen, whatever the map's turn: their shapes tell them apart.
    g.setTransform(1, 0, 0, 1, 0, 0);
    for (const [x, z, key, colour] of m.villains) drawKindMark(g, key, a * x + cc * z + e, b * x + d * z + f, VILLAIN_PX, colour);
    g.restore();
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.fillStyle = '#ffffff';
    g.beginPath();
    g.moveTo(s / 2, s / 2 - 9);
    g.lineTo(s / 2 - 6, s / 2 + 6);
    g.lineTo(s / 2 + 6, s / 2 + 6);
    g.closePath();
    g.fill();
  }

  // k: canvas pixels per metre.
  body({ body, bodyCount, R }, k) {
    const { g } = this;
    g.lineCap = g.lineJoin = 'round';
    g.beginPath();
    for (let i = 0; i < bodyCount; i++) {
      const x = body[4 * i], z = body[4 * i + 2];
      if (i === 0 || body[4 * i + 3]) g.moveTo(x, z);  // a wrap break starts a new line
      else g.lineTo(x, z);
    }
    const width = Math.max(BODY_PX / k, 2 * R);
    g.strokeStyle = BODY_EDGE;
    g.lineWidth = width + (2 * EDGE_PX) / k;
    g.stroke();
    g.strokeStyle = bodyColour(BODY);
    g.lineWidth = width;
    g.stroke();
  }

  disc(x, z, r, colour) {
    const { g } = this;
    g.fillStyle = colour;
    g.beginPath();
    g.arc(x, z, r, 0, 2 * Math.PI);
    g.fill();
  }
}

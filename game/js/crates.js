// The power-up crates on screen: a pool of crate meshes placed each frame where the core says, each
// dressed in the materials of its power-up: its icon on the faces, its colour (the player's
// colour-vision palette's) on the box and the glow.
import { THREE, mat, mesh, rbox, canvasTex, glowSprite, mergeGeometries, whiteTex } from './kit.js';
import { puColour } from './palette.js';

// The power-up's icon on a dark square.
function faceTex(icon) {
  return canvasTex(128, 128, (g, w, h) => {
    g.fillStyle = '#2b2440';
    g.fillRect(0, 0, w, h);
    g.font = '82px "Segoe UI Emoji", "Apple Color Emoji", sans-serif';
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText(icon, w / 2, h / 2 + 6);
  });
}

export class CratesView {
  // pus: the core's power-up table ({icon, c} in PU order); crates: its {MAX, FLOATS}, the most crates
  // at once and the floats of each in the frame (x, drawn y, z, power-up index, yaw).
  constructor(scene, pus, { MAX, FLOATS }) {
    this.floats = FLOATS;
    this.pus = pus;
    // The white maps put the box in the plaza's program and the faces in the villains' props'.
    this.mats = pus.map((p) => {
      const face = faceTex(p.icon);
      return {
        box: mat({ map: whiteTex(), spec: 0.6, emissiveIntensity: 0.25 }),
        face: Object.assign(mat({ map: face, emissiveMap: face, emissive: '#ffffff', emissiveIntensity: 0.4 }),
          { roughnessMap: whiteTex(), metalnessMap: whiteTex() }),
        glow: new THREE.Color(),
      };
    });
    // The four side panels as one mesh: one draw a crate for all of them.
    const panels = mergeGeometries([0, 1, 2, 3].map((side) => new THREE.PlaneGeometry(0.95, 0.95)
      .translate(0, 0, 0.61).rotateY(side * Math.PI / 2)));
    this.pool = Array.from({ length: MAX }, () => {
      const g = new THREE.Group();
      g.box = rbox(1.2, 1.2, 1.2, 0.2, this.mats[0].box);
      g.faces = mesh(panels, this.mats[0].face, { cast: false });
      g.glow = glowSprite(this.mats[0].glow, 3.6, 0.45);
      g.add(g.box, g.faces, g.glow);
      g.kind = 0;
      g.visible = false;
      g.name = 'crate';
      scene.add(g);
      return g;
    });
    this.recolour();
  }

  // The power-ups' colours in the player's colour-vision palette, on the crates out now too.
  recolour() {
    this.mats.forEach((m, i) => {
      const colour = puColour(i, this.pus[i].c);
      m.box.color.set(colour);
      m.box.emissive.set(colour);
      m.glow.set(colour);
    });
    for (const g of this.pool) g.glow.material.color.copy(this.mats[g.kind].glow);
  }

  // list: the core's crates, count of them in use; the rest of the pool hides.
  update(list, count) {
    for (let i = 0; i < this.pool.length; i++) {
      const g = this.pool[i];
      g.visible = i < count;
      if (!g.visible) continue;
      const at = this.floats * i, kind = list[at + 3];
      if (kind !== g.kind) this.dress(g, kind);
      g.position.set(list[at], list[at + 1], list[at + 2]);
      g.rotation.y = list[at + 4];
    }
  }

  dress(g, kind) {
    const m = this.mats[kind];
    g.kind = kind;
    g.box.material = m.box;
    g.faces.material = m.face;
    g.glow.material.color.copy(m.glow);
  }
}

// The valley seen from the places a player knows, drawn with the page's own renderer and saved as
// build/shots/world-<name>-<level>.png. Used by the world-view test and the world-shots tool.
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { SHOTS } from './browser.mjs';

export const LEVELS = ['high', 'medium', 'low'];

// Draws one frame at the level given and saves it as build/shots/world-<name>-<level>.png; returns
// the PNG bytes and the frame's draw calls and triangles (shadow pass and bloom included). With a view, the camera
// stands at `eye` looking at `at` (x and z in metres; y in metres above the ground, or absolute with
// `abs`); without one, the frame is the menu's own orbit.
export async function shot(page, name, level, view) {
  const { png, calls, triangles } = await page.evaluate(({ level, view }) => {
    const { game } = window;
    const { THREE } = window.__VN;
    const { info } = game.look.renderer;
    if (game.look.level !== level) game.look.applyGfx(level);
    const counted = (draw) => {
      info.autoReset = false;
      info.reset();
      draw();
      info.autoReset = true;
      const { calls, triangles } = info.render;
      return { png: game.look.renderer.domElement.toDataURL('image/png'), calls, triangles };
    };
    if (!view) return counted(() => game.render(0));
    const terrain = game.worldView.root.getObjectByName('terrain');
    const ray = new THREE.Raycaster();
    const ground = (x, z) => {
      ray.set(new THREE.Vector3(x, 200, z), new THREE.Vector3(0, -1, 0));
      return ray.intersectObject(terrain)[0]?.point.y ?? 0;
    };
    const y = (p) => (p.abs ? p.y : ground(p.x, p.z) + p.y);
    const { eye, at, fov = 60 } = view;
    const e = [eye.x, y(eye), eye.z], a = [at.x, y(at), at.z];
    game.look.update([...e, ...a, fov], new THREE.Vector3(...a));
    return counted(() => game.look.draw());
  }, { level, view });
  const bytes = Buffer.from(png.split(',')[1], 'base64');
  writeFileSync(path.join(SHOTS, `world-${name}-${level}.png`), bytes);
  return { bytes, calls, triangles };
}


// Where each view's camera stands; the menu view is the menu's own orbit.
export const VIEWS = {
  menu: null,
  plaza: { eye: { x: -34, y: 16, z: -40 }, at: { x: 0, y: 1, z: 0 } },
  bridge: { eye: { x: -80, y: 2.5, z: 110 }, at: { x: -50, y: 4, z: 92 } },
  tunnel: { eye: { x: -36, y: 2.5, z: 84 }, at: { x: 0, y: 2, z: 62 } },
  lake: { eye: { x: -178, y: 22, z: 48 }, at: { x: -228, y: 0, z: 4 } },
  city: { eye: { x: 185, y: 28, z: -180 }, at: { x: 240, y: 8, z: -240 } },
  firewall: { eye: { x: 255, y: 6, z: 30 }, at: { x: 288, y: 4, z: 0 } },
};

// The forest view looks at the densest stand of wood trees.
export async function findForest(page) {
  return page.evaluate(() => {
    const { THREE } = window.__VN;
    const trees = [];
    const m = new THREE.Matrix4(), p = new THREE.Vector3();
    for (const g of window.game.worldView.root.children.filter((c) => /^props:(puff\d|CommonTree)/.test(c.name))) {
      const im = g.instances[0];
      for (let i = 0; i < im.placed.length / 16; i += 3) {
        m.fromArray(im.placed, 16 * i);
        p.setFromMatrixPosition(m);
        if (Math.max(Math.abs(p.x), Math.abs(p.z)) < 270) trees.push(p.clone());
      }
    }
    let best = trees[0], most = 0;
    for (const t of trees) {
      const n = trees.filter((u) => u.distanceTo(t) < 25).length;
      if (n > most) [best, most] = [t, n];
    }
    return { eye: { x: best.x + 30, y: 14, z: best.z + 22 }, at: { x: best.x, y: 2, z: best.z } };
  });
}

// A street lamp halfway along the list, its glow, and a view of it close up: its head wears the city's
// shared Emissive material.
export async function findLamp(page) {
  const lamp = await page.evaluate(() => {
    const { THREE } = window.__VN;
    const lamps = window.game.worldView.root.getObjectByName('props:Spotlight_02');
    const head = lamps.instances.find((im) => im.material.name === 'Emissive');
    const m = new THREE.Matrix4().fromArray(head.placed, 16 * Math.floor(head.placed.length / 32));
    return { at: new THREE.Vector3().setFromMatrixPosition(m).toArray(), glow: head.material.emissiveIntensity };
  });
  const [x, y, z] = lamp.at;
  return { glow: lamp.glow, view: { eye: { x: x + 6, y: y + 2, z: z + 6, abs: true }, at: { x, y: y + 5.5, z, abs: true } } };
}

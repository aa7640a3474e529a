// The snake, the coins and a crate as a player sees them, saved as build/shots/snake-<name>.png:
// the chase view, the head close up, a long snake from above, the coins ahead, a crate. Each shot is
// one software-rendered frame (seconds each); the run is stepped without drawing in between.
// Run: node tests/bench/snake-shots.mjs (after the build)
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { serve, launch, openHeld, SHOTS } from '../lib/browser.mjs';

mkdirSync(SHOTS, { recursive: true });
const server = await serve();
const browser = await launch();

// One frame, from the game's own camera, or from `eye` looking at `at` given relative to the head
// (x across the heading, y up, z along it), or to the first crate with `crate`.
async function shot(page, name, rel) {
  const png = await page.evaluate((rel) => {
    const { game } = window;
    const { THREE } = window.__VN;
    if (!rel) game.render(0);
    else {
      game.render(0, false);
      const { header: H, crates } = game.core.views, S = game.core.slots;
      const [ox, oy, oz, h] = rel.crate ? [crates[0], crates[1], crates[2], 0] : [H[S.headX], H[S.headY], H[S.headZ], H[S.headYaw]];
      const fx = Math.sin(h), fz = Math.cos(h);
      const at = (p) => [ox - fz * p.x + fx * p.z, oy + p.y, oz + fx * p.x + fz * p.z];
      const a = at(rel.at);
      game.look.update([...at(rel.eye), ...a, rel.fov ?? 50], new THREE.Vector3(...a));
      game.look.draw();
    }
    return game.look.renderer.domElement.toDataURL('image/png');
  }, rel);
  writeFileSync(path.join(SHOTS, `snake-${name}.png`), Buffer.from(png.split(',')[1], 'base64'));
  console.log(`saved snake-${name}.png`);
}

const run = (page, opts, steps, turn = 0) => page.evaluate(({ opts, steps, turn }) => {
  __VN.start(opts);
  __VN.keys(turn);
  return __VN.step(steps, 1 / 60, false);
}, { opts, steps, turn });

try {
  const page = await openHeld(browser, server.url);
  const only = process.argv.slice(2);
  const wanted = (name) => !only.length || only.includes(name);

  if (wanted('chase') || wanted('head') || wanted('side')) {
    await run(page, { len: 24 }, 100, 0.4);
    if (wanted('chase')) await shot(page, 'chase');
    if (wanted('head')) await shot(page, 'head', { eye: { x: 1.6, y: 1.2, z: 3.4 }, at: { x: 0, y: 0.1, z: 0 }, fov: 45 });
    if (wanted('side')) await shot(page, 'side', { eye: { x: 6, y: 2.5, z: -3 }, at: { x: 0, y: 0, z: -4 }, fov: 50 });
  }
  if (wanted('long')) {
    await run(page, { len: 180 }, 400, 0.5);
    await shot(page, 'long', { eye: { x: 4, y: 30, z: -26 }, at: { x: 0, y: 0, z: -8 }, fov: 55 });
  }
  if (wanted('coins') || wanted('crate')) {
    const crates = await page.evaluate(() => { __VN.start({}); __VN.step(480, 1 / 60, false); return game.core.views.header[game.core.slots.crateCount]; });
    if (wanted('coins')) await shot(page, 'coins');
    if (wanted('crate') && crates) await shot(page, 'crate', { crate: true, eye: { x: 2.5, y: 1.2, z: 3.5 }, at: { x: 0, y: 0, z: 0 }, fov: 50 });
  }
  if (page.errors.length) console.log(`page errors: ${page.errors.join('; ')}`);
} finally {
  await browser.close();
  await server.close();
}

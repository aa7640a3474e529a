// The look on a small valley of kit shapes and instanced props, at each graphics level: a still to look
// at (sky gradient, clouds, fog, soft shadows, no glaring bloom) saved as build/shots/look-<level>.png,
// and the figures of one whole frame. Run: node tests/bench/look-stills.mjs (after the build)
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { launch, SHOTS } from '../lib/browser.mjs';
import { serveLook, openLook } from '../lib/look.mjs';

mkdirSync(SHOTS, { recursive: true });
const server = await serveLook();
const browser = await launch();
try {
  const p = await openLook(browser, server);
  await p.evaluate(async () => {
    const { mat, mesh, rbox, sphere, roundedDisc, glowSprite, instanceProp, loadPropLib } = kit;
    const { scene } = look;
    scene.add(mesh(new THREE.PlaneGeometry(1400, 1400).rotateX(-Math.PI / 2), mat({ color: '#7fb85a' }), { cast: false }));
    const nature = await loadPropLib('nature', '/assets/props/nature.glb');
    const spots = (n, ring) => Array.from({ length: n }, (_, i) => {
      const a = i * 2.399, d = ring + (i % 7) * 9;
      return { x: Math.sin(a) * d, y: 0, z: -Math.abs(Math.cos(a) * d) + 10, ry: i, s: 0.8 + (i % 5) * 0.1 };
    });
    scene.add(instanceProp(nature.CommonTree_1, spots(60, 20)), instanceProp(nature.Pine_2, spots(80, 120)),
      instanceProp(nature.Rock_Medium_1, spots(12, 12)));
    const box = rbox(3, 3, 3, 0.4, mat({ color: '#e0584a', spec: 0.6 }));
    box.position.set(-4, 1.5, 8);
    const ball = sphere(1.4, mat({ color: '#ffd23f', metal: 0.6, rough: 0.3 }), 1, 1, 1);
    ball.position.set(3, 1.4, 10);
    const coin = mesh(roundedDisc(1, 0.2), mat({ color: '#f7931a', emissive: '#f7931a', emissiveIntensity: 0.3, spec: 0.8 }));
    coin.rotation.x = Math.PI / 2;
    coin.position.set(0, 2.2, 14);
    const glow = glowSprite('#ffd36b', 4);
    glow.position.copy(coin.position);
    scene.add(box, ball, coin, glow);
    await textures.loadForgedTextures();
    look.useEnvironment(textures.environmentTex());
    look.resize();
  });
  for (const level of ['high', 'medium', 'low']) {
    const f = await p.evaluate((lv) => {
      const { info } = look.renderer;
      look.applyGfx(lv);
      look.update([0, 7, 32, 0, 12, -120, 60], new THREE.Vector3());
      look.draw(); // compiles what the level needs
      info.autoReset = false;
      info.reset();
      const t0 = performance.now();
      look.draw();
      const ms = performance.now() - t0;
      info.autoReset = true;
      return { calls: info.render.calls, triangles: info.render.triangles, ms };
    }, level);
    console.log(`${level}: ${f.calls} draw calls, ${f.triangles} triangles, ${f.ms.toFixed(1)} ms to issue the frame`);
    await p.screenshot({ path: path.join(SHOTS, `look-${level}.png`), timeout: 120000 });
  }
  if (p.errors.length) throw new Error(`the page complained:\n${p.errors.join('\n')}`);
} finally {
  await browser.close();
  await server.close();
}

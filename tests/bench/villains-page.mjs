// The regulators on the page: the main thread's time to animate twelve bodies (mixers, toy
// proportions, bone matrices) and the draw calls of a busy frame (twelve villains, coins, crates) at
// each graphics level, shadow pass included. Run: node tests/bench/villains-page.mjs
import { serve, launch, open } from '../lib/browser.mjs';

const server = await serve();
const browser = await launch();
try {
  const page = await open(browser, server.url + '?test');
  await page.waitForFunction(() => window.__VN?.ready(), null, { timeout: 300000 });
  await page.evaluate(() => { window.requestAnimationFrame = () => 0; });
  const f = await page.evaluate(() => {
    __VN.start({ seed: 3, x: 40, z: 150, heading: 0, len: 60 });
    __VN.step(1, 1 / 60, false);
    const s = __VN.snap();
    ['banker', 'sec', 'irs', 'fed'].forEach((kind, k) => {
      for (let i = 0; i < 3; i++) {
        const a = s.heading + (k * 3 + i - 5.5) * 0.12;
        __VN.spawn(kind, s.x + Math.sin(a) * (22 + 4 * i), s.z + Math.cos(a) * (22 + 4 * i));
      }
    });
    __VN.step(80, 1 / 60, false);
    const g = __VN.game, v = g.villains, { header: H, villains } = g.core.views, S = g.core.slots;
    const count = H[S.villainCount];
    const skinned = [];
    for (const b of v.bodies.values()) b.m.model.traverse((o) => { if (o.isSkinnedMesh) skinned.push(o); });
    const N = 200;
    let t0 = performance.now();
    for (let i = 0; i < N; i++) v.update(villains, count, H[S.villainClock]);
    const mixer = (performance.now() - t0) / N;
    t0 = performance.now();
    for (let i = 0; i < N; i++) for (const m of skinned) { m.skeleton.update(); }
    const bones = (performance.now() - t0) / N;
    const { look } = g, { info } = look.renderer;
    const calls = {};
    for (const level of ['high', 'medium', 'low']) {
      look.applyGfx(level);
      g.render(1 / 60);
      info.autoReset = false;
      info.reset();
      g.render(1 / 60);
      calls[level] = info.render.calls;
      for (const b of v.bodies.values()) for (const grp of b.groups) grp.visible = false;
      info.reset();
      look.draw();
      calls[`${level} without villains`] = info.render.calls;
      info.autoReset = true;
    }
    return { bodies: v.bodies.size, count, mixer, bones, calls };
  });
  console.log(`${f.bodies} bodies: ${f.mixer.toFixed(2)} ms mixers and toy proportions, ${f.bones.toFixed(2)} ms bone matrices per frame`);
  console.log('busy frame draw calls:', JSON.stringify(f.calls));
  if (page.errors.length) console.log('page errors:', page.errors);
} finally {
  await browser.close();
  await server.close();
}

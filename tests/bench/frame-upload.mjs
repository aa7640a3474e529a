// What the snake and the coins cost the page per frame, the snake at the length cap: the core's whole
// render (camera, frame description, the tube's rebuild, the coin instances); the views' updates, which
// hand three.js the core's views as they are, against copying the rings; the uploads to the GPU.
// Run: node tests/bench/frame-upload.mjs (after the build)
import { serve, launch, openHeld } from '../lib/browser.mjs';

const server = await serve();
const browser = await launch();
try {
  const page = await openHeld(browser, server.url);
  const figures = await page.evaluate(() => {
    const { game } = window, { THREE } = window.__VN;
    __VN.start({ len: 180 });
    __VN.keys(0.5);
    __VN.step(300, 1 / 60, false);
    const view = game.view, core = game.core, S = core.slots;
    const N = 200;
    const time = (fn) => {
      fn();
      const t0 = performance.now();
      for (let i = 0; i < N; i++) fn(i);
      return (performance.now() - t0) / N * 1000;
    };
    const H = core.views.header;
    const rings = H[S.tubeRings];
    const render = time(() => core.render(0, performance.now()));
    const update = time(() => view.update(core.views, H, S, 0));
    // for comparison: copying the rings' valid fronts into buffers of the page's own
    const names = ['tubePositions', 'tubeNormals', 'tubeShadow'];
    const fronts = [rings * view.ringFloats, rings * view.ringFloats, rings * 6];
    const own = names.map((name) => new Float32Array(core.views[name].length));
    const copy = time(() => names.forEach((name, i) => own[i].set(core.views[name].subarray(0, fronts[i]))));
    // an upload: the objects drawn on their own with fresh data each time, less the same draws
    // without it and less the update that marked it
    const r = game.look.renderer, camera = new THREE.PerspectiveCamera(50, 1, 0.1, 10);
    const uploadOf = (objects, refresh, refreshCost) => {
      const scene = new THREE.Scene(), homes = objects.map((o) => o.parent);
      scene.add(...objects);
      const fresh = time(() => { refresh(); r.render(scene, camera); });
      const stale = time(() => r.render(scene, camera));
      objects.forEach((o, i) => homes[i].add(o));
      return fresh - stale - refreshCost;
    };
    const upload = uploadOf([view.body], () => view.update(core.views, H, S, 0), update);
    const coinsView = game.coins;
    const coins = coinsView.meshes.reduce((n, im) => n + im.count, 0);
    const coinUpdate = time(() => coinsView.update(core.views.coins, H, S));
    const coinUpload = uploadOf(coinsView.meshes, () => coinsView.update(core.views.coins, H, S), coinUpdate);
    return { rings, render, update, copy, upload, coins, coinUpdate, coinUpload };
  });
  const us = (v) => `${v.toFixed(1)} µs`;
  console.log(`tube at the cap: ${figures.rings} rings`);
  console.log(`core render (camera, frame description, tube rebuild, coin instances): ${us(figures.render)}`);
  console.log(`snake view update (the core's views as the buffers, head, looks): ${us(figures.update)}; copying the rings instead would add ${us(figures.copy)}`);
  console.log(`GPU upload of the tube's positions and normals: ${us(figures.upload)}`);
  console.log(`coins: ${figures.coins} instances drawn; update ${us(figures.coinUpdate)}, GPU upload ${us(figures.coinUpload)}`);
  if (page.errors.length) console.log(`page errors: ${page.errors.join('; ')}`);
} finally {
  await browser.close();
  await server.close();
}

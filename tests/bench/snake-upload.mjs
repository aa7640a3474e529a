// What the snake costs the page per frame at the length cap: the core's whole render (camera, frame
// description, the tube's rebuild); the view's update, which hands three.js the core's views as they
// are, against copying the rings; the upload to the GPU (the tube drawn alone, fresh or not).
// Run: node tests/bench/snake-upload.mjs (after the build)
import { serve, launch, openHeld } from '../lib/browser.mjs';

const server = await serve();
const browser = await launch();
try {
  const page = await openHeld(browser, server.url);
  const figures = await page.evaluate(() => {
    const { game, THREE } = { game: window.game, THREE: window.__VN.THREE };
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
    // the upload: the tube drawn on its own, fresh each time or not
    const scene = new THREE.Scene(), camera = new THREE.PerspectiveCamera(50, 1, 0.1, 10);
    const solo = new THREE.Mesh(view.body.geometry, new THREE.MeshBasicMaterial());
    solo.frustumCulled = false;
    scene.add(solo);
    const r = game.look.renderer;
    const fresh = time(() => { view.update(core.views, H, S, 0); r.render(scene, camera); });
    const stale = time(() => r.render(scene, camera));
    return { rings, render, update, copy, upload: fresh - stale - update };
  });
  const us = (v) => `${v.toFixed(1)} µs`;
  console.log(`tube at the cap: ${figures.rings} rings`);
  console.log(`core render (camera, frame description, tube rebuild): ${us(figures.render)}`);
  console.log(`view.update (the core's views as the buffers, head, looks): ${us(figures.update)}; copying the rings instead would add ${us(figures.copy)}`);
  console.log(`GPU upload of positions and normals: ${us(figures.upload)}`);
  if (page.errors.length) console.log(`page errors: ${page.errors.join('; ')}`);
} finally {
  await browser.close();
  await server.close();
}

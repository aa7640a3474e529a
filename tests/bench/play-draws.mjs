// What each thing on screen costs in play at each graphics level: the draw calls and triangles of
// the main and the shadow pass, by object (its first named ancestor below the scene), averaged over
// an autopilot run sampled each second; and the frames with the most draw calls and triangles, by object.
// Run: node tests/bench/play-draws.mjs [seconds] (after the build)
import { serve, launch, openHeld } from '../lib/browser.mjs';
import { drawOnePixel } from './one-pixel.mjs';

const SECONDS = Number(process.argv[2] ?? 20);
const LEVELS = (process.argv[3] ?? 'high,medium,low').split(',');

const server = await serve();
const browser = await launch();
try {
  const page = await openHeld(browser, server.url, '?test&auto', 'play');
  await drawOnePixel(page);
  for (const level of LEVELS) {
    const { mean: rows, most } = await page.evaluate(({ level, seconds }) => {
      const { game } = window;
      const { renderer, camera: eye } = game.look;
      const { info } = renderer;
      const byName = new Map();
      // the nearest named one of the object and its ancestors, else its type
      const nameOf = (o) => {
        for (let p = o; p && !p.isScene; p = p.parent) if (p.name) return p.name.replace(/:faces$/, '');
        return o.type;
      };
      const direct = renderer.renderBufferDirect;
      renderer.renderBufferDirect = function (camera, scene, geometry, material, object, group) {
        const calls = info.render.calls, triangles = info.render.triangles;
        direct.apply(this, arguments);
        const pass = camera === eye ? 'main' : camera.isOrthographicCamera && material.isMeshDepthMaterial ? 'shadow' : 'other';
        const key = `${pass} ${nameOf(object)}`;
        const row = byName.get(key) ?? { calls: 0, triangles: 0 };
        row.calls += info.render.calls - calls;
        row.triangles += info.render.triangles - triangles;
        byName.set(key, row);
      };
      __VN.reset({ auto: true, run: 7 });
      game.look.applyGfx(level);
      // the frames with the most draw calls and the most triangles, by object
      const most = { calls: { total: -1, rows: [] }, triangles: { total: -1, rows: [] } };
      for (let s = 0; s < seconds; s++) {
        __VN.step(59, 1 / 60, false);
        const before = new Map([...byName].map(([key, r]) => [key, { ...r }]));
        game.frame(1 / 60, window.__readInput());
        for (const measure of ['calls', 'triangles']) {
          const rows = [...byName].map(([key, r]) => ({ key, n: r[measure] - (before.get(key)?.[measure] ?? 0) })).filter((r) => r.n);
          const total = rows.reduce((n, r) => n + r.n, 0);
          if (total > most[measure].total) most[measure] = { total, rows };
        }
      }
      renderer.renderBufferDirect = direct;
      return {
        mean: [...byName].map(([key, r]) => ({ key, calls: r.calls / seconds, triangles: r.triangles / seconds })),
        most,
      };
    }, { level, seconds: SECONDS });
    rows.sort((a, b) => b.calls - a.calls || b.triangles - a.triangles);
    const total = (pass) => rows.filter((r) => r.key.startsWith(pass)).reduce((t, r) => [t[0] + r.calls, t[1] + r.triangles], [0, 0]);
    console.log(`${level}: main ${total('main').map(Math.round).join(' calls, ')} triangles; shadow ${total('shadow').map(Math.round).join(' calls, ')} triangles; other ${total('other').map(Math.round).join(' calls, ')} triangles`);
    for (const r of rows) console.log(`  ${r.key.padEnd(40)} ${r.calls.toFixed(1).padStart(6)} calls ${Math.round(r.triangles).toString().padStart(8)} triangles`);
    for (const [measure, { total, rows: frame }] of Object.entries(most)) {
      console.log(`  the frame with the most ${measure}, ${total}: ${frame.sort((a, b) => b.n - a.n).map((r) => `${r.key} ${r.n}`).join(', ')}`);
    }
  }
  if (page.errors.length) console.log(`page errors: ${page.errors.join('; ')}`);
} finally {
  await browser.close();
  await server.close();
}

// The valley on screen: the world view built from the core's meshes, and a few of the places a player
// knows drawn with the page's own renderer (saved as build/shots/world-*.png).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { SHOTS } from './lib/browser.mjs';
import { gamePageForFile } from './lib/file-page.mjs';
import { shot, findLamp, VIEWS } from './lib/world-shots.mjs';

let page;
gamePageForFile('?test', (booted) => {
  page = booted;
  mkdirSync(SHOTS, { recursive: true });
});

test('the world view holds the valley, its structures and its props', async () => {
  const info = await page.evaluate(() => {
    const { root, timing } = window.game.worldView;
    const names = root.children.map((c) => c.name);
    const meshes = (name) => root.getObjectByName(name)?.children.map((c) => c.name) ?? [];
    return { names, roads: meshes('roads'), structures: meshes('structures'), water: meshes('water'), timing };
  });
  for (const name of ['terrain', 'water', 'firewall', 'lane:express', 'roads', 'structures', 'trench-walls', 'plaza']) {
    assert.ok(info.names.includes(name), `world has ${name}`);
  }
  assert.deepEqual(info.roads, ['roads:kerbs', 'roads:asphalt', 'roads:paths', 'roads:white', 'roads:yellow']);
  assert.deepEqual(info.water, ['water:streams', 'water:lake']);
  assert.ok(info.structures.includes('structures:solid') && info.structures.includes('structures:sign'));
  for (const prop of ['props:Fountain_03', 'props:Palm_03', 'props:puff0', 'props:Spotlight_02', 'props:deer']) {
    assert.ok(info.names.includes(prop), `world has ${prop}`);
  }
  assert.deepEqual(page.errors, []);
  console.log(`world view: core meshes ${info.timing.coreMs.toFixed(0)} ms, page build ${info.timing.pageMs.toFixed(0)} ms`);
});

test("the city's street lamps glow", async () => {
  const { glow } = await findLamp(page);
  assert.ok(glow > 0.3, `lamp glow ${glow}`);
});

test('a hidden occluder sinks its instance and grows back', async () => {
  const scales = await page.evaluate(() => {
    const view = window.game.worldView;
    const o = view.occluders.findIndex((x) => x);
    const { g, i } = view.occluders[o];
    const height = () => {
      const m = new window.__VN.THREE.Matrix4();
      m.fromArray(g.instances[0].placed, 16 * i);
      return new window.__VN.THREE.Vector3().setFromMatrixScale(m).y;
    };
    const full = height();
    view.fadeOccluder(o, 0);
    const sunk = height();
    view.fadeOccluder(o, 1);
    return { full, sunk, back: height() };
  });
  assert.ok(scales.sunk < scales.full * 0.05, `sunk to ${scales.sunk} from ${scales.full}`);
  assert.equal(scales.back.toFixed(6), scales.full.toFixed(6));
});

test('the world view moves its own firewall grid and water ripples with the frame time', async () => {
  const got = await page.evaluate(() => {
    const view = window.game.worldView;
    const { firewall, stream, lake } = view.materials;
    const before = [firewall.uniforms.t.value, ...stream.normalMap.offset.toArray()];
    view.update(0.5);
    view.update(0.5);
    const after = [firewall.uniforms.t.value, ...stream.normalMap.offset.toArray()];
    return { moved: after.map((v, i) => v - before[i]), shared: lake.normalMap === stream.normalMap };
  });
  assert.equal(got.shared, true);
  assert.equal(got.moved[0], 1);
  assert.ok(Math.abs(got.moved[1] - 0.012) < 1e-12 && Math.abs(got.moved[2] - 0.007) < 1e-12, String(got.moved));
});

// One view at each level here; every view at every level is the world-shots tool's (tests/bench).
test('the valley draws at every graphics level without errors', async () => {
  const views = { high: 'plaza', medium: 'bridge', low: 'city' };
  for (const [level, name] of Object.entries(views)) {
    const { bytes, calls } = await shot(page, name, level, VIEWS[name]);
    assert.ok(bytes.length > 50000, `${name} at ${level} is a real picture (${bytes.length} bytes)`);
    console.log(`${name} at ${level}: ${calls} draw calls`);
  }
  assert.deepEqual(page.errors, []);
});

test('every level keeps the skyline: the towers in view stand drawn at whatever reach', async () => {
  const got = await page.evaluate(async () => {
    const { THREE, game } = window.__VN;
    const { GFX } = await import('/js/look.js');
    const camera = new THREE.PerspectiveCamera(60, 16 / 9, 0.1, 2400);
    camera.position.set(60, 30, -60);
    camera.lookAt(240, 8, -240);
    camera.updateMatrixWorld();
    const view = new THREE.Frustum().setFromProjectionMatrix(
      new THREE.Matrix4().multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse));
    const sphere = new THREE.Sphere(), centre = new THREE.Vector3();
    const towers = game.worldView.propGroups.filter((g) => g.skyline);
    return {
      kinds: towers.map((g) => g.name).sort(),
      levels: Object.keys(GFX).map((level) => {
        game.worldView.prepare(camera, game.look.shadowView(), GFX[level]);
        let inView = 0, drawn = 0;
        for (const g of towers) {
          for (let i = 0; i < g.casting.length; i++) {
            if (view.intersectsSphere(sphere.set(centre.fromArray(g.bounds, 4 * i), g.bounds[4 * i + 3]))) inView++;
          }
          drawn += g.near.n;
        }
        return [level, inView, drawn];
      }),
    };
  });
  assert.ok(got.kinds.includes('props:Regular_Building_TwistedTower_Large'), got.kinds.join());
  for (const [level, inView, drawn] of got.levels) {
    assert.ok(inView > 0 && drawn >= inView, `${level}: ${drawn} of the ${inView} towers in view drawn`);
  }
});

test('a mesh across the valley draws, for the camera and for the sun, only the cells they see', async () => {
  const got = await page.evaluate(() => {
    const { THREE, game } = window.__VN;
    const solid = game.worldView.root.getObjectByName('structures:solid');
    const { geometry } = solid, index = geometry.index.array, position = geometry.attributes.position;
    const triangles = solid._geometryInfo.reduce((n, g) => n + g.count / 3, 0);
    const seen = new THREE.Frustum(), box = new THREE.Box3(), p = new THREE.Vector3();
    // what the camera given sees of the batch's triangles, and what the batch draws for it
    const pass = (camera) => {
      camera.updateMatrixWorld();
      seen.setFromProjectionMatrix(new THREE.Matrix4().multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse));
      solid.onBeforeRender(null, null, camera, geometry, solid.material);
      const ranges = Array.from({ length: solid._multiDrawCount }, (_, i) => {
        const start = solid._multiDrawStarts[i] / index.BYTES_PER_ELEMENT;
        return [start, start + solid._multiDrawCounts[i]];
      });
      let missed = 0, seenCount = 0;
      for (const info of solid._geometryInfo) {
        for (let t = info.start; t < info.start + info.count; t += 3) {
          box.makeEmpty();
          for (let k = 0; k < 3; k++) box.expandByPoint(p.fromBufferAttribute(position, index[t + k]));
          if (!seen.intersectsBox(box)) continue;
          seenCount++;
          if (!ranges.some(([a, b]) => a <= t && t + 3 <= b)) missed++;
        }
      }
      return { missed, seenCount, drawn: ranges.reduce((n, [a, b]) => n + (b - a) / 3, 0), all: triangles };
    };
    const out = [];
    for (const [x, z] of [[0, 0], [-200, 150], [240, -240]]) {
      game.look.update([x + 20, 30, z + 20, x, 0, z, 60], new THREE.Vector3(x, 0, z));
      game.look.sun.updateMatrixWorld();
      game.look.sun.shadow.updateMatrices(game.look.sun);
      out.push(pass(game.look.camera), pass(game.look.sun.shadow.camera));
    }
    return { out, batched: solid.isBatchedMesh === true };
  });
  assert.ok(got.batched, 'structures:solid is one batch');
  for (const r of got.out) {
    assert.equal(r.missed, 0, JSON.stringify(r));
    assert.ok(r.drawn < r.all, JSON.stringify(r));
  }
});

// The render kit and the scene look in a real browser: shapes and materials, cached loads, the prop
// libraries with their name rule and material tweaks, instanced props, the sky, clouds, shadow box and
// graphics levels. The stills of the look at each level are the look-stills tool's (tests/bench).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './lib/browser.mjs';
import { LIBRARIES } from './lib/props.mjs';
import { serveLook, openLook } from './lib/look.mjs';

let server, browser, page;
before(async () => {
  server = await serveLook();
  browser = await launch();
  page = await openLook(browser, server);
  // Cases about what a Look makes of its page (the window's size and pixel ratio, a host's GPU name)
  // build a second one on a canvas styled like the page's, and let it go.
  await page.evaluate(() => {
    window.spareLook = (options) => {
      const canvas = document.createElement('canvas');
      canvas.style.cssText = document.getElementById('gl').style.cssText;
      return new Look(canvas, options);
    };
    window.letGo = (look) => {
      look.dropBloom();
      look.renderer.dispose();
      look.renderer.forceContextLoss();
    };
  });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test('the page stream repeats the core stream draw for draw', async () => {
  const got = await page.evaluate(() => {
    const r = new Rng(1);
    // seeds that reduce to the same state
    const same = [[0, 1], [-1, 4294967295], [2.9, 2], [2 ** 32 + 5, 5]].map(([a, b]) => new Rng(a).next() === new Rng(b).next());
    const d = new Rng(9);
    const ints = Array.from({ length: 1000 }, () => d.int(6, 9));
    return { first: [r.next(), r.next(), r.next()], same, span: [Math.min(...ints), Math.max(...ints)] };
  });
  assert.deepEqual(got, {
    first: [0.6270739405881613, 0.002735721180215478, 0.5274470399599522], same: [true, true, true, true], span: [6, 9],
  });
});

test('kit materials and shapes', async () => {
  const got = await page.evaluate(() => {
    const { mat, sphere, rbox, roundedDisc, mesh } = kit;
    const rough = [{ spec: 0.5 }, { spec: 0.2 }, { spec: 0.51 }, { spec: 0.3 }, { rough: 0, spec: 1 }, {}]
      .map((p) => mat(p).roughness);
    const m = mat({ color: '#ff0000', metal: 0.4, fog: false, side: THREE.DoubleSide, transparent: true, opacity: 0.5 });
    const size = (o) => new THREE.Box3().setFromObject(o).getSize(new THREE.Vector3()).toArray();
    const disc = roundedDisc(2, 0.4);
    const pts = disc.parameters.points.map((v) => [v.x, v.y]);
    disc.computeBoundingBox();
    const s16 = sphere(1, m, 1, 1, 1, 16), s32 = sphere(1, m, 2, 1, 1);
    const plain = mesh(new THREE.BoxGeometry(), m, { cast: false });
    return {
      rough, kind: m.type, metal: m.metalness, fog: m.fog, side: m.side === THREE.DoubleSide,
      red: m.color.getHexString(), alpha: [m.transparent, m.opacity],
      rings: [s16.geometry.parameters.heightSegments, s32.geometry.parameters.heightSegments, s32.geometry.parameters.widthSegments],
      shadows: [s16.castShadow, s16.receiveShadow, plain.castShadow, plain.receiveShadow],
      sphere: [s32.geometry.parameters.radius, ...s32.scale.toArray()], boxSize: size(rbox(2, 3, 4, 0.3, m)),
      disc: { n: pts.length, first: pts[0], last: pts.at(-1), band: [pts[4], pts[5]], size: disc.boundingBox.getSize(new THREE.Vector3()).toArray() },
    };
  });
  assert.deepEqual(got.rough, [0.5, 0.75, 0.32, 0.5, 0, 0.75]);
  assert.deepEqual([got.kind, got.metal, got.fog, got.side, got.red, got.alpha], ['MeshStandardMaterial', 0.4, false, true, 'ff0000', [true, 0.5]]);
  assert.deepEqual(got.rings, [12, 21, 32]);
  assert.deepEqual(got.shadows, [true, true, false, true]);
  assert.deepEqual(got.sphere, [1, 2, 1, 1]);
  assert.deepEqual(got.boxSize.map((v) => +v.toFixed(6)), [2, 3, 4]);
  // rounded disc R 2, T 0.4, e 0.18: cy 0.02; the straight rim band runs from -cy to cy at radius R
  const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) < 1e-6); // float32 positions
  assert.equal(got.disc.n, 10);
  assert.ok(near(got.disc.first, [0, -0.2]) && near(got.disc.last, [0, 0.2]));
  assert.ok(near(got.disc.band[0], [2, -0.02]) && near(got.disc.band[1], [2, 0.02]), JSON.stringify(got.disc.band));
  assert.ok(near(got.disc.size, [4, 0.4, 4]), String(got.disc.size));
});

test('painted textures and the one shared glow', async () => {
  const got = await page.evaluate(() => {
    const { canvasTex, glowSprite } = kit;
    const tex = canvasTex(64, 32, (g, w, h) => { g.fillStyle = '#f00'; g.fillRect(0, 0, w, h); });
    const glow = glowSprite().material.map;
    const alpha = (x, y) => glow.image.getContext('2d').getImageData(x, y, 1, 1).data[3];
    const sprite = glowSprite('#00ff00', 3, 0.4);
    const sm = sprite.material;
    return {
      tex: [tex.image.width, tex.image.height, tex.colorSpace, tex.anisotropy],
      glow: [glow === glowSprite('#fff', 2).material.map, glow.image.width, alpha(64, 64), alpha(80, 64), alpha(0, 0)],
      sprite: [sm.map === glow, sm.color.getHexString(), sm.opacity, sm.blending === THREE.AdditiveBlending,
        sm.transparent, sm.depthWrite, sm.fog, sprite.scale.x, sprite.scale.y],
    };
  });
  assert.deepEqual(got.tex, [64, 32, 'srgb', 8]);
  const [shared, width, centre, quarter, corner] = got.glow;
  assert.deepEqual([shared, width, corner], [true, 128, 0]);
  assert.ok(centre > 245, `opaque at the centre, got ${centre}`);
  assert.ok(Math.abs(quarter - 128) <= 3, `half opacity a quarter of the way out, got ${quarter}`);
  assert.deepEqual(got.sprite, [true, '00ff00', 0.4, true, true, false, false, 3, 3]);
});

test('glTF loads are cached, failures included', async () => {
  const got = await page.evaluate(async () => {
    const a = kit.loadGLB('/assets/props/animals.glb'), b = kit.loadGLB('/assets/props/animals.glb');
    const [ra, rb] = await Promise.all([a, b]);
    const missing = kit.loadGLB('/assets/props/missing.glb');
    const fail = (p) => p.then(() => 'loaded', (e) => 'failed');
    return { same: a === b && ra === rb, roots: ra.scene.children.length, clips: Array.isArray(ra.animations),
      missing: [await fail(missing), await fail(kit.loadGLB('/assets/props/missing.glb')), missing === kit.loadGLB('/assets/props/missing.glb')] };
  });
  assert.deepEqual(got, { same: true, roots: 7, clips: true, missing: ['failed', 'failed', true] });
});

test('prop libraries: names, shadows, filtering and the per-library material tweaks', async () => {
  const got = await page.evaluate(async (names) => {
    const out = {};
    for (const lib of Object.keys(names)) {
      const url = `/assets/props/${lib}.glb`;
      const props = await kit.loadPropLib(lib, url);
      // A fresh, untouched load to compare with, walked in the same order.
      const authored = (await raw.loadAsync(url)).scene;
      const pairs = [], uses = new Map();
      const meshes = (root) => { const list = []; root.traverse((o) => o.isMesh && list.push(o)); return list; };
      const tweaked = Object.values(props).flatMap(meshes);
      authored.children.flatMap(meshes).forEach((m, i) => {
        [m.material].flat().forEach((a, j) => {
          uses.set(a, (uses.get(a) ?? 0) + 1);
          pairs.push([a, [tweaked[i].material].flat()[j]]);
        });
      });
      const problems = [];
      const seen = new Set();
      for (const [a, t] of pairs) {
        if (seen.has(t)) continue;
        seen.add(t);
        const where = `${lib}/${a.name}`;
        if (a.map && t.map.anisotropy !== 8) problems.push(`${where} anisotropy`);
        // every map there, white where the model has none
        for (const slot of ['map', 'emissiveMap', 'roughnessMap', 'metalnessMap']) {
          const authored = a[slot] ?? (lib === 'nature' && slot === 'emissiveMap' ? a.map : null);
          if (!t[slot] || (t[slot] === kit.whiteTex()) === Boolean(authored)) problems.push(`${where} ${slot}`);
        }
        const opaque = a.transparent && a.opacity > 0.98;
        if (t.transparent !== (a.transparent && !opaque)) problems.push(`${where} blending`);
        const sum = a.emissive.r + a.emissive.g + a.emissive.b;
        if (lib === 'city') {
          // dimmed once, however many meshes share the material
          const want = sum > 0.05 ? a.emissiveIntensity * 0.35 : a.emissiveIntensity;
          if (Math.abs(t.emissiveIntensity - want) > 1e-9) problems.push(`${where} glow ${t.emissiveIntensity} not ${want}`);
        }
        if (lib === 'nature') {
          const bright = a.color.clone().multiplyScalar(1.12);
          if (!t.color.equals(bright)) problems.push(`${where} colour`);
          const glow = a.map ? t.emissiveMap === t.map && t.emissive.getHex() === 0xffffff && t.emissiveIntensity === 0.16
            : t.emissive.equals(bright.multiplyScalar(0.16)) && t.emissiveIntensity === 1;
          if (!glow) problems.push(`${where} self-lit copy`);
        }
      }
      out[lib] = {
        names: Object.keys(props).sort(), problems,
        placed: Object.values(props).every((r) => r.position.length() === 0 && r.quaternion.w === 1 && r.scale.x === 1),
        shadows: tweaked.every((m) => m.castShadow && m.receiveShadow),
        blended: [...seen].filter((m) => m.transparent).map((m) => m.opacity),
        dimmed: [...seen].filter((m) => lib === 'city' && m.emissiveIntensity < 1).length,
        shared: Math.max(...[...uses].filter(([a]) => a.name === 'Emissive').map(([, n]) => n), 0),
      };
    }
    return out;
  }, LIBRARIES);
  for (const [lib, names] of Object.entries(LIBRARIES)) {
    const g = got[lib];
    assert.deepEqual(g.names, [...names].sort(), lib);
    assert.deepEqual([g.placed, g.shadows], [true, true], lib);
    assert.deepEqual(g.problems, [], lib);
    assert.ok(g.blended.every((o) => o <= 0.98), `${lib}: blended materials left ${g.blended}`);
  }
  assert.ok(got.city.blended.includes(0.5), 'the city glass keeps blending');
  assert.ok(got.city.dimmed > 0, 'some city lights are dimmed');
  assert.ok(got.city.shared > 1, 'the lamps\' glow is one material on several meshes');
});

test('the props of every library share one program for each kind of surface, whatever maps their models have', async () => {
  const got = await page.evaluate(async (libraries) => {
    const scene = new THREE.Scene();
    for (const lib of libraries) {
      const props = await kit.loadPropLib(lib, `/assets/props/${lib}.glb`);
      for (const proto of Object.values(props)) scene.add(kit.instanceProp(proto, [{ x: 0, y: 0, z: 0 }]));
    }
    look.renderer.compile(scene, look.camera);
    // surface kind -> the programs its materials were given
    const kinds = new Map();
    scene.traverse((o) => {
      if (!o.isMesh) return;
      const m = o.material;
      const kind = [m.type, m.transparent && 'see-through', m.alphaTest > 0 && 'cut-out', m.side === THREE.DoubleSide && 'two-sided']
        .filter(Boolean).join(' ');
      if (!kinds.has(kind)) kinds.set(kind, new Set());
      kinds.get(kind).add(look.renderer.properties.get(m).currentProgram);
    });
    return Object.fromEntries([...kinds].map(([kind, programs]) => [kind, programs.size]));
  }, Object.keys(LIBRARIES));
  assert.ok(Object.keys(got).length > 2, `surface kinds: ${Object.keys(got)}`);
  for (const [kind, programs] of Object.entries(got)) assert.equal(programs, 1, kind);
});

test('instanced props: one instanced mesh per prototype mesh, placed and sunk', async () => {
  const got = await page.evaluate(async () => {
    const lib = await kit.loadPropLib('city', '/assets/props/city.glb');
    // the prop with the most meshes, so that nested poses matter
    const count = (r) => { let n = 0; r.traverse((o) => { n += o.isMesh ? 1 : 0; }); return n; };
    const [name, proto] = Object.entries(lib).sort((a, b) => count(b[1]) - count(a[1]))[0];
    const p = { x: 10, y: 2, z: -5, ry: 0.7, s: 1.5, sy: 1.2, tag: 'mine' };
    const group = kit.instanceProp(proto, [p, { x: 40, y: 0, z: 0 }]);
    const box = (o) => { o.updateMatrixWorld(true); return new THREE.Box3().setFromObject(o); };
    const copy = proto.clone();
    copy.position.set(p.x, p.y, p.z);
    copy.rotation.y = p.ry;
    copy.scale.set(p.s, p.s * p.sy, p.s);
    // instance 0 alone, to compare with the copy placed the same way
    const only = (g, i) => {
      const c = g.clone();
      c.children.forEach((im, k) => {
        const m = new THREE.Matrix4().fromArray(g.instances[k].placed, 16 * i);
        im.instanceMatrix = im.instanceMatrix.clone();
        im.count = 1;
        im.setMatrixAt(0, m);
        im.boundingBox = null;
      });
      return box(c);
    };
    const placed = only(group, 0), expected = box(copy);
    const flat = { x: 0, y: 3, z: 0 };
    const sunk = kit.instanceProp(proto, [flat]);
    const full = only(sunk, 0).getSize(new THREE.Vector3());
    kit.setInstance(sunk, 0, flat, 0);
    const low = only(sunk, 0);
    kit.setInstance(sunk, 0, flat, 1);
    const back = only(sunk, 0).getSize(new THREE.Vector3());
    const empty = kit.instanceProp(proto, []);
    return {
      name, meshes: count(proto), instances: group.instances.length, children: group.children.length,
      counts: group.instances.map((im) => im.count),
      shared: group.instances.every((im, k) => { const src = []; proto.traverse((o) => o.isMesh && src.push(o)); return im.geometry === src[k].geometry && im.material === src[k].material; }),
      shadows: group.instances.every((im) => im.castShadow && im.receiveShadow),
      noShadow: kit.instanceProp(proto, [p], { cast: false }).instances.every((im) => !im.castShadow && im.receiveShadow),
      spheres: group.instances.every((im) => im.boundingSphere && im.boundingSphere.radius > 0),
      placed: [placed.min.toArray(), placed.max.toArray()], expected: [expected.min.toArray(), expected.max.toArray()],
      size: kit.propSize(proto).toArray(), full: full.toArray(), low: low.getSize(new THREE.Vector3()).toArray(),
      lowBase: low.min.y, back: back.toArray(), empty: empty.instances.map((im) => im.count),
    };
  });
  assert.ok(got.meshes > 1, `${got.name} has several meshes`);
  assert.deepEqual([got.instances, got.children], [got.meshes, got.meshes]);
  assert.ok(got.counts.every((c) => c === 2));
  assert.deepEqual([got.shared, got.shadows, got.noShadow, got.spheres], [true, true, true, true]);
  const close = (a, b, eps = 1e-4) => a.flat().every((v, i) => Math.abs(v - b.flat()[i]) < eps);
  assert.ok(close(got.placed, got.expected), `${JSON.stringify(got.placed)} vs ${JSON.stringify(got.expected)}`);
  assert.ok(close(got.full, got.size), 'at k = 1 the prop has its own size');
  assert.ok(close(got.low, [got.size[0] * 0.25, got.size[1] * 0.02, got.size[2] * 0.25]), `sunk to ${got.low}`);
  assert.ok(Math.abs(got.lowBase - 3) < 1e-4, 'a sunk prop stays on its placement');
  assert.ok(close(got.back, got.size), 'k = 1 restores it');
  assert.ok(got.empty.length === got.meshes && got.empty.every((c) => c === 0));
});

test('instanced props draw the placements in view and in reach, the shadow casters first', async () => {
  const got = await page.evaluate(async () => {
    const lib = await kit.loadPropLib('nature', '/assets/props/nature.glb');
    // a row of trees along x, the second model standing in for the first far away; the camera at the
    // origin looks down +x and the shadow box stands over x = 40
    const list = [-30, 10, 40, 80, 200].map((x) => ({ x, y: 0, z: 0 }));
    const group = kit.instanceProp(lib.CommonTree_1, list, { far: lib.CommonTree_2 });
    const frustum = (camera) => {
      camera.updateMatrixWorld();
      return new THREE.Frustum().setFromProjectionMatrix(
        new THREE.Matrix4().multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse));
    };
    const camera = new THREE.PerspectiveCamera(60, 1, 0.1, 1000);
    camera.lookAt(1, 0, 0);
    const view = frustum(camera);
    const box = new THREE.OrthographicCamera(-20, 20, 20, -20, 1, 100);
    box.position.set(40, 50, 0);
    box.lookAt(40, 0, 0);
    const shadow = frustum(box);
    // the casters in the order drawn, then the rest, in any order, sorted
    const xs = (im) => {
      const all = Array.from({ length: im.count }, (_, k) => im.instanceMatrix.array[16 * k + 12]);
      return [...all.slice(0, im.casters), ...all.slice(im.casters).sort((a, b) => a - b)];
    };
    const drawn = (reach, detail) => {
      kit.showInstances(group, camera.position, view, shadow, reach, detail);
      const casters = (im) => {
        im.onBeforeShadow(null, im);
        const n = im.count;
        im.onAfterShadow(null, im);
        return n;
      };
      const [im] = group.instances, [far] = group.farInstances;
      return { near: xs(im), far: far.visible ? xs(far) : [], shadowCount: casters(im), farShadowCount: casters(far) };
    };
    const near = drawn(100, 1000);
    kit.setInstance(group, 1, list[1], 0);
    const sunk = drawn(100, 1000);
    const sunkHeight = new THREE.Vector3().setFromMatrixScale(
      new THREE.Matrix4().fromArray(group.instances[0].instanceMatrix.array, 16)).y;
    const lighter = drawn(1000, 50);
    const farCaster = drawn(1000, 20);
    const none = drawn(0, 1000);
    const unseen = kit.instanceProp(lib.CommonTree_1, [{ x: -50, y: 0, z: 0 }], { cast: false });
    kit.showInstances(unseen, camera.position, view, shadow, 1000, 1000);
    return { near, sunk, sunkHeight, lighter, farCaster, none, unseen: unseen.instances[0].visible };
  });
  // the tree behind the camera is never drawn; the one at 40 m casts into the box and comes first
  assert.deepEqual(got.near, { near: [40, 10, 80], far: [], shadowCount: 1, farShadowCount: 0 });
  // a sunk placement is drawn sunk
  assert.deepEqual(got.sunk.near, [40, 10, 80]);
  assert.ok(got.sunkHeight < 0.1, `sunk to ${got.sunkHeight}`);
  // beyond the detail distance the lighter model stands in, for a shadow caster too
  assert.deepEqual(got.lighter, { near: [40, 10], far: [80, 200], shadowCount: 1, farShadowCount: 0 });
  assert.deepEqual(got.farCaster, { near: [10], far: [40, 80, 200], shadowCount: 0, farShadowCount: 1 });
  // beyond reach the casters are still drawn: their shadows fall in view
  assert.deepEqual(got.none, { near: [40], far: [], shadowCount: 1, farShadowCount: 0 });
  assert.equal(got.unseen, false);
});

test('choosing by cells of the ground shows exactly what testing every placement shows, and the buffers follow', async () => {
  const got = await page.evaluate(async () => {
    const lib = await kit.loadPropLib('nature', '/assets/props/nature.glb');
    const rng = new Rng(5);
    const list = Array.from({ length: 600 }, () => ({
      x: rng.range(-300, 300), y: rng.range(0, 20), z: rng.range(-300, 300), s: rng.range(0.6, 2.5),
    }));
    const group = kit.instanceProp(lib.CommonTree_1, list, { far: lib.CommonTree_2 });
    const frustum = (camera) => {
      camera.updateMatrixWorld();
      return new THREE.Frustum().setFromProjectionMatrix(
        new THREE.Matrix4().multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse));
    };
    const sphere = new THREE.Sphere();
    const mismatches = [], seen = { casters: 0, near: 0, far: 0 }, wrongBuffers = [];
    // each set's first mesh: what the GPU holds (the last frame's buffer, every range uploaded)
    const sets = [[group.near, group.instances[0]], [group.far, group.farInstances[0]]];
    const uploaded = sets.map(([, im]) => im.instanceMatrix.array.slice());
    for (let pose = 0; pose < 12; pose++) {
      const camera = new THREE.PerspectiveCamera(60, 16 / 9, 0.1, 2400);
      camera.position.set(rng.range(-250, 250), rng.range(2, 60), rng.range(-250, 250));
      camera.lookAt(rng.range(-250, 250), 0, rng.range(-250, 250));
      const box = new THREE.OrthographicCamera(-55, 55, 55, -55, 1, 260);
      box.position.copy(camera.position).add(new THREE.Vector3(50, 100, 60));
      box.lookAt(camera.position);
      const view = frustum(camera), shadow = frustum(box);
      const [reach, detail] = [rng.range(50, 500), rng.range(20, 100)];
      kit.showInstances(group, camera.position, view, shadow, reach, detail);
      // every placement on its own
      const want = { casters: [], near: [], far: [] };
      list.forEach((p, i) => {
        sphere.set(new THREE.Vector3().fromArray(group.bounds, 4 * i), group.bounds[4 * i + 3]);
        const distance = sphere.center.distanceTo(camera.position) - sphere.radius;
        if (shadow.intersectsSphere(sphere)) want.casters.push(i);
        else if (distance <= reach && view.intersectsSphere(sphere)) want[distance > detail ? 'far' : 'near'].push(i);
      });
      const sorted = (...parts) => parts.flatMap((a) => Array.from(a)).sort((x, y) => x - y);
      const { near, far } = group;
      const shown = {
        casters: sorted(near.chosen.subarray(0, near.casters), far.chosen.subarray(0, far.casters)),
        near: sorted(near.chosen.subarray(near.casters, near.n)),
        far: sorted(far.chosen.subarray(far.casters, far.n)),
      };
      if (JSON.stringify(shown) !== JSON.stringify(want)) mismatches.push({ pose, shown, want });
      // the buffers hold the chosen placements' matrices, the casters first, and the ranges to upload
      // cover every slot drawn that differs from what the GPU holds
      sets.forEach(([set, im], s) => {
        const { array, updateRanges } = im.instanceMatrix;
        const key = (from, at) => `${from[at + 12]},${from[at + 14]}`;
        const rows = (a, b) => Array.from({ length: b - a }, (_, k) => key(array, 16 * (a + k))).sort().join(' ');
        const placements = (list) => Array.from(list, (i) => key(im.placed, 16 * i)).sort().join(' ');
        const stale = Array.from({ length: set.n }, (_, k) => k).filter((k) => !updateRanges.some((r) => r.start <= 16 * k && 16 * k + 16 <= r.start + r.count)
          && array.subarray(16 * k, 16 * k + 16).some((v, e) => v !== uploaded[s][16 * k + e]));
        if (rows(0, set.casters) !== placements(set.chosen.subarray(0, set.casters))
          || rows(set.casters, set.n) !== placements(set.chosen.subarray(set.casters, set.n))
          || im.count !== set.n || stale.length) wrongBuffers.push({ pose, set: s, stale });
        for (const r of updateRanges) uploaded[s].set(array.subarray(r.start, r.start + r.count), r.start);
        im.instanceMatrix.clearUpdateRanges();
      });
      for (const kind of Object.keys(want)) seen[kind] += want[kind].length;
    }
    return { mismatches, seen, wrongBuffers };
  });
  assert.deepEqual(got.mismatches, []);
  assert.deepEqual(got.wrongBuffers, []);
  assert.ok(Object.values(got.seen).every((n) => n > 0), `the poses show every kind: ${JSON.stringify(got.seen)}`);
});

test('the sky, the clouds and the environment light', async () => {
  const got = await page.evaluate(async () => {
    const { sky, clouds, scene } = look;
    const m = sky.material;
    const hex = (k) => m.uniforms[k].value.getHexString();
    const puffs = [];
    const p = new THREE.Vector3(), q = new THREE.Quaternion(), s = new THREE.Vector3(), mat4 = new THREE.Matrix4();
    for (let i = 0; i < clouds.count; i++) {
      clouds.getMatrixAt(i, mat4);
      mat4.decompose(p, q, s);
      puffs.push([Math.hypot(p.x, p.z), p.y, s.y / s.x]);
    }
    await textures.loadForgedTextures();
    look.useEnvironment(textures.environmentTex());
    return {
      sky: [sky.name, sky.renderOrder, sky.frustumCulled, m.depthWrite, m.side === THREE.BackSide, m.fog, m.toneMapped,
        sky.geometry.parameters.radius, sky.geometry.parameters.widthSegments, sky.geometry.parameters.heightSegments],
      colours: ['top', 'mid', 'hor', 'sc'].map(hex),
      clouds: [clouds.count, clouds.material.fog, clouds.castShadow, clouds.receiveShadow, clouds.material.roughness,
        clouds.material.emissive.getHexString(), clouds.material.emissiveIntensity],
      puffs,
      env: [scene.environment.mapping === THREE.CubeUVReflectionMapping, scene.environment.image.height, scene.environmentIntensity],
      fog: [scene.fog.color.getHexString(), scene.fog.near, scene.fog.far],
      lens: [look.camera.fov, look.camera.near, look.camera.far],
      renderer: [look.renderer.toneMapping === THREE.NeutralToneMapping, look.renderer.toneMappingExposure,
        look.renderer.outputColorSpace, look.renderer.shadowMap.type === THREE.PCFShadowMap],
      sun: [look.sun.intensity, look.sun.color.getHexString(), look.sun.shadow.intensity,
        look.sun.shadow.bias, look.sun.shadow.normalBias, look.sun.shadow.camera.right, look.sun.shadow.camera.far],
    };
  });
  assert.deepEqual(got.sky, ['sky', -10, false, false, true, false, false, 1800, 48, 24]);
  assert.deepEqual(got.colours, ['5aa8ff', 'a8d6ff', 'fdf1e2', 'fff6d8']);
  const [n, ...cloudLook] = got.clouds;
  assert.ok(n >= 22 * 6 && n <= 22 * 9, `${n} puffs`);
  assert.deepEqual(cloudLook, [false, false, false, 1, 'dfe8ff', 0.35]);
  for (const [d, y, flat] of got.puffs) {
    // a cloud stands 380..900 m out and 110..220 m up; its puffs spread at most 34 m round it
    assert.ok(d > 380 - 40 && d < 900 + 40 && y > 110 && y < 220 + 40 && Math.abs(flat - 0.8) < 1e-6, `${d} ${y} ${flat}`);
  }
  assert.deepEqual(got.env, [true, 1024, 0.7]);
  assert.deepEqual(got.fog, ['eaf0ff', 170, 720]);
  assert.deepEqual(got.lens, [60, 0.1, 2400]);
  assert.deepEqual(got.renderer, [true, 1, 'srgb', true]);
  assert.deepEqual(got.sun, [2.3, 'fff0d6', 0.5, -0.0004, 0.04, 55, 260]);
});

test('graphics levels: pixel ratio, shadow map and the bloom chain', async () => {
  // a window of twice the pixels, as the browser reports it to the page
  const screen = await page.context().newCDPSession(page);
  await screen.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 720, deviceScaleFactor: 2, mobile: false });
  let got;
  try {
    got = await page.evaluate(() => {
      const look = spareLook({ test: true });
      look.resize();
      const levels = ['high', 'medium', 'low', 'high'].map((level) => {
        look.sun.shadow.map = new THREE.WebGLRenderTarget(8, 8); // the map the last frame drew
        look.applyGfx(level);
        const c = look.composer;
        const bloom = c?.passes.find((q) => q.constructor.name === 'BloomPass');
        const size = look.renderer.getDrawingBufferSize(new THREE.Vector2());
        return {
          level, ratio: look.renderer.getPixelRatio(), shadow: look.sun.shadow.mapSize.toArray(), released: look.sun.shadow.map === null,
          passes: c ? c.passes.map((q) => q.constructor.name) : null,
          bloom: bloom ? [bloom.strength, bloom.radius, bloom.threshold, bloom.blurs[0].width === size.x / 2] : null,
          target: c ? [c.renderTarget1.texture.type === THREE.HalfFloatType, c.renderTarget1.samples, c.renderTarget1.width === size.x] : null,
        };
      });
      letGo(look);
      return levels;
    });
  } finally {
    await screen.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false });
    await screen.detach();
  }
  // this machine draws in software, so High's bloom works without multisampling (see below)
  const chain = ['RenderPass', 'BloomPass'];
  assert.deepEqual(got, [
    { level: 'high', ratio: 1.5, shadow: [4096, 4096], released: true, passes: chain, bloom: [0.2, 0.4, 0.94, true], target: [true, 0, true] },
    { level: 'medium', ratio: 1, shadow: [2048, 2048], released: true, passes: null, bloom: null, target: null },
    { level: 'low', ratio: 0.75, shadow: [1024, 1024], released: true, passes: null, bloom: null, target: null },
    { level: 'high', ratio: 1.5, shadow: [4096, 4096], released: true, passes: chain, bloom: [0.2, 0.4, 0.94, true], target: [true, 0, true] },
  ]);
  assert.equal(await page.evaluate(() => window.devicePixelRatio), 1);
  assert.deepEqual(page.errors, []);
});

test('the compile builds the programs the frame draws with, at every level (with the glow, into its picture)', async () => {
  const got = await page.evaluate(async () => {
    const look = spareLook({ test: true });
    look.resize();
    const m = kit.mat({ color: '#ff0000' });
    look.scene.add(kit.mesh(new THREE.BoxGeometry(), m));
    const program = () => look.renderer.properties.get(m).currentProgram;
    const out = {};
    for (const level of ['high', 'medium']) {
      look.applyGfx(level);
      await look.compile();
      const built = program();
      look.warm();
      out[level] = [built !== undefined, program() === built];
    }
    letGo(look);
    return out;
  });
  assert.deepEqual(got, { high: [true, true], medium: [true, true] });
});

test('graphics levels: the shadow box and the clouds follow the level', async () => {
  const got = await page.evaluate(() => ['low', 'high', 'medium'].map((level) => {
    look.applyGfx(level);
    const { camera } = look.sun.shadow;
    return [camera.right - camera.left, camera.top - camera.bottom, look.clouds.geometry.parameters.widthSegments];
  }));
  assert.deepEqual(got, [[80, 80, 8], [110, 110, 14], [110, 110, 12]]);
});

test('the game multisamples on a GPU, not on a software rasteriser', async () => {
  const names = {
    'ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)': true,
    'llvmpipe (LLVM 15.0.6, 256 bits)': true,
    'softpipe': true,
    'Microsoft Basic Render Driver (Software)': true,
    'ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 (0x00002503) Direct3D11 vs_5_0 ps_5_0, D3D11)': false,
    'AMD Radeon Graphics (radeonsi, renoir, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)': false,
    'Mesa Intel(R) UHD Graphics 620 (KBL GT2)': false,
    'Apple GPU': false,
  };
  const got = await page.evaluate((list) => list.map((name) => softwareGpu(name)), Object.keys(names));
  assert.deepEqual(got, Object.values(names));
  // the page asks the browser for the name, and takes the desktop host's where it runs
  const drawing = () => [look.gpu, look.renderer.getContext().getContextAttributes().antialias];
  const [gpu, antialias] = await page.evaluate(drawing);
  assert.match(gpu, /SwiftShader/);
  assert.equal(antialias, false);
  const hosted = await page.evaluate(() => {
    window.__VORNA__ = Object.freeze({ gpu: 'Mesa Intel(R) UHD Graphics 620 (KBL GT2)' });
    const look = spareLook({ test: true });
    delete window.__VORNA__;
    const got = [look.gpu, look.renderer.getContext().getContextAttributes().antialias];
    letGo(look);
    return got;
  });
  assert.deepEqual(hosted, ['Mesa Intel(R) UHD Graphics 620 (KBL GT2)', true]);
});

test('sizing: fixed 1280 x 720 in scripted mode, the window otherwise', async () => {
  await page.setViewportSize({ width: 900, height: 500 });
  try {
    const sizes = await page.evaluate(() => [false, true].map((shot) => {
      const look = spareLook({ test: true, shot });
      look.applyGfx('medium');
      look.resize();
      const c = look.renderer.domElement;
      const got = [c.width, c.height, +look.camera.aspect.toFixed(4), c.style.width];
      letGo(look);
      return got;
    }));
    assert.deepEqual(sizes, [[1280, 720, 1.7778, '100%'], [900, 500, 1.8, '900px']]);
  } finally {
    await page.setViewportSize({ width: 1280, height: 720 });
  }
});

test('per frame: the shadow box snaps to whole texels round the focus; the sky follows', async () => {
  const got = await page.evaluate(() => {
    const focus = new THREE.Vector3(0.03, 1.5, -0.03);
    const cam = [5, 6, 7, 0, 0, 0, 55];
    const out = {};
    for (const level of ['high', 'medium', 'low']) {
      look.level = level;
      look.update(cam, focus);
      const t = look.sun.target.position;
      const sunOff = look.sun.position.clone().sub(t).divideScalar(120);
      out[level] = [t.x, t.y, t.z, sunOff.distanceTo(SUN_DIR) < 1e-9];
    }
    look.update(cam, new THREE.Vector3());
    out.menu = look.sun.target.position.toArray();
    out.sky = look.sky.position.toArray();
    out.fov = look.camera.fov;
    return out;
  });
  assert.deepEqual(got.high, [0.02685546875, 1.5, -0.02685546875, true]);
  assert.deepEqual(got.medium, [0.0537109375, 1.5, -0.0537109375, true]);
  assert.deepEqual(got.low, [0, 1.5, -0, true]);
  assert.deepEqual(got.menu, [0, 0, 0]);
  assert.deepEqual([got.sky, got.fov], [[5, 6, 7], 55]);
});

test('the shadow pass draws each kind of caster with a depth material of its own; cut-outs keep three.js\'s', async () => {
  const got = await page.evaluate(() => {
    const look = spareLook({ test: true });
    look.applyGfx('low');
    const geometry = new THREE.BoxGeometry(1, 1, 1);
    const n = geometry.attributes.position.count;
    geometry.setAttribute('skinIndex', new THREE.Uint16BufferAttribute(new Uint16Array(4 * n), 4));
    geometry.setAttribute('skinWeight', new THREE.Float32BufferAttribute(new Float32Array(4 * n).fill(0.25), 4));
    const solid = new THREE.MeshStandardMaterial();
    const cutOut = new THREE.MeshStandardMaterial({ map: new THREE.DataTexture(new Uint8Array(4), 1, 1), alphaTest: 0.5 });
    const skinned = new THREE.SkinnedMesh(geometry, solid);
    skinned.bind(new THREE.Skeleton([new THREE.Bone()]));
    const batched = new THREE.BatchedMesh(1, n, geometry.index.count, solid);
    batched.addInstance(batched.addGeometry(geometry));
    const casters = {
      plain: new THREE.Mesh(geometry, solid), plain2: new THREE.Mesh(geometry, solid),
      instanced: new THREE.InstancedMesh(geometry, solid, 2), skinned, batched,
      cutOut: new THREE.Mesh(geometry, cutOut), noShadow: new THREE.Mesh(geometry, solid),
    };
    for (const [name, o] of Object.entries(casters)) {
      o.castShadow = name !== 'noShadow';
      look.scene.add(o);
    }
    look.warm();
    const depth = Object.fromEntries(Object.entries(casters).map(([name, o]) => [name, o.customDepthMaterial]));
    letGo(look);
    const kinds = ['plain', 'instanced', 'skinned', 'batched'].map((k) => depth[k]);
    return {
      depth: kinds.every((m) => m?.isMeshDepthMaterial), distinct: new Set(kinds).size,
      shared: depth.plain === depth.plain2, left: [depth.cutOut, depth.noShadow],
    };
  });
  assert.deepEqual(got, { depth: true, distinct: 4, shared: true, left: [undefined, undefined] });
  assert.deepEqual(page.errors, []);
});

test('a material with its own environment strength keeps it when drawn', async () => {
  const got = await page.evaluate(async () => {
    await textures.loadForgedTextures();
    const own = kit.mat({ color: '#45abcf', rough: 0.08 });
    own.envMapIntensity = 1.4;
    const borrowed = kit.mat({});
    const meshes = [own, borrowed].map((m) => new THREE.Mesh(new THREE.PlaneGeometry(), m));
    look.scene.add(...meshes);
    look.useEnvironment(textures.environmentTex(), [own]);
    look.camera.position.set(0, 0, 3);
    look.camera.lookAt(0, 0, 0);
    look.renderer.setSize(32, 18, false);
    look.renderer.render(look.scene, look.camera);
    look.scene.remove(...meshes);
    look.resize();
    const strength = (m) => look.renderer.properties.get(m).uniforms.envMapIntensity.value;
    return [strength(own), strength(borrowed)];
  });
  assert.deepEqual(got, [1.4, 0.7]);
});

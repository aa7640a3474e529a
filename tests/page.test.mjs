// The page in a real browser: boot, menu, runs, pause, game over, storage, failing loads. One scripted
// page serves the cases that run the game, each from a fresh core session; a player's page serves the
// cases about what a player's boot reads and shows.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { serve, launch, open, heldGamePage, CONTENT, ROOT } from './lib/browser.mjs';

let server, browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// Opens the page with the given stored vn3d.* texts already in place, its frame loop held: the tests
// draw the frames they look at themselves (through the automation's step, or game.render).
async function boot(query = '?test', stored = {}, before = null) {
  const page = await heldGamePage(browser);
  if (before) await page.addInitScript(before);
  await page.addInitScript((items) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.clear();
    for (const [k, v] of Object.entries(items)) localStorage.setItem(`vn3d.${k}`, v);
  }, stored);
  await page.goto(server.url + query, { waitUntil: 'domcontentloaded', timeout: 120000 });
  await page.waitForFunction(() => document.body.dataset.state === 'menu', null, { timeout: 180000 });
  return page;
}

const text = (page, id) => page.$eval(`#${id}`, (el) => el.textContent);
const hidden = (page, id) => page.$eval(`#${id}`, (el) => el.classList.contains('hidden'));
const stored = (page, key) => page.evaluate((k) => localStorage.getItem(`vn3d.${k}`), key);

test('the page tree ships the three.js licence, the build tag and the share picture it names', async () => {
  const read = (file) => readFile(path.join(CONTENT, file));
  const licence = await readFile(path.join(ROOT, 'node_modules/three/LICENSE'), 'utf8');
  assert.equal(String(await read('vendor/LICENSE-three.txt')), licence);
  assert.match(String(await read('VERSION.txt')), /^[0-9a-f]{7}\n$/);
  const named = /<meta property="og:image" content="([^"]+)">/.exec(String(await read('index.html')))[1];
  const picture = await read(named);
  assert.deepEqual([...picture.subarray(0, 3)], [0xff, 0xd8, 0xff], `${named} is a JPEG`);
});

describe('a scripted page', () => {
  let page;
  before(async () => { page = await boot('?test'); });
  after(() => page?.close());

  // A clean slate for the next case: storage holding only `items`, the page as boot leaves it for
  // the query options `changes` (a fresh core session over the same valley).
  const fresh = (items = {}, changes = {}) => page.evaluate(([items, changes]) => {
    localStorage.clear();
    for (const [k, v] of Object.entries(items)) localStorage.setItem(`vn3d.${k}`, v);
    __VN.reset(changes);
  }, [items, changes]);

  test('boots to the menu with defaults', async () => {
    assert.equal(await hidden(page, 'loading'), true);
    assert.equal(await hidden(page, 'menu'), false);
    assert.equal(await hidden(page, 'hud'), true);
    assert.equal(await page.$eval('#o-sens', (el) => el.value), '1');
    assert.equal(await page.$eval('#o-music', (el) => el.checked), true);
    assert.equal(await page.$eval('#o-sound', (el) => el.checked), true);
    assert.equal(await page.$eval('#o-gfx', (el) => el.value), 'auto');
    assert.deepEqual(await page.evaluate(() => [__VN.ready(), __VN.TUNE.segLen, __VN.PU.length]), [true, 0.62, 5]);
    assert.deepEqual(await page.evaluate(() => __VN.VIEWS), [
      { id: 'chase', name: 'CHASE', back: 9.4, up: 7.6, look: 11, fov: 60 },
      { id: 'high', name: 'HIGH CHASE', back: 16, up: 14, look: 7, fov: 58 },
      { id: 'classic', name: 'CLASSIC', back: 3, up: 19, look: 0, fov: 52 },
      { id: 'head', name: 'HEAD CAM', back: 5.4, up: 2.8, look: 16, fov: 72 },
    ]);
    // every kind of event and every sound the core can send has a handler on the page, and every
    // prop the world places a model
    const unhandled = await page.evaluate(async () => {
      const { EVENTS } = await import('./js/game.js');
      const { SFX } = await import('./js/audio.js');
      const { tables, props } = __VN.game;
      return [...tables.EVENT_KINDS.filter((kind) => !EVENTS[kind]), ...tables.SOUNDS.filter((name) => !SFX[name]),
        ...tables.PROPS.filter((p) => !props.get(p.library, p.name)).map((p) => `${p.library}/${p.name}`)];
    });
    assert.deepEqual(unhandled, []);
    // and a sound nobody handles is an error in scripted mode, never a silent drop
    const refused = await page.evaluate(() => {
      try { game.sfx('noSuchSound', [], 0, 1); } catch (e) { return e.message; }
      return 'played';
    });
    assert.match(refused, /noSuchSound/);
    const size = await page.$eval('#gl', (c) => [c.width, c.height]);
    assert.deepEqual(size, [1280, 720]);
    assert.deepEqual(page.errors, []);
  });

  test('PLAY starts a run; P pauses and resumes; MENU abandons it uncounted', async () => {
    await fresh();
    await page.click('#play');
    assert.equal(await page.evaluate(() => game.state), 'play');
    assert.equal(await hidden(page, 'hud'), false);
    assert.equal(await text(page, 'banner'), 'MINE THE COINS!');
    assert.equal(await stored(page, 'sens'), '1');
    assert.equal(await stored(page, 'music'), 'true');
    // the controls: over the run, and readable above the pause card even after they have faded
    const hintOnTop = () => page.evaluate(() => {
      const hint = document.getElementById('hint'), r = hint.getBoundingClientRect();
      hint.style.pointerEvents = 'auto';  // so that the hit test sees it
      const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === hint;
      hint.style.pointerEvents = '';
      return top && getComputedStyle(hint).opacity;
    });
    assert.equal(await hintOnTop(), '1');
    await page.evaluate(() => document.getElementById('hint').classList.add('faded'));
    await page.keyboard.press('KeyP');
    assert.equal(await page.evaluate(() => game.state), 'pause');
    assert.equal(await hidden(page, 'pause'), false);
    await page.waitForFunction(() => getComputedStyle(document.getElementById('hint')).opacity === '1', null, { timeout: 3000 });
    assert.equal(await hintOnTop(), '1');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => game.state), 'play');
    await page.keyboard.press('KeyP');
    await page.click('#quit');
    assert.equal(await page.evaluate(() => game.state), 'menu');
    assert.equal(await stored(page, 'stats'), null);
  });

  test('a scripted run reaches the game-over card and updates the statistics', async () => {
    await fresh({}, { classic: true });
    const state = await page.evaluate(() => {
      // straight, three quarters of a turn, straight again: nose first into the body
      __VN.start({ seed: 3, x: 0, z: 0, heading: 0, len: 40 });
      __VN.keys(0);
      __VN.step(30, 1 / 60, false);
      __VN.keys(1);
      __VN.step(105, 1 / 60, false);
      __VN.keys(0);
      __VN.step(1, 1 / 60, false);
      for (let i = 0; i < 60 && game.state === 'play'; i++) game.step(1 / 60);  // stop at the bite
      return __VN.step(0, 1 / 60, false);
    });
    assert.equal(state, 'dying');
    assert.equal(await page.evaluate(() => __VN.step(5, 1 / 60, false)), 'over');
    const snap = await page.evaluate(() => __VN.snap());
    assert.equal(snap.cause, '🐍 BIT YOURSELF!');
    assert.equal(await hidden(page, 'over'), false);
    assert.equal(await text(page, 'o-sub'), '🐍 BIT YOURSELF!');
    const rows = await page.$$eval('#o-rows .row', (rs) => rs.map((r) => r.textContent));
    assert.equal(rows.length, 8);
    // 40 segments, and whatever the head swallowed of its own burst in the step it died
    assert.ok(snap.len >= 40);
    assert.equal(rows[1], `🐍 Longest${snap.len} 🏆`);
    const stats = JSON.parse(await stored(page, 'stats'));
    assert.equal(stats.games, 1);
    assert.equal(stats.longest, snap.len);
    await page.keyboard.press('KeyR');
    assert.equal(await page.evaluate(() => game.state), 'play');
  });

  test('scripted mode without film shows no toasts and makes no sound', async () => {
    await fresh();
    const seen = await page.evaluate(async () => {
      const { EVENTS } = await import('./js/game.js');
      const { output } = await import('./js/synth.js');
      const counts = { toast: 0, sound: 0 };
      const handlers = { ...EVENTS };
      for (const kind of Object.keys(counts)) EVENTS[kind] = (g, e) => { counts[kind]++; handlers[kind](g, e); };
      try {
        // a run aimed at the nearest coin drawn, stepped until it has been mined
        __VN.start({ seed: 5, len: 20 });
        __VN.step(1, 1 / 60, false);
        const s = __VN.snap(), m = game.core.views.coins, H = game.core.views.header, S = game.core.slots;
        let near = [Infinity, 0];
        game.tables.COIN_TYPES.forEach((t, type) => {
          for (let j = 0; j < H[S[`coins${type}`]]; j++) {
            const o = (type * game.tables.COIN.CAP + j) * 16;
            const d = Math.hypot(m[o + 12] - s.x, m[o + 14] - s.z);
            if (d > 3 && d < near[0]) near = [d, Math.atan2(m[o + 12] - s.x, m[o + 14] - s.z)];
          }
        });
        __VN.start({ seed: 5, len: 20, x: s.x, z: s.z, heading: near[1] });
        __VN.keys(0);
        for (let i = 0; i < 60 && !counts.toast; i++) __VN.step(10, 1 / 60, false);
      } finally {
        Object.assign(EVENTS, handlers);
      }
      return { counts, shown: document.getElementById('toasts').childElementCount, audio: output.ctx };
    });
    assert.ok(seen.counts.toast > 0 && seen.counts.sound > 0, JSON.stringify(seen.counts));
    assert.equal(seen.shown, 0);
    assert.equal(seen.audio, null);
    assert.deepEqual(page.errors, []);
  });

  test('same run seed, inputs and steps replay exactly', async () => {
    await fresh();
    const runs = await page.evaluate(() => [0, 1].map(() => {
      __VN.start({ seed: 9, len: 30 });
      __VN.keys(1, true);
      __VN.step(50, 1 / 60, false);
      __VN.keys(-1);
      __VN.step(70, 1 / 60, false);
      return __VN.snap();
    }));
    assert.deepEqual(runs[0], runs[1]);
  });

  // The query is read by a plain function (query.test.mjs); this is what the page does with it.
  test('auto with a run seed goes straight into a run', async () => {
    await fresh({}, { auto: true, run: -5 });
    assert.equal(await page.evaluate(() => __VN.step(2, 1 / 60, false)), 'play');
    assert.deepEqual(page.errors, []);
  });

  test('a reset while the ghost is still being read leaves no closed session behind', async () => {
    const settled = await page.evaluate(async () => {
      __VN.reset();
      const first = __VN.game.ghostReady;
      __VN.reset();
      return (await Promise.allSettled([first, __VN.game.ghostReady])).map((r) => r.reason?.message ?? r.status);
    });
    assert.deepEqual(settled, ['fulfilled', 'fulfilled']);
    assert.equal(await page.evaluate(() => __VN.step(1, 1 / 60, false)), 'menu');
    assert.deepEqual(page.errors, []);
  });

  // Last: the renderer is not the same after it.
  test('a lost graphics context says so instead of freezing, and clears when it returns', async () => {
    await page.evaluate(() => {
      window.__lose = game.look.renderer.getContext().getExtension('WEBGL_lose_context');
      __lose.loseContext();
    });
    await page.waitForFunction(() => !document.getElementById('loading').classList.contains('hidden'));
    assert.match(await text(page, 'load-what'), /graphics device stopped/);
    await page.evaluate(() => __lose.restoreContext());
    await page.waitForFunction(() => document.getElementById('loading').classList.contains('hidden'));
  });
});

// A player's boot (not scripted) with a level, a zoom, a sensitivity and statistics stored, the
// desktop host's bridge offering an update that takes its time to download, and odd query values.
describe("a player's page", () => {
  const stats = { games: 4, totalCoins: 90, bestScore: 777, longest: 31, bestCombo: 5, kills: 2, coils: 1, time: 321.5 };
  const long = 's'.repeat(10000);
  let page;
  before(async () => {
    page = await boot(`?seed=${long}&run=1e999&run&volume=11&=`, { gfx: '"low"', zoom: '2', sens: '1.4', stats: JSON.stringify(stats) }, () => {
      window.__VORNA__ = { updater: { check: async () => ({ version: '1.0.38', downloadAndInstall: () => new Promise(() => {}) }) } };
      window.loadTexts = [];
      document.addEventListener('DOMContentLoaded', () => {
        const what = document.getElementById('load-what');
        // with each text, whether something on the card is moving
        const moving = () => document.getAnimations().some((a) => a.animationName === 'load-sweep' && a.playState === 'running');
        new MutationObserver((records) => {
          for (const r of records) if (r.addedNodes[0]) loadTexts.push([r.addedNodes[0].textContent, moving()]);
        }).observe(what, { childList: true });
      });
    });
  });
  after(() => page?.close());

  test('boot builds the shaders and draws the menu once before the loading card goes', async () => {
    assert.equal(await hidden(page, 'loading'), true);
    const seen = await page.evaluate(() => loadTexts);
    assert.ok(seen.every(([, moving]) => moving), JSON.stringify(seen));
    const texts = seen.map(([t]) => t);
    assert.deepEqual(texts.slice(-2), ['Built Vizuzed Adiduz', 'Compiled the shaders · drawing the valley…']);
    assert.deepEqual(texts.slice(0, -2).sort(), ['Loaded animals', 'Loaded casino', 'Loaded city', 'Loaded nature',
      'Loaded puff', 'Loaded the regulators', 'Loaded the textures']);
    assert.equal(await page.$eval('#load-bar', (el) => el.style.width), '100%');
    const t = await page.evaluate(() => window.game.bootTimes);
    assert.ok(t.build <= t.shaders && t.shaders <= t.warm, JSON.stringify(t));
    // the canvas, out of the picture under the card, shows with the menu
    assert.equal(await page.$eval('#gl', (el) => getComputedStyle(el).visibility), 'visible');
    assert.deepEqual(page.errors, []);
  });

  test('a huge seed and a malformed run boot to the menu', async () => {
    const got = await page.evaluate(() => ({ seed: game.query.seed.length, run: game.query.run, auto: game.query.auto, state: game.state }));
    assert.deepEqual(got, { seed: long.length, run: 1, auto: false, state: 'menu' });
  });

  test('the renderer starts at the stored level', async () => {
    const got = await page.evaluate(() => {
      const { look } = game;
      return [look.level, look.renderer.getPixelRatio(), look.sun.shadow.mapSize.x, look.composer];
    });
    assert.deepEqual(got, ['low', 0.75, 1024, null]);
  });

  test('the update notice shows above the menu', async () => {
    await page.waitForFunction(() => document.getElementById('notice').textContent !== '', null, { timeout: 120000 });
    const got = await page.$eval('#notice', (el) => ({
      text: el.textContent, visible: el.checkVisibility(),
      above: Number(getComputedStyle(el).zIndex) > Number(getComputedStyle(document.getElementById('menu')).zIndex),
    }));
    assert.deepEqual(got, { text: 'Updating to 1.0.38…', visible: true, above: true });
  });

  // The parsing of every stored value is the core's (its native tests hold the table); this checks the
  // wiring from the page's storage to the core and back to the HUD and the menu.
  test('stored values reach the core, the menu and the HUD', async () => {
    assert.equal(await page.evaluate(() => game.core.zoom), 2);
    assert.equal(await page.$eval('#o-sens', (el) => el.value), '1.4');
    await page.click('#play');
    await page.evaluate(() => game.render(0, false));
    assert.equal(await text(page, 'h-best'), '777');
    await page.keyboard.press('Minus');
    assert.equal(await stored(page, 'zoom'), '2.3');
    assert.deepEqual(page.errors, []);
  });
});

test('a failing load shows why on the loading card and stays there', async () => {
  const failing = await serve(undefined, {
    '/core/vorna-core.wasm': (req, res) => { res.writeHead(500); res.end(); },
  });
  const page = await open(browser, failing.url + '?test&seed=%F0%9F%90%8D&run=oops');
  await page.waitForFunction(() => document.getElementById('load-what').textContent.startsWith('Could not load: '), null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'loading');
  assert.equal(await hidden(page, 'loading'), false);
  await page.close();
  await failing.close();
});

test('once boot has failed, loads still in flight leave the failure on the card', async () => {
  let held = null;
  const failing = await serve(undefined, {
    '/assets/props/animals.glb': (req, res) => { res.writeHead(404); res.end(); },
    '/assets/props/nature.glb': (req, res) => { held = res; },
  });
  const page = await open(browser, failing.url + '?test');
  try {
    await page.waitForFunction(() => document.getElementById('load-what').textContent.startsWith('Could not load: '), null, { timeout: 60000 });
    const failure = await text(page, 'load-what');
    while (!held) await new Promise((ok) => setTimeout(ok, 50));
    held.writeHead(200, { 'content-type': 'model/gltf-binary' });
    held.end(await readFile(path.join(CONTENT, 'assets/props/nature.glb')));
    // the held library finishes; its progress report has run once this resolves
    await page.evaluate(async () => (await import('./js/kit.js')).loadPropLib('nature', 'assets/props/nature.glb'));
    assert.equal(await text(page, 'load-what'), failure);
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'loading');
  } finally {
    held?.destroy();
    await page.close();
    await failing.close();
  }
});

test('a boot that fails after the menu state was reached goes back to the loading card', async () => {
  // the warm-up draw behind the loading card comes after the core's menu state: make drawing fail there
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.addInitScript(() => {
    localStorage.setItem('vn3d.gfx', '"low"');  // the cheapest shaders to build on the way
    for (const gl of [WebGLRenderingContext, WebGL2RenderingContext]) {
      const draw = gl.prototype.drawElements;
      gl.prototype.drawElements = function (...args) {
        if (document.body?.dataset.state === 'menu') throw new Error('the graphics driver gave up');
        return draw.apply(this, args);
      };
    }
  });
  try {
    await page.goto(server.url);
    await page.waitForFunction(() => document.getElementById('load-what').textContent.startsWith('Could not load: '), null, { timeout: 120000 });
    assert.deepEqual(await page.evaluate(() => [document.body.dataset.state, ...['loading', 'menu', 'hud'].map((id) => document.getElementById(id).classList.contains('hidden'))]),
      ['loading', false, true, true]);
  } finally {
    await page.close();
  }
});

// The SETTINGS card in a real browser: stored values read back bounded, the card driven by real keys,
// rebinding, the gamepad through a scripted navigator.getGamepads (the one device not to be had here),
// and the system's reduced-motion wish. Nothing here paints a frame.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gamePageForFile } from './lib/file-page.mjs';

let page;
gamePageForFile('?test', async (booted) => {
  page = booted;
  // what only play shows (the minimap), made as a run's start would, so each case runs alone too
  await page.evaluate(() => game.preparePlay());
});

const state = () => page.evaluate(() => game.state);
const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem('vn3d.settings')));
const shown = (id) => page.evaluate((id) => !document.getElementById(id).classList.contains('hidden'), id);
const read = () => page.evaluate(() => { const i = __readInput(); return { turn: i.turn, sprint: i.sprint }; });

test('stored settings: good values kept, absent ones defaulted, hostile ones bounded or dropped alone', async () => {
  const DEFAULT_KEYS = {
    left: ['KeyA', 'ArrowLeft'], right: ['KeyD', 'ArrowRight'], boost: ['Space', 'ShiftLeft'], pause: ['KeyP'],
    camera: ['KeyC'], zoomIn: ['Equal', 'NumpadAdd'], zoomOut: ['Minus', 'NumpadSubtract'],
  };
  const defaults = {
    musicVolume: 100, effectsVolume: 100, reducedMotion: false, fovOffset: 0, pauseOnBlur: true, mouseSteering: true,
    uiScale: 100, colourVision: 'normal', padCurve: 'linear', keys: DEFAULT_KEYS,
    buttons: { left: [14], right: [15], boost: [0, 7], pause: [9], camera: [3], zoomIn: [4], zoomOut: [5] },
  };
  const cases = [
    ['nothing stored', null, {}],
    ['not JSON', '{"musicVolume": 40', {}],
    ['not an object', '[40, 50]', {}],
    ['good values', JSON.stringify({ musicVolume: 40, effectsVolume: 0, reducedMotion: true, fovOffset: -10, uiScale: 150, colourVision: 'tritanopia', padCurve: 'smooth', mouseSteering: false }),
      { musicVolume: 40, effectsVolume: 0, reducedMotion: true, fovOffset: -10, uiScale: 150, colourVision: 'tritanopia', padCurve: 'smooth', mouseSteering: false }],
    ['out of range: brought in, the rest kept', '{"musicVolume": 400, "fovOffset": -99, "uiScale": 1e308, "effectsVolume": 33.6}',
      { musicVolume: 100, fovOffset: -10, uiScale: 150, effectsVolume: 34 }],
    ['wrong types: each field defaulted alone', '{"musicVolume": "50", "reducedMotion": "yes", "colourVision": "purple", "pauseOnBlur": 0, "uiScale": 90}',
      { uiScale: 90 }],
    ['a prototype key changes nothing', '{"__proto__": {"musicVolume": 5}, "constructor": 1}', {}],
    ['keys: fixed keys, junk and extras dropped; a taken key stays with the stored list',
      JSON.stringify({ keys: { left: ['Escape', 'KeyD', 'KeyQ', 'KeyW'], camera: [7, '', 'x'.repeat(99), 'Enter'], boost: 'Space' } }),
      { keys: { ...DEFAULT_KEYS, left: ['KeyD', 'KeyQ'], right: ['ArrowRight'], camera: [] } }],
    ['buttons: only whole indices of the standard mapping',
      JSON.stringify({ buttons: { boost: [0, 99, -1, 1.5, '3'], camera: [0] } }),
      { buttons: { ...defaults.buttons, boost: [0], camera: [] } }],
  ];
  const got = await page.evaluate(async (cases) => {
    const { parseSettings } = await import('./js/settings.js');
    return cases.map(([, text]) => parseSettings(text));
  }, cases);
  cases.forEach(([what, , changes], i) => assert.deepEqual(got[i], { ...defaults, ...changes }, what));
});

test('the card opens from the menu and the pause card; a change takes effect and is stored at once; Esc closes it', async () => {
  await page.click('#m-settings');
  assert.equal(await shown('settings'), true);
  // keyboard alone: the first control has the focus, arrows move it, Tab goes on
  await page.keyboard.press('ArrowLeft');  // music volume 100 -> 99
  assert.equal((await stored()).musicVolume, 99);
  const volumes = await page.evaluate(async () => (await import('./js/audio.js')).output.musVol);
  assert.ok(Math.abs(volumes - 0.45 * 0.99) < 1e-9, `music bus ${volumes}`);
  const fov = page.locator('[data-setting=fovOffset]');
  await fov.focus();
  for (let i = 0; i < 20; i++) await page.keyboard.press('ArrowRight');
  assert.equal((await stored()).fovOffset, 15);
  assert.equal(await page.evaluate(() => game.look.fovOffset), 15);
  await page.check('[data-setting=reducedMotion]');
  assert.equal(await page.evaluate(() => game.calm && document.documentElement.classList.contains('calm')), true);
  await page.locator('[data-setting=uiScale]').fill('150');
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--ui').trim()), '1.5');
  await page.keyboard.press('Escape');
  assert.deepEqual([await shown('settings'), await state()], [false, 'menu']);

  // over the pause card: Esc closes the card and the run stays paused; Esc again resumes
  await page.evaluate(() => __VN.start({ seed: 1 }));
  await page.keyboard.press('KeyP');
  await page.click('#p-settings');
  await page.keyboard.press('KeyP');  // the game takes no keys while the card is open
  await page.keyboard.press('Escape');
  assert.deepEqual([await shown('settings'), await state()], [false, 'pause']);
  await page.keyboard.press('Escape');
  assert.equal(await state(), 'play');
  // the window losing focus pauses a run in play
  await page.evaluate(() => dispatchEvent(new Event('blur')));
  assert.equal(await state(), 'pause');
  await page.evaluate(() => game.quit());
  await page.evaluate(async () => (await import('./js/settings.js')).resetSettings());
});

test('the card keeps its note and DONE in view in a small window and a large one; the sections scroll between', async () => {
  await page.click('#m-settings');
  for (const [width, height] of [[640, 480], [1280, 720]]) {
    await page.setViewportSize({ width, height });
    const fold = await page.evaluate(() => {
      const inView = (id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return r.top >= 0 && r.bottom <= innerHeight && document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)?.closest(`#${id}`) !== null;
      };
      const grid = document.querySelector('#settings .s-grid');
      return { done: inView('s-close'), note: inView('s-note'), scrolls: grid.scrollHeight > grid.clientHeight };
    });
    assert.deepEqual(fold, { done: true, note: true, scrolls: true }, `${width} × ${height}`);
  }
  await page.keyboard.press('Escape');
});

test('rebinding by real keys: a taken key says so, Escape cannot be bound, the help follows the keys', async () => {
  const unknown = await page.evaluate(async () => {
    const { ACTIONS, FIXED_COMMANDS } = await import('./js/bindings.js');
    const names = [...ACTIONS.flatMap((a) => [a.command, a.padCommand]), ...Object.values(FIXED_COMMANDS)].filter(Boolean);
    return names.filter((n) => !game.tables.COMMANDS.includes(n));
  });
  assert.deepEqual(unknown, [], 'every command the keys and buttons send is one the core knows');
  await page.click('#m-settings');
  const slot = (kind, action, n) => `#s-${kind} button[data-action=${action}][data-slot="${n}"]`;
  await page.click(slot('keys', 'camera', 0));
  await page.keyboard.press('Enter');  // kept for pressing a control
  assert.match(await page.textContent('#s-note'), /ENTER is kept/i);
  await page.keyboard.press('KeyV');
  await page.click(slot('keys', 'left', 0));
  await page.keyboard.press('KeyD');
  assert.match(await page.textContent('#s-note'), /D now does TURN LEFT; taken from TURN RIGHT/);
  assert.deepEqual((await stored()).keys.right, ['ArrowRight']);
  await page.click(slot('keys', 'pause', 1));
  await page.keyboard.press('Escape');  // closes the card, binds nothing
  assert.equal(await shown('settings'), false);
  assert.deepEqual((await stored()).keys.pause, ['KeyP']);
  assert.match(await page.textContent('#help-camera'), /^V cycles/);
  assert.match(await page.textContent('#hint'), /D \/ → or ← \/ – steer .* V camera/);

  await page.evaluate(() => __VN.start({ seed: 1 }));
  await page.keyboard.down('KeyD');
  assert.equal((await read()).turn, 1);
  await page.keyboard.up('KeyD');
  const view = () => page.evaluate(() => __VN.snap().view);
  const before = await view();
  await page.keyboard.press('KeyC');
  assert.equal(await view(), before);
  await page.keyboard.press('KeyV');
  assert.notEqual(await view(), before);
  await page.evaluate(() => game.quit());

  await page.click('#m-settings');
  await page.click('#s-keys-reset');
  await page.keyboard.press('Escape');
  assert.deepEqual((await stored()).keys.camera, ['KeyC']);
  assert.match(await page.textContent('#help-camera'), /^C cycles/);
  assert.deepEqual(page.errors, []);
});

test('gamepad: proportional steering with the chosen curve, bound buttons, and the cards worked with the pad alone', async () => {
  await page.evaluate(() => {
    window.__pad = { axes: [0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
    navigator.getGamepads = () => [window.__pad];
  });
  // sets the pad's stick and the buttons held, then reads the input once (as a frame would)
  const pad = (axes, pressed = []) => page.evaluate(([axes, pressed]) => {
    __pad.axes = axes;
    __pad.buttons.forEach((b, i) => { b.pressed = pressed.includes(i); b.value = b.pressed ? 1 : 0; });
    const i = __readInput();
    return { turn: i.turn, sprint: i.sprint };
  }, [axes, pressed]);
  const press = async (button) => { await pad([0, 0], [button]); await pad([0, 0]); };
  const settle = (n) => Math.round(n * 1e9) / 1e9;
  const turns = async (xs) => { const out = []; for (const x of xs) out.push(settle((await pad([x, 0])).turn)); return out; };

  await page.evaluate(() => __VN.start({ seed: 1 }));
  assert.deepEqual(await turns([0.15, 0.6, -0.6, -1, 1.5, Number.NaN]), [0, -0.5, 0.5, 1, -1, 0]);
  await page.evaluate(async () => (await import('./js/settings.js')).changeSettings({ padCurve: 'smooth' }));
  assert.deepEqual(await turns([0.6, -1]), [-0.25, 1]);
  const heading = await page.evaluate(() => {
    __VN.start({ seed: 1, x: 0, z: 40, heading: 0 });
    __pad.axes = [0.6, 0];
    const h = __VN.snap().heading;
    for (let k = 0; k < 6; k++) { game.core.setInput(__readInput()); game.step(1 / 60); }
    return (__VN.snap().heading - h) / 0.1;
  });
  assert.ok(Math.abs(heading + 2.7 * 0.25) < 0.02, `a quarter turn steers at a quarter of the rate: ${heading}`);
  assert.equal((await pad([0, 0], [0])).sprint, true);
  assert.match(await page.textContent('#hint'), /left stick steers · A \/ RT boost/);
  const view = () => page.evaluate(() => __VN.snap().view);
  const before = await view();
  await press(3);
  assert.notEqual(await view(), before);

  // Start pauses; on the pause card B goes back to the run
  await press(9);
  assert.equal(await state(), 'pause');
  await press(1);
  assert.equal(await state(), 'play');
  await page.evaluate(() => game.quit());

  // the menu by pad: the d-pad walks to SETTINGS, A opens it with a visible focus ring
  for (let i = 0; i < 12 && await page.evaluate(() => document.activeElement?.id) !== 'm-settings'; i++) await press(13);
  await press(0);
  assert.equal(await shown('settings'), true);
  assert.equal(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), 'solid');
  await press(14);  // the music slider, one step down
  assert.equal((await stored()).musicVolume, 99);
  // a button rebound with the pad alone
  await page.focus('#s-buttons button[data-action=camera][data-slot="0"]');
  await press(0);
  await press(2);
  assert.deepEqual((await stored()).buttons.camera, [2]);
  assert.match(await page.textContent('#help-camera'), /^X cycles/);
  await press(1);  // B closes the card
  assert.deepEqual([await shown('settings'), await state()], [false, 'menu']);
  await page.evaluate(async () => (await import('./js/settings.js')).resetSettings());
  await page.keyboard.press('KeyA');  // the keys are the last device again
  assert.match(await page.textContent('#hint'), /^A \/ D/);
  assert.deepEqual(page.errors, []);
});

test('colour: villain kinds differ by shape on the minimap, a colour-vision palette moves their colours, toasts read at 4.5:1', async () => {
  // the four kinds' marks 40 m apart; each as the pixels of its colour in a patch round it, and its centre
  const marks = (vision, oneColour) => page.evaluate(async ([vision, oneColour]) => {
    (await import('./js/settings.js')).changeSettings({ colourVision: vision });
    const { minimap, villains } = game;
    const g = minimap.canvas.getContext('2d');
    const s = minimap.canvas.width, k = s / 340;
    const dots = ['banker', 'sec', 'irs', 'fed'].map((key, i) => [-60 + 40 * i, 0, key, oneColour ?? villains.colours[i]]);
    minimap.draw({ x: 0, z: 0, yaw: 0, body: new Float32Array(0), bodyCount: 0, R: 0.66, crateCount: 0, villains: dots, gold: null });
    const hex = (d) => '#' + [...d.slice(0, 3)].map((c) => c.toString(16).padStart(2, '0')).join('');
    return dots.map(([x, , , colour]) => {
      const u = Math.round(s / 2 - k * x), v = s / 2;  // yaw 0: world +x is screen left
      const patch = g.getImageData(u - 10, v - 10, 21, 21).data;
      let shape = '';
      for (let i = 0; i < patch.length; i += 4) shape += hex(patch.subarray(i, i + 4)) === colour ? '#' : '.';
      return { shape, centre: hex(g.getImageData(u, v, 1, 1).data), ring: hex(g.getImageData(u + 8, v, 1, 1).data) };
    });
  }, [vision, oneColour]);
  const alike = await marks('normal', '#ffffff');
  assert.equal(new Set(alike.map((m) => m.shape)).size, 4, 'in one colour the four marks still differ');
  const safe = await marks('deuteranopia');
  assert.deepEqual(safe.map((m) => m.centre).filter((c, i) => i !== 2), ['#d55e00', '#f0e442', '#cc79a7']);
  assert.equal(safe[2].ring, '#56b4e9', 'the IRS mark is a ring in its colour');
  assert.notEqual(safe[2].centre, '#56b4e9', 'with the ground showing inside');
  const normal = await marks('normal');
  assert.deepEqual(normal.map((m) => m.centre).filter((c, i) => i !== 2), ['#cc2222', '#ff6633', '#3eb46a']);

  const contrast = await page.evaluate(async () => {
    const { readableOn } = await import('./js/palette.js');
    const lum = (h) => {
      const [r, g, b] = [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16) / 255).map((s) => (s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4));
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const plate = '#3e374f';
    return ['#cc2222', '#3eb46a', '#ff6e9c', '#ffe36b', '#ffffff', '#1c1430'].map((c) => (lum(readableOn(c, plate)) + 0.05) / (lum(plate) + 0.05));
  });
  assert.ok(contrast.every((r) => r >= 4.5), contrast.join(', '));
  await page.evaluate(async () => (await import('./js/settings.js')).resetSettings());
});

test('colour: the crates take the colour-vision palette, a crate already out too, and keep their icons', async () => {
  const crates = (vision) => page.evaluate(async (vision) => {
    const { crates } = game;
    crates.dress(crates.pool[0], 1);
    (await import('./js/settings.js')).changeSettings({ colourVision: vision });
    const hex = (c) => `#${c.getHexString()}`;
    return {
      box: crates.mats.map((m) => hex(m.box.color)),
      glow: crates.mats.map((m) => hex(m.glow)),
      out: hex(crates.pool[0].glow.material.color),
      icons: crates.mats.map((m) => m.face.map.uuid),
    };
  }, vision);
  const core = await page.evaluate(() => __VN.PU.map((p) => p.c.toLowerCase()));
  const normal = await crates('normal');
  assert.deepEqual([normal.box, normal.glow, normal.out], [core, core, core[1]]);
  for (const [vision, colours] of [
    ['deuteranopia', ['#f0e442', '#56b4e9', '#cc79a7', '#ffffff', '#d55e00']],
    ['tritanopia', ['#ff6e6e', '#009e95', '#ff9ed2', '#ffffff', '#c00000']],
  ]) {
    const safe = await crates(vision);
    assert.deepEqual([safe.box, safe.glow, safe.out], [colours, colours, colours[1]], vision);
    assert.deepEqual(safe.icons, normal.icons, 'the faces keep their icons');
  }
  await page.evaluate(async () => (await import('./js/settings.js')).resetSettings());
});

test('reduced motion is on by default when the system asks for it', async () => {
  const calm = async (reducedMotion) => {
    await page.emulateMedia({ reducedMotion });
    return page.evaluate(async () => (await import('./js/settings.js')).parseSettings(null).reducedMotion);
  };
  assert.deepEqual([await calm('reduce'), await calm('no-preference')], [true, false]);
});

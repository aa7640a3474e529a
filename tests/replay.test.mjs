// Recorded runs: a run scripted in the page is played again natively to the same digest, damaged
// records are refused by the page and by the CLI alike, and the valley's best run plays beside the
// next one as its ghost (as typed slots the snake view's tube code draws, with a HUD line; read, not
// drawn). One page serves them all: the ghost's cases come last, as they keep a best run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ROOT } from './lib/browser.mjs';
import { gamePageForFile } from './lib/file-page.mjs';

const VORNA = path.join(ROOT, 'build/native/core/vorna');
const dir = mkdtempSync(path.join(tmpdir(), 'vorna-replay-'));

let page, recorded, catalogue;
gamePageForFile('?test', async (booted) => {
  page = booted;
  // Keys, sprint, another dt and mouse steering through the automation, without drawing a frame.
  recorded = await page.evaluate(() => {
    __VN.start({ seed: 42, x: 60, z: 200, heading: 0 });
    __VN.keys(1, false);
    __VN.step(90, 1 / 60, false);
    __VN.keys(0, true);
    __VN.step(60, 1 / 60, false);
    __VN.keys(-1, false);
    __VN.step(45, 1 / 50, false);
    for (let i = 0; i < 60; i++) {
      __VN.game.core.setInput({ turn: 0, sprint: false, mode: 'mouse', mouse: { x: 0.6, y: -0.4 + i / 100 } });
      __VN.game.step(1 / 60);
    }
    return { base64: __VN.replay(), snap: __VN.snap() };
  });
  catalogue = path.join(dir, 'props.json');
  writeFileSync(catalogue, JSON.stringify(await page.evaluate(() => __VN.propCatalog())));
});

const bytes = () => Buffer.from(recorded.base64, 'base64');

// `vorna replay` on these bytes: its exit status, its JSON and its one-line reason.
function nativeReplay(record) {
  const file = path.join(dir, `r${Math.random().toString(36).slice(2)}.vzr`);
  writeFileSync(file, record);
  const r = spawnSync(VORNA, ['replay', file, '--props', catalogue], { encoding: 'utf8' });
  return { status: r.status, out: r.stdout ? JSON.parse(r.stdout) : null, reason: r.stderr.trim() };
}

// Where the header's step count starts.
function stepCountAt(record) {
  let at = 5;  // past the mark and the format version
  at += 1 + record[at];  // game version
  at += 1 + record[at];  // world seed
  at += 8 * 5;  // world digest, run seed, start x, z, heading
  while (record[at] & 0x80) at++;
  return at + 1 + 8 + 1;  // past the length, the sensitivity and the flags
}

const varintEnd = (record, at) => { while (record[at] & 0x80) at++; return at + 1; };

// The record's body with its checksum made good again.
function sealed(body) {
  let h = 14695981039346656037n;
  for (const b of body) h = ((h ^ BigInt(b)) * 1099511628211n) & 0xffffffffffffffffn;
  const sum = Buffer.alloc(8);
  sum.writeBigUInt64LE(h);
  return Buffer.concat([body, sum]);
}

function withStepCount(record, count) {
  const at = stepCountAt(record);
  const varint = [];
  for (let v = BigInt(count); ; v >>= 7n) {
    if (v < 0x80n) { varint.push(Number(v)); break; }
    varint.push(Number(v & 0x7fn) | 0x80);
  }
  return sealed(Buffer.concat([record.subarray(0, at), Buffer.from(varint),
    record.subarray(varintEnd(record, at), record.length - 8)]));
}

// The first run of steps sprints where it did not (or the other way round).
function withSprintFlipped(record) {
  const body = Buffer.from(record.subarray(0, record.length - 8));
  body[varintEnd(body, stepCountAt(body))] ^= 0x08;
  return sealed(body);
}

test('a run scripted in the page replays natively to the same digest, and in the page', async () => {
  const native = nativeReplay(bytes());
  assert.equal(native.status, 0, native.reason);
  assert.equal(native.out.matches, true);
  assert.equal(native.out.digest, native.out.recordedDigest);
  assert.ok(native.out.steps > 200, `${native.out.steps} steps`);
  assert.equal(native.out.score, recorded.snap.score);
  assert.equal(native.out.len, recorded.snap.len);
  const watched = await page.evaluate(async (b) => {
    const summary = await __VN.watch(b);
    const state = __VN.game.state;
    __VN.game.menu();
    return { summary, state };
  }, recorded.base64);
  assert.equal(watched.summary.digest, native.out.digest);
  assert.equal(watched.state, 'watch');
});

test('a flipped byte, a cut record and an absurd step count are refused by the page and the CLI', async () => {
  const flipped = bytes();
  flipped[flipped.length >> 1] ^= 0x20;
  const cases = [
    ['flipped', flipped, /checksum does not match/],
    ['truncated', bytes().subarray(0, bytes().length - 20), /checksum does not match/],
    ['absurd step count', withStepCount(bytes(), 2n ** 50n), /claims 1125899906842624 steps/],
  ];
  for (const [name, record, reason] of cases) {
    const native = nativeReplay(record);
    assert.equal(native.status, 1, name);
    assert.match(native.reason, reason, name);
    assert.equal(native.reason.split('\n').length, 1, name);
    const refused = await page.evaluate((b) => __VN.watch(b).then(() => 'resolved', (e) => e.message),
      record.toString('base64'));
    assert.match(refused, reason, name);
  }
  assert.match(await page.evaluate(() => __VN.watch('not base64!').catch((e) => e.message)), /not base64/);
});

test('a record that does not end where it says, or was played on another valley, is refused', () => {
  const changed = nativeReplay(withSprintFlipped(bytes()));
  assert.equal(changed.status, 1);
  assert.equal(changed.out.matches, false);
  assert.match(changed.reason, /^vorna replay: the re-simulation ends in digest [0-9a-f]{16} .*not the recorded/);
  // Without the page's props' sizes the CLI builds another valley.
  const file = path.join(dir, 'page.vzr');
  writeFileSync(file, bytes());
  const bare = spawnSync(VORNA, ['replay', file], { encoding: 'utf8' });
  assert.equal(bare.status, 1);
  assert.match(bare.stderr, /another valley/);
});

test('vorna run --record writes a record that vorna replay plays to the run\'s digest', () => {
  const file = path.join(dir, 'auto.vzr');
  const run = JSON.parse(execFileSync(VORNA, ['run', '--run', '3', '--seconds', '20', '--record', file], { encoding: 'utf8' }));
  const again = JSON.parse(execFileSync(VORNA, ['replay', file], { encoding: 'utf8' }));
  assert.equal(again.digest, run.digest);
  assert.equal(again.matches, true);
  assert.equal(again.bytes, readFileSync(file).length);
});

// Straight on for `straight` steps, then round into itself: a bite in classic mode ends the run
// (within `limit` more steps).
function playToABite({ seed, straight, limit }) {
  return page.evaluate(({ seed, straight, limit }) => {
    __VN.reset({ classic: true });
    __VN.start({ seed, x: 60, z: 280, heading: 0, len: 40 });
    __VN.keys(0, false);
    __VN.step(straight, 1 / 60, false);
    __VN.keys(1, false);
    for (let i = 0; i < limit && __VN.game.state !== 'over'; i++) __VN.step(1, 1 / 60, false);
  }, { seed, straight, limit });
}

test('a finished run is kept, listed, watched anywhere on its timeline and left, and the player\'s profile stays as it was', async () => {
  const stored = () => page.evaluate(() => ['stats', 'achs'].map((k) => localStorage.getItem(`vn3d.${k}`)));
  await playToABite({ seed: 11, straight: 120, limit: 1200 });
  const over = await page.evaluate(async () => {
    const kept = async () => (await __VN.game.replays.list()).length > 0;
    for (let i = 0; i < 100 && !(await kept()); i++) await new Promise((r) => setTimeout(r, 50));
    return { state: __VN.game.state, score: __VN.snap().score };
  });
  assert.equal(over.state, 'over');
  const profile = await stored();

  await page.click('#tomenu');
  await page.click('#m-replays');
  const row = page.locator('#r-list .replay.best').first();
  await row.waitFor();
  assert.match(await row.innerText(), new RegExp(`genesis[\\s\\S]*${over.score} pts`));
  await row.locator('button', { hasText: 'WATCH' }).click();
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'watch');
  assert.equal(await page.isVisible('#watchbar'), true);

  // the timeline: a seek shows the run at that time; the speed buttons answer
  const times = await page.evaluate(() => {
    const { header: H } = __VN.game.core.views;
    const at = (t) => { __VN.game.watchSeek(t); __VN.game.render(0, false); return H[__VN.game.core.slots.runTime]; };
    const duration = Number(document.getElementById('w-time').max);
    return { duration, middle: at(duration / 2), start: at(0), end: at(duration) };
  });
  assert.ok(times.duration > 1, `${times.duration} s`);
  assert.ok(Math.abs(times.middle - times.duration / 2) < 0.05, JSON.stringify(times));
  assert.equal(times.start, 0);
  assert.ok(Math.abs(times.end - times.duration) < 1e-3, JSON.stringify(times));
  await page.click('#w-speeds button:has-text("×4")');
  assert.equal(await page.getAttribute('#w-speeds button.on', 'data-speed'), '4');

  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'menu');
  assert.deepEqual(await stored(), profile);
});

test('a damaged or oversized replay file is refused with its reason before anything plays', async () => {
  await page.click('#m-replays');
  const flipped = bytes();
  flipped[flipped.length >> 1] ^= 0x20;
  // the large one from disk: the browser reads it there, nothing crosses the test's pipe
  const large = path.join(dir, 'large.vzr');
  writeFileSync(large, Buffer.alloc((8 << 20) + 1));
  const cases = [
    [{ name: 'run.vzr', mimeType: 'application/octet-stream', buffer: flipped }, /This replay cannot be watched: .*checksum does not match/],
    [large, /larger than any replay/],
  ];
  for (const [file, reason] of cases) {
    await page.setInputFiles('#r-file', file);
    await page.waitForFunction(() => !document.getElementById('r-error').classList.contains('hidden'));
    assert.match(await page.innerText('#r-error'), reason);
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'menu');
    await page.evaluate(() => document.getElementById('r-error').classList.add('hidden'));
  }
});

// A classic run that bites itself within a few seconds; the page keeps it as the valley's best.
async function playToTheEnd() {
  await playToABite({ seed: 7, straight: 90, limit: 600 });
  return page.evaluate(async () => {
    await __VN.game.ghostReady;
    return { state: __VN.game.state, ghost: __VN.game.ghost };
  });
}

// The next run, two seconds in: the ghost's slots and the HUD line.
async function nextRun(ghostBox) {
  return page.evaluate((on) => {
    document.getElementById('o-ghost').checked = on;
    __VN.start({ seed: 8, x: 60, z: 280, heading: 0, len: 40 });
    __VN.keys(-0.5, false);
    __VN.step(120, 1 / 60, false);
    const { header: H } = __VN.game.core.views, S = __VN.game.core.slots;
    const line = document.getElementById('h-ghost');
    return {
      rings: H[S.ghostTubeRings], headX: H[S.ghostHeadX], snakeHeadX: H[S.headX],
      visible: __VN.game.ghostView.tube.body.visible, line: line.textContent, lineShown: !line.classList.contains('hidden'),
      stored: localStorage.getItem('vn3d.ghost'),
    };
  }, ghostBox);
}

test('the best run plays beside the next one, and the Ghost box turns it off', async () => {
  const over = await playToTheEnd();
  assert.equal(over.state, 'over');
  assert.ok(over.ghost.best >= 0, JSON.stringify(over.ghost));

  const on = await nextRun(true);
  assert.ok(on.rings > 2, JSON.stringify(on));
  assert.ok(on.visible);
  assert.notEqual(on.headX, on.snakeHeadX);  // another run, steered otherwise
  assert.match(on.line, /^GHOST [+−±]\d+$/);
  assert.ok(on.lineShown);
  assert.equal(on.stored, 'true');

  const off = await nextRun(false);
  assert.equal(off.rings, 0);
  assert.equal(off.visible, false);
  assert.equal(off.lineShown, false);
  assert.equal(off.stored, 'false');
});

// The valley on the command line: the JSON summary with probes, and the map picture.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ROOT } from './lib/browser.mjs';

const VORNA = path.join(ROOT, 'build/native/core/vorna');
const world = (...args) => JSON.parse(execFileSync(VORNA, ['world', ...args], { encoding: 'utf8' }));

test('world summary: lanes, junctions, decks, counts and grid digests', () => {
  const w = world('--seed', 'genesis');
  assert.deepEqual(w.lanes.slice(0, 2), [
    { name: 'outer', kind: 'road', points: 840 },
    { name: 'inner', kind: 'road', points: 288 },
  ]);
  assert.deepEqual(w.streams, [70, 144]);
  assert.equal(w.junctions.length, 12);
  assert.equal(w.decks.length, 8);
  assert.equal(w.decks[0].lane, 'path90');
  assert.equal(w.decks[0].tunnel, true);
  assert.ok(w.colliders > 0 && w.occluders > 0 && w.coinSpots > 0);
  assert.deepEqual(Object.keys(w.homes), ['banker', 'dig', 'printer', 'irs']);
  assert.ok(w.placements.every((p) => p.library && p.name && p.count > 0));
  assert.deepEqual(Object.keys(w.grids), ['H', 'water', 'forest', 'laneD']);
  // Another seed: the same layout, other heights.
  const other = world('--seed', '\u{1F40D}');
  assert.deepEqual(other.decks.map((d) => [d.x, d.z]), w.decks.map((d) => [d.x, d.z]));
  assert.notEqual(other.grids.H, w.grids.H);
});

test('probes report the surface a body rests on', () => {
  const [lid, plaza] = world('--probe', '0,62', '0,0').probes;
  assert.equal(lid.surface.kind, 'deck');
  assert.equal(lid.surface.lane, 'path90');
  assert.equal(plaza.surface.kind, 'ground');
  assert.equal(plaza.surface.lane, null);
  assert.equal(plaza.laneDist, 0);
  for (const bad of ['1,2,3', 'x,1', '1e999,0', '5']) {
    const r = spawnSync(VORNA, ['world', '--probe', bad], { encoding: 'utf8' });
    assert.equal(r.status, 2, bad);
    assert.match(r.stderr, /a probe is X,Z/);
  }
});

test('map writes a 440 x 440 PNG, and says so when it cannot', () => {
  const out = path.join(mkdtempSync(path.join(tmpdir(), 'vorna-map-')), 'map.png');
  execFileSync(VORNA, ['map', '--seed', 'genesis', '--out', out]);
  const png = readFileSync(out);
  assert.deepEqual([...png.subarray(1, 4)], [...Buffer.from('PNG')]);
  assert.equal(png.readUInt32BE(16), 440);
  assert.equal(png.readUInt32BE(20), 440);
  const r = spawnSync(VORNA, ['map', '--out', '/nonexistent/dir/map.png'], { encoding: 'utf8' });
  assert.equal(r.status, 1);
  assert.match(r.stderr, /cannot write/);
});

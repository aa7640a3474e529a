// The daily valley's seed: the UTC date, whatever the local clock says, and the way back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dailySeed, dailyDate, otherValley } from '../game/js/daily.js';

test('the daily seed is the UTC date, and only such a seed is a daily valley', () => {
  assert.equal(dailySeed(new Date('2026-12-16T00:00:00Z')), 'daily:2026-12-16');
  assert.equal(dailySeed(new Date('2026-12-16T23:59:59.999Z')), 'daily:2026-12-16');
  assert.equal(dailySeed(new Date('2026-12-16T23:30:00-05:00')), 'daily:2026-12-17');  // already tomorrow in UTC
  assert.equal(dailyDate('daily:2026-12-16'), '2026-12-16');
  for (const seed of ['genesis', 'daily:', 'daily:2026-12-16x', 'xdaily:2026-12-16', 'daily:16-12-2026']) assert.equal(dailyDate(seed), null, seed);
});

test('the menu button goes to today\'s valley and back, keeping the other options', () => {
  const now = new Date('2026-12-16T12:00:00Z');
  assert.equal(otherValley('http://x/index.html?test&run=3', 'genesis', now), 'http://x/index.html?test=&run=3&seed=daily%3A2026-12-16');
  assert.equal(otherValley('http://x/?seed=daily%3A2026-12-15&test', 'daily:2026-12-15', now), 'http://x/?test=');
});

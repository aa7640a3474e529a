// The page's query options as the page reads them: repeated, empty, malformed and huge values.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readQuery } from '../game/js/query.js';

const DEFAULTS = { seed: 'genesis', run: 1, test: false, shot: false, clean: false, film: false, auto: false, classic: false };

test('odd query strings read as the first value given, or the default', () => {
  const long = 's'.repeat(10000);
  const cases = [
    // [query, what differs from the defaults]
    ['', {}],
    ['?test&auto&run=-5&run=9&seed=vale&seed=hill&volume=11&=&test', { seed: 'vale', run: -5, auto: true, test: true }],
    [`?test&seed=${long}&run=1e999&run`, { seed: long, test: true }],
    ['?seed=&run=&run=2', {}],
    ['?run=%20', {}],
    ['?run=oops&seed=%F0%9F%90%8D', { seed: '\u{1F40D}' }],
    ['?shot&clean&film&classic', { shot: true, clean: true, film: true, classic: true }],
  ];
  for (const [query, changed] of cases) assert.deepEqual(readQuery(query), { ...DEFAULTS, ...changed }, query.slice(0, 80));
});

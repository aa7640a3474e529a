// Shared harness for page tests: the page tree's server and Chromium (scripts/lib/chromium.mjs), and
// pages opened the way the tests need them.
import path from 'node:path';
import { ROOT, heldGamePage } from '../../scripts/lib/chromium.mjs';

export { ROOT, CONTENT, DEV, serve, launch, heldGamePage } from '../../scripts/lib/chromium.mjs';
export const SHOTS = path.join(ROOT, 'build/shots');

// Opens a page and collects its console errors and uncaught exceptions in `page.errors`.
export async function open(browser, url, { width = 1280, height = 720 } = {}) {
  const page = await browser.newPage({ viewport: { width, height } });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  await page.goto(url);
  return page;
}

// Opens the page in scripted mode, held, and waits for its menu (or for `state`, e.g. 'play' with
// `&auto`): the caller owns the renderer from then on and draws only the frames it looks at.
export async function openHeld(browser, url, query = '?test', state = 'menu') {
  const page = await heldGamePage(browser);
  await page.goto(`${url}${query}`);
  await page.waitForFunction((state) => document.body.dataset.state === state, state, { timeout: 180000 });
  return page;
}

// One booted game page per test file: a full boot costs tens of seconds on the software renderer,
// so a file boots once and its cases share the page.
import { before, after } from 'node:test';
import { serve, launch, openHeld } from './browser.mjs';

// Serves the page tree and opens the game held (see openHeld) before the file's first test, and
// closes both after its last. `booted(page)` gets the page once it is at `state`; the file keeps it
// there and makes what its cases need.
export function gamePageForFile(query, booted, state = 'menu') {
  let server, browser;
  before(async () => {
    server = await serve();
    browser = await launch();
    await booted(await openHeld(browser, server.url, query, state));
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
}

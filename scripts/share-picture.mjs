#!/usr/bin/env node
// Renders the share picture that the page's link preview names (its og:image): the valley as the
// menu shows it, drawn by headless Chromium from the assembled page tree. Run by build.sh after
// assemble.sh; without Chromium it fails, so a build never ships the page naming a missing picture.
import { mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { serve, launch, heldGamePage, CONTENT } from './lib/chromium.mjs';

const html = await readFile(path.join(CONTENT, 'index.html'), 'utf8');
const named = /<meta property="og:image" content="([^"]+)">/.exec(html)?.[1];
if (!named || path.isAbsolute(named) || named.split('/').includes('..')) {
  throw new Error(`share-picture: index.html names no picture inside the page tree (${named})`);
}
const out = path.join(CONTENT, named);

const server = await serve();
const browser = await launch();
try {
  // 1200 x 630: the size link previews show
  const page = await heldGamePage(browser, { width: 1200, height: 630 });
  // medium: the picture needs no bloom, and a software-rendered frame costs the build far less
  await page.addInitScript(() => localStorage.setItem('vn3d.gfx', '"medium"'));
  await page.goto(`${server.url}?test&shot`, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => document.body.dataset.state === 'menu', null, { timeout: 180000 });
  await page.addStyleTag({ content: 'body > div { display: none !important; }' });
  await page.evaluate(() => __VN.step(1));
  await mkdir(path.dirname(out), { recursive: true });
  await page.screenshot({ path: out, type: 'jpeg', quality: 85, timeout: 180000 });
  console.log(`share-picture: ${path.relative(process.cwd(), out)}`);
} finally {
  await browser.close();
  await server.close();
}

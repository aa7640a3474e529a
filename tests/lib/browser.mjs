// Shared harness for page tests: a static server over build/content and Debian's Chromium, headless.
import http from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const CONTENT = path.join(ROOT, 'build/content');
// The same page with plain modules and three.js through the import map, for tests that import modules one by one.
export const DEV = path.join(ROOT, 'build/dev');
export const SHOTS = path.join(ROOT, 'build/shots');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.glb': 'model/gltf-binary', '.png': 'image/png',
  '.webp': 'image/webp', '.svg': 'image/svg+xml', '.json': 'application/json', '.ico': 'image/x-icon',
};

// Serves a folder on 127.0.0.1 at a free port. `routes` maps a path to a handler(req, res) for tests
// that need to intercept one file (for example a failing model).
export async function serve(root = CONTENT, routes = {}) {
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://x');
    if (routes[url.pathname]) return routes[url.pathname](req, res);
    const rel = decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname);
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root)) { res.writeHead(403); return res.end(); }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404); res.end('not found');
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((ok) => server.close(ok)) };
}

export function launch() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required',
    ],
  });
}

// Opens a page and collects its console errors and uncaught exceptions in `page.errors`.
export async function open(browser, url, { width = 1280, height = 720 } = {}) {
  const page = await browser.newPage({ viewport: { width, height } });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  await page.goto(url);
  return page;
}

// A page of the game whose frame loop is held once boot is done: on the software renderer one frame
// of the whole valley takes seconds, so tests draw the frames they look at themselves. Collects
// console errors and uncaught exceptions in `page.errors`; nothing is loaded yet.
export async function heldGamePage(browser, { width = 1280, height = 720 } = {}) {
  const page = await browser.newPage({ viewport: { width, height } });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  await page.addInitScript(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => (window.game && window.game.state !== 'loading' ? 0 : raf(cb));
  });
  return page;
}

// Opens the page in scripted mode, held, and waits for its menu: the caller owns the renderer from
// then on and draws only the frames it looks at.
export async function openHeld(browser, url, query = '?test') {
  const page = await heldGamePage(browser);
  await page.goto(`${url}${query}`);
  await page.waitForFunction(() => document.body.dataset.state === 'menu', null, { timeout: 180000 });
  return page;
}

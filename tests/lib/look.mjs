// A bare page with the kit and a Look on its canvas, shared by the look test and its stills tool.
import { serve, DEV } from './browser.mjs';

// The kit and a Look on the canvas, the textures, and a raw glTF loader to compare against.
const PAGE = `<!doctype html><html><head><link rel="icon" href="data:,">
<script type="importmap">{"imports":{"three":"/vendor/three/build/three.module.js",
"three/addons/":"/vendor/three/examples/jsm/"}}</script></head>
<body style="margin:0"><canvas id="gl" style="position:fixed;inset:0;width:100%;height:100%"></canvas><script type="module">
import * as kit from '/js/kit.js';
import { Look, GFX, SUN_DIR, softwareGpu } from '/js/look.js';
import { Rng } from '/js/rng.js';
import * as textures from '/js/textures.js';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { MeshoptDecoder } from 'three/addons/libs/meshopt_decoder.module.js';
const query = new URLSearchParams(location.search);
Object.assign(window, { kit, textures, THREE: kit.THREE, Look, GFX, SUN_DIR, softwareGpu, Rng, raw: new GLTFLoader().setMeshoptDecoder(MeshoptDecoder) });
window.look = new Look(document.getElementById('gl'), { test: true, shot: query.has('shot') });
window.ready = true;
</script></body></html>`;

// Serves the page tree with the bare page at /look.html.
export function serveLook() {
  return serve(DEV, { '/look.html': (req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(PAGE);
  } });
}

// Opens the bare page (`query` as given to it, browser page `options`), its errors collected in `errors`.
export async function openLook(browser, server, query = '', options = {}) {
  const p = await browser.newPage({ viewport: { width: 1280, height: 720 }, ...options });
  p.errors = [];
  p.on('pageerror', (e) => p.errors.push(String(e)));
  await p.goto(server.url + 'look.html' + query, { timeout: 120000 });
  await p.waitForFunction(() => window.ready === true);
  return p;
}

// The generated models as files and pictures: each file's size and its load-and-parse time in
// Chromium, every prop's meshes and triangles, and a contact sheet of every prop and of every rig in
// every clip in build/shots/models-*.png. Run: node tests/bench/models.mjs (after the build)
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { launch, CONTENT, SHOTS } from '../lib/browser.mjs';
import { LIBRARIES } from '../lib/props.mjs';
import { RIGS, openModelsPage, summariseLibrary, summariseRig, renderSheet } from '../lib/models.mjs';

mkdirSync(SHOTS, { recursive: true });
const browser = await launch();
const { server, page } = await openModelsPage(browser);
try {
  const files = [...[...Object.keys(LIBRARIES), 'natureFar'].map((lib) => `props/${lib}.glb`), ...RIGS.map((r) => `villains/${r}.glb`)];
  for (const url of files) {
    const r = await page.evaluate(url.startsWith('props/') ? summariseLibrary : summariseRig, `/assets/${url}`);
    const bytes = readFileSync(path.join(CONTENT, 'assets', url)).length;
    console.log(`${url}: ${bytes} bytes, loaded and parsed in ${r.ms.toFixed(0)} ms`);
    for (const p of r.props ?? []) console.log(`  ${p.name}: ${p.meshes} meshes, ${p.triangles} triangles`);
  }
  for (const lib of Object.keys(LIBRARIES)) {
    await page.evaluate(renderSheet, { urls: [`/assets/props/${lib}.glb`], clips: false });
    await page.screenshot({ path: path.join(SHOTS, `models-${lib}.png`) });
  }
  await page.evaluate(renderSheet, { urls: RIGS.map((r) => `/assets/villains/${r}.glb`), clips: true });
  await page.screenshot({ path: path.join(SHOTS, 'models-rigs.png') });
  if (page.errors.length) throw new Error(`the page complained:\n${page.errors.join('\n')}`);
  console.log(`contact sheets in ${SHOTS}/models-*.png`);
} finally {
  await browser.close();
  await server.close();
}

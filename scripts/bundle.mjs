// Turns the development page tree (plain modules, three.js through an import map) into the shipped
// one: the page's modules and the parts of three.js they use bundled and minified, with source maps,
// and an index.html that names the page's chunks for preloading where the import map was. Everything
// else is copied as it is.
// Run: node scripts/bundle.mjs <development tree> <shipped tree>
import { cpSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const { build } = await import('esbuild').catch(() => {
  throw new Error('bundle: esbuild is missing from node_modules; `npm ci` installs it (scripts/setup.sh runs it)');
});

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const [dev, out] = process.argv.slice(2).map((dir) => path.resolve(dir));
if (!dev || !out) throw new Error('usage: node scripts/bundle.mjs <development tree> <shipped tree>');

rmSync(out, { recursive: true, force: true });
// the modules and three.js arrive in the bundle; the licence stays beside it
cpSync(dev, out, {
  recursive: true,
  filter: (from) => ![path.join(dev, 'js'), path.join(dev, 'vendor/three')].includes(from),
});

// Every module is an entry, so a test can still import one by its path and share the page's state;
// what they share lives in chunks, and the page itself loads main.js and the chunks it imports.
const { metafile } = await build({
  entryPoints: readdirSync(path.join(ROOT, 'game/js')).map((file) => path.join(ROOT, 'game/js', file)),
  outdir: path.join(out, 'js'),
  splitting: true,
  chunkNames: 'chunk-[hash]',
  absWorkingDir: ROOT,
  bundle: true,
  format: 'esm',
  minify: true,
  sourcemap: 'linked',
  target: 'es2022',
  logLevel: 'warning',
  metafile: true,
});

// Every chunk main.js imports, however deep: named up front, they load and compile while the page
// is parsed, instead of one level at a time once main.js has been read.
function importsOf(file, seen = new Set()) {
  for (const { path: dependency, kind } of metafile.outputs[file].imports) {
    if (kind !== 'import-statement' || seen.has(dependency)) continue;
    seen.add(dependency);
    importsOf(dependency, seen);
  }
  return seen;
}
const main = path.relative(ROOT, path.join(out, 'js/main.js'));
const preloads = [...importsOf(main)].map((file) => `<link rel="modulepreload" href="${path.relative(out, path.join(ROOT, file))}">\n`);

const IMPORT_MAP = /^<script type="importmap">.*<\/script>\n/m;
const html = readFileSync(path.join(dev, 'index.html'), 'utf8');
if (!IMPORT_MAP.test(html)) throw new Error('bundle: index.html has no import map line to drop');
writeFileSync(path.join(out, 'index.html'), html.replace(IMPORT_MAP, preloads.join('')));

// The shader programs the page builds at each graphics level: after the boot's compile, after the
// menu's first frame, and in play (the snake, a regulator of each kind, coins and crates on screen),
// each program with the materials that use it and the defines that set it apart from its kin.
// Run: node tests/bench/programs.mjs [high|medium|low …] [page tree, build/content by default]
import path from 'node:path';
import { serve, launch, heldGamePage } from '../lib/browser.mjs';
import { drawOnePixel } from './one-pixel.mjs';

const args = process.argv.slice(2);
const LEVELS = args.filter((a) => ['high', 'medium', 'low'].includes(a));
const TREE = args.find((a) => !LEVELS.includes(a));
const VERBOSE = Boolean(process.env.VERBOSE);

// Each program's shader kind, the materials that use it and its defines, read back from the GL.
function census() {
  const { game } = window;
  const { renderer, scene } = game.look;
  const gl = renderer.getContext();
  const users = new Map();
  scene.traverse((o) => {
    for (const m of [o.material ?? []].flat()) {
      const program = renderer.properties.get(m).currentProgram;
      if (!program) continue;
      if (!users.has(program)) users.set(program, new Set());
      users.get(program).add(`${m.type}${m.name ? ` "${m.name}"` : ''} on ${o.name || o.parent?.name || o.type}`);
    }
  });
  return renderer.info.programs.map((p) => {
    const defines = gl.getAttachedShaders(p.program)
      .flatMap((s) => gl.getShaderSource(s).split('\n').filter((l) => /^#define /.test(l)).map((l) => l.slice(8).trim()));
    const type = defines.find((d) => d.startsWith('SHADER_TYPE'))?.slice(12) ?? p.name;
    return { name: p.name, type, users: [...(users.get(p) ?? [])].slice(0, 6), defines: [...new Set(defines)] };
  });
}

function report(stage, programs) {
  console.log(`  ${stage}: ${programs.length} programs`);
  if (!VERBOSE) return;
  const common = new Map();
  for (const p of programs) {
    const kin = programs.filter((q) => q.type === p.type);
    common.set(p, new Set(p.defines.filter((d) => kin.every((q) => q.defines.includes(d)))));
  }
  for (const p of programs) {
    const own = p.defines.filter((d) => !common.get(p).has(d));
    console.log(`    ${p.type}${p.name === p.type ? '' : ` "${p.name}"`}: ${own.join(' ')}`);
    for (const u of p.users) console.log(`        ${u}`);
  }
}

const server = await serve(TREE ? path.resolve(TREE) : undefined);
try {
  for (const level of LEVELS.length ? LEVELS : ['high', 'medium', 'low']) {
    const browser = await launch();
    const page = await heldGamePage(browser);
    await page.addInitScript((level) => localStorage.setItem('vn3d.gfx', JSON.stringify(level)), level);
    await page.goto(`${server.url}?test`);
    await page.waitForFunction(() => document.body.dataset.state === 'menu', null, { timeout: 180000 });
    await drawOnePixel(page);
    console.log(`${level}:`);
    await page.evaluate(() => window.game.look.compile());
    report('compiled for the menu', await page.evaluate(census));
    await page.evaluate(() => window.game.render(0));
    report('menu drawn', await page.evaluate(census));
    await page.evaluate(async () => {
      const { game } = window;
      __VN.start({});
      await game.look.compile();
      __VN.step(30, 1 / 60, false);
      const { header: H } = game.core.views, S = game.core.slots;
      const [x, z, h] = [H[S.headX], H[S.headZ], H[S.headYaw]];
      ['banker', 'sec', 'irs', 'fed'].forEach((kind, i) => __VN.spawn(kind, x + Math.sin(h) * 14 + 3 * (i - 1.5), z + Math.cos(h) * 14));
      __VN.step(20, 1 / 60, true);
    });
    report('in play', await page.evaluate(census));
    if (page.errors.length) console.log(`page errors: ${page.errors.join('; ')}`);
    await browser.close();
  }
} finally {
  await server.close();
}

// The regulators' scenes on a held game page, shared by the villains test and its stills tool.

// A run on the south footpath facing the plaza (heading pi: toward -z).
export const HEAD = { x: 0, z: 78 };

// [name, villains as [kind, metres ahead, metres to the side], frames until each does its thing]
export const SCENES = [
  ['banker-fed', [['banker', 30, -8], ['fed', 24, 7]], 90],  // the Fed's printer prints after 1 s
  ['sec-burst', [['sec', 22, 0]], 68],                        // surfaces 1.1 s after its warning
  ['irs-throw', [['irs', 15, 5]], 75],                        // 0.9 s wind-up, then the throw
];

export const startRun = (page) => page.evaluate((h) => { __VN.start({ seed: 5, x: h.x, z: h.z, heading: Math.PI, len: 20 }); }, HEAD);
export const step = (page, n, dt = 1 / 60, draw = false) => page.evaluate(([a, b, c]) => __VN.step(a, b, c), [n, dt, draw]);
export const spawn = (page, kind, x, z) => page.evaluate(([k, a, b]) => __VN.spawn(k, a, b), [kind, x, z]);

// A point d metres ahead of the head and `side` metres to one side.
export async function ahead(page, d, side = 0) {
  const s = await page.evaluate(() => __VN.snap());
  const [sx, sz] = [Math.sin(s.heading), Math.cos(s.heading)];
  return [s.x + sx * d + sz * side, s.z + sz * d - sx * side];
}

// Starts the run, lets the scene's villains do their thing for its frames, undrawn.
export async function playScene(page, [, villains, frames]) {
  await startRun(page);
  await step(page, 1);
  for (const [kind, d, side] of villains) await spawn(page, kind, ...(await ahead(page, d, side)));
  await step(page, frames);
}

// A run ended by an IRS Agent at the head.
export async function audited(page) {
  await startRun(page);
  await step(page, 1);
  await spawn(page, 'irs', ...(await ahead(page, 0.8)));
  await step(page, 1);
}

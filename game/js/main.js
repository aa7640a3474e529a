// Page load: query, look, input, session, buttons, frame loop, and the automation in scripted mode.
import * as THREE from 'three';
import { readQuery } from './query.js';
import { Look } from './look.js';
import { installInput, readInput, input } from './input.js';
import { writeStored } from './store.js';
import { Game } from './game.js';
import { checkForUpdate } from './updates.js';
import { banner, loadFailed, toggleFps, graphicsLost } from './ui.js';

const query = readQuery();
for (const cls of ['shot', 'clean', 'film']) document.documentElement.classList.toggle(cls, query[cls]);

const canvas = document.getElementById('gl');
const look = new Look(canvas, query);
canvas.addEventListener('webglcontextlost', (e) => { e.preventDefault(); graphicsLost(true); });
canvas.addEventListener('webglcontextrestored', () => graphicsLost(false));
const game = new Game(look, query);
window.game = game;

installInput(game, {
  togglePause: () => game.togglePause(),
  start: () => game.start(),
  cycleView: () => game.cycleView(),
  toggleFps,
});

const on = (id, event, fn) => document.getElementById(id).addEventListener(event, fn);
on('play', 'click', () => game.start());
on('again', 'click', () => game.start());
on('tomenu', 'click', () => game.menu());
on('resume', 'click', () => game.togglePause());
on('quit', 'click', () => game.quit());
on('o-music', 'change', (e) => writeStored('music', JSON.stringify(e.target.checked)));

if (query.test) {
  window.__readInput = readInput;
  window.__VN = {
    game,
    THREE,
    get TUNE() { return game.tables?.TUNE; },
    get PU() { return game.tables?.PU; },
    ready: () => game.state !== 'loading',
    start: (o) => game.start(o),
    keys: (turn = 0, sprint = false) => { Object.assign(input, { turn, sprint, mode: 'keys' }); },
    step: (n = 1, dt = 1 / 60) => {
      for (let i = 0; i < n; i++) { game.core.setInput(input); game.step(dt); }
      game.render(dt);
      return game.state;
    },
    cycleView: () => { game.cycleView(); return game.core.snap().view; },
    snap: () => game.core.snap(),
  };
}

game.resize();
addEventListener('resize', () => game.resize());
let last = performance.now();

function loop(now) {
  requestAnimationFrame(loop);
  const elapsed = (now - last) / 1000;
  last = now;
  game.frame(elapsed, query.test ? input : readInput());
}

game.init().then(() => {
  requestAnimationFrame((now) => {
    loop(now);
    game.bootTimes.firstFrame = performance.now();
  });
  if (!query.test) checkForUpdate((text) => banner(text, 4000));
  if (query.auto) game.start({ seed: query.run });
}, (err) => {
  console.error(err);
  loadFailed(err);
});

// Page load: query, look, input, session, buttons, frame loop, and the automation in scripted mode.
import * as THREE from 'three';
import { readQuery } from './query.js';
import { Look } from './look.js';
import { installInput, readInput, restSteering, input, lastDevice } from './input.js';
import { Game, startLoads } from './game.js';
import { toBase64, fromBase64 } from './core.js';
import { otherValley } from './daily.js';
import { checkForUpdate } from './updates.js';
import { notice, loadFailed, toggleFps, graphicsLost, filmMode, showHelp } from './ui.js';
import { settings, watchSettings } from './settings.js';
import { SettingsCard } from './settingscard.js';
import { helpTexts } from './bindings.js';
import { initAudio, play, setMusicVolume, setEffectsVolume } from './audio.js';

const loads = startLoads();
const query = readQuery();
for (const cls of ['shot', 'clean', 'film']) document.documentElement.classList.toggle(cls, query[cls]);
filmMode(query.film);

const look = new Look(document.getElementById('gl'), query);
const { canvas } = look;  // the Look may have put a canvas of its own in the page's
canvas.addEventListener('webglcontextlost', (e) => { e.preventDefault(); graphicsLost(true); });
canvas.addEventListener('webglcontextrestored', () => graphicsLost(false));
const game = new Game(look, query);
window.game = game;

// A run the player starts: the click on PLAY is no reason for the mouse to steer.
const start = () => {
  restSteering();
  game.start();
};
// Scripted pages make no sound, not even the settings card's sample.
const card = new SettingsCard({ preview: () => { if (!query.test) { initAudio(); play('coin'); } } });
const help = () => showHelp(helpTexts(settings, lastDevice()));
installInput(game, canvas, { start, toggleFps, card, deviceChanged: help });

// Every setting takes effect as it changes.
const root = document.documentElement;
watchSettings((s) => {
  setMusicVolume(s.musicVolume / 100);
  setEffectsVolume(s.effectsVolume / 100);
  game.setCalm(s.reducedMotion);
  root.classList.toggle('calm', s.reducedMotion);
  look.fovOffset = s.fovOffset;
  root.style.setProperty('--ui', s.uiScale / 100);
  game.villains?.recolour();  // the minimap and the HUD read the palette as they draw
  game.crates?.recolour();
  help();
});

const on = (id, event, fn) => document.getElementById(id).addEventListener(event, fn);
on('play', 'click', start);
on('daily', 'click', () => location.assign(otherValley(location.href, game.seed)));
on('again', 'click', start);
on('tomenu', 'click', () => game.menu());
on('resume', 'click', () => game.togglePause());
on('quit', 'click', () => game.quit());
on('o-music', 'change', (e) => game.musicBox(e.target.checked));
on('m-settings', 'click', () => card.show());
on('p-settings', 'click', () => card.show());

if (query.test) {
  window.__readInput = readInput;
  window.__VN = {
    game,
    THREE,
    get TUNE() { return game.tables?.TUNE; },
    get PU() { return game.tables?.PU; },
    get VIEWS() { return game.tables?.VIEWS; },
    ready: () => game.state !== 'loading',
    // a fresh start for the next test case, with query options changed for it (classic, auto, run)
    reset: (changes = {}) => game.reset({ ...query, ...changes }),
    start: (o) => game.start(o),
    keys: (turn = 0, sprint = false) => { Object.assign(input, { turn, sprint, mode: 'keys' }); },
    // `draw` false brings the frame up to date without painting it: tests that read state skip
    // the seconds a software-rendered frame costs.
    step: (n = 1, dt = 1 / 60, draw = true) => {
      for (let i = 0; i < n; i++) { game.core.setInput(input); game.step(dt); }
      game.render(dt, draw);
      return game.state;
    },
    zoom: (z) => { if (z !== undefined) game.setZoom(z); return game.core.zoom; },
    cycleView: () => { game.cycleView(); return game.core.snap().view; },
    snap: () => game.core.snap(),
    // The current or last run's replay record, base64.
    replay: () => toBase64(game.core.recordBytes()),
    // Starts watching a record (base64) on this valley: its summary once it has been played through
    // and checked, or a rejection with the reason it was refused or does not match.
    watch: async (base64) => game.watchUi.watch(fromBase64(base64)),
    // The props' sizes this valley was built with: a native replay builds the same valley from them.
    propCatalog: () => game.props.catalog(),
    // A villain of that kind at (x, z) in the run: its index in the villain list; a clear error
    // (and nobody spawned) for an unknown kind or a position that is not a finite number.
    spawn: (kind, x, z) => {
      const made = game.core.spawn(kind, x, z);
      if (made.error) throw new Error(made.error);
      return made.index;
    },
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

game.init(loads).then(() => {
  requestAnimationFrame((now) => {
    loop(now);
    game.bootTimes.firstFrame = performance.now();
    // a task of its own, once the menu's first frame is on screen
    setTimeout(() => game.preparePlay());
  });
  if (!query.test) checkForUpdate(notice);
}, (err) => {
  console.error(err);
  loadFailed(err);
});

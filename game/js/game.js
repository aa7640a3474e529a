// The session facade (`game`): boots the page around the core session, applies the core's events in
// order and draws each frame. Every decision is the core's.
import * as THREE from 'three';
import { loadCore, CoreSession } from './core.js';
import { readStored, writeStored } from './store.js';
import { initAudio, setSound, setMusic, play, A } from './audio.js';
import { ZivorView } from './snakeview.js';
import * as ui from './ui.js';
import { loadPropLib } from './kit.js';
import { WorldView, propCatalog } from './world.js';
import { loadVillains } from './villains.js';

const PROP_LIBS = ['nature', 'city', 'casino', 'animals'];
const BOOT_STEPS = PROP_LIBS.length + 2;  // the libraries, the regulators, the world

export class Game {
  constructor(look, query) {
    this.look = look;
    this.query = query;
    this.core = null;
    this.view = null;
    this.focus = new THREE.Vector3();
    ui.showState('loading');
  }

  get state() { return this.core ? this.core.state : 'loading'; }
  get seed() { return this.query.seed; }

  // Boot. `bootTimes` keeps when each stage ended, in ms since the page's start, for the figures.
  async init() {
    const mark = (stage) => { this.bootTimes[stage] = performance.now(); };
    this.bootTimes = {};
    mark('start');
    // The core compiles while the models load; neither needs the other.
    const [module] = await Promise.all([loadCore().then((m) => { mark('core'); return m; }), this.loadModels()]);
    mark('loads');
    this.tables = JSON.parse(module.tables());
    this.core = new CoreSession(module, this.query, readStored());
    this.world = new module.World(this.seed);
    mark('generation');
    const problem = this.world.build(JSON.stringify(propCatalog()));
    if (problem) throw new Error(problem);
    this.core.useWorld(this.world);
    this.resize();
    this.worldView = new WorldView(this.look.scene, module, this.world);
    this.look.firewall = this.worldView.firewallMat;
    this.look.waterNormal = this.worldView.waterNormal;
    ui.progress(BOOT_STEPS, BOOT_STEPS, 'Built Vizuzed Adiduz');
    this.look.envMap();
    this.view = new ZivorView(this.look.scene);
    mark('build');
    ui.hideLoading();
    this.core.booted();
    this.apply();
  }

  // The four prop libraries and the regulators load together; each reports as it finishes.
  async loadModels() {
    let done = 0;
    const report = (what) => ui.progress(++done, BOOT_STEPS, what);
    await Promise.all([
      ...PROP_LIBS.map((name) => loadPropLib(name, `assets/props/${name}.glb`).then(() => report(`Loaded ${name}`))),
      loadVillains().then(() => report('Loaded the regulators')),
    ]);
  }

  resize() {
    this.look.resize();
    this.core?.setAspect(this.look.camera.aspect);
  }

  menu() { this.core.menu(); this.apply(); }
  cycleView() { this.core.cycleView(); this.apply(); }
  start(opts) { this.core.start(opts, ui.menuChoices()); this.apply(); }
  togglePause() { this.core.togglePause(); this.apply(); }
  quit() { this.core.quit(); this.apply(); }
  step(dt) { this.core.step(dt); this.apply(); }

  // One display refresh: the core clamps, steps and meters; the page draws what it decided.
  frame(elapsed, input) {
    this.core.setInput(input);
    this.core.frame(elapsed, performance.now());
    this.draw(Math.min(elapsed, 0.05));
  }

  // One frame without a step (the automation steps on its own).
  render(dt) {
    this.core.render(dt, performance.now());
    this.draw(dt);
  }

  draw(dt) {
    this.apply();
    const state = this.state;
    const body = this.core.body();
    if (state !== 'menu') this.focus.set(body[0], body[1], body[2]);
    else this.focus.set(0, 0, 0);
    this.view.setVisible(state !== 'menu');
    this.view.update(body);
    const fades = this.core.fades();
    for (let i = 0; i < fades.length; i += 2) this.worldView.fadeOccluder(fades[i], fades[i + 1]);
    this.look.update(this.core.camera(), this.focus, dt);
    if (state === 'play') ui.hud(this.core.hud());
    this.look.draw();
  }

  // The core's events, oldest first.
  apply() {
    for (const e of this.core.takeEvents()) EVENTS[e.kind]?.(this, e);
  }

  sfx(name, args, t, combo) {
    if (this.query.film && Array.isArray(window.__sfxLog)) window.__sfxLog.push({ name, args, t, combo });
    if (!this.query.test) play(name, ...args);
  }
}

const EVENTS = {
  state: (g, e) => ui.showState(e.state),
  menu: (g, e) => ui.fillMenu(e),
  store: (g, e) => writeStored(e.key, e.value),
  banner: (g, e) => ui.banner(e.text, e.ms, e.color),
  sound: (g, e) => g.sfx(e.name, e.args, e.t, e.combo),
  combo: (g, e) => { A.combo = e.combo; },
  audio: (g, e) => { initAudio(); setSound(e.sound); setMusic(e.music); },
  musicPause: (g, e) => { A.paused = e.paused; },
  gfx: (g, e) => g.look.applyGfx(e.level),
  hint: () => ui.showHint(),
  over: (g, e) => ui.fillOver(e),
  fps: (g, e) => ui.setFps(e.text),
  viewname: (g, e) => ui.setViewName(e.name),
};

// The session facade (`game`): boots the page around the core session, applies the core's events in
// order and draws each frame. Every decision is the core's.
import * as THREE from 'three';
import { loadCore, CoreSession } from './core.js';
import { readStored, writeStored } from './store.js';
import { initAudio, setSound, setMusic, play, A } from './audio.js';
import { ZivorView } from './snakeview.js';
import * as ui from './ui.js';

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

  async init() {
    const module = await loadCore();
    this.tables = JSON.parse(module.tables());
    this.core = new CoreSession(module, this.query, readStored());
    this.world = new module.World(this.seed);
    const problem = this.world.build(JSON.stringify({}));
    if (problem) throw new Error(problem);
    this.core.useWorld(this.world);
    ui.progress(6, 6, 'Built Vizuzed Adiduz');
    this.addGround();
    this.look.envMap();
    this.look.resize();
    this.view = new ZivorView(this.look.scene);
    ui.hideLoading();
    this.core.booted();
    this.apply();
  }

  // Flat ground until the valley is built.
  addGround() {
    const ground = new THREE.Mesh(
      new THREE.PlaneGeometry(576, 576).rotateX(-Math.PI / 2),
      new THREE.MeshStandardMaterial({ color: '#5f9c4c', roughness: 0.95 }),
    );
    ground.receiveShadow = true;
    this.look.scene.add(ground);
  }

  menu() { this.core.menu(); this.apply(); }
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
};

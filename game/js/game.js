// The session facade (`game`): boots the page around the core session, applies the core's events in
// order and draws each frame. Every decision is the core's.
import * as THREE from 'three';
import { loadCore, CoreSession } from './core.js';
import { readStored, writeStored } from './store.js';
import { initAudio, setSound, setMusic, pauseMusic, play, SFX } from './audio.js';
import { ZivorView, GhostView } from './snakeview.js';
import { dailyDate, utcDate } from './daily.js';
import { CoinsView } from './coins.js';
import { CratesView } from './crates.js';
import * as ui from './ui.js';
import { PropLibrary } from './props.js';
import { prefetchModels } from './kit.js';
import { loadForgedTextures, environmentTex } from './textures.js';
import { WorldView } from './world.js';
import { GFX } from './look.js';
import { VillainsView } from './villains.js';
import { RigLibrary } from './rigs.js';
import { Minimap } from './minimap.js';
import { Replays, replayStore } from './replays.js';
import { WatchUi } from './watchui.js';


// Boot's loads, started before anything else is made: the core compiles, and the forge's textures and
// models load, while the renderer and the page are set up. The core's tables then name the models
// it uses, by then under way.
export function startLoads() {
  prefetchModels('assets').catch(() => {});
  return { core: loadCore(), textures: loadForgedTextures() };
}

export class Game {
  constructor(look, query) {
    this.look = look;
    this.query = query;
    this.core = null;
    this.view = null;
    this.focus = new THREE.Vector3();
    this.state = 'loading';
    this.calm = false;
    ui.showState('loading');
    this.watchUi = new WatchUi(this);
  }

  get seed() { return this.query.seed; }

  // Boot, over the loads under way (startLoads). `bootTimes` keeps when each stage ended, in ms since
  // the page's start, for the figures.
  async init(loads) {
    const mark = (stage) => { this.bootTimes[stage] = performance.now(); };
    this.bootTimes = {};
    mark('start');
    const { core, textures } = loads;
    [[this.props, this.rigs]] = await Promise.all([
      core.then((module) => {
        mark('core');
        this.module = module;
        this.tables = JSON.parse(module.tables());
        // the prop libraries, the regulators, the textures, the world, the shaders
        this.bootSteps = PropLibrary.files(this.tables.PROPS).length + 4;
        const models = this.loadModels(textures);
        // the valley is generated while the models load: only its build needs them
        this.world = new module.World(this.seed);
        mark('generation');
        return models;
      }),
      textures,
    ]);
    mark('loads');
    const { module } = this;
    // every finished run is kept; the ghost is the valley's best of them (replays.bestFor)
    this.replays = new Replays(module, replayStore(), (err) => this.replaysRefused(err));
    this.core = this.newSession(this.query);
    this.apply();  // the stored graphics level, before the renderer is sized for the world
    const problem = this.world.build(JSON.stringify(this.props.catalog()));
    if (problem) throw new Error(problem);
    this.core.useWorld(this.world);
    this.resize();
    this.worldView = new WorldView(this.look.scene, module, this.world, this.props);
    // Whichever camera draws the scene, the valley and the coins are prepared for it.
    this.look.scene.onBeforeRender = (renderer, scene, camera) => {
      const gfx = GFX[this.look.level], shadowView = this.look.shadowView();
      this.worldView.prepare(camera, shadowView, gfx);
      this.coins?.prepare(camera, shadowView, gfx);
      this.view?.useLevel(gfx);
    };
    ui.progress(this.bootSteps - 1, this.bootSteps, 'Built Vizuzed Adiduz');
    this.look.useEnvironment(environmentTex(), [this.worldView.materials.stream, this.worldView.materials.lake]);
    this.villains = new VillainsView(this.look.scene, this.tables, this.rigs);
    this.coins = new CoinsView(this.look.scene, this.tables.COIN_TYPES, this.tables.COIN);
    this.crates = new CratesView(this.look.scene, this.tables.PU, this.tables.CRATES);
    this.marks = {
      x: 0, z: 0, yaw: 0, body: null, bodyCount: 0, R: 0,
      crates: null, crateCount: 0, crateStride: this.tables.CRATES.FLOATS, villains: [], gold: null, goldAt: [0, 0],
    };
    mark('build');
    // The first menu frame should cost what any other does: the shader programs are built while the
    // loading card is up (in parallel where the driver can), and the menu's view is drawn once behind
    // the card. Scripted pages skip it: their tests draw only the frames they look at.
    const warm = !this.query.test;
    if (warm) {
      await this.look.compile();
      // The first drawing of the valley is long on a software renderer: the card says so first.
      ui.progress(this.bootSteps, this.bootSteps, 'Compiled the shaders · drawing the valley…');
      await ui.painted();
    }
    mark('shaders');
    await this.summonGhost();
    this.core.booted();
    if (warm) {
      this.render(0, false);
      this.look.warm();
    }
    mark('warm');
    ui.hideLoading();
    this.settle();
  }

  // What only play shows (the snake, the minimap) is made after the menu's first frame, or at the
  // start of a run if that comes first, and its programs are built before a run draws it.
  preparePlay() {
    if (this.view) return;
    this.view = new ZivorView(this.look.scene, this.tables.TUBE);
    this.ghostView = new GhostView(this.look.scene, this.tables.TUBE);
    this.minimap = new Minimap(document.getElementById('minimap'), this.worldView.mapPicture, this.worldView.layout.edge);
    if (!this.query.test) this.look.compile().catch((err) => console.error(err));
  }

  // A core session over the stored values as they are now, knowing the rigs; the world comes later.
  newSession(options) {
    const core = new CoreSession(this.module, this.tables, options, readStored(this.tables.STORED_KEYS));
    core.useRigs(this.rigs.catalog());
    core.setCalm(this.calm);
    return core;
  }

  // Boot's last step, and a reset's: the menu the core has opened, or a run at once in auto mode.
  settle() {
    this.apply();
    if (this.query.auto) this.start({ seed: this.query.run });
  }

  // The automation's clean slate between test cases: the page as boot leaves it for `query`, over the
  // valley already built (its seed stays), with a fresh core session.
  reset(query) {
    this.core.close();
    this.query = { ...query, seed: this.seed };
    this.core = this.newSession(this.query);
    this.core.useWorld(this.world);
    this.ghostReady = this.summonGhost();
    this.resize();
    this.core.booted();
    this.settle();
  }

  // The best run on this valley plays alongside the next run (the core leaves it out when the
  // player turned the ghost off). What it says about that run: {best} or {error}. The session is
  // read after the wait: a reset in the meantime has closed the one there was before.
  async summonGhost() {
    const best = await this.replays.bestFor(this.seed).catch(() => null);
    this.ghost = this.core.useGhost(best);
    if (this.ghost.error) console.warn(`no ghost: ${this.ghost.error}`);
    const day = dailyDate(this.seed);
    ui.showDaily({ date: day ?? utcDate(), daily: Boolean(day), best: this.ghost.best });
    return this.ghost;
  }

  // A run is over: its record is kept (the last runs, and the best on this valley), and the best
  // is the next ghost.
  runOver() {
    this.ghostReady = Promise.resolve(this.keepReplay()).then(() => this.summonGhost());
  }

  // The prop libraries and the regulators the core names load together, the forge's textures
  // (already under way) beside them; each reports as it finishes.
  async loadModels(textures) {
    let done = 0;
    const report = (what) => ui.progress(++done, this.bootSteps, what);
    const [props, rigs] = await Promise.all([
      PropLibrary.load(this.tables.PROPS, (name) => report(`Loaded ${name}`)),
      RigLibrary.load(this.tables.KINDS, () => report('Loaded the regulators')),
      textures.then(() => report('Loaded the textures')),
    ]);
    return [props, rigs];
  }

  resize() {
    this.look.resize();
    this.core?.setAspect(this.look.camera.aspect);
  }

  // Commands; the core decides whether the state allows them.
  menu() { this.core.menu(); this.apply(); }
  cycleView() { this.core.cycleView(); this.apply(); }
  start(opts) {
    this.preparePlay();
    this.core.start(opts, ui.menuChoices());
    this.apply();
  }
  togglePause() { this.core.togglePause(); this.apply(); }
  quit() { this.core.quit(); this.apply(); }
  step(dt) { this.core.step(dt); this.apply(); }
  zoomBy(f) { this.core?.zoomBy(f); this.apply(); }
  setZoom(z) { this.core?.setZoom(z); this.apply(); }
  musicBox(on) { this.core.musicBox(on); this.apply(); }
  // Watching a record (bytes): its summary, or an Error with the reason it was refused.
  watch(bytes) {
    try {
      return this.core.watch(bytes);
    } finally {
      this.apply();
    }
  }
  watchPause(paused) { this.core.watchPause(paused); this.apply(); }
  watchSpeed(speed) { this.core.watchSpeed(speed); this.apply(); }
  watchSeek(t) { this.core.watchSeek(t); }

  // The run that has just ended goes to the kept replays. A run touched from outside (the
  // automation's villains) has no record and is not kept.
  keepReplay() {
    let bytes;
    try {
      bytes = this.core.recordBytes();
    } catch {
      return;
    }
    return this.replays.keep(bytes);
  }

  // Said once: the game plays on without keeping replays.
  replaysRefused(err) {
    if (this.replaysOff) return;
    this.replaysOff = true;
    const text = `Replays are not being kept: ${err?.message ?? err}`;
    console.error(text);
    ui.notice(text);
    setTimeout(() => { if (document.getElementById('notice').textContent === text) ui.notice(''); }, 6000);
  }

  // A command (one of the core's COMMANDS): the core acts on it, or names what the page must do.
  command(name) {
    if (!this.core) return '';
    const todo = this.core.command(name);
    this.apply();
    return todo;
  }
  // Reduced motion, for this session and the ones a reset makes.
  setCalm(on) {
    this.calm = on;
    this.core?.setCalm(on);
  }

  // One display refresh: the core clamps, steps and meters; the page draws what it decided.
  frame(elapsed, input) {
    this.core.setInput(input);
    this.core.frame(elapsed, performance.now());
    this.draw();
  }

  // One frame without a step (the automation steps on its own); `paint` false leaves the canvas as it is.
  render(dt, paint = true) {
    this.core.render(dt, performance.now());
    this.draw(paint);
  }

  draw(paint = true) {
    const { header: H, body, fades, camera, coins, crates, villains } = this.core.views;
    const S = this.core.slots;
    if (this.query.film) ui.filmTick(H[S.runTime]);
    if (H[S.events] > 0) this.apply();
    this.focus.set(H[S.focusX], H[S.focusY], H[S.focusZ]);
    if (this.view) {
      this.view.setVisible(this.state !== 'menu');
      this.view.update(this.core.views, H, S, performance.now() / 1000);
      this.ghostView.update(this.core.views, H, S);
    }
    for (let i = 0, n = H[S.fadeCount]; i < n; i++) this.worldView.fadeOccluder(fades[2 * i], fades[2 * i + 1]);
    this.villains.update(villains, H[S.villainCount], H[S.villainClock]);
    this.coins.update(coins, H, S);
    this.crates.update(crates, H[S.crateCount]);
    this.worldView.update(H[S.dt]);
    this.look.update(camera, this.focus);
    if (this.state === 'play' || this.state === 'watch') {
      ui.hudBars(H, S);
      this.drawMinimap(H, S, body, crates);
    }
    if (this.state === 'watch') this.watchUi.tick(H[S.runTime]);
    if (paint) this.look.draw();
  }

  drawMinimap(H, S, body, crates) {
    const m = this.marks;
    m.x = H[S.focusX];
    m.z = H[S.focusZ];
    m.yaw = H[S.yaw];
    m.body = body;
    m.bodyCount = H[S.bodyCount];
    m.R = H[S.R];
    m.crates = crates;
    m.crateCount = H[S.crateCount];
    // The gold coin lives exactly while its column of light shows.
    m.goldAt[0] = H[S.beaconX];
    m.goldAt[1] = H[S.beaconZ];
    m.gold = H[S.beacon] ? m.goldAt : null;
    m.villains = this.villains.dots;
    this.minimap.draw(m);
  }

  // The core's events, oldest first. A kind without a handler is a fault.
  apply() {
    for (const e of this.core.takeEvents()) {
      const handle = EVENTS[e.kind];
      if (handle) handle(this, e);
      else this.fault(`no handler for the core's event "${e.kind}"`);
    }
  }

  // A name from the core the page does not know: loud in scripted mode, logged otherwise.
  fault(message) {
    if (this.query.test) throw new Error(message);
    console.error(message);
  }

  // Checked even in scripted mode, which plays nothing: a misspelt sound fails the tests.
  sfx(name, args, t, combo) {
    if (!Object.hasOwn(SFX, name)) return this.fault(`no effect for the core's sound "${name}"`);
    if (this.query.film && Array.isArray(window.__sfxLog)) window.__sfxLog.push({ name, args, t, combo });
    if (!this.query.test) play(name, args, combo);
  }
}

export const EVENTS = {
  state: (g, e) => { g.state = e.state; ui.showState(e.state); },
  menu: (g, e) => ui.fillMenu(e),
  store: (g, e) => writeStored(e.key, e.value),
  banner: (g, e) => ui.banner(e.text, e.ms, e.color),
  sound: (g, e) => g.sfx(e.name, e.args, e.t, e.combo),
  // Scripted runs make no sound at all: not even an audio context is opened.
  audio: (g, e) => { if (!g.query.test) { initAudio(); setSound(e.sound); setMusic(e.music); } },
  musicPause: (g, e) => pauseMusic(e.paused),
  gfx: (g, e) => g.look.applyGfx(e.level),
  hint: () => ui.showHint(),
  over: (g, e) => { ui.fillOver(e); g.runOver(); },
  watch: (g, e) => g.watchUi.update(e),
  fps: (g, e) => ui.setFps(e.text),
  viewname: (g, e) => ui.setViewName(e.name),
  hud: (g, e) => ui.hud(e),
  // Scripted runs stay quiet unless filmed.
  toast: (g, e) => { if (!g.query.test || g.query.film) ui.toast(g.look.camera, e); },
};

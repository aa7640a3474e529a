// The overlay: cards per state, banner, HUD, game-over card, menu options, loading progress.
import { Vector3 } from 'three';
import { readableOn, puColour } from './palette.js';

const $ = (id) => document.getElementById(id);
const show = (id, on) => $(id).classList.toggle('hidden', !on);

// Which cards and HUD each state shows.
const CARDS = {
  loading: [],
  menu: ['menu'],
  play: ['hud', 'hint'],
  pause: ['hud', 'pause', 'hint'],
  dying: ['hud'],
  over: ['over'],
  watch: ['hud', 'watchbar'],
};

export function showState(state) {
  document.body.dataset.state = state;
  for (const id of ['hud', 'hint', 'menu', 'pause', 'over', 'watchbar', 'replays']) show(id, CARDS[state].includes(id));
}

// Once boot has failed the card keeps saying why: loads still in flight report nothing more.
let bootFailed = false;

export function progress(done, total, what) {
  if (bootFailed) return;
  $('load-bar').style.width = `${(done / total) * 100}%`;
  $('load-what').textContent = what;
}

export function loadFailed(err) {
  bootFailed = true;
  showState('loading');  // boot may fail after the core has gone to its menu
  $('load-what').textContent = `Could not load: ${err?.message ?? err}`;
}

export function hideLoading() { show('loading', false); }

// Resolves once what the page shows now has been painted.
export const painted = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done)));

// The loading card doubles as the notice when the graphics device is lost mid-game.
export function graphicsLost(lost) {
  show('loading', lost);
  if (lost) $('load-what').textContent = 'The graphics device stopped. It will come back by itself, or reload the page.';
}

// Film mode times banners and toasts by run time, so a filmed run reads the same at any frame rate.
const film = { on: false, t: 0, bannerEnd: null, toasts: [] };
export function filmMode(on) { film.on = on; }

let bannerTimer = 0;
export function banner(text, ms = 1600, color = '#ffe36b') {
  const el = $('banner');
  el.textContent = text;
  el.style.color = color;
  el.classList.add('show');
  clearTimeout(bannerTimer);
  if (film.on) film.bannerEnd = film.t + ms / 1000;
  else bannerTimer = setTimeout(() => el.classList.remove('show'), ms);
}

// The film clock, once per drawn frame with the run time t.
export function filmTick(t) {
  film.t = t;
  if (film.bannerEnd !== null && t >= film.bannerEnd) {
    $('banner').classList.remove('show');
    film.bannerEnd = null;
  }
  // compacted in place: the film clock runs every frame
  let kept = 0;
  for (const toast of film.toasts) {
    const a = t - toast.born;
    if (a > TOAST_LIFE || !toast.el.isConnected) {
      toast.el.remove();
      continue;
    }
    toast.el.style.opacity = Math.max(0, 1 - a / TOAST_LIFE);
    toast.el.style.translate = `0 ${-TOAST_RISE * Math.min(1, a / TOAST_LIFE)}px`;
    film.toasts[kept++] = toast;
  }
  film.toasts.length = kept;
}

// A notice above every screen and the HUD, for what the player must read whatever shows (the game
// closing for its update); an empty text takes it down.
export function notice(text) {
  $('notice').textContent = text;
  show('notice', Boolean(text));
}

// The controls stay over a new run long enough to be read; a pause shows them again.
const HINT_MS = 15000;
let hintTimer = 0;
export function showHint() {
  const el = $('hint');
  el.classList.remove('faded');
  clearTimeout(hintTimer);
  hintTimer = setTimeout(() => el.classList.add('faded'), HINT_MS);
}

// The how-to lines and the in-game hint for the keys or buttons in force (bindings.js helpTexts).
export function showHelp(texts) {
  for (const line of ['steer', 'sprint', 'camera', 'zoom', 'pause']) $(`help-${line}`).textContent = texts[line];
  $('hint').textContent = texts.hint;
}

export function fillMenu({ sens, music, sound, ghost, gfx }) {
  $('o-sens').value = sens;
  $('o-music').checked = music;
  $('o-sound').checked = sound;
  $('o-ghost').checked = ghost;
  $('o-gfx').value = gfx;
}

// The menu's daily line and button: the date, and on the daily valley its best run's score (undefined: none yet).
export function showDaily({ date, daily, best }) {
  $('daily').textContent = daily ? '🏞 MAIN VALLEY' : '📅 DAILY VALLEY';
  $('daily-note').textContent = !daily ? `Today's valley: ${date}`
    : `Daily valley ${date} · ${best === undefined ? 'no run yet today' : `today's best ${best}`}`;
}

export function menuChoices() {
  return {
    sens: Number($('o-sens').value) || 1,
    music: $('o-music').checked,
    sound: $('o-sound').checked,
    ghost: $('o-ghost').checked,
    gfx: $('o-gfx').value,
  };
}

export function fillOver({ sub, score, newBest, rows, achs }) {
  $('o-sub').textContent = sub;
  $('o-score').textContent = score;
  show('o-new', newBest);
  $('o-rows').replaceChildren(...rows.map(([label, value, rec]) => {
    const row = document.createElement('div');
    row.className = rec ? 'row rec' : 'row';
    const a = document.createElement('span');
    const b = document.createElement('span');
    a.textContent = label;
    b.textContent = rec ? `${value} 🏆` : value;
    row.append(a, b);
    return row;
  }));
  $('o-achs').textContent = achs;
}

// The HUD's texts, as the core sends them when they change: only the fields present are written.
const TEXTS = { score: 'h-score', best: 'h-best', len: 'h-len', mined: 'h-mined', combo: 'h-combo' };
let tiles = [];
export function hud(h) {
  for (const [field, id] of Object.entries(TEXTS)) if (field in h) $(id).textContent = h[field];
  if ('speedmine' in h) show('speedmine', h.speedmine);
  if ('halving' in h) show('halving', h.halving);
  if ('ghost' in h) {
    $('h-ghost').textContent = h.ghost;
    show('h-ghost', h.ghost !== '');
  }
  if (!h.pus) return;
  tiles = h.pus.map((p) => {
    const tile = document.createElement('div');
    tile.className = 'pu';
    tile.style.setProperty('--c', puColour(p.i, p.c));
    const icon = document.createElement('span');
    icon.textContent = p.icon;
    const bar = document.createElement('i');
    tile.append(icon, bar);
    return { bar, i: p.i, width: -1 };
  });
  $('pus').replaceChildren(...tiles.map((t) => t.bar.parentElement));
}

// The combo bar and the power-up time bars follow the frame's slots; unchanged widths are not rewritten.
let comboWidth = -1;
const percent = (f) => Math.round(f * 1000) / 10;
export function hudBars(H, S) {
  const combo = percent(H[S.comboBar]);
  if (combo !== comboWidth) $('h-combo-bar').style.width = `${(comboWidth = combo)}%`;
  for (const t of tiles) {
    const w = percent(H[S.pu0 + t.i]);
    if (w !== t.width) t.bar.style.width = `${(t.width = w)}%`;
  }
}

// A short text rising from a world point; points behind the camera show nothing.
const MAX_TOASTS = 14, TOAST_LIFE = 1.1, TOAST_RISE = 60;
const TOAST_PLATE = '#3e374f';  // the toast's backing (style.css) at its lightest, over a white sign or sky
const projected = new Vector3();
export function toast(camera, { text, x, y, z, color = '#ffffff' }) {
  const p = projected.set(x, y, z).project(camera);
  if (p.z > 1) return;
  const el = document.createElement('div');
  el.className = 'toast';
  el.textContent = text;
  el.style.color = readableOn(color, TOAST_PLATE);
  el.style.left = `${((p.x + 1) / 2) * 100}%`;
  el.style.top = `${((1 - p.y) / 2) * 100}%`;
  const box = $('toasts');
  box.append(el);
  while (box.childElementCount > MAX_TOASTS) box.firstElementChild.remove();
  if (film.on) {
    film.toasts.push({ el, born: film.t });
    return;
  }
  // Reduced motion: the toast fades where it stands.
  const rise = document.documentElement.classList.contains('calm') ? 0 : TOAST_RISE;
  el.animate([{ opacity: 1, translate: '0 0' }, { opacity: 0, translate: `0 -${rise}px` }],
    { duration: TOAST_LIFE * 1000, easing: 'ease-out', fill: 'forwards' });
  setTimeout(() => el.remove(), TOAST_LIFE * 1000);
}

export function setViewName(name) { $('viewname').textContent = name; }
export function setFps(text) { $('fps').textContent = text; }
export function toggleFps() { $('fps').classList.toggle('hidden'); }

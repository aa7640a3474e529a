// The overlay: cards per state, banner, HUD, game-over card, menu options, loading progress.
const $ = (id) => document.getElementById(id);
const show = (id, on) => $(id).classList.toggle('hidden', !on);

// Which cards and HUD each state shows.
const CARDS = {
  loading: [],
  menu: ['menu'],
  play: ['hud'],
  pause: ['hud', 'pause'],
  dying: ['hud'],
  over: ['over'],
};

export function showState(state) {
  document.body.dataset.state = state;
  if (state === 'loading') return;
  for (const id of ['hud', 'menu', 'pause', 'over']) show(id, CARDS[state].includes(id));
}

export function progress(done, total, what) {
  $('load-bar').style.width = `${(done / total) * 100}%`;
  $('load-what').textContent = what;
}

export function loadFailed(err) {
  $('load-what').textContent = `Could not load: ${err?.message ?? err}`;
}

export function hideLoading() { show('loading', false); }

// The loading card doubles as the notice when the graphics device is lost mid-game.
export function graphicsLost(lost) {
  show('loading', lost);
  if (lost) $('load-what').textContent = 'The graphics device stopped. It will come back by itself, or reload the page.';
}

let bannerTimer = 0;
export function banner(text, ms = 1600, color = '#ffe36b') {
  const el = $('banner');
  el.textContent = text;
  el.style.color = color;
  el.classList.add('show');
  clearTimeout(bannerTimer);
  bannerTimer = setTimeout(() => el.classList.remove('show'), ms);
}

let hintTimer = 0;
export function showHint() {
  const el = $('hint');
  el.classList.remove('faded');
  clearTimeout(hintTimer);
  hintTimer = setTimeout(() => el.classList.add('faded'), 7000);
}

export function fillMenu({ sens, music, sound, gfx }) {
  $('o-sens').value = sens;
  $('o-music').checked = music;
  $('o-sound').checked = sound;
  $('o-gfx').value = gfx;
}

export function menuChoices() {
  return {
    sens: Number($('o-sens').value) || 1,
    music: $('o-music').checked,
    sound: $('o-sound').checked,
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

let tilesKey = '';
export function hud(h) {
  $('h-score').textContent = h.score;
  $('h-best').textContent = h.best;
  $('h-len').textContent = h.len;
  $('h-mined').textContent = h.mined;
  $('h-combo').textContent = h.combo;
  $('h-combo-bar').style.width = `${h.comboBar * 100}%`;
  show('speedmine', h.speedmine);
  show('halving', h.halving);
  const key = JSON.stringify(h.pus);
  if (key === tilesKey) return;
  tilesKey = key;
  $('pus').replaceChildren(...h.pus.map((p) => {
    const tile = document.createElement('div');
    tile.className = 'pu';
    tile.style.setProperty('--c', p.c);
    const icon = document.createElement('span');
    icon.textContent = p.icon;
    const bar = document.createElement('i');
    bar.style.width = `${p.left * 100}%`;
    tile.append(icon, bar);
    return tile;
  }));
}

export function setViewName(name) { $('viewname').textContent = name; }
export function setFps(text) { $('fps').textContent = text; }
export function toggleFps() { $('fps').classList.toggle('hidden'); }

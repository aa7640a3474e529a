// Watching replays: the REPLAYS card over the menu, the bar that drives a replay being watched, and
// replay files (saved as downloads, opened from a file picker or dropped on the page). The core
// checks every record before anything plays; this module only shows what it says.
import { MAX_RECORD_BYTES, toBase64, fromBase64 } from './core.js';

const $ = (id) => document.getElementById(id);
const show = (id, on) => $(id).classList.toggle('hidden', !on);
const SPEEDS = [0.25, 0.5, 1, 2, 4];

export const clock = (t) => `${Math.floor(t / 60)}:${String(Math.floor(t % 60)).padStart(2, '0')}`;

export class WatchUi {
  // game: the session facade (watch, watchPause, watchSpeed, watchSeek, cycleView, menu, replays).
  constructor(game) {
    this.game = game;
    this.watching = { duration: 0, paused: false, speed: 1, seed: '' };
    this.dragging = false;
    this.bytes = null;  // the record being watched, for SAVE
    $('w-speeds').replaceChildren(...SPEEDS.map((speed) => {
      const b = document.createElement('button');
      b.textContent = `×${speed}`;
      b.dataset.speed = speed;
      b.addEventListener('click', () => game.watchSpeed(speed));
      return b;
    }));
    const on = (id, event, fn) => $(id).addEventListener(event, fn);
    on('m-replays', 'click', () => this.openList());
    on('r-back', 'click', () => this.closeList());
    on('r-open', 'click', () => this.pickFile());
    on('r-file', 'change', (e) => {
      const [file] = e.target.files;
      e.target.value = '';
      if (file) this.openFile(file);
    });
    on('o-watch', 'click', () => this.watchLast());
    on('o-save', 'click', () => this.saveLast());
    on('w-play', 'click', () => game.watchPause(!this.watching.paused));
    on('w-view', 'click', () => game.cycleView());
    on('w-save', 'click', () => this.bytes && this.save(this.bytes));
    on('w-menu', 'click', () => game.menu());
    const time = $('w-time');
    time.addEventListener('input', () => { this.dragging = true; game.watchSeek(Number(time.value)); });
    time.addEventListener('change', () => { this.dragging = false; });
    // Escape leaves a replay (its command, pause, has paused it first)
    addEventListener('keydown', (e) => { if (e.code === 'Escape' && game.state === 'watch') game.menu(); });
    addEventListener('dragover', (e) => e.preventDefault());
    addEventListener('drop', (e) => {
      e.preventDefault();
      const file = e.dataTransfer?.files?.[0];
      if (file && ['menu', 'over', 'watch'].includes(game.state)) this.openFile(file);
    });
  }

  // The core's "watch" event: the replay's length, pause and speed.
  update(e) {
    this.watching = e;
    const time = $('w-time');
    time.max = e.duration;
    $('w-play').textContent = e.paused ? '▶' : '❚❚';
    $('w-what').textContent = `· ${e.seed} · ${clock(e.duration)}`;
    for (const b of $('w-speeds').children) b.classList.toggle('on', Number(b.dataset.speed) === e.speed);
  }

  // Every drawn frame while watching: where the run is on its timeline.
  tick(t) {
    if (!this.dragging) $('w-time').value = t;
    $('w-clock').textContent = `${clock(t)} / ${clock(this.watching.duration)}`;
  }

  // Starts watching `bytes`: the summary, or an Error with the reason.
  watch(bytes) {
    const summary = this.game.watch(bytes);
    this.bytes = bytes;
    show('replays', false);
    return summary;
  }

  // The same from the player's hand: a refusal shows its reason on the list card.
  tryWatch(bytes) {
    try {
      this.watch(bytes);
    } catch (err) {
      this.refused(err);
    }
  }

  refused(err, what = 'This replay cannot be watched') {
    this.openList();
    $('r-error').textContent = `${what}: ${err.message}`;
    show('r-error', true);
  }

  async openList() {
    show('menu', false);
    show('over', false);
    show('replays', true);
    show('r-error', false);
    const entries = await this.game.replays.list().catch(() => []);
    $('r-list').replaceChildren(...entries.map((e) => this.row(e)));
    show('r-empty', entries.length === 0);
  }

  closeList() {
    show('replays', false);
    show(this.game.state === 'over' ? 'over' : 'menu', true);
  }

  // date, world, score, length, time; the best marked
  row({ saved, bytes, info, best }) {
    const el = document.createElement('div');
    el.className = best ? 'replay best' : 'replay';
    const cell = (text, cls = '') => {
      const c = document.createElement('span');
      c.className = cls;
      c.textContent = text;
      return c;
    };
    const acts = document.createElement('span');
    acts.className = 'acts';
    const watch = document.createElement('button');
    watch.textContent = '▶ WATCH';
    watch.addEventListener('click', () => this.tryWatch(bytes));
    const save = document.createElement('button');
    save.textContent = 'SAVE';
    save.addEventListener('click', () => this.save(bytes));
    acts.append(watch, save);
    el.append(cell(new Date(saved).toLocaleString([], { dateStyle: 'short', timeStyle: 'short' }), 'dim extra'),
      cell(`${best ? '🏆 ' : ''}${info.seed}`), cell(`${info.score} pts`, 'score'), cell(`🐍 ${info.len}`, 'extra'),
      cell(clock(info.time), 'dim extra'), acts);
    return el;
  }

  lastRecord() {
    try {
      return this.game.core.recordBytes();
    } catch (err) {
      this.refused(err);
      return null;
    }
  }

  watchLast() {
    const bytes = this.lastRecord();
    if (bytes) this.tryWatch(bytes);
  }

  saveLast() {
    const bytes = this.lastRecord();
    if (bytes) this.save(bytes);
  }

  // To a file: the desktop host's save dialog, or a download in a browser.
  async save(bytes) {
    try {
      const { seed, score } = this.game.replays.info(bytes);
      const stem = `vorna-${String(seed).replace(/[^\w-]+/g, '_').slice(0, 32)}-${score}`;
      if (hostReplays()) await hostReplays().saveAs(toBase64(bytes), stem);
      else download(bytes, `${stem}.vzr`);
    } catch (err) {
      this.refused(err, 'This replay was not saved');
    }
  }

  // From a file: the desktop host's open dialog, or the browser's file picker.
  async pickFile() {
    if (!hostReplays()) return $('r-file').click();
    try {
      const base64 = await hostReplays().openFile();
      if (base64 !== null) this.tryWatch(fromBase64(base64));
    } catch (err) {
      this.refused(err);
    }
  }

  // A file the player picked or dropped: refused unread when it is larger than any record.
  async openFile(file) {
    if (file.size > MAX_RECORD_BYTES) {
      this.refused(new Error(`the file is ${file.size} bytes, larger than any replay (${MAX_RECORD_BYTES})`));
      return;
    }
    this.tryWatch(new Uint8Array(await file.arrayBuffer()));
  }
}

const hostReplays = () => globalThis.__VORNA__?.replays;

function download(bytes, name) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

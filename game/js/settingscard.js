// The SETTINGS card, over the menu or the pause card: every control shows a setting and changes it at
// once; the key and button rows rebind an action by the next key or button pressed.
import { ACTIONS, FIXED_KEYS, DEFAULT_KEYS, DEFAULT_BUTTONS, bind, keyName, buttonName, copyBindings } from './bindings.js';
import { settings, changeSettings, FIELDS } from './settings.js';

const $ = (id) => document.getElementById(id);
const SAMPLE_GAP_MS = 120;  // the effects slider's sample plays at most this often

// preview(): plays the effects sample (the card knows nothing of sound). On closing, the control that
// had the focus before the card opened gets it back.
export class SettingsCard {
  constructor({ preview }) {
    this.el = $('settings');
    this.preview = preview;
    this.capture = null;  // { kind: 'keys' | 'buttons', action, slot } while waiting for a press
    this.lastSample = 0;
    this.back = null;
    for (const input of this.el.querySelectorAll('[data-setting]')) this.wire(input);
    $('s-close').addEventListener('click', () => this.close());
    $('s-keys-reset').addEventListener('click', () => this.resetBindings('keys', DEFAULT_KEYS));
    $('s-buttons-reset').addEventListener('click', () => this.resetBindings('buttons', DEFAULT_BUTTONS));
    $('s-fullscreen').addEventListener('click', () => toggleFullscreen());
    document.addEventListener('fullscreenchange', () => this.showFullscreen());
  }

  get open() { return !this.el.classList.contains('hidden'); }

  show() {
    this.back = document.activeElement;
    this.fill();
    this.el.classList.remove('hidden');
    this.el.querySelector('[data-setting]').focus();
  }

  close() {
    this.capture = null;
    this.el.classList.add('hidden');
    this.back?.focus?.();
  }

  // A range, box or selector named by its data-setting; ranges take their bounds from the setting.
  wire(input) {
    const name = input.dataset.setting;
    const field = FIELDS[name];
    if (input.type === 'range') {
      input.min = field.min;
      input.max = field.max;
    }
    const value = () => (input.type === 'checkbox' ? input.checked : input.type === 'range' ? Number(input.value) : input.value);
    input.addEventListener('input', () => {
      changeSettings({ [name]: value() });
      this.fillValue(input);
      if (name === 'effectsVolume') this.sample();
    });
  }

  sample() {
    const now = performance.now();
    if (now - this.lastSample < SAMPLE_GAP_MS) return;
    this.lastSample = now;
    this.preview();
  }

  fill() {
    for (const input of this.el.querySelectorAll('[data-setting]')) {
      const v = settings[input.dataset.setting];
      if (input.type === 'checkbox') input.checked = v;
      else input.value = v;
      this.fillValue(input);
    }
    this.fillBindings();
    this.showFullscreen();
    this.note('');
  }

  fillValue(input) {
    const out = input.parentElement.querySelector('output');
    if (!out) return;
    const v = Number(input.value);
    out.textContent = input.dataset.setting === 'fovOffset' ? `${v > 0 ? '+' : v < 0 ? '−' : ''}${Math.abs(v)}°` : `${v} %`;
  }

  // One row per action: its name and a button for each of its two slots.
  fillBindings() {
    for (const [kind, name] of [['keys', keyName], ['buttons', buttonName]]) {
      const rows = ACTIONS.map(({ id, label }) => {
        const row = document.createElement('div');
        row.className = 'bind';
        const b = document.createElement('b');
        b.textContent = label;
        row.append(b);
        for (let slot = 0; slot < 2; slot++) {
          const button = document.createElement('button');
          const waiting = this.capture?.kind === kind && this.capture.action === id && this.capture.slot === slot;
          const code = settings[kind][id][slot];
          button.textContent = waiting ? (kind === 'keys' ? 'PRESS A KEY…' : 'PRESS A BUTTON…') : code === undefined ? '—' : name(code);
          button.classList.toggle('waiting', waiting);
          button.dataset.kind = kind;
          button.dataset.action = id;
          button.dataset.slot = slot;
          button.setAttribute('aria-label', `${label}, ${kind === 'keys' ? 'key' : 'button'} ${slot + 1}: ${button.textContent}`);
          button.addEventListener('click', () => this.await(kind, id, slot));
          row.append(button);
        }
        return row;
      });
      $(`s-${kind}`).replaceChildren(...rows);
    }
  }

  await(kind, action, slot) {
    this.capture = { kind, action, slot };
    this.note(kind === 'keys' ? 'Press the key for it (Delete clears it, Esc closes the card).' : 'Press the button for it.');
    this.refocus(kind, action, slot);
  }

  // Rebuilt rows lose the focus: it goes back to the slot the player was on.
  refocus(kind, action, slot) {
    this.fillBindings();
    this.el.querySelector(`button[data-kind="${kind}"][data-action="${action}"][data-slot="${slot}"]`)?.focus();
  }

  // A key: true while the card is open, for the game takes no keys then (the focused control still
  // does). Escape closes the card, whatever it was doing; a key awaited for a binding is bound.
  key(e) {
    if (!this.open) return false;
    if (e.code === 'Escape') {
      e.preventDefault();
      this.close();
      return true;
    }
    if (this.capture?.kind !== 'keys') return true;
    e.preventDefault();
    if (e.repeat) return true;
    const { action, slot } = this.capture;
    if (e.code === 'Delete' || e.code === 'Backspace') {
      this.setBinding('keys', action, slot, null);
    } else if (Object.hasOwn(FIXED_KEYS, e.code)) {
      this.note(`${keyName(e.code)} is kept for ${FIXED_KEYS[e.code]}. Press another key.`);
      return true;
    } else {
      this.setBinding('keys', action, slot, e.code);
    }
    return true;
  }

  // A gamepad button pressed while one is awaited: true when the card took it.
  button(index) {
    if (!this.open || this.capture?.kind !== 'buttons') return false;
    this.setBinding('buttons', this.capture.action, this.capture.slot, index);
    return true;
  }

  // Binds (or with null clears) one slot; a key taken from another action says so.
  setBinding(kind, action, slot, code) {
    const map = copyBindings(settings[kind]);
    let from = null;
    if (code === null) map[action].splice(slot, 1);
    else from = bind(map, action, slot, code);
    changeSettings({ [kind]: map });
    this.capture = null;
    const label = (id) => ACTIONS.find((a) => a.id === id).label.toUpperCase();
    const name = kind === 'keys' ? keyName : buttonName;
    this.note(from ? `${name(code)} now does ${label(action)}; taken from ${label(from)}.` : '');
    this.refocus(kind, action, slot);
  }

  resetBindings(kind, defaults) {
    this.capture = null;
    changeSettings({ [kind]: copyBindings(defaults) });
    this.fillBindings();
    this.note(kind === 'keys' ? 'Keys back to their defaults.' : 'Buttons back to their defaults.');
  }

  note(text) { $('s-note').textContent = text; }

  showFullscreen() {
    $('s-fullscreen').textContent = document.fullscreenElement ? 'LEAVE FULL SCREEN' : 'FULL SCREEN';
  }
}

// The page's own full screen; a browser that refuses it (no gesture, not allowed) leaves it as it is.
function toggleFullscreen() {
  const done = document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen?.();
  done?.catch?.(() => {});
}

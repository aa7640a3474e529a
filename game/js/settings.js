// The player's settings beyond the menu's four: sound volumes, comfort, colour vision, the gamepad's
// response and the key and button bindings. They are the page's alone (the core hears only what it
// acts on) and are kept as one JSON object under "vn3d.settings", read back field by field: a field
// that is missing or malformed takes its default, a number out of its range is brought into it, and
// nothing else is lost.
import { readStored, writeStored } from './store.js';
import { DEFAULT_KEYS, DEFAULT_BUTTONS, readBindings, isKeyCode, isButton, copyBindings } from './bindings.js';

const KEY = 'settings';

const number = (min, max, fallback) => ({
  min, max, fallback: () => fallback,
  read: (v) => (typeof v === 'number' && Number.isFinite(v) ? Math.round(Math.min(max, Math.max(min, v))) : fallback),
});
const flag = (fallback) => ({ fallback, read: (v) => (typeof v === 'boolean' ? v : fallback()) });
const choice = (choices) => ({ choices, fallback: () => choices[0], read: (v) => (choices.includes(v) ? v : choices[0]) });
const bindings = (defaults, valid) => ({
  fallback: () => copyBindings(defaults),
  read: (v) => readBindings(v && typeof v === 'object' ? v : null, defaults, valid),
});

// The system's wish for less motion is the default until the player chooses.
const systemCalm = () => globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;

export const FIELDS = {
  musicVolume: number(0, 100, 100),     // % of the music's full level
  effectsVolume: number(0, 100, 100),   // % of the effects' full level
  reducedMotion: flag(systemCalm),
  fovOffset: number(-10, 15, 0),        // degrees added to every view's lens
  pauseOnBlur: flag(() => true),
  mouseSteering: flag(() => true),
  uiScale: number(80, 150, 100),        // % size of the HUD and the cards
  colourVision: choice(['normal', 'deuteranopia', 'protanopia', 'tritanopia']),
  padCurve: choice(['linear', 'smooth']),
  keys: bindings(DEFAULT_KEYS, isKeyCode),
  buttons: bindings(DEFAULT_BUTTONS, isButton),
};

// A stored text to settings: every field read on its own.
export function parseSettings(text) {
  let stored = null;
  try { stored = JSON.parse(text); } catch { /* unreadable: all defaults */ }
  if (!stored || typeof stored !== 'object' || Array.isArray(stored)) stored = {};
  return Object.fromEntries(Object.entries(FIELDS).map(([name, f]) => [name, Object.hasOwn(stored, name) ? f.read(stored[name]) : f.fallback()]));
}

export const settings = parseSettings(readStored([KEY])[KEY] ?? '{}');
const listeners = [];

// fn(settings) now and after every change.
export function watchSettings(fn) {
  listeners.push(fn);
  fn(settings);
}

// Changes some fields (each read as a stored value would be), stores them all and tells the watchers.
export function changeSettings(changes) {
  for (const [name, value] of Object.entries(changes)) settings[name] = FIELDS[name].read(value);
  writeStored(KEY, JSON.stringify(settings));
  for (const fn of listeners) fn(settings);
}

// Every setting back to its default.
export function resetSettings(names = Object.keys(FIELDS)) {
  changeSettings(Object.fromEntries(names.map((name) => [name, FIELDS[name].fallback()])));
}

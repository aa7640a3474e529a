// The player's devices: held keys, the mouse, touch, the BOOST and zoom buttons and a gamepad fill the
// input record; the core decides what a command does in each state and how the snake turns. Which
// key or button does what is the player's choice (bindings.js, kept in the settings).
import { ACTIONS, FIXED_COMMANDS } from './bindings.js';
import { settings, watchSettings } from './settings.js';

const NO_SCROLL = new Set(['Space', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown']);
const MOUSE_TAKE = 0.1;       // how far the pointer must travel from where it rested to take the steering
const WHEEL_STEP = 1.0015;    // zoom factor per wheel unit
const BUTTON_STEP = 1.2;      // zoom factor per zoom-button click
const STICK_DEAD = 0.2;       // a gamepad stick nearer its centre reads as centred

export const keys = new Set();
// mouse: the pointer over the canvas in -1..+1 (right and down positive), or null until it moves there.
export const input = { turn: 0, sprint: false, mode: 'keys', mouse: null, mouseSprint: false, btnBoost: false };
const touches = new Map();
let pinch = 0;
// Where the pointer rested when the steering was not the mouse's (null: wherever it is next seen).
// A hand resting on the mouse drifts, and the pointer arrives on the canvas from a card's button:
// only a deliberate move away from the rest takes the steering.
let rest = null;

function steerWith(mode) {
  input.mode = mode;
  rest = input.mouse;
}

// A run begins steered by the keys, whatever steered the last one.
export function restSteering() {
  input.mode = 'keys';
  input.mouseSprint = false;
  rest = null;
}

const held = (action) => settings.keys[action].some((code) => keys.has(code));
// The command a key asks for: its action's, or else a fixed one (Escape, Enter, R, F3).
const keyCommand = (code) => ACTIONS.find((a) => a.command && settings.keys[a.id].includes(code))?.command ?? FIXED_COMMANDS[code];

// The device the player used last, 'keys' or 'pad': the help names its keys or its buttons.
let device = 'keys';
let onDevice = () => {};
function used(d) {
  if (d === device) return;
  device = d;
  document.documentElement.classList.toggle('pad-nav', d === 'pad');  // the pad's focus ring shows
  onDevice(d);
}
export const lastDevice = () => device;

// +1 left, -1 right, from a single finger's half of the window; several fingers steer nothing.
export function touchTurn() {
  if (touches.size !== 1) return 0;
  const [t] = touches.values();
  return t.x < innerWidth / 2 ? 1 : -1;
}

export function readInput() {
  const pad = gamepad.read();
  input.turn = (held('left') ? 1 : 0) - (held('right') ? 1 : 0);
  if (input.turn === 0 && input.mode === 'touch') input.turn = touchTurn();
  if (input.turn === 0) input.turn = pad.turn;
  input.sprint = held('boost') || input.mouseSprint || input.btnBoost || pad.sprint;
  return input;
}

// game: the session facade (command, zoomBy, togglePause, state); start and toggleFps carry out what
// the core names; card: the settings card, which takes the keys while it is open; deviceChanged(d)
// when the last device used changes between 'keys' and 'pad'.
export function installInput(game, canvas, { start, toggleFps, card, deviceChanged }) {
  const command = (name) => {
    const todo = game.command(name);
    if (todo === 'start') start();
    else if (todo === 'fps') toggleFps();
  };
  Object.assign(gamepad, { game, card, command, used: () => used('pad') });
  onDevice = deviceChanged;

  addEventListener('keydown', (e) => {
    used('keys');
    if (card.key(e)) return;
    // A focused control on a card takes the keys it works by (Enter presses it, arrows move a slider).
    if (CONTROL_KEYS.has(e.code) && isControl(e.target)) return;
    if (NO_SCROLL.has(e.code) || e.code === 'F3') e.preventDefault();
    if (e.repeat) return;
    keys.add(e.code);
    if (settings.keys.left.includes(e.code) || settings.keys.right.includes(e.code)) steerWith('keys');
    const name = keyCommand(e.code);
    if (name) command(name);
  });
  addEventListener('keyup', (e) => keys.delete(e.code));
  // Nothing held is seen released while the window is away; a run in play pauses if the player wishes.
  addEventListener('blur', () => {
    keys.clear();
    input.mouseSprint = false;
    if (settings.pauseOnBlur && game.state === 'play') game.togglePause();
  });
  watchSettings((s) => { if (!s.mouseSteering && input.mode === 'mouse') restSteering(); });

  installMouse(game, canvas);
  installTouch(game, canvas);
  installButtons(game);
}

const CONTROL_KEYS = new Set(['Enter', 'NumpadEnter', 'Space', 'Tab', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown']);
const isControl = (el) => el instanceof HTMLElement && el.matches('button, input, select') && Boolean(el.closest('.screen')) &&
  el.checkVisibility();

// The mouse steers once it is moved on purpose, and its buttons boost only while it steers: the click
// that focuses the window or presses PLAY neither steers nor burns length.
function installMouse(game, canvas) {
  canvas.addEventListener('mouseover', () => { if (input.mode !== 'mouse') rest = null; });
  canvas.addEventListener('mousemove', (e) => {
    const r = canvas.getBoundingClientRect();
    input.mouse = { x: ((e.clientX - r.left) / r.width) * 2 - 1, y: ((e.clientY - r.top) / r.height) * 2 - 1 };
    if (!(e.buttons & 3)) input.mouseSprint = false;  // released where the page did not see it
    if (input.mode === 'mouse' || !settings.mouseSteering) return;
    if (!rest) rest = input.mouse;
    else if (Math.hypot(input.mouse.x - rest.x, input.mouse.y - rest.y) > MOUSE_TAKE) input.mode = 'mouse';
  });
  canvas.addEventListener('mousedown', (e) => {
    if (input.mode === 'mouse' && (e.button === 0 || e.button === 2)) input.mouseSprint = true;
  });
  addEventListener('mouseup', () => { input.mouseSprint = false; });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('wheel', (e) => {
    e.preventDefault();
    game.zoomBy(WHEEL_STEP ** e.deltaY);
  }, { passive: false });
}

function installTouch(game, canvas) {
  const forget = (e) => {
    if (!touches.delete(e.pointerId)) return;
    pinch = 0;
  };
  canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'touch') return;
    e.preventDefault();  // no mouse events made up from the touch
    touches.set(e.pointerId, { x: e.clientX, y: e.clientY });
    try { canvas.setPointerCapture(e.pointerId); } catch { /* steering works without the capture */ }
    steerWith('touch');
    pinch = 0;
  });
  canvas.addEventListener('pointermove', (e) => {
    const t = touches.get(e.pointerId);
    if (!t) return;
    t.x = e.clientX;
    t.y = e.clientY;
    if (touches.size !== 2) return;
    const [a, b] = touches.values();
    const d = Math.hypot(a.x - b.x, a.y - b.y);
    if (pinch && d > 0) game.zoomBy(pinch / d);
    pinch = d;
  });
  canvas.addEventListener('pointerup', forget);
  canvas.addEventListener('pointercancel', forget);
}

function installButtons(game) {
  const boost = document.getElementById('boost');
  const release = () => {
    input.btnBoost = false;
    boost.classList.remove('on');
  };
  boost.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    e.stopPropagation();
    try { boost.setPointerCapture(e.pointerId); } catch { /* a refused capture still boosts */ }
    input.btnBoost = true;
    boost.classList.add('on');
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) boost.addEventListener(type, release);
  for (const [id, f] of [['z-in', 1 / BUTTON_STEP], ['z-out', BUTTON_STEP]]) {
    document.getElementById(id).addEventListener('click', (e) => {
      e.stopPropagation();
      game.zoomBy(f);
    });
  }
}

// A gamepad in the standard mapping: the left stick steers in proportion past its dead zone, through
// the player's response curve; its buttons do what the player bound them to (commands acted on once
// per press).
const CURVES = { linear: (m) => m, smooth: (m) => m * m };  // smooth: finer near the centre

// The stick's x (right positive) as a turn: 0 inside the dead zone, then 0..1 over the rest of its
// travel, shaped by the curve; left is positive, as the core takes it.
function stickTurn(x, curve) {
  if (!Number.isFinite(x) || Math.abs(x) <= STICK_DEAD) return 0;
  const m = Math.min(1, (Math.abs(x) - STICK_DEAD) / (1 - STICK_DEAD));
  return -Math.sign(x) * (CURVES[curve] ?? CURVES.linear)(m);
}

const NONE = { turn: 0, sprint: false };
// The standard mapping's A, B and d-pad, for moving through the cards.
const PAD = { a: 0, b: 1, up: 12, down: 13, left: 14, right: 15 };
const STICK_NAV = 0.5;  // a stick pushed this far moves through a card like the d-pad

const gamepad = {
  game: null,
  card: null,       // the settings card
  command: null,
  used: null,
  held: new Set(),  // buttons down at the last read (the stick's pushes on a card among them)
  read() {
    const pad = [...(navigator.getGamepads?.() ?? [])].find(Boolean);
    if (!pad) return NONE;
    const down = new Set();
    pad.buttons.forEach((b, i) => { if (b && (b.pressed || b.value > 0.5)) down.add(i); });
    const x = pad.axes[0] ?? 0, shown = this.shownCard();
    if (shown) {
      const y = pad.axes[1] ?? 0;
      if (y < -STICK_NAV) down.add(PAD.up);
      if (y > STICK_NAV) down.add(PAD.down);
      if (x < -STICK_NAV) down.add(PAD.left);
      if (x > STICK_NAV) down.add(PAD.right);
    }
    const fresh = [...down].filter((b) => !this.held.has(b));
    this.held = down;
    if (shown) {
      if (fresh.length) this.used?.();
      for (const b of fresh) this.onCard(shown, b);
      return NONE;
    }
    for (const a of ACTIONS) {
      if (a.command && settings.buttons[a.id].some((b) => fresh.includes(b))) this.command?.(a.padCommand ?? a.command);
    }
    const any = (id) => settings.buttons[id].some((b) => down.has(b));
    const turn = stickTurn(x, settings.padCurve) || (any('left') ? 1 : 0) - (any('right') ? 1 : 0);
    const sprint = any('boost');
    if (turn || sprint || down.size) this.used?.();
    return { turn, sprint };
  },

  // The card the pad works while one shows: the settings card over all, else the state's own.
  shownCard() {
    if (this.card?.open) return this.card.el;
    const id = { menu: 'menu', pause: 'pause', over: 'over' }[this.game?.state];
    return id ? document.getElementById(id) : null;
  },

  // A press on a card: the d-pad moves the focus (left and right move a slider or a selector), A
  // presses, B goes back, Start plays or resumes; a button awaited by the settings card is bound.
  onCard(cardEl, b) {
    if (this.card.button(b)) return;
    const controls = [...cardEl.querySelectorAll('button, input, select')].filter((c) => c.checkVisibility() && !c.disabled);
    const at = controls.indexOf(document.activeElement);
    const focus = (i) => controls[(i + controls.length) % controls.length]?.focus();
    const el = controls[at];
    if (b === PAD.up || b === PAD.down) focus(at < 0 ? 0 : at + (b === PAD.down ? 1 : -1));
    else if (b === PAD.left || b === PAD.right) {
      const way = b === PAD.right ? 1 : -1;
      if (el && (el.type === 'range' || el.tagName === 'SELECT')) nudge(el, way);
      else focus(at < 0 ? 0 : at + way);
    } else if (b === PAD.a) {
      if (!el) focus(0);
      else if (el.tagName === 'SELECT') nudge(el, 1);
      else el.click();
    } else if (b === PAD.b) {
      cardEl.querySelector('[data-back]')?.click();
    } else if (settings.buttons.pause.includes(b) && !this.card.open) {
      this.command?.('play');
    }
  },
};

// A slider one step, or a selector one choice (round), told as the player's own change.
function nudge(el, way) {
  if (el.type === 'range') {
    if (way > 0) el.stepUp(); else el.stepDown();
  } else {
    el.selectedIndex = (el.selectedIndex + way + el.options.length) % el.options.length;
  }
  el.dispatchEvent(new Event('input', { bubbles: true }));
  el.dispatchEvent(new Event('change', { bubbles: true }));
}

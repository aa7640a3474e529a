// Which keys and gamepad buttons do what: the player's actions, their default keys and buttons, the
// rule for binding one, and the names the help shows for them.

// The rebindable actions in the order the settings card lists them. `command` is what the action
// asks of the core (one of its COMMANDS); the others are held, not pressed.
export const ACTIONS = [
  { id: 'left', label: 'Turn left' },
  { id: 'right', label: 'Turn right' },
  { id: 'boost', label: 'Boost' },
  { id: 'pause', label: 'Pause', command: 'pause', padCommand: 'play' },
  { id: 'camera', label: 'Camera', command: 'camera' },
  { id: 'zoomIn', label: 'Zoom in', command: 'zoomIn' },
  { id: 'zoomOut', label: 'Zoom out', command: 'zoomOut' },
];
export const MAX_BOUND = 2;  // keys (or buttons) per action

export const DEFAULT_KEYS = {
  left: ['KeyA', 'ArrowLeft'],
  right: ['KeyD', 'ArrowRight'],
  boost: ['Space', 'ShiftLeft'],
  pause: ['KeyP'],
  camera: ['KeyC'],
  zoomIn: ['Equal', 'NumpadAdd'],
  zoomOut: ['Minus', 'NumpadSubtract'],
};

// Buttons of a gamepad in the standard mapping, by index.
export const DEFAULT_BUTTONS = {
  left: [14],
  right: [15],
  boost: [0, 7],
  pause: [9],
  camera: [3],
  zoomIn: [4],
  zoomOut: [5],
};
export const BUTTON_COUNT = 17;

// Keys with a fixed meaning that no action may take: Escape pauses and closes cards, Tab and Enter
// move through and press a card's controls, F3 shows the frame rate, F11 is the window's full screen.
export const FIXED_KEYS = { Escape: 'pause and close', Tab: 'moving between controls', Enter: 'pressing a control', F3: 'the frame rate', F11: 'full screen' };
// Fixed commands: Enter starts a run from the menu or the game-over card, R starts again from the latter.
export const FIXED_COMMANDS = { Escape: 'pause', Enter: 'start', KeyR: 'again', F3: 'fps' };

export const isKeyCode = (c) => typeof c === 'string' && /^[A-Za-z][A-Za-z0-9]{0,31}$/.test(c) && !Object.hasOwn(FIXED_KEYS, c);
export const isButton = (b) => Number.isInteger(b) && b >= 0 && b < BUTTON_COUNT;

// Binds `code` to `action` in place of its key number `slot` (or as an extra one): a code already
// bound to another action is taken from it. Returns the id of the action that lost it, or null.
export function bind(map, action, slot, code) {
  let from = null;
  for (const [id, codes] of Object.entries(map)) {
    const at = codes.indexOf(code);
    if (at < 0 || (id === action && at === slot)) continue;
    codes.splice(at, 1);
    if (id !== action) from = id;
    else if (at < slot) slot -= 1;
  }
  const codes = map[action];
  if (slot < codes.length) codes[slot] = code;
  else if (codes.length < MAX_BOUND) codes.push(code);
  else codes[MAX_BOUND - 1] = code;
  return from;
}

// Each action's list read back from storage: only codes `valid` takes, at most MAX_BOUND, none bound
// twice (an action's stored list goes before any defaults); an action with no stored list gets its
// defaults, less those another action already holds.
export function readBindings(stored, defaults, valid) {
  const taken = new Set();
  const keep = (list) => {
    const out = [];
    for (const c of list) {
      if (out.length < MAX_BOUND && valid(c) && !taken.has(c)) { out.push(c); taken.add(c); }
    }
    return out;
  };
  const listed = (id) => (stored && Array.isArray(stored[id]) ? stored[id] : null);
  const map = {};
  for (const { id } of ACTIONS) if (listed(id)) map[id] = keep(listed(id));
  for (const { id } of ACTIONS) if (!listed(id)) map[id] = keep(defaults[id]);
  return Object.fromEntries(ACTIONS.map(({ id }) => [id, map[id]]));
}

export const copyBindings = (map) => Object.fromEntries(Object.entries(map).map(([id, list]) => [id, [...list]]));

const KEY_NAMES = {
  Space: 'SPACE', ArrowLeft: '←', ArrowRight: '→', ArrowUp: '↑', ArrowDown: '↓',
  Equal: '+', Minus: '−', NumpadAdd: 'NUM +', NumpadSubtract: 'NUM −', NumpadMultiply: 'NUM *', NumpadDivide: 'NUM /',
  ShiftLeft: 'SHIFT', ShiftRight: 'R-SHIFT', ControlLeft: 'CTRL', ControlRight: 'R-CTRL', AltLeft: 'ALT', AltRight: 'R-ALT',
  BracketLeft: '[', BracketRight: ']', Semicolon: ';', Quote: "'", Comma: ',', Period: '.', Slash: '/', Backslash: '\\', Backquote: '`',
};
export function keyName(code) {
  if (KEY_NAMES[code]) return KEY_NAMES[code];
  const m = /^(?:Key|Digit)(.)$/.exec(code) ?? /^Numpad(\d)$/.exec(code);
  if (m) return code.startsWith('Numpad') ? `NUM ${m[1]}` : m[1];
  return code.toUpperCase();
}

const BUTTON_NAMES = ['A', 'B', 'X', 'Y', 'LB', 'RB', 'LT', 'RT', 'BACK', 'START', 'L-STICK', 'R-STICK', 'D-PAD ↑', 'D-PAD ↓', 'D-PAD ←', 'D-PAD →', 'HOME'];
export const buttonName = (b) => BUTTON_NAMES[b] ?? `BUTTON ${b}`;

// The help's texts for the bindings in force: the menu's how-to lines and the in-game hint, in keys
// or, while a gamepad is the last device used, in its buttons.
export function helpTexts({ keys, buttons, mouseSteering }, device) {
  const none = '(unbound)';
  if (device === 'pad') {
    const b = (id, sep = ' / ') => buttons[id].map(buttonName).join(sep) || none;
    return {
      steer: `left stick or ${b('left')} / ${b('right')}`,
      sprint: `hold ${b('boost')} (burns length)`,
      camera: `${b('camera')} cycles Chase · High · Classic · Head cam`,
      zoom: `${b('zoomIn')} / ${b('zoomOut')}`,
      pause: `${b('pause')}`,
      hint: `left stick steers · ${b('boost')} boost · ${b('zoomIn')} / ${b('zoomOut')} zoom · ${b('camera')} camera · ${b('pause')} pause`,
    };
  }
  const k = (id, sep = ' / ') => keys[id].map(keyName).join(sep) || none;
  const first = (id) => (keys[id].length ? keyName(keys[id][0]) : none);
  const pairs = [0, 1].filter((i) => keys.left[i] || keys.right[i])
    .map((i) => `${keyName(keys.left[i] ?? '') || '–'} / ${keyName(keys.right[i] ?? '') || '–'}`).join(' or ') || none;
  return {
    steer: mouseSteering ? `${pairs}, or move the mouse` : pairs,
    sprint: mouseSteering ? `hold ${k('boost', ' or ')}, ⚡ BOOST or a mouse button (burns length)` : `hold ${k('boost', ' or ')} or ⚡ BOOST (burns length)`,
    camera: `${k('camera')} cycles Chase · High · Classic · Head cam`,
    zoom: `mouse wheel, ${first('zoomIn')} / ${first('zoomOut')} or pinch`,
    pause: `${k('pause', ' or ')} or Esc`,
    hint: `${pairs} steer${mouseSteering ? ' · mouse steers too' : ''} · ${k('boost')} / hold BOOST to boost · wheel or ${first('zoomIn')} / ${first('zoomOut')} zoom · ${k('camera')} camera · ${k('pause')} pause`,
  };
}

// The player's devices: held keys, the mouse, touch, the BOOST and zoom buttons and a gamepad fill the
// input record; the core decides what a command does in each state and how the snake turns.
export const BIND = {
  left: ['KeyA', 'ArrowLeft'],
  right: ['KeyD', 'ArrowRight'],
  sprint: ['Space', 'ShiftLeft', 'ShiftRight'],
};
const NO_SCROLL = new Set(['Space', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown']);
const MOUSE_TAKE = 0.1;       // how far the pointer must travel from where it rested to take the steering
const WHEEL_STEP = 1.0015;    // zoom factor per wheel unit
const BUTTON_STEP = 1.2;      // zoom factor per zoom-button click
const STICK_DEAD = 0.25;      // a gamepad stick nearer its centre reads as centred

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

const held = (action) => BIND[action].some((code) => keys.has(code));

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
  input.sprint = held('sprint') || input.mouseSprint || input.btnBoost || pad.sprint;
  return input;
}

// game: the session facade (key, zoomBy); commands: { start, toggleFps } for what the core names.
export function installInput(game, canvas, commands) {
  const command = (code) => {
    const todo = game.key(code);
    if (todo === 'start') commands.start();
    else if (todo === 'fps') commands.toggleFps();
  };
  gamepad.command = command;

  addEventListener('keydown', (e) => {
    if (NO_SCROLL.has(e.code) || e.code === 'F3') e.preventDefault();
    if (e.repeat) return;
    keys.add(e.code);
    if (BIND.left.includes(e.code) || BIND.right.includes(e.code)) steerWith('keys');
    command(e.code);
  });
  addEventListener('keyup', (e) => keys.delete(e.code));
  // Nothing held is seen released while the window is away.
  addEventListener('blur', () => {
    keys.clear();
    input.mouseSprint = false;
  });

  installMouse(game, canvas);
  installTouch(game, canvas);
  installButtons(game);
  addEventListener('gamepadconnected', () => gamepad.connected(true));
  addEventListener('gamepaddisconnected', () => gamepad.connected(navigator.getGamepads().some(Boolean)));
}

// The mouse steers once it is moved on purpose, and its buttons boost only while it steers: the click
// that focuses the window or presses PLAY neither steers nor burns length.
function installMouse(game, canvas) {
  canvas.addEventListener('mouseover', () => { if (input.mode !== 'mouse') rest = null; });
  canvas.addEventListener('mousemove', (e) => {
    const r = canvas.getBoundingClientRect();
    input.mouse = { x: ((e.clientX - r.left) / r.width) * 2 - 1, y: ((e.clientY - r.top) / r.height) * 2 - 1 };
    if (!(e.buttons & 3)) input.mouseSprint = false;  // released where the page did not see it
    if (input.mode === 'mouse') return;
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

// A gamepad in the standard mapping: the left stick steers, the south button or a trigger boosts,
// and its buttons send the core the commands named below (acted on once per press).
const PAD_BUTTONS = { 9: 'PadStart', 3: 'PadView', 4: 'PadZoomIn', 5: 'PadZoomOut' };
const gamepad = {
  command: null,
  pressed: new Set(),
  read() {
    const pad = [...(navigator.getGamepads?.() ?? [])].find(Boolean);
    if (!pad) return { turn: 0, sprint: false };
    for (const [index, code] of Object.entries(PAD_BUTTONS)) {
      const down = !!pad.buttons[index]?.pressed;
      if (down && !this.pressed.has(code)) this.command?.(code);
      if (down) this.pressed.add(code);
      else this.pressed.delete(code);
    }
    const x = pad.axes[0] ?? 0;
    const pressed = (i) => (pad.buttons[i]?.value ?? 0) > 0.5;
    return { turn: Math.abs(x) > STICK_DEAD ? -Math.sign(x) : 0, sprint: pressed(0) || pressed(6) || pressed(7) };
  },
  connected(on) { document.getElementById('pad-help').classList.toggle('hidden', !on); },
};

// Keyboard input: held keys fill the input record; the core decides what a command key does.
export const BIND = {
  left: ['KeyA', 'ArrowLeft'],
  right: ['KeyD', 'ArrowRight'],
  sprint: ['Space', 'ShiftLeft', 'ShiftRight'],
};
const NO_SCROLL = new Set(['Space', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown']);

export const keys = new Set();
export const input = { turn: 0, sprint: false, mode: 'keys' };

const held = (action) => BIND[action].some((code) => keys.has(code));

export function readInput() {
  input.turn = (held('left') ? 1 : 0) - (held('right') ? 1 : 0);
  input.sprint = held('sprint');
  return input;
}

// commands: { start, toggleFps }: what the page does when the core names them for a key.
export function installInput(game, commands) {
  addEventListener('keydown', (e) => {
    if (NO_SCROLL.has(e.code) || e.code === 'F3') e.preventDefault();
    if (e.repeat) return;
    keys.add(e.code);
    if (BIND.left.includes(e.code) || BIND.right.includes(e.code)) input.mode = 'keys';
    const todo = game.key(e.code);
    if (todo === 'start') commands.start();
    else if (todo === 'fps') commands.toggleFps();
  });
  addEventListener('keyup', (e) => keys.delete(e.code));
  addEventListener('blur', () => keys.clear());
}

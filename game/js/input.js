// Keyboard input: held keys fill the input record; command keys call the session.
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

// commands: { togglePause, start, cycleView, toggleFps } called with the session's state in mind.
export function installInput(game, commands) {
  addEventListener('keydown', (e) => {
    if (NO_SCROLL.has(e.code)) e.preventDefault();
    if (e.repeat) return;
    keys.add(e.code);
    if (BIND.left.includes(e.code) || BIND.right.includes(e.code)) input.mode = 'keys';
    const state = game.state;
    if (e.code === 'KeyC' && state === 'play') commands.cycleView();
    else if ((e.code === 'KeyP' || e.code === 'Escape') && (state === 'play' || state === 'pause')) commands.togglePause();
    else if (e.code === 'Enter' && (state === 'menu' || state === 'over')) commands.start();
    else if (e.code === 'KeyR' && state === 'over') commands.start();
    else if (e.code === 'F3') { e.preventDefault(); commands.toggleFps(); }
  });
  addEventListener('keyup', (e) => keys.delete(e.code));
  addEventListener('blur', () => keys.clear());
}

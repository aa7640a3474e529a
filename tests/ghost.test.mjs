// The ghost in the page: the best run on the valley plays beside the next one, as typed slots the
// snake view's tube code draws, with a HUD line; the menu's Ghost box turns it off. Read, not drawn.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gamePageForFile } from './lib/file-page.mjs';

let page;
gamePageForFile('?test', (booted) => { page = booted; });

// A classic run that bites itself within a few seconds; the page keeps it as the valley's best.
async function playToTheEnd() {
  return page.evaluate(async () => {
    __VN.reset({ classic: true });
    __VN.start({ seed: 7, x: 60, z: 280, heading: 0, len: 40 });
    __VN.keys(0, false);
    __VN.step(90, 1 / 60, false);
    __VN.keys(1, false);
    for (let i = 0; i < 600 && __VN.game.state !== 'over'; i++) __VN.step(1, 1 / 60, false);
    await __VN.game.ghostReady;
    return { state: __VN.game.state, ghost: __VN.game.ghost };
  });
}

// The next run, two seconds in: the ghost's slots and the HUD line.
async function nextRun(ghostBox) {
  return page.evaluate((on) => {
    document.getElementById('o-ghost').checked = on;
    __VN.start({ seed: 8, x: 60, z: 280, heading: 0, len: 40 });
    __VN.keys(-0.5, false);
    __VN.step(120, 1 / 60, false);
    const { header: H } = __VN.game.core.views, S = __VN.game.core.slots;
    const line = document.getElementById('h-ghost');
    return {
      rings: H[S.ghostTubeRings], headX: H[S.ghostHeadX], snakeHeadX: H[S.headX],
      visible: __VN.game.ghostView.tube.body.visible, line: line.textContent, lineShown: !line.classList.contains('hidden'),
      stored: localStorage.getItem('vn3d.ghost'),
    };
  }, ghostBox);
}

test('the best run plays beside the next one, and the Ghost box turns it off', async () => {
  const over = await playToTheEnd();
  assert.equal(over.state, 'over');
  assert.ok(over.ghost.best >= 0, JSON.stringify(over.ghost));

  const on = await nextRun(true);
  assert.ok(on.rings > 2, JSON.stringify(on));
  assert.ok(on.visible);
  assert.notEqual(on.headX, on.snakeHeadX);  // another run, steered otherwise
  assert.match(on.line, /^GHOST [+−±]\d+$/);
  assert.ok(on.lineShown);
  assert.equal(on.stored, 'true');

  const off = await nextRun(false);
  assert.equal(off.rings, 0);
  assert.equal(off.visible, false);
  assert.equal(off.lineShown, false);
  assert.equal(off.stored, 'false');
});

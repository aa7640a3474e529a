// Cuts every picture the page draws to one pixel: the canvas and every target it draws into (the
// shadow maps, the bloom's), so that the software renderer's drawing stays short. The main thread
// issues the same draws either way.
export function drawOnePixel(page) {
  return page.evaluate(() => {
    const { renderer } = window.game.look;
    renderer.setScissorTest(true);
    renderer.setScissor(0, 0, 1, 1);
    const bind = renderer.setRenderTarget;
    renderer.setRenderTarget = function (target, ...rest) {
      if (target) {
        target.scissorTest = true;
        target.scissor.set(0, 0, 1, 1);
      }
      return bind.call(this, target, ...rest);
    };
  });
}

// Cuts every picture the page draws to one pixel: the canvas and every target it draws into (the
// shadow maps, the bloom's), so that the software renderer's drawing stays short. The main thread
// issues the same draws either way. The vertices are still shaded: at High that is most of the
// software GPU's work, far more than the main thread's.
//
// Also gives the page `__drainGpu()`, which returns once the GPU has done all it was given, so that
// a frame timed after it never waits on the frames before. WebGL's finish() does not do that in
// Chromium (it only flushes); reading a pixel back does.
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
    const gl = renderer.getContext();
    const pixel = new Uint8Array(4);
    window.__drainGpu = () => {
      const target = renderer.getRenderTarget();
      renderer.setRenderTarget(null);
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      renderer.setRenderTarget(target);
    };
  });
}

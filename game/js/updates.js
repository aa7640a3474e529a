// Once per launch, asks the desktop host whether a newer signed build is published and, if so,
// installs it. In an ordinary browser there is no host bridge and this does nothing. Every
// failure is a console warning: the game never depends on the update. `show` puts up the text
// the player reads while the update goes ahead, and an empty text when it does not.

export async function checkForUpdate(show) {
  const host = globalThis.__VORNA__;
  if (typeof host?.updater?.check !== 'function') return;
  const say = typeof show === 'function' ? show : () => {};
  let shown = false;
  try {
    const up = await host.updater.check();
    if (!up) return;
    say(`Updating to ${up.version}…`);
    shown = true;
    await up.downloadAndInstall();
    if (typeof host.process?.relaunch === 'function') await host.process.relaunch();
  } catch (err) {
    console.warn('update check failed', err);
    if (shown) say('');
  }
}

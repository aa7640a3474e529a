import { checkForUpdate } from './js/updates.js';

const say = (line) => console.log(`E2E ${line}`);

async function expectRefused(label, call) {
  try {
    await call();
    say(`${label}: allowed`);
  } catch (err) {
    say(`${label}: refused: ${err?.message ?? err}`);
  }
}

const post = (handlers, method) =>
  handlers.vorna.postMessage(JSON.stringify({ token: 'guessed', method, params: {} }));

// The bridge and the replay folder, probed on a profile's first launch: the huge calls take
// seconds, and a test's later launches are about the update flow.
async function probeBridge() {
  say(`bridge ${typeof globalThis.__VORNA__?.updater?.check}`);
  await expectRefused('call without the token', () => post(window.webkit.messageHandlers, 'updater.check'));
  await expectRefused('call of an unknown method', () => post(window.webkit.messageHandlers, 'fs.readFile'));

  const frame = document.createElement('iframe');
  frame.srcdoc = '<p>frame</p>';
  await new Promise((resolve) => { frame.onload = resolve; document.body.append(frame); });
  say(`frame bridge ${typeof frame.contentWindow.__VORNA__}`);
  await expectRefused('call from a frame', () => post(frame.contentWindow.webkit.messageHandlers, 'updater.check'));
  const deep = `{"token":${'['.repeat(200000)}${']'.repeat(200000)},"method":"updater.check"}`;
  await expectRefused('deeply nested call from a frame', () => frame.contentWindow.webkit.messageHandlers.vorna.postMessage(deep));
  await expectRefused('call of 16 MiB', () => window.webkit.messageHandlers.vorna.postMessage('x'.repeat(16 << 20)));

  // the replay folder: a record kept, listed and read back; a name outside the folder's set refused
  const { replays } = globalThis.__VORNA__;
  await replays.write('last-0', btoa('VZR record'));
  say(`replays ${JSON.stringify((await replays.list()).map((e) => e.name))} ${atob(await replays.read('last-0'))}`);
  await expectRefused('replay outside the folder', () => replays.write('../../escape', btoa('x')));
}

document.body.dataset.state = 'loading';
const launches = Number(localStorage.getItem('e2e.launches') ?? 0) + 1;
localStorage.setItem('e2e.launches', String(launches));
say(`launch ${launches}`);
if (launches === 1) await probeBridge();

document.body.dataset.state = 'menu';
// Checks again as soon as a flow is over: the test's feed server holds each later check until the
// test has set up its next case, so one host can serve several cases in turn.
for (let flow = 1; ; flow++) {
  await checkForUpdate((text) => say(`banner ${text}`));
  say(`update flow ${flow} over`);
}

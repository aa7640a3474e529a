// The desktop host end to end: the update flow of its test build against a feed and download
// server on 127.0.0.1 (certificate authority and signing key made here), and the release build
// showing the packed page under Xvfb.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import https from 'node:https';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { ROOT, SHOTS } from './lib/browser.mjs';

const HOST_E2E = path.join(ROOT, 'build/native/host/vorna-host-e2e');
const HOST = path.join(ROOT, 'build/native/host/vorna-host');
const run = (cmd, args, opts = {}) => execFileSync(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], ...opts });

// One X server for the whole file (xvfb-run would leave its server behind whenever a host is
// stopped by a signal).
let xvfb, display;
before(async () => {
  xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => { text += d; if (text.includes('\n')) resolve(`:${text.trim()}`); });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
});
after(() => xvfb?.kill());

// Starts a host; `exited` resolves when it ends, with its exit code.
function startHost(binary, args, env, dir) {
  // Under a pseudo-terminal, so the page's console lines (written by the web process, which
  // buffers a pipe) arrive as they happen; its output then carries stdout and stderr together.
  const quote = (word) => `'${word.replaceAll("'", "'\\''")}'`;
  const pidFile = path.join(dir, 'host.pid');
  const command = `echo $$ > ${quote(pidFile)}; exec ${[binary, ...args].map(quote).join(' ')}`;
  const child = spawn('script', ['-qfec', command, '/dev/null'], {
    env: { ...process.env, DISPLAY: display, XDG_DATA_HOME: path.join(dir, 'data'), XDG_CACHE_HOME: path.join(dir, 'cache'), ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const host = { out: '', child };
  child.stdout.on('data', (d) => { host.out += d; });
  host.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  host.stop = () => {
    try { process.kill(Number(readFileSync(pidFile, 'utf8')), 'SIGTERM'); } catch { /* already gone */ }
    return host.exited;
  };
  // Resolves when the output has a line matching `pattern`, rejects when the host ends first.
  host.waitFor = (pattern, ms = 60000) => new Promise((resolve, reject) => {
    const timer = setInterval(check, 50);
    const deadline = setTimeout(() => finish(new Error(`no ${pattern} within ${ms} ms; output:\n${host.out}`)), ms);
    host.exited.then(() => setTimeout(() => finish(pattern.test(host.out) ? null : new Error(`host ended before ${pattern}; output:\n${host.out}`)), 100));
    function check() { if (pattern.test(host.out)) finish(null); }
    function finish(error) { clearInterval(timer); clearTimeout(deadline); error ? reject(error) : resolve(); }
  });
  return host;
}

describe('host update flow', () => {
  let dir, server, port, ca, pubkey, installer, signature, marker, windowsExe, windowsExeSignature;
  const routes = {};

  before(async () => {
    assert.ok(existsSync(HOST_E2E), 'build/native/host/vorna-host-e2e is not built');
    dir = mkdtempSync(path.join(os.tmpdir(), 'vorna-host-e2e-'));
    const at = (name) => path.join(dir, name);
    // a certificate authority of our own and a certificate for 127.0.0.1 signed by it
    run('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-days', '1',
      '-subj', '/CN=vorna test CA', '-keyout', at('ca.key'), '-out', at('ca.pem')]);
    run('openssl', ['req', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-subj', '/CN=127.0.0.1',
      '-keyout', at('server.key'), '-out', at('server.csr')]);
    writeFileSync(at('san.ext'), 'subjectAltName=IP:127.0.0.1\n');
    run('openssl', ['x509', '-req', '-in', at('server.csr'), '-CA', at('ca.pem'), '-CAkey', at('ca.key'),
      '-CAcreateserial', '-days', '1', '-extfile', at('san.ext'), '-out', at('server.pem')]);
    ca = at('ca.pem');
    // the update signing key
    run('minisign', ['-G', '-W', '-p', at('update.pub'), '-s', at('update.key')]);
    pubkey = readFileSync(at('update.pub')).toString('base64');
    // a stand-in installer: a ZIP whose exe entry records how it was started
    marker = at('installer-ran.txt');
    writeFileSync(at('setup.exe'), '#!/bin/sh\nprintf "%s\\n" "$@" > "$VORNA_TEST_MARKER"\n');
    run('python3', ['-c', 'import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], "w") as z: z.write(sys.argv[2], "setup.exe")',
      at('update.zip'), at('setup.exe')]);
    run('minisign', ['-S', '-s', at('update.key'), '-m', at('update.zip'), '-t', 'vorna-zivor-3d 1.0.38']);
    installer = readFileSync(at('update.zip'));
    signature = readFileSync(at('update.zip.minisig')).toString('base64');
    // a signed Windows executable, which this system cannot start
    writeFileSync(at('setup-win.exe'), Buffer.concat([Buffer.from('MZ\x90\x00'), Buffer.alloc(60)]));
    run('minisign', ['-S', '-s', at('update.key'), '-m', at('setup-win.exe'), '-t', 'vorna-zivor-3d 1.0.38']);
    windowsExe = readFileSync(at('setup-win.exe'));
    windowsExeSignature = readFileSync(at('setup-win.exe.minisig')).toString('base64');

    server = https.createServer({ key: readFileSync(at('server.key')), cert: readFileSync(at('server.pem')) }, (req, res) => {
      const route = routes[req.url];
      if (!route) { res.writeHead(404); return res.end(); }
      route(req, res);
    });
    await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
    port = server.address().port;
  });

  after(async () => {
    await new Promise((ok) => server.close(ok));
    rmSync(dir, { recursive: true, force: true });
  });

  const feed = (status, body) => {
    routes['/windows/latest.json'] = (req, res) => {
      assert.equal(req.headers.accept, 'application/json');
      res.writeHead(status, { 'content-type': 'application/json' });
      res.end(body === undefined ? undefined : JSON.stringify(body));
    };
  };
  const offer = (version, platforms = ['windows-x86_64-nsis'], sig = signature) => ({
    version, notes: 'test build', pub_date: '2026-12-15T02:20:23Z',
    platforms: Object.fromEntries(platforms.map((key) =>
      [key, { url: `https://127.0.0.1:${port}/download/update.zip`, signature: sig }])),
  });
  const download = (bytes) => {
    routes['/download/update.zip'] = (req, res) => {
      assert.equal(req.headers.accept, 'application/octet-stream');
      res.writeHead(200, { 'content-type': 'application/octet-stream' });
      res.end(bytes);
    };
  };
  const scratch = () => path.join(dir, 'tmp');
  const startE2E = (env = {}) => {
    rmSync(scratch(), { recursive: true, force: true });
    mkdirSync(scratch());
    return startHost(HOST_E2E, [], {
      VORNA_TEST_FEED: `https://127.0.0.1:${port}/windows/latest.json`,
      VORNA_TEST_PUBKEY: pubkey, VORNA_TEST_CA: ca, VORNA_TEST_MARKER: marker, TMPDIR: scratch(), ...env,
    }, dir);
  };

  // Runs the page's update flow to its end and checks the game is still running afterwards.
  async function flowKeepsRunning(env) {
    rmSync(marker, { force: true });
    const host = startE2E(env);
    try {
      await host.waitFor(/E2E update flow over/);
      await new Promise((ok) => setTimeout(ok, 300));
      assert.equal(host.child.exitCode, null, `the host ended:\n${host.out}`);
    } finally {
      await host.stop();
    }
    assert.equal(existsSync(marker), false, 'no installer may run');
    return host.out;
  }

  test('a feed answering 204 means no update; the bridge refuses strangers; storage persists', async () => {
    feed(204);
    const out = await flowKeepsRunning();
    // the page's storage outlives the process
    assert.match(await flowKeepsRunning(), new RegExp(`E2E launch ${Number(/E2E launch (\d+)/.exec(out)[1]) + 1}`));
    assert.doesNotMatch(out, /banner|update check failed/);
    assert.match(out, /E2E bridge function/);
    assert.match(out, /E2E frame bridge undefined/);
    for (const label of ['call without the token', 'call of an unknown method', 'call from a frame'])
      assert.match(out, new RegExp(`E2E ${label}: refused: host calls are only accepted from the game's own page`));
    assert.match(out, /E2E deeply nested call from a frame: refused: a host call must be a JSON object/);
  });

  test('the running version on offer is no update', async () => {
    feed(200, offer('1.0.37'));
    download(installer);
    const out = await flowKeepsRunning();
    assert.doesNotMatch(out, /banner|update check failed/);
  });

  test('a newer signed version is announced, verified, started, and the host exits 0', async () => {
    rmSync(marker, { force: true });
    feed(200, offer('1.0.38'));
    download(installer);
    const host = startE2E();
    const { code } = await host.exited;
    assert.match(host.out, /E2E banner Updating to 1\.0\.38…/);
    assert.equal(code, 0, host.out);
    for (let i = 0; i < 50 && !existsSync(marker); i++) await new Promise((ok) => setTimeout(ok, 100));
    assert.deepEqual(readFileSync(marker, 'utf8').trim().split('\n'), ['/P', '/UPDATE', '/R', '/ARGS']);
    // the host ended without answering; the page does not take that for a failure
    assert.doesNotMatch(host.out, /update check failed/);
  });

  test('a tampered installer is refused after the banner; nothing runs and the game goes on', async () => {
    feed(200, offer('1.0.38'));
    const tampered = Buffer.from(installer);
    tampered[tampered.length - 30] ^= 1;
    download(tampered);
    const out = await flowKeepsRunning();
    assert.match(out, /E2E banner Updating to 1\.0\.38…/);
    assert.match(out, /CONSOLE WARN update check failed Error: The signature verification failed/);
  });

  test('a failed download is reported with its status; the game goes on', async () => {
    feed(200, offer('1.0.38'));
    routes['/download/update.zip'] = (req, res) => { res.writeHead(404); res.end(); };
    const out = await flowKeepsRunning();
    assert.match(out, /E2E banner Updating to 1\.0\.38…/);
    assert.match(out, /update check failed Error: Download request failed with status: 404/);
  });

  test('an installer the system cannot start fails with its error; the game goes on', async () => {
    feed(200, offer('1.0.38', ['windows-x86_64-nsis'], windowsExeSignature));
    download(windowsExe);
    const out = await flowKeepsRunning();
    assert.match(out, /E2E banner Updating to 1\.0\.38…/);
    assert.match(out, /update check failed Error: cannot start \S+vorna-zivor-3d-setup\.exe \(error 8\): Exec format error/);
    assert.deepEqual(readdirSync(scratch()), [], 'the installer that did not start is left behind');
  });

  test('a feed nested too deeply is refused as a failed check; the game goes on', async () => {
    routes['/windows/latest.json'] = (req, res) => {
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(`{"version":"1.0.38","x":${'['.repeat(200000)}${']'.repeat(200000)}}`);
    };
    const out = await flowKeepsRunning();
    assert.match(out, /update check failed Error: .*the update feed is refused: it is nested deeper than 16 levels/);
  });

  test('a feed that trickles for ever is given up at the transfer\'s time limit', async () => {
    routes['/windows/latest.json'] = (req, res) => {
      res.writeHead(200, { 'content-type': 'application/json' });
      const drip = setInterval(() => res.write(' '), 500);
      res.on('close', () => clearInterval(drip));
    };
    const out = await flowKeepsRunning({ VORNA_TEST_TIMEOUT_S: '3' });
    assert.match(out, /update check failed Error: .*timed out/i);
  });

  test('a feed without this build\'s platform fails the check with the key named', async () => {
    feed(200, offer('1.0.38', ['linux-x86_64']));
    download(installer);
    const out = await flowKeepsRunning();
    assert.doesNotMatch(out, /banner/);
    assert.match(out, /update check failed Error: the update feed has no platform `windows-x86_64-nsis` or `windows-x86_64`/);
  });
});

test('the release host shows the packed page and reaches its menu under Xvfb', { timeout: 360000 }, async () => {
  assert.ok(existsSync(HOST), 'build/native/host/vorna-host is not built (scripts/build.sh builds it)');
  mkdirSync(SHOTS, { recursive: true });
  const dir = mkdtempSync(path.join(os.tmpdir(), 'vorna-host-smoke-'));
  const shot = path.join(SHOTS, 'host-menu.png');
  try {
    const host = startHost(HOST, ['--smoke', shot], {}, dir);
    const { code } = await host.exited;
    console.log(host.out.split('\n').filter((l) => l.startsWith('smoke:')).join('\n'));
    assert.equal(code, 0, `the host did not reach the menu:\n${host.out}`);
    assert.ok(existsSync(shot));
    assert.doesNotMatch(host.out, /not served/, 'the page asked for a path that is not packed');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('in an ordinary browser checkForUpdate does nothing', async () => {
  const { checkForUpdate } = await import('../game/js/updates.js');
  const warn = console.warn;
  let warned = false;
  console.warn = () => { warned = true; };
  let shown = false;
  try {
    assert.equal(await checkForUpdate(() => { shown = true; }), undefined);
  } finally {
    console.warn = warn;
  }
  assert.equal(shown || warned, false);
});

// The desktop host end to end: the update flow of its test build against a feed and download
// server on 127.0.0.1 (certificate authority and signing key made here), and the release build
// showing the packed page under Xvfb.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import https from 'node:https';
import {
  chmodSync, copyFileSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync, mkdirSync,
} from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { ROOT, SHOTS } from './lib/browser.mjs';

const HOST_E2E = path.join(ROOT, 'build/native/host/vorna-host-e2e');
const HOST = path.join(ROOT, 'build/native/host/vorna-host');
const run = (cmd, args, opts = {}) => execFileSync(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], ...opts });

// An X server of its own (xvfb-run would leave its server behind whenever a host is stopped by a
// signal).
async function startXvfb() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  const name = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (d) => { text += d; if (text.includes('\n')) resolve(`:${text.trim()}`); });
    server.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  return { name, stop: () => server.kill() };
}

// Starts a host; `exited` resolves when it ends, with its exit code.
let hosts = 0;
function startHost(binary, args, env, dir, display) {
  // Under a pseudo-terminal, so the page's console lines (written by the web process, which
  // buffers a pipe) arrive as they happen; its output then carries stdout and stderr together.
  const quote = (word) => `'${word.replaceAll("'", "'\\''")}'`;
  const pidFile = path.join(dir, `host-${++hosts}.pid`);
  const command = `echo $$ > ${quote(pidFile)}; exec ${[binary, ...args].map(quote).join(' ')}`;
  const child = spawn('script', ['-qfec', command, '/dev/null'], {
    env: { ...process.env, DISPLAY: display, XDG_DATA_HOME: path.join(dir, 'data'), XDG_CACHE_HOME: path.join(dir, 'cache'),
      XDG_CONFIG_HOME: path.join(dir, 'config'), ...env },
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

// The update flow and the package's smoke run start hosts of their own (X servers, folders, feed
// server), so the two run side by side: the smoke run is mostly software rendering, the flow mostly
// waiting on host starts.
describe('the desktop host', { concurrency: true }, () => {
  describe('host update flow', { concurrency: false }, () => {
    let dir, server, port, ca, pubkey, installer, signature, marker, windowsExe, windowsExeSignature, xvfb;
    // what the server answers: `feed` for any host's check of its feed, and the download's path
    const routes = {};
    // Each host asks a feed path of its own, so the server tells their checks apart: a host's first
    // check is answered at once, each later one when the test moves that host on to its next case.
    const gates = new Map();

    before(async () => {
      xvfb = await startXvfb();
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
        const gate = gates.get(req.url);
        if (gate) return gate.ask(req, res);
        const route = routes[req.url];
        if (!route) { res.writeHead(404); return res.end(); }
        route(req, res);
      });
      await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
      port = server.address().port;
    });

    after(async () => {
      await windowsHost.stop();
      await linuxHost.stop();
      xvfb?.stop();
      server.closeAllConnections();  // the checks still held
      await new Promise((ok) => server.close(ok));
      rmSync(dir, { recursive: true, force: true });
    });

    const feed = (status, body) => {
      routes.feed = (req, res) => {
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
    // A test build with a feed of its own on the server; `host.next()` lets its next check through.
    const startGated = (binary, args, env) => {
      const feedPath = `/feed/${gates.size + 1}/latest.json`;
      const gate = { open: 1, held: [] };
      gate.pass = () => {
        for (; gate.open > 0 && gate.held.length; gate.open--) routes.feed(...gate.held.shift());
      };
      gate.ask = (req, res) => { gate.held.push([req, res]); gate.pass(); };
      gates.set(feedPath, gate);
      const host = startHost(binary, args, {
        VORNA_TEST_FEED: `https://127.0.0.1:${port}${feedPath}`, VORNA_TEST_PUBKEY: pubkey, VORNA_TEST_CA: ca, ...env,
      }, dir, xvfb.name);
      host.next = () => { gate.open++; gate.pass(); };
      return host;
    };
    // The test build plays Windows unless told otherwise (VORNA_TEST_TARGET: '' is this system).
    const startE2E = (env = {}, binary = HOST_E2E) => {
      rmSync(scratch(), { recursive: true, force: true });
      mkdirSync(scratch());
      return startGated(binary, [], { VORNA_TEST_TARGET: 'windows', VORNA_TEST_MARKER: marker, TMPDIR: scratch(), ...env });
    };

    // Waits for the host's `flow`th update flow to end and checks the game is still running
    // afterwards, and that no installer ran.
    async function flowOver(host, flow) {
      await host.waitFor(new RegExp(`E2E update flow ${flow} over`));
      await new Promise((ok) => setTimeout(ok, 300));
      assert.equal(host.child.exitCode, null, `the host ended:\n${host.out}`);
      assert.equal(existsSync(marker), false, 'no installer may run');
    }

    // Runs the page's update flow in a host of its own; gives the host's output.
    async function flowKeepsRunning(env, binary) {
      rmSync(marker, { force: true });
      const host = startE2E(env, binary);
      try {
        await flowOver(host, 1);
      } finally {
        await host.stop();
      }
      return host.out;
    }

    // One host serving a run of cases, each from the setup of its routes: the first case starts it
    // (with `env`, from the program `install()` gives), each later one lets it check its feed again.
    function hostForCases(env, install) {
      let host, program, flows = 0;
      const programPath = () => (program ??= install());
      // Starts the host or lets it check again; gives where this case's output begins.
      const check = () => {
        rmSync(marker, { force: true });
        flows++;
        if (host) {
          host.next();
          return host.out.length;
        }
        host = startE2E(env, programPath());
        return 0;
      };
      return {
        // this case's output once its flow is over, the game still running
        flow: async () => {
          const from = check();
          await flowOver(host, flows);
          return host.out.slice(from);
        },
        // for a case that ends the host: its exit code and this case's output
        end: async () => {
          const from = check();
          const { code } = await host.exited;
          return { code, out: host.out.slice(from) };
        },
        get program() { return programPath(); },
        stop: async () => { await host?.stop(); },
      };
    }
    const windowsHost = hostForCases({}, () => HOST_E2E);

    // A profile of its own, so the page probes its bridge on the first of these launches.
    test('a feed answering 204 means no update; the bridge refuses strangers; storage persists', async () => {
      const profile = path.join(dir, 'profile');
      const folders = { XDG_DATA_HOME: path.join(profile, 'data'), XDG_CACHE_HOME: path.join(profile, 'cache'),
        XDG_CONFIG_HOME: path.join(profile, 'config') };
      feed(204);
      const out = await flowKeepsRunning(folders);
      assert.match(out, /E2E launch 1\b/);
      // the page's storage outlives the process
      assert.match(await flowKeepsRunning(folders), /E2E launch 2\b/);
      assert.doesNotMatch(out, /banner|update check failed/);
      assert.match(out, /E2E bridge function/);
      assert.match(out, /E2E frame bridge undefined/);
      for (const label of ['call without the token', 'call of an unknown method', 'call from a frame'])
        assert.match(out, new RegExp(`E2E ${label}: refused: host calls are only accepted from the game's own page`));
      assert.match(out, /E2E deeply nested call from a frame: refused: a host call is refused: it is nested deeper than 16 levels/);
      assert.match(out, /E2E call of 16 MiB: refused: a host call is refused: it is larger than \d+ bytes/);
      // replays go to the player's data folder, under the folder's own names only
      assert.match(out, /E2E replays \["last-0"\] VZR record/);
      assert.match(out, /E2E replay outside the folder: refused: "replays.write" needs a replay's name/);
      assert.equal(readFileSync(path.join(profile, 'data/org.vornazivor.vornazivor3d/replays/last-0.vzr'), 'utf8'), 'VZR record');
      // the window's place is kept for the next launch
      const kept = JSON.parse(readFileSync(path.join(profile, 'config/org.vornazivor.vornazivor3d/window.json'), 'utf8'));
      assert.deepEqual([kept.width, kept.height, kept.maximized], [1280, 800, false]);
    });

    const startBus = async () => {
      const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
      return { address: await new Promise((ok) => bus.stdout.once('data', (d) => ok(String(d).trim()))), stop: () => bus.kill() };
    };

    test('one game per desktop: a second launch hands over to the running one, a relaunch takes over', async () => {
      feed(204);
      const bus = await startBus();
      const first = startE2E({ DBUS_SESSION_BUS_ADDRESS: bus.address });
      let relaunched;
      try {
        await first.waitFor(/E2E update flow 1 over/);
        const second = startE2E({ DBUS_SESSION_BUS_ADDRESS: bus.address });
        assert.equal((await second.exited).code, 0);
        assert.match(second.out, /VORNA ZIVOR 3D is already running; its window comes to the front/);
        // typed by hand beside the running game too: the game that loses the name closes
        relaunched = startGated(HOST_E2E, ['--relaunch'], { DBUS_SESSION_BUS_ADDRESS: bus.address });
        assert.equal((await first.exited).code, 0);
        await relaunched.waitFor(/E2E update flow 1 over/);
      } finally {
        await first.stop();
        await relaunched?.stop();
        bus.stop();
      }
    });

    test('a program holding the game\'s name that never answers delays start-up only a few seconds', async () => {
      feed(204);
      const bus = await startBus();
      const squatter = spawn('dbus-test-tool', ['black-hole', '--name=org.vornazivor.vornazivor3d'],
        { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address }, stdio: 'ignore' });
      const owned = () => run('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
        'org.freedesktop.DBus.NameHasOwner', 'string:org.vornazivor.vornazivor3d'],
      { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address } }).toString().includes('boolean true');
      while (!owned()) await new Promise((ok) => setTimeout(ok, 50));
      const host = startE2E({ DBUS_SESSION_BUS_ADDRESS: bus.address });
      try {
        // the bus itself would give up only after 25 s, with another message
        await host.waitFor(/running on its own: the program holding the game's name on the session bus does not answer/);
        await host.waitFor(/E2E update flow 1 over/);
      } finally {
        await host.stop();
        squatter.kill();
        bus.stop();
      }
    });

    test('a feed that trickles for ever is given up at the transfer\'s time limit', async () => {
      routes.feed = (req, res) => {
        res.writeHead(200, { 'content-type': 'application/json' });
        const drip = setInterval(() => res.write(' '), 500);
        res.on('close', () => clearInterval(drip));
      };
      const out = await flowKeepsRunning({ VORNA_TEST_TIMEOUT_S: '3' });
      assert.match(out, /update check failed Error: .*timed out/i);
    });

    // The cases from here to the newer version's share one host, which checks its feed again after each.
    test('the running version on offer is no update', async () => {
      feed(200, offer('1.0.37'));
      download(installer);
      const out = await windowsHost.flow();
      assert.doesNotMatch(out, /banner|update check failed/);
    });

    test('a tampered installer is refused after the banner; nothing runs and the game goes on', async () => {
      feed(200, offer('1.0.38'));
      const tampered = Buffer.from(installer);
      tampered[tampered.length - 30] ^= 1;
      download(tampered);
      const out = await windowsHost.flow();
      assert.match(out, /E2E banner Updating to 1\.0\.38…/);
      assert.match(out, /CONSOLE WARN update check failed Error: The signature verification failed/);
    });

    test('a failed download is reported with its status; the game goes on', async () => {
      feed(200, offer('1.0.38'));
      routes['/download/update.zip'] = (req, res) => { res.writeHead(404); res.end(); };
      const out = await windowsHost.flow();
      assert.match(out, /E2E banner Updating to 1\.0\.38…/);
      assert.match(out, /update check failed Error: Download request failed with status: 404/);
    });

    test('an installer the system cannot start fails with its error; the game goes on', async () => {
      feed(200, offer('1.0.38', ['windows-x86_64-nsis'], windowsExeSignature));
      download(windowsExe);
      const out = await windowsHost.flow();
      assert.match(out, /E2E banner Updating to 1\.0\.38…/);
      assert.match(out, /update check failed Error: cannot start \S+vorna-zivor-3d-setup\.exe \(error 8\): Exec format error/);
      assert.deepEqual(readdirSync(scratch()), [], 'the installer that did not start is left behind');
    });

    test('a feed nested too deeply is refused as a failed check; the game goes on', async () => {
      routes.feed = (req, res) => {
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end(`{"version":"1.0.38","x":${'['.repeat(200000)}${']'.repeat(200000)}}`);
      };
      const out = await windowsHost.flow();
      assert.match(out, /update check failed Error: .*the update feed is refused: it is nested deeper than 16 levels/);
    });

    test('a feed without this build\'s platform fails the check with the key named', async () => {
      feed(200, offer('1.0.38', ['linux-x86_64']));
      download(installer);
      const out = await windowsHost.flow();
      assert.doesNotMatch(out, /banner/);
      assert.match(out, /update check failed Error: the update feed has no platform `windows-x86_64-nsis` or `windows-x86_64`/);
    });

    // Last of the cases the one Windows host serves: it ends with it.
    test('a newer signed version is announced, verified, started, and the host exits 0', async () => {
      feed(200, offer('1.0.38'));
      download(installer);
      const { code, out } = await windowsHost.end();
      assert.match(out, /E2E banner Updating to 1\.0\.38…/);
      assert.equal(code, 0, out);
      for (let i = 0; i < 50 && !existsSync(marker); i++) await new Promise((ok) => setTimeout(ok, 100));
      assert.deepEqual(readFileSync(marker, 'utf8').trim().split('\n'), ['/P', '/UPDATE', '/R', '/ARGS']);
      // the host ended without answering; the page does not take that for a failure
      assert.doesNotMatch(out, /update check failed/);
    });

    // Linux: the signed artifact is a ZIP of the installed folder; entries are [name, text or a
    // count of zero bytes, mode].
    const archive = (name, entries) => {
      const file = path.join(dir, name);
      run('python3', ['-c', `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, content, mode in json.loads(sys.argv[2]):
        info = zipfile.ZipInfo(name)
        info.external_attr = mode << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        if isinstance(content, int):
            with z.open(info, "w", force_zip64=True) as out:
                for _ in range(content >> 20): out.write(bytes(1 << 20))
        else:
            z.writestr(info, content)
`, file, JSON.stringify(entries)]);
      run('minisign', ['-S', '-s', path.join(dir, 'update.key'), '-m', file, '-t', 'vorna-zivor-3d 1.0.38']);
      return { bytes: readFileSync(file), signature: readFileSync(`${file}.minisig`).toString('base64') };
    };
    const standIn = [['vorna-host-e2e', '#!/bin/sh\nprintf "%s\\n" "$@" > "$VORNA_TEST_MARKER"\n', 0o100755]];
    const onLinux = { VORNA_TEST_TARGET: '' };
    let installs = 0;
    // A copy of the test build installed in a folder of its own; gives the program's path.
    const install = (mark) => {
      const folder = path.join(dir, `linux-${++installs}`, 'game');
      mkdirSync(folder, { recursive: true });
      const program = path.join(folder, 'vorna-host-e2e');
      copyFileSync(HOST_E2E, program);
      chmodSync(program, 0o755);
      if (mark) writeFileSync(path.join(folder, 'bundle-type'), `${mark}\n`);
      return program;
    };
    // Every path under the install's parent, with each file's size.
    const listing = (program) => {
      const root = path.dirname(path.dirname(program));
      return readdirSync(root, { recursive: true }).sort().map((name) => {
        const stat = statSync(path.join(root, name));
        return stat.isFile() ? `${name} ${stat.size}` : name;
      });
    };

    // One Linux host on one install serves the failures, which leave it as it was, then the good
    // archive, which ends it.
    const linuxHost = hostForCases(onLinux, () => install());

    test('Linux: a tampered, escaping, oversized or unstartable archive leaves the install as it was, running', async () => {
      const good = archive('ok.zip', standIn);
      const tampered = Buffer.from(good.bytes);
      tampered[40] ^= 1;
      const cases = [
        ['tampered', { bytes: tampered, signature: good.signature }, /The signature verification failed/],
        ['escaping', archive('escape.zip', [...standIn, ['../evil.txt', 'x', 0o100644]]),
          /entry outside its folder: \.\.\/evil\.txt/],
        ['oversized', archive('big.zip', [...standIn, ['big.bin', 600 << 20, 0o100644]]), /unpacks to more than 536870912 bytes/],
        ['unstartable', archive('bad.zip', [['vorna-host-e2e', 'not a program', 0o100755]]),
          /cannot start \S+vorna-host-e2e \(error 8\): Exec format error/],
      ];
      const before = listing(linuxHost.program);
      for (const [label, artifact, error] of cases) {
        feed(200, offer('1.0.38', ['linux-x86_64'], artifact.signature));
        download(artifact.bytes);
        const out = await linuxHost.flow();
        assert.match(out, /E2E banner Updating to 1\.0\.38…/, label);
        assert.match(out, new RegExp(`update check failed Error: .*${error.source}`), label);
        assert.deepEqual(listing(linuxHost.program), before, label);
      }
    });

    test('Linux: a good archive is swapped in for the installed folder and the game relaunched from it', async () => {
      const good = archive('good.zip', [...standIn, ['share/', '', 0o40755], ['share/new.txt', 'new', 0o100644]]);
      feed(200, offer('1.0.38', ['linux-x86_64'], good.signature));
      download(good.bytes);
      const { code, out } = await linuxHost.end();
      assert.equal(code, 0, out);
      for (let i = 0; i < 50 && !existsSync(marker); i++) await new Promise((ok) => setTimeout(ok, 100));
      assert.deepEqual(readFileSync(marker, 'utf8').trim().split('\n'), ['--relaunch']);
      assert.deepEqual(listing(linuxHost.program), ['game', 'game/share', 'game/share/new.txt 3', `game/vorna-host-e2e ${standIn[0][1].length}`]);
      assert.doesNotMatch(out, /update check failed/);
    });

    test('Linux: a package-managed install only tells the player that a new version is out', async () => {
      const program = install('deb');
      const before = listing(program);
      const good = archive('managed.zip', standIn);
      feed(200, offer('1.0.38', ['linux-x86_64'], good.signature));
      download(good.bytes);
      const out = await flowKeepsRunning(onLinux, program);
      assert.match(out, /VORNA ZIVOR 3D 1\.0\.38 is out\. Your system's package manager installs it\./);
      assert.doesNotMatch(out, /banner|update check failed/);
      assert.deepEqual(listing(program), before);
    });
  });

  // The release host as a player gets it: packaged by CPack, unpacked into a scratch root, started
  // from there until its menu is drawn.
  test('the Debian package installs a release host that shows the packed page and reaches its menu', { timeout: 900000 }, async () => {
    assert.ok(existsSync(HOST), 'build/native/host/vorna-host is not built (scripts/build.sh builds it)');
    mkdirSync(SHOTS, { recursive: true });
    const dir = mkdtempSync(path.join(os.tmpdir(), 'vorna-host-deb-'));
    const shot = path.join(SHOTS, 'host-menu.png');
    const xvfb = await startXvfb();
    try {
      run('cpack', ['-G', 'DEB', '--config', path.join(ROOT, 'build/native/CPackConfig.cmake'), '-B', dir]);
      const deb = path.join(dir, readdirSync(dir).find((name) => name.endsWith('.deb')));
      const { version } = JSON.parse(readFileSync(path.join(ROOT, 'package.json'), 'utf8'));
      const control = run('dpkg-deb', ['-f', deb, 'Version', 'Depends', 'Installed-Size']).toString();
      assert.match(control, new RegExp(`Version: ${version.replaceAll('.', '\\.')}\n`));
      for (const library of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libcurl4', 'libsodium23', 'libzip4', 'libbrotli1'])
        assert.match(control, new RegExp(`Depends:.*\\b${library}\\b`), library);

      const root = path.join(dir, 'root');
      run('dpkg-deb', ['-x', deb, root]);
      const share = path.join(root, 'usr/share');
      run('desktop-file-validate', [path.join(share, 'applications/org.vornazivor.vornazivor3d.desktop')]);
      run('appstreamcli', ['validate', '--no-net', path.join(share, 'metainfo/org.vornazivor.vornazivor3d.metainfo.xml')]);
      for (const size of [16, 24, 32, 48, 64, 128, 256])
        assert.ok(existsSync(path.join(share, `icons/hicolor/${size}x${size}/apps/org.vornazivor.vornazivor3d.png`)), `${size}`);
      assert.equal(readFileSync(path.join(root, 'usr/lib/vorna-zivor-3d/bundle-type'), 'utf8'), 'deb\n');
      const program = path.join(root, 'usr/bin/vorna-host');
      assert.equal(run(program, ['--version']).toString(), `VORNA ZIVOR 3D ${version}\n`);

      const host = startHost(program, ['--smoke', shot], {}, dir, xvfb.name);
      const { code } = await host.exited;
      const installed = Number(run('du', ['-sk', root]).toString().split('\t')[0]);
      console.log(`package ${(statSync(deb).size / 2 ** 20).toFixed(2)} MiB, installed ${(installed / 1024).toFixed(2)} MiB`);
      console.log(host.out.split('\n').filter((l) => l.startsWith('smoke:')).join('\n'));
      assert.equal(code, 0, `the installed host did not reach the menu:\n${host.out}`);
      assert.ok(existsSync(shot));
      assert.doesNotMatch(host.out, /not served/, 'the page asked for a path that is not packed');
    } finally {
      xvfb.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  });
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

// The web build's headless game under node, on the scenario scripts the
// desktop suite runs: each script is played by the native game and by the
// WebAssembly one with the same arguments and the same services (a native
// haulway-services on 127.0.0.1, which the test starts and stops). Both
// must meet the script's own expectations (#> lines, #! exit) and print the
// same store values in the same order. Other lines may differ in order
// where fetches in flight together end in another order (as they may from
// one native run to the next).
//
//   node node_scenarios.js --native BIN --web JS --services BIN --source DIR --content DIR [NAME...]
'use strict';
const {spawn, spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// What the web build cannot do the same way, in one place: the in-process
// services host (cpp-httplib and threads) is not built for the web, so
// scripts that rely on it run only on the desktop.
const NATIVE_ONLY = {
  services_own_host: 'the in-process services host is not built for the web',
};

function option(name) {
  const at = process.argv.indexOf(name);
  if (at < 0 || at + 1 >= process.argv.length) throw new Error(`missing ${name}`);
  return process.argv[at + 1];
}
const nativeGame = option('--native'), webGame = option('--web'), servicesHost = option('--services');
const sourceDir = option('--source'), servicesRoot = path.join(option('--content'), 'services');
const scriptsDir = path.join(sourceDir, 'tests', 'scenario', 'scripts');
const named = process.argv.slice(2).filter((a, i, all) => !a.startsWith('--') && !(all[i - 1] || '').startsWith('--'));

// A native haulway-services on a free loopback port; resolves to {url, stop}.
function startServices(root) {
  return new Promise((resolve, reject) => {
    const child = spawn(servicesHost, ['--root', root, '--port', '0'], {stdio: ['ignore', 'pipe', 'inherit']});
    let seen = '';
    child.stdout.on('data', (chunk) => {
      seen += chunk;
      const m = /serving .* on (http:\/\/127\.0\.0\.1:\d+)/.exec(seen);
      if (m) resolve({url: m[1], stop: () => child.kill('SIGTERM')});
    });
    child.on('exit', (code) => reject(new Error(`haulway-services ended (${code}) before serving`)));
  });
}

function parseScript(file) {
  const s = {expected: [], exit: 0, args: [], setup: []};
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (line.startsWith('#> ')) s.expected.push(line.slice(3));
    if (line.startsWith('#! exit ')) s.exit = Number(line.slice(8));
    if (line.startsWith('#! args ')) s.args.push(...line.slice(8).replaceAll('@SOURCE@', sourceDir).split(/\s+/).filter(Boolean));
    if (line.startsWith('#! setup ')) s.setup.push(line.slice(9));
  }
  return s;
}

function play(game, args) {
  const [cmd, ...pre] = game.endsWith('.js') ? [process.execPath, game] : [game];
  const r = spawnSync(cmd, [...pre, ...args], {encoding: 'utf8', timeout: 240000, maxBuffer: 64 << 20});
  return {code: r.status, lines: (r.stdout || '').split('\n').filter((l) => l.length), err: r.stderr || ''};
}

// The line without its game-time stamp.
const unstamped = (line) => line.replace(/^\d+\.\d+\t/, '');

function meetsExpectations(run, s) {
  const problems = [];
  if (run.code !== s.exit) problems.push(`exit ${run.code}, expected ${s.exit}`);
  let at = 0;
  for (const want of s.expected) {
    while (at < run.lines.length && !run.lines[at].includes(want)) ++at;
    if (at >= run.lines.length) {
      problems.push(`missing, in order: "${want}"`);
      break;
    }
    ++at;
  }
  return problems;
}

async function runScript(name) {
  const s = parseScript(path.join(scriptsDir, name + '.script'));
  // --services-root names the folder our own host would serve: here a host of the test's serves it.
  let root = servicesRoot, args = [];
  for (let i = 0; i < s.args.length; ++i) {
    if (s.args[i] === '--services-root') root = s.args[++i];
    else args.push(s.args[i]);
  }
  // One host for both runs, so both print the same services address.
  const host = args.includes('--services') ? null : await startServices(root);
  const results = {};
  try {
    for (const [which, game] of [['native', nativeGame], ['web', webGame]]) {
      const data = fs.mkdtempSync(path.join(os.tmpdir(), `haulway-web-${name}-${which}-`));
      const services = host ? ['--services', host.url] : [];
      if (s.setup.length) {
        const setup = path.join(data, 'setup.script');
        fs.writeFileSync(setup, s.setup.join('\n') + '\nquit\n');
        play(game, ['--headless', '--seed', '7', '--data-dir', data, '--script', setup, ...services]);
      }
      results[which] = play(game, ['--headless', '--seed', '7', '--data-dir', data, '--script',
                                   path.join(scriptsDir, name + '.script'), ...services, ...args]);
      fs.rmSync(data, {recursive: true, force: true});
    }
  } finally {
    if (host) host.stop();
  }
  const problems = [];
  for (const which of ['native', 'web'])
    for (const p of meetsExpectations(results[which], s)) problems.push(`${which}: ${p}`);
  // The script's own read-outs: every store value it prints, in order, the same.
  const stores = (run) => run.lines.map(unstamped).filter((l) => l.startsWith('store '));
  const x = stores(results.native), y = stores(results.web);
  for (let i = 0; i < Math.max(x.length, y.length); ++i) {
    if (x[i] !== y[i]) {
      problems.push(`store line ${i + 1} differs:\n  native: ${x[i]}\n  web:    ${y[i]}`);
      break;
    }
  }
  if (problems.length && results.web.err) problems.push('web stderr:\n' + results.web.err.slice(-2000));
  return problems;
}

(async () => {
  if (!fs.existsSync(webGame)) {
    console.log(`no web build at ${webGame}: tools/web/build makes it (./test does)`);
    process.exit(77);
  }
  const names = named.length ? named
      : fs.readdirSync(scriptsDir).filter((f) => f.endsWith('.script')).map((f) => f.slice(0, -7)).sort();
  let failed = 0;
  for (const name of names) {
    if (NATIVE_ONLY[name]) {
      console.log(`skip ${name}: ${NATIVE_ONLY[name]}`);
      continue;
    }
    const problems = await runScript(name);
    console.log(`${problems.length ? 'FAIL' : 'ok  '} ${name}`);
    for (const p of problems) console.log('  ' + p.replaceAll('\n', '\n  '));
    if (problems.length) ++failed;
  }
  console.log(failed ? `${failed} script(s) failed` : 'every script plays the same');
  process.exit(failed ? 1 : 0);
})();

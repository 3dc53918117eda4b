// The web build in a real browser: Debian's chromium, headless, with its
// software WebGL 2 (SwiftShader), driven over the DevTools protocol by
// puppeteer-core (which uses this browser and downloads none). The test
// serves the built site with the native haulway-services on 127.0.0.1 (and,
// with --nginx, with Debian's nginx and docs/hosting.md's configuration),
// and stops what it started. Each case gets a fresh browser profile.
//
//   node browser_test.js --site DIR --services BIN [--nginx CONF_TEMPLATE]
'use strict';
const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  if (at < 0 || at + 1 >= process.argv.length) {
    if (fallback !== undefined) return fallback;
    throw new Error(`missing ${name}`);
  }
  return process.argv[at + 1];
}
const site = option('--site'), servicesHost = option('--services'), nginxConf = option('--nginx', '');
const chromium = option('--chromium', '/usr/bin/chromium');

const started = [];
function stopAll() {
  for (const child of started) if (child.exitCode === null) child.kill('SIGTERM');
}
process.on('exit', stopAll);

function serveWithOurHost() {
  return new Promise((resolve, reject) => {
    const child = spawn(servicesHost, ['--root', site, '--port', '0'], {stdio: ['ignore', 'pipe', 'inherit']});
    started.push(child);
    let seen = '';
    child.stdout.on('data', (chunk) => {
      seen += chunk;
      const m = /serving .* on (http:\/\/127\.0\.0\.1:\d+)/.exec(seen);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error(`haulway-services ended (${code})`)));
  });
}

// nginx in the foreground with the documented site block on a free port.
async function serveWithNginx() {
  const net = require('net');
  const port = await new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const p = probe.address().port;
      probe.close(() => resolve(p));
    });
  });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'haulway-nginx-'));
  const site_block = fs.readFileSync(nginxConf, 'utf8').replaceAll('/srv/haulway', site)
      .replace(/listen\s+[^;]+;/, `listen 127.0.0.1:${port};`);
  fs.writeFileSync(path.join(dir, 'nginx.conf'), `
daemon off;
pid ${dir}/nginx.pid;
error_log ${dir}/error.log;
events {}
http {
  include /etc/nginx/mime.types;
  access_log ${dir}/access.log;
  client_body_temp_path ${dir}; proxy_temp_path ${dir}; fastcgi_temp_path ${dir}; uwsgi_temp_path ${dir}; scgi_temp_path ${dir};
${site_block}
}`);
  const child = spawn('/usr/sbin/nginx', ['-p', dir, '-c', path.join(dir, 'nginx.conf')], {stdio: 'inherit'});
  started.push(child);
  const url = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; ++i) {
    try {
      const r = await fetch(url + '/');
      if (r.ok) return {url, dir};
    } catch (e) {}
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('nginx did not answer; see ' + dir);
}

async function launch(profile) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run', '--no-default-browser-check',
                `--user-data-dir=${profile}`, '--window-size=1280,720', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium refuses root otherwise
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args, protocolTimeout: 120000});
  const page = await watched((await browser.pages())[0] || (await browser.newPage()));
  return {browser, page};
}

// A page at 1280x720 with touch, its console lines and errors kept in page.log.
async function watched(page) {
  await page.setViewport({width: 1280, height: 720, hasTouch: true});
  page.log = [];
  page.on('console', (m) => page.log.push(m.text()));
  page.on('pageerror', (e) => page.log.push('pageerror: ' + e.message));
  return page;
}

const savedLines = (page) => page.log.filter((l) => l.includes("store: saved to the browser's storage")).length;
const pageErrors = (page) => page.log.filter((l) => l.startsWith('pageerror: '));
const noticeText = (page) => page.evaluate(() => {
  const n = document.getElementById('notice');
  return n && n.style.display !== 'none' ? n.textContent : '';
});

// Before the page's own scripts: IndexedDB commits fail while
// window.haulwayStorageFull is set, as a full quota makes them fail in
// Chromium (the transaction aborts at commit; its requests had succeeded);
// window.haulwayPuts counts the records written.
function storageHooks() {
  window.haulwayPuts = 0;
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function(...args) {
    ++window.haulwayPuts;
    const request = put.apply(this, args);
    if (window.haulwayStorageFull) {
      const tx = this.transaction;
      request.addEventListener('success', () => {
        try {
          tx.abort();
        } catch (e) {}
      });
    }
    return request;
  };
}

const probe = {
  rect: (page, name) => page.evaluate((n) => {
    const out = Module._malloc(16);
    const ok = Module.ccall('haulway_probe_rect', 'number', ['string', 'number'], [n, out]);
    const r = ok ? Array.from(Module.HEAPF32.subarray(out >> 2, (out >> 2) + 4)) : null;
    Module._free(out);
    return r;
  }, name),
  speed: (page) => page.evaluate(() => Module._haulway_probe_speed()),
  store: (page, key) => page.evaluate((k) => Module.ccall('haulway_probe_store', 'number', ['string'], [k]), key),
  ad: (page) => page.evaluate(() => {
    const out = Module._malloc(16);
    const state = Module._haulway_probe_ad(out);
    const r = Array.from(Module.HEAPF32.subarray(out >> 2, (out >> 2) + 4));
    Module._free(out);
    return {state, rect: r};
  }),
};

async function until(what, test, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// An app-open ad that came up (a tab brought back to the front is an app resumed), closed.
async function closeAnyAd(page) {
  const end = Date.now() + 3000;
  while (Date.now() < end && !(await probe.ad(page)).state) await new Promise((r) => setTimeout(r, 100));
  if (!(await probe.ad(page)).state) return;
  const ad = await until('the ad\'s close button', async () => ((await probe.ad(page)).state === 2 ? probe.ad(page) : null), 30);
  const c = centre(ad.rect);
  await page.touchscreen.touchStart(c.x, c.y);
  await page.touchscreen.touchEnd();
  await until('the ad closed', async () => (await probe.ad(page)).state === 0, 10);
}

const centre = (r) => ({x: (r[0] + r[2]) / 2, y: (r[1] + r[3]) / 2});

// A tap with one finger on a named element, where the game's layout puts it now.
async function tap(page, name) {
  const r = await until(`${name} on screen`, () => probe.rect(page, name));
  const c = centre(r);
  await page.touchscreen.touchStart(c.x, c.y);
  await new Promise((res) => setTimeout(res, 120));
  await page.touchscreen.touchEnd();
  await new Promise((res) => setTimeout(res, 250));
}

async function openMenu(page, url) {
  await page.goto(url);
  await until('the main menu', () => page.evaluate(() => window.haulwayScene === 'MainMenu'), 60);
}

// The first visit's reward calendar, claimed and closed, as a player would.
async function claimDailyReward(page) {
  await tap(page, 'ClaimReward');
  await tap(page, 'CloseRewardPopup');
  await tap(page, 'ClosePanel');
}

// The colour at a point of a screenshot of the page.
async function colourAt(page, point) {
  const png = await page.screenshot({encoding: 'base64'});
  return page.evaluate(async (data, p) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    return Array.from(ctx.getImageData(Math.round(p.x), Math.round(p.y), 1, 1).data);
  }, png, point);
}

// Two tabs of one profile, each page with the init script hook (what the
// browser offers them: with Web Locks or without) before its own.
async function twoTabsAgreeing(url, hook, locks) {
  const {browser, page: first} = await launch(fs.mkdtempSync(path.join(os.tmpdir(), 'haulway-chromium-')));
  const open = async (page, extra) => {
    await page.evaluateOnNewDocument(hook);
    if (extra) await page.evaluateOnNewDocument(extra);
    await openMenu(page, url);
    return page;
  };
  try {
    await open(first);
    if ((await first.evaluate(() => !!navigator.locks)) !== locks) throw new Error(`Web Locks ${locks ? 'missing' : 'still there'}`);
    await until('the first tab\'s first save', async () => savedLines(first) > 0, 20);
    const second = await open(await watched(await browser.newPage()), storageHooks);
    const notice = await until('the second tab\'s notice', () => noticeText(second), 10);
    if (!/another tab/.test(notice)) throw new Error(`second tab's notice: ${notice}`);
    if (await noticeText(first)) throw new Error(`first tab's notice: ${await noticeText(first)}`);
    if (!second.log.some((l) => /^save notice shown: .*another tab/.test(l))) throw new Error('the game showed no notice in the second tab');
    await tap(second, 'SaveNoticeOK');
    await tap(second, 'LaterRate');  // the second launch asks for a rating
    // Both claim the day's reward; only the first one's reaches the storage.
    await tap(second, 'ClaimReward');
    await new Promise((r) => setTimeout(r, 2000));
    const puts = await second.evaluate(() => window.haulwayPuts);
    if (puts !== 0 || savedLines(second) !== 0) throw new Error(`the second tab wrote ${puts} records, ${savedLines(second)} saves`);
    if ((await probe.store(second, 'TotalCash')) !== 1050) throw new Error('the second tab does not play on from memory');
    // (A tab behind another gets no frames, as in a desktop browser; back in front, it is an app resumed.)
    await first.bringToFront();
    await closeAnyAd(first);
    const savedBefore = savedLines(first);
    await tap(first, 'ClaimReward');
    await until('the first tab\'s claim saved', async () => savedLines(first) > savedBefore, 20);
    await first.close();
    const third = await open(await watched(await browser.newPage()));
    await until('the third tab\'s first save', async () => savedLines(third) > 0, 20);
    if (await noticeText(third)) throw new Error(`third tab's notice: ${await noticeText(third)}`);
    const cash = await probe.store(third, 'TotalCash'), day = await probe.store(third, 'RewardDay');
    if (cash !== 1050 || day !== 1) throw new Error(`the third tab found TotalCash ${cash}, RewardDay ${day}`);
    for (const p of [second, third]) if (pageErrors(p).length) throw new Error(pageErrors(p).join(' | '));
  } finally {
    await browser.close();
  }
}

// Scenario scripts served from another origin (a loopback server of the
// test's, allowing any origin as a script host must), for ?script=URL.
const scriptsDir = path.join(__dirname, '..', 'scenario', 'scripts');
function serveScripts() {
  const http = require('http');
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      const name = path.basename(decodeURIComponent(new URL(req.url, 'http://x').pathname));
      const file = path.join(scriptsDir, name);
      if (!name.endsWith('.script') || !fs.existsSync(file)) {
        res.writeHead(404, {'Access-Control-Allow-Origin': '*'});
        return res.end();
      }
      res.writeHead(200, {'Content-Type': 'text/plain', 'Access-Control-Allow-Origin': '*'});
      res.end(fs.readFileSync(file));
    });
    server.listen(0, '127.0.0.1', () => resolve({url: `http://127.0.0.1:${server.address().port}`, stop: () => server.close()}));
  });
}

// A script's own expectations (#> lines in order, #! exit), as node_scenarios.js reads them.
function scriptExpectations(file) {
  const s = {expected: [], exit: 0};
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (line.startsWith('#> ')) s.expected.push(line.slice(3));
    if (line.startsWith('#! exit ')) s.exit = Number(line.slice(8));
  }
  return s;
}

const cases = {
  // The menu is drawn: the Play button shows where the layout puts it.
  async menuDrawn(url) {
    const {browser, page} = await launch(fs.mkdtempSync(path.join(os.tmpdir(), 'haulway-chromium-')));
    try {
      await openMenu(page, url);
      await claimDailyReward(page);
      const play = await until('Play on screen', () => probe.rect(page, 'GotoLevelSelection'));
      await new Promise((r) => setTimeout(r, 500));
      fs.mkdirSync(path.join(os.tmpdir(), 'haulway-web-shots'), {recursive: true});
      await page.screenshot({path: path.join(os.tmpdir(), 'haulway-web-shots', 'menu.png')});
      // Beside the label, inside the button.
      const inside = await colourAt(page, {x: play[0] + 10, y: (play[1] + play[3]) / 2});
      const outside = await colourAt(page, {x: play[0] - 30, y: (play[1] + play[3]) / 2});
      // The menu's buttons are amber; the menu's ground beside them is dark.
      const amber = (c) => c[0] > 170 && c[1] > 90 && c[2] < 100;
      if (!amber(inside)) throw new Error(`no button colour at Play's place ${JSON.stringify(play)}: ${inside}`);
      if (amber(outside)) throw new Error(`button colour outside Play's place: ${outside}`);
    } finally {
      await browser.close();
    }
  },

  // Taps start level 1; a full-screen ad from the services tree is shown
  // and closed with its close button; a held touch on GAS speeds the truck
  // up, while a second finger works the steering.
  async levelByTouch(url) {
    const {browser, page} = await launch(fs.mkdtempSync(path.join(os.tmpdir(), 'haulway-chromium-')));
    try {
      await openMenu(page, url);
      await claimDailyReward(page);
      await tap(page, 'GotoLevelSelection');
      await new Promise((r) => setTimeout(r, 2200));  // the level list slides in
      await tap(page, 'Level0');
      // Starting the level brings an interstitial from the services tree first.
      const ad = await until('a full-screen ad', async () => ((await probe.ad(page)).state ? probe.ad(page) : null), 30);
      const closable = await until('the ad\'s close button', async () => ((await probe.ad(page)).state === 2 ? probe.ad(page) : null), 30);
      const c = centre(closable.rect);
      await page.touchscreen.touchStart(c.x, c.y);
      await page.touchscreen.touchEnd();
      await until('the ad closed', async () => (await probe.ad(page)).state === 0, 10);
      try {
        await until('the level', () => page.evaluate(() => window.haulwayScene === 'Gameplay'), 60);
      } finally {
        await page.screenshot({path: path.join(os.tmpdir(), 'haulway-web-level.png')});
        if (process.env.HAULWAY_DEBUG) console.log(page.log.slice(-30).join('\n'));
      }
      if (!page.log.some((l) => /ads: loaded http:\/\/127\.0\.0\.1:\d+\/services\/ads\//.test(l)))
        throw new Error('no ad came from the services tree');
      void ad;
      // Whichever control set is on screen, its GAS pedal.
      let gas = null;
      for (const name of ['TouchGas', 'WheelGasPedal', 'TiltGasPedal']) if (!gas) gas = await probe.rect(page, name);
      if (!gas) throw new Error('no GAS control on screen');
      await new Promise((r) => setTimeout(r, 1500));  // the truck settles on its wheels
      const before = await probe.speed(page);
      const g = centre(gas);
      // A second finger on the wheel (where the wheel is the control set), turned to the right.
      const hub = await probe.rect(page, 'WheelHub');
      const fingers = [{x: g.x, y: g.y, id: 1}];
      if (hub) fingers.push({x: centre(hub).x, y: centre(hub).y, id: 2});
      const cdp = await page.target().createCDPSession();
      await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: fingers});
      if (hub) {
        fingers[1] = {x: fingers[1].x + 60, y: fingers[1].y - 40, id: 2};
        await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: fingers});
      }
      await new Promise((r) => setTimeout(r, 3000));
      const held = await probe.speed(page);
      await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
      if (!(held > before + 5)) throw new Error(`holding GAS: ${before} km/h, then ${held} km/h after 3 s`);
    } finally {
      await browser.close();
    }
  },

  // The browser refuses saves in the middle of a session (quota): one log
  // line, the game goes on from memory, and once the browser takes writes
  // again the progress made meanwhile is saved without a new change.
  async quotaFullLater(url) {
    const {browser, page} = await launch(fs.mkdtempSync(path.join(os.tmpdir(), 'haulway-chromium-')));
    try {
      await page.evaluateOnNewDocument(storageHooks);
      await openMenu(page, url);
      await until('the first save', async () => savedLines(page) > 0, 20);
      await page.evaluate(() => { window.haulwayStorageFull = true; });
      await new Promise((r) => setTimeout(r, 1000));  // a save already under way when the storage filled ends first
      const savedBefore = savedLines(page);
      await tap(page, 'ClaimReward');
      const refused = () => page.log.filter((l) => /\[store\] browser storage: .*changes are kept in this tab only/.test(l));
      await until('the refusal logged', async () => refused().length > 0, 30);
      // Later writes and the retries fail too, without another line; the game plays on.
      await tap(page, 'CloseRewardPopup');
      const frames = await page.evaluate(() => window.haulwayFrames);
      await new Promise((r) => setTimeout(r, 9000));
      if (refused().length !== 1) throw new Error(`${refused().length} refusal lines: ${refused().join(' | ')}`);
      if (savedLines(page) !== savedBefore) throw new Error('a save was acknowledged while the storage refused it');
      if (!((await page.evaluate(() => window.haulwayFrames)) > frames)) throw new Error('the game stopped after the refusal');
      if ((await probe.store(page, 'TotalCash')) !== 1050) throw new Error('the claim is not in the game\'s memory');
      if (pageErrors(page).length) throw new Error(pageErrors(page).join(' | '));
      // Space again: the claim reaches the storage and is there after a reload.
      await page.evaluate(() => { window.haulwayStorageFull = false; });
      await until('a save after the storage came back', async () => savedLines(page) > savedBefore, 20);
      await openMenu(page, url);
      const cash = await probe.store(page, 'TotalCash'), day = await probe.store(page, 'RewardDay');
      if (cash !== 1050 || day !== 1) throw new Error(`after the reload: TotalCash ${cash}, RewardDay ${day}`);
    } finally {
      await browser.close();
    }
  },

  // Two tabs of one origin: the first keeps the save, the second plays it
  // read-only with the notice and writes nothing to IndexedDB, so it cannot
  // overwrite the first one's progress with its older copy; once the first
  // closes, a new tab keeps the save and finds the first one's progress.
  // Both ways the tabs agree: the browser's Web Locks, and the
  // BroadcastChannel that stands in where a page has none (plain http).
  async twoTabs(url) {
    const ways = [
      ['Web Locks', () => {}, true],
      ['BroadcastChannel', () => Object.defineProperty(Navigator.prototype, 'locks', {get: () => undefined, configurable: true}), false],
    ];
    for (const [way, hook, locks] of ways) {
      try {
        await twoTabsAgreeing(url, hook, locks);
      } catch (e) {
        throw new Error(`${way}: ${e.message}`);
      }
    }
  },

  // ?script=URL: the page runs a scenario script in the headless game with
  // fixed 1/60 s frames and prints its lines (console and page) as the node
  // build does: the script's expectations hold, its exit code is the
  // expected one, and its store read-outs are the node build's, where that
  // build is beside the site. One script that fetches ads and promotion
  // pictures from the services beside the page, one that ends on a bad line.
  async scriptInPage(url) {
    const scripts = await serveScripts();
    const {browser, page} = await launch(fs.mkdtempSync(path.join(os.tmpdir(), 'haulway-chromium-')));
    const nodeGame = path.join(site, '..', 'game', 'haulway-node.js');
    try {
      for (const name of ['menu_cross_promo', 'script_store_commands']) {
        const file = path.join(scriptsDir, name + '.script');
        const want = scriptExpectations(file);
        page.log = [];
        await page.goto(`${url}?seed=7&script=${encodeURIComponent(`${scripts.url}/${name}.script`)}`);
        const exited = () => page.evaluate(() => (window.haulwayScriptExit === undefined ? null : [window.haulwayScriptExit]));
        const [code] = await until(`${name} to end`, exited, 120);
        const lines = page.log.filter((l) => /^\d+\.\d+\t/.test(l));
        const shown = await page.evaluate(() => document.getElementById('script').textContent.split('\n').filter((l) => l).length);
        if (code !== want.exit) throw new Error(`${name}: exit ${code}, expected ${want.exit}\n${page.log.slice(-15).join('\n')}`);
        if (shown < lines.length) throw new Error(`${name}: the page shows ${shown} lines of ${lines.length}`);
        let at = 0;
        for (const expected of want.expected) {
          while (at < lines.length && !lines[at].includes(expected)) ++at;
          if (at++ >= lines.length) throw new Error(`${name}: missing, in order: "${expected}"\n${lines.slice(-15).join('\n')}`);
        }
        if (!lines.some((l) => /services: http:\/\/127\.0\.0\.1:\d+\/services$/.test(l))) throw new Error(`${name}: not on the services beside the page`);
        if (fs.existsSync(nodeGame)) {
          const data = fs.mkdtempSync(path.join(os.tmpdir(), 'haulway-node-'));
          const base = lines.find((l) => /\tservices: /.test(l)).split('services: ')[1];
          const r = require('child_process').spawnSync(process.execPath, [nodeGame, '--headless', '--seed', '7', '--data-dir', data,
                                                                          '--script', file, '--services', base], {encoding: 'utf8', timeout: 120000});
          fs.rmSync(data, {recursive: true, force: true});
          const stores = (all) => all.map((l) => l.replace(/^\d+\.\d+\t/, '')).filter((l) => l.startsWith('store '));
          const a = stores(lines), b = stores((r.stdout || '').split('\n'));
          if (JSON.stringify(a) !== JSON.stringify(b)) throw new Error(`${name}: store lines differ from node's:\n  page: ${a.join(' | ')}\n  node: ${b.join(' | ')}`);
        }
      }
      // An address that is not http or https runs nothing, and says why.
      page.log = [];
      await page.goto(`${url}?script=${encodeURIComponent('file:///etc/passwd')}`);
      const [code] = await until('the refusal', () => page.evaluate(() => (window.haulwayScriptExit === undefined ? null : [window.haulwayScriptExit])), 20);
      if (code !== 2 || !page.log.some((l) => /not an http or https URL/.test(l))) throw new Error(`file: script: exit ${code}`);
    } finally {
      await browser.close();
      scripts.stop();
    }
  },

  // A value acknowledged (the browser's storage confirmed it) survives the
  // browser being killed outright, in a relaunch on the same profile.
  async survivesKill(url) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'haulway-chromium-'));
    let {browser, page} = await launch(profile);
    const saved = () => page.log.filter((l) => l.includes("store: saved to the browser's storage")).length;
    await openMenu(page, url);
    await until('the first save', async () => saved() > 0, 20);
    const savesBefore = saved();
    await tap(page, 'ClaimReward');
    const cash = await probe.store(page, 'TotalCash');
    if (cash !== 1050) throw new Error(`TotalCash ${cash} after the claim`);
    await until('the claim acknowledged', async () => saved() > savesBefore, 20);
    browser.process().kill('SIGKILL');
    await new Promise((r) => setTimeout(r, 500));
    ({browser, page} = await launch(profile));
    try {
      await openMenu(page, url);
      const after = await probe.store(page, 'TotalCash');
      const day = await probe.store(page, 'RewardDay');
      if (after !== 1050 || day !== 1) throw new Error(`after the kill: TotalCash ${after}, RewardDay ${day}`);
    } finally {
      await browser.close();
    }
  },
};

(async () => {
  if (!fs.existsSync(path.join(site, 'index.html'))) {
    console.log(`no site at ${site}: tools/web/build makes it`);
    process.exit(77);
  }
  if (!fs.existsSync(chromium)) {
    console.log(`no browser at ${chromium}`);
    process.exit(77);
  }
  let failed = 0;
  const servers = [['our host', serveWithOurHost]];
  if (nginxConf) servers.push(['nginx', async () => (await serveWithNginx()).url]);
  for (const [serverName, serve] of servers) {
    let url;
    try {
      url = await serve();
    } catch (e) {
      ++failed;
      console.log(`FAIL serving with ${serverName}: ${e.message}`);
      continue;
    }
    // Behind nginx the page must play the same way: the level by touch shows it.
    const only = process.env.HAULWAY_CASE;
    const names = only ? [only] : serverName === 'nginx' ? ['menuDrawn', 'levelByTouch'] : Object.keys(cases);
    for (const name of names) {
      try {
        await cases[name](url + '/');
        console.log(`ok   ${name} (${serverName})`);
      } catch (e) {
        ++failed;
        console.log(`FAIL ${name} (${serverName}): ${e.message}`);
      }
    }
  }
  stopAll();
  process.exit(failed ? 1 : 0);
})();

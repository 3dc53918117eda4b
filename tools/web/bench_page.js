// Figures for the browser build (a benchmark, not a test), in headless
// chromium with SwiftShader's WebGL 2 on loopback, a fresh profile (an empty
// cache) for every run:
//   - transfer: the bytes on the wire (compressed as served, headers
//     included) up to the first menu frame and up to the first frame of
//     level 1, by file, from the DevTools protocol's network events;
//   - start: navigation to the first frame (the splash), to the first menu
//     frame, and (?level=1) to the first frame of level 1;
//   - frames: at 1280x720 on each level with the autopilot driving, frames
//     unthrottled (no vsync, no frame-rate cap) and each one waited for
//     until the GPU process has drawn it (a one-pixel read-back), every
//     frame after the level's first second, up to --frames of them: the
//     time from one animation frame to the next and the game's own share of
//     it (the page's frame callback: simulation and GL calls, no waiting).
//     Each frame is 1/60 s of game time (?frames=N, as the desktop's
//     --frames), so both sides simulate and draw the same per frame; with
//     --real-clock the page keeps the player's clock instead, where a frame
//     that took 25 ms simulates 25 ms (one or two physics steps).
// Each figure is taken over --runs runs (default 5) and printed as
// min / median / max over the runs; with several sites their runs
// alternate. With --desktop BIN the desktop build runs the same levels
// under Xvfb (1280x720x24, Mesa's llvmpipe), in turn with the browser's runs: `BIN --level N --autopilot --frames 600
// --report-frame-times` (the first 60 frames left out).
//
//   node tools/web/bench_page.js SITE_URL[,SITE_URL...] [--runs N] [--frames N] [--desktop BIN] [--real-clock] [--only transfer,start,frames] [LEVEL...]
// (default levels 1 20). Serve the site first, e.g.
// build/host/haulway-services --root build-web/site, or nginx with docs/hosting.nginx.conf.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');
const puppeteer = require(path.join(__dirname, '..', '..', 'tests', 'web', 'node_modules', 'puppeteer-core'));

const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  if (i < 0) return fallback;
  const value = argv[i + 1];
  argv.splice(i, 2);
  return value;
};
const runs = Number(option('--runs', 5));
const frameCount = Number(option('--frames', 600));
const desktop = option('--desktop', '');
const only = option('--only', 'transfer,start,frames').split(',');
const realClock = argv.includes('--real-clock');
if (realClock) argv.splice(argv.indexOf('--real-clock'), 1);
// Sites: one URL, or several (comma-separated) whose runs alternate, for a before and after on a busy machine.
const sites = (argv.shift() || '').split(',').filter(Boolean).map((u) => u.replace(/\/+$/, ''));
const levels = argv.map(Number);
if (!levels.length) levels.push(1, 20);
if (!sites.length) {
  console.error('usage: node tools/web/bench_page.js SITE_URL[,SITE_URL...] [--runs N] [--frames N] [--desktop BIN] [--real-clock] [--only ...] [LEVEL...]');
  process.exit(2);
}

// The frames' seed: every seed draws the same weather on both sides (the engine takes its ranges
// from the generator itself); 3 is dry, as the figures in the README were taken.
const frameSeed = 3;

async function browse(fn, extra = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'haulway-bench-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run', '--window-size=1280,720',
                `--user-data-dir=${profile}`, ...extra];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args, protocolTimeout: 600000});
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 720});
    return await fn(page);
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

const waitScene = (page, scene) => page.waitForFunction(
    (s) => window.haulwayFirstFrameOf && s in window.haulwayFirstFrameOf, {timeout: 300000, polling: 50}, scene);

const quantile = (sorted, q) => {  // as the desktop's frame statistics: the ceil(q n)-th smallest
  const rank = Math.ceil(q * sorted.length);
  return sorted[Math.min(sorted.length, Math.max(1, rank)) - 1];
};
const stats = (samples) => {
  const s = [...samples].sort((a, b) => a - b);
  const n = s.length;
  return {median: n % 2 ? s[(n - 1) / 2] : 0.5 * (s[n / 2 - 1] + s[n / 2]), p99: quantile(s, 0.99), worst: s[n - 1], n};
};
const spread = (values, digits = 0) => {
  const s = [...values].sort((a, b) => a - b);
  return `${s[0].toFixed(digits)} / ${stats(s).median.toFixed(digits)} / ${s[s.length - 1].toFixed(digits)}`;
};
const mb = (bytes) => (bytes / 1e6).toFixed(2) + ' MB';

// Every response's bytes on the wire, by address, until `until` resolves.
async function transfer(page, site, address, scene) {
  const client = await page.target().createCDPSession();
  await client.send('Network.enable');
  await client.send('Network.setCacheDisabled', {cacheDisabled: true});
  const urls = new Map(), encodings = new Map(), bytes = new Map();
  client.on('Network.responseReceived', (e) => {
    urls.set(e.requestId, e.response.url);
    const headers = Object.fromEntries(Object.entries(e.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
    encodings.set(e.requestId, headers['content-encoding'] || 'identity');
  });
  client.on('Network.loadingFinished', (e) => bytes.set(e.requestId, e.encodedDataLength));
  await page.goto(address);
  await waitScene(page, scene);
  await new Promise((r) => setTimeout(r, 500));  // requests the first frames started
  const files = [];
  for (const [id, n] of bytes) {
    if (!urls.has(id)) continue;
    files.push({file: urls.get(id).slice(site.length + 1).split('?')[0] || 'index.html', bytes: n, encoding: encodings.get(id)});
  }
  files.sort((a, b) => b.bytes - a.bytes);
  return files;
}

// Frame times on level n in the browser: every frame after the level's first second.
async function browserFrames(site, n) {
  return browse(async (page) => {
    await page.evaluateOnNewDocument((count) => {
      window.haulwayFrameTimes = [];
      window.haulwayFrameWork = [];
      const raf = window.requestAnimationFrame.bind(window);
      let last = 0, gl = null;
      const pixel = new Uint8Array(4);
      window.requestAnimationFrame = (cb) => raf((t) => {
        const now = performance.now();
        const counting = window.haulwayScene === 'Gameplay' && window.haulwayFirstFrameOf &&
                         now - window.haulwayFirstFrameOf.Gameplay >= 1000 && window.haulwayFrameTimes.length < count;
        if (counting && last) window.haulwayFrameTimes.push(now - last);
        last = now;
        cb(t);
        if (counting) window.haulwayFrameWork.push(performance.now() - now);
        // The frame waited for: WebGL's calls only queue work for the GPU
        // process, and unthrottled animation frames would run far ahead of
        // what it draws (then stall for seconds once its queue is full), so
        // each frame ends with a one-pixel read-back, which returns once the
        // GPU has drawn the frame, as the desktop's timed frames end with glFinish.
        if (!gl) gl = document.getElementById('canvas').getContext('webgl2');
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      });
    }, frameCount);
    // Fixed frames: far more than the first second and the counted frames take; the game ends after them.
    await page.goto(`${site}/?level=${n}&autopilot&seed=${frameSeed}${realClock ? '' : '&frames=1000000'}`);
    await page.waitForFunction((count) => window.haulwayFrameTimes.length >= count, {timeout: 600000, polling: 500}, frameCount);
    return page.evaluate(() => ({interval: window.haulwayFrameTimes, work: window.haulwayFrameWork}));
  }, ['--disable-gpu-vsync', '--disable-frame-rate-limit']);
}

// The desktop build on level n under Xvfb with llvmpipe, as the README's "Measuring" has it.
function desktopFrames(n) {
  const out = execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1280x720x24', desktop, '--level', String(n), '--autopilot',
                                        '--seed', String(frameSeed), '--frames', '600', '--report-frame-times'],
                           {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore']});
  const m = /median ([\d.]+) ms, p99 ([\d.]+) ms/.exec(out);
  if (!m) throw new Error('no frame times from the desktop build:\n' + out);
  return {median: Number(m[1]), p99: Number(m[2])};
}

(async () => {
  if (only.includes('transfer')) {
    for (const site of sites) {
      for (const [what, address, scene] of [['first menu frame', `${site}/`, 'MainMenu'],
                                            ['first frame of level 1', `${site}/?level=1&seed=7`, 'Gameplay']]) {
        const files = await browse((page) => transfer(page, site, address, scene));
        const total = files.reduce((sum, f) => sum + f.bytes, 0);
        console.log(`${site}: transfer up to the ${what}: ${mb(total)} in ${files.length} responses`);
        for (const f of files.slice(0, 4)) console.log(`  ${f.file}: ${mb(f.bytes)} (${f.encoding})`);
      }
    }
  }

  if (only.includes('start')) {
    const by = sites.map(() => ({first: [], menu: [], level: []}));
    for (let run = 0; run < runs; ++run) {
      for (const [k, site] of sites.entries()) {  // the sites in turn
        await browse(async (page) => {
          await page.goto(`${site}/`);
          await waitScene(page, 'MainMenu');
          const t = await page.evaluate(() => window.haulwayFirstFrameOf);
          by[k].first.push(Math.min(...Object.values(t)));
          by[k].menu.push(t.MainMenu);
        });
        by[k].level.push(await browse(async (page) => {
          await page.goto(`${site}/?level=1&seed=7`);
          await waitScene(page, 'Gameplay');
          return page.evaluate(() => window.haulwayFirstFrameOf.Gameplay);
        }));
      }
    }
    for (const [k, site] of sites.entries()) {
      console.log(`${site}: start over ${runs} runs (min / median / max, ms from navigation):`);
      console.log(`  first frame (splash) ${spread(by[k].first)}; first menu frame ${spread(by[k].menu)}; ` +
                  `first frame of level 1 (?level=1) ${spread(by[k].level)}`);
    }
  }

  if (only.includes('frames')) {
    for (const n of levels) {
      const by = sites.map(() => ({median: [], p99: [], workMedian: [], workP99: [], count: 0}));
      const native = {median: [], p99: []};
      for (let run = 0; run < runs; ++run) {
        if (desktop) {
          const d = desktopFrames(n);
          native.median.push(d.median);
          native.p99.push(d.p99);
        }
        for (const [k, site] of sites.entries()) {
          const b = await browserFrames(site, n);
          const interval = stats(b.interval), work = stats(b.work);
          by[k].median.push(interval.median);
          by[k].p99.push(interval.p99);
          by[k].workMedian.push(work.median);
          by[k].workP99.push(work.p99);
          by[k].count = interval.n;
        }
      }
      console.log(`level ${n} at 1280x720, autopilot driving, ${realClock ? "the page's real clock" : 'frames of 1/60 s'}, ${runs} runs (min / median / max, ms):`);
      for (const [k, site] of sites.entries()) {
        console.log(`  chromium ${site}: frame median ${spread(by[k].median, 2)}, p99 ${spread(by[k].p99, 2)} (${by[k].count} frames a run)`);
        console.log(`    its frame callback: median ${spread(by[k].workMedian, 2)}, p99 ${spread(by[k].workP99, 2)}`);
      }
      if (desktop) console.log(`  desktop (llvmpipe): frame median ${spread(native.median, 2)}, p99 ${spread(native.p99, 2)}`);
    }
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});

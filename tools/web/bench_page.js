// Figures for the browser build (a benchmark, not a test): in headless
// chromium with SwiftShader's WebGL 2 on loopback, the time from navigation
// to the first frame, the first menu frame and the first frame of level 1;
// then frame times at 1280x720 on the given levels, frames unthrottled (no
// vsync, no frame-rate cap), the first 120 frames left out.
//
//   node tools/web/bench_page.js SITE_URL [LEVEL...]     (default levels 1 20)
// Serve the site first, e.g. build/host/haulway-services --root build-web/site.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require(path.join(__dirname, '..', '..', 'tests', 'web', 'node_modules', 'puppeteer-core'));

const url = process.argv[2];
const levels = process.argv.slice(3).map(Number);
if (!levels.length) levels.push(1, 20);

async function browse(fn, extra = []) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run', '--window-size=1280,720',
                `--user-data-dir=${fs.mkdtempSync(path.join(os.tmpdir(), 'haulway-bench-'))}`, ...extra];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args});
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 720});
    return await fn(page);
  } finally {
    await browser.close();
  }
}

const wait = (page, scene) => page.waitForFunction((s) => window.haulwayFirstFrameOf && s in window.haulwayFirstFrameOf,
                                                   {timeout: 120000}, scene);

(async () => {
  const start = await browse(async (page) => {
    await page.goto(url);
    await wait(page, 'MainMenu');
    return page.evaluate(() => ({first: Math.min(...Object.values(window.haulwayFirstFrameOf)),
                                 menu: window.haulwayFirstFrameOf.MainMenu}));
  });
  console.log(`navigation to first frame (splash): ${start.first.toFixed(0)} ms; to first menu frame: ${start.menu.toFixed(0)} ms`);
  const level = await browse(async (page) => {
    await page.goto(url + "?level=1&seed=7");
    await wait(page, 'Gameplay');
    return page.evaluate(() => window.haulwayFirstFrameOf.Gameplay);
  });
  console.log(`navigation to first frame of level 1 (?level=1): ${level.toFixed(0)} ms`);

  for (const n of levels) {
    const times = await browse(async (page) => {
      await page.evaluateOnNewDocument(() => {
        window.haulwayFrameTimes = [];
        const raf = window.requestAnimationFrame.bind(window);
        let last = 0;
        window.requestAnimationFrame = (cb) => raf((t) => {
          const now = performance.now();
          if (last && window.haulwayScene === 'Gameplay') window.haulwayFrameTimes.push(now - last);
          last = now;
          cb(t);
        });
      });
      await page.goto(`${url}?level=${n}&autopilot&seed=7`);
      await page.waitForFunction(() => window.haulwayFrameTimes.length >= 720, {timeout: 300000, polling: 500});
      return page.evaluate(() => window.haulwayFrameTimes.slice(120, 720));
    }, ['--disable-gpu-vsync', '--disable-frame-rate-limit']);
    const sorted = [...times].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    console.log(`level ${n} at 1280x720 (autopilot driving): frame median ${at(0.5).toFixed(2)} ms, p99 ${at(0.99).toFixed(2)} ms over ${sorted.length} frames`);
  }
})();

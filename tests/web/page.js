// The web page end to end in headless Chromium: serves build-web/ on 127.0.0.1,
// opens index.html?frame=N for a few golden frames (the first, one in the middle,
// the last), and checks that
//   - the canvas holds zebrender's frame N exactly (its hash in tests/golden/frames.txt);
//   - the screenshot of the page shows that frame scaled to the window in its 16:9
//     shape with sharp pixels: every screen pixel is one of the frame's pixels next
//     to where it maps, and the canvas fills the window;
// then plays the demo as a visitor would (a click starts it) and checks that the
// fade lasts the player's 459 ticks, that the demo's tick is the audio clock's and
// that frames come at the display's rate. On the folders tests/web/run.sh makes
// beside it: a four-second demo plays to its Duration's last tick and ends, its
// fade cut short by a click or by Escape; "Duration = music" is the decoded
// soundtrack's length; a Duration that is no length and an unknown keyword are
// shown on the page at their FILE:LINE, as the native check prints them.
//   node tests/web/page.js [build-web [DEMO [FOLDER]]]
// DEMO: a packed demo inside build-web/ (DEMO.pack is loaded when there); FOLDER:
// the same demo as a folder with no pack beside it, for the live run.
// Chromium is the one on PATH (or $CHROMIUM); playwright-core comes from
// build-web/test/node_modules (scripts/web.sh installs it).
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const source = path.resolve(__dirname, '..', '..');
const web = path.resolve(process.argv[2] || path.join(source, 'build-web'));
const demo = process.argv[3] || 'demo';
const folder = process.argv[4] || demo;
const { chromium } = require(path.join(web, 'test', 'node_modules', 'playwright-core'));
const { fnv1a64, decodePng, rgbOf } = require('./images');

const Width = 512, Height = 256;
const Viewport = { width: 1024, height: 576 }; // 16:9: the canvas fills it

// Screen pixels that are none of the frame's pixels within one of where they map.
function scalingMisses(shot, frame) {
  let misses = 0;
  for (let y = 0; y < shot.height; ++y) {
    const sy = Math.floor((y + 0.5) * Height / shot.height);
    for (let x = 0; x < shot.width; ++x) {
      const sx = Math.floor((x + 0.5) * Width / shot.width);
      const at = (y * shot.width + x) * 4;
      let found = false;
      for (let dy = -1; dy <= 1 && !found; ++dy)
        for (let dx = -1; dx <= 1 && !found; ++dx) {
          const fx = sx + dx, fy = sy + dy;
          if (fx < 0 || fy < 0 || fx >= Width || fy >= Height) continue;
          const from = (fy * Width + fx) * 4;
          found = shot.pixels[at] === frame[from] && shot.pixels[at + 1] === frame[from + 1] &&
                  shot.pixels[at + 2] === frame[from + 2];
        }
      if (!found) ++misses;
    }
  }
  return misses;
}

// The live run: returns 1 on a failure, after a line saying what was seen.
async function checkLiveRun(browser, address) {
  const page = await browser.newPage({ viewport: Viewport });
  await page.goto(`${address}/index.html?demo=${folder}`);
  await page.waitForFunction(() => window.zebStatus.phase === 'ready', null, { timeout: 120000, polling: 200 });
  await page.mouse.click(Viewport.width / 2, Viewport.height / 2);
  await page.waitForFunction(() => window.zebStatus.phase === 'demo' &&
                                   window.zebStatus.tick >= window.zebStatus.beatZeroTick + 150,
                             null, { timeout: 60000, polling: 100 });
  const samples = [];
  for (let i = 0; i < 10; ++i) {
    samples.push(await page.evaluate(() => ({ ...window.zebStatus })));
    await page.waitForTimeout(97);
  }
  await page.close();
  const last = samples[samples.length - 1];
  const fadeTicks = last.beatZeroTick - last.fadeStartTick;
  // The tick a frame saw is the audio clock's at that moment, floored; the sample is
  // taken a moment later, so the clock may be up to a frame ahead of it.
  const drift = Math.max(...samples.map((s) => s.audioSeconds - s.tick / 50));
  const behind = Math.min(...samples.map((s) => s.audioSeconds - s.tick / 50));
  const good = last.phase === 'demo' && last.loadedFrom === `${folder}/` && fadeTicks >= 459 && fadeTicks <= 462 && behind >= 0 && drift < 0.06 &&
               last.framesPerSecond >= 50 && last.tick > samples[0].tick;
  console.log(`${good ? 'ok  ' : 'FAIL'} live run from ${last.loadedFrom}: fade ${fadeTicks} ticks (459 expected), demo tick behind the ` +
    `audio clock by ${behind.toFixed(3)} to ${drift.toFixed(3)} s, ${last.framesPerSecond.toFixed(1)} frames/s`);
  return good ? 0 : 1;
}

// A short demo played with the fade cut short by skip (a click or Escape): the
// demo's last frame is at tick 200 after its start, the end comes at 201.
async function checkShortRun(browser, address, skip) {
  const page = await browser.newPage({ viewport: Viewport });
  await page.goto(`${address}/index.html?demo=test/four`);
  await page.waitForFunction(() => window.zebStatus.phase === 'ready', null, { timeout: 120000, polling: 200 });
  await page.mouse.click(Viewport.width / 2, Viewport.height / 2);
  await page.waitForFunction(() => window.zebStatus.phase === 'fade' && window.zebStatus.tick >= 10, null,
                             { timeout: 60000, polling: 50 });
  if (skip === 'a click') await page.mouse.click(10, 10);
  else await page.keyboard.press('Escape');
  await page.waitForFunction(() => ['end', 'error'].includes(window.zebStatus.phase), null, { timeout: 60000, polling: 100 });
  const s = await page.evaluate(() => ({ ...window.zebStatus }));
  await page.close();
  const fade = s.beatZeroTick - s.fadeStartTick, last = s.lastFrameTick - s.beatZeroTick, end = s.tick - s.beatZeroTick;
  const good = s.phase === 'end' && s.fadeSkipped && fade < 459 && last <= 200 && last >= 190 && end >= 201;
  console.log(`${good ? 'ok  ' : 'FAIL'} Duration = 4 with the fade cut short by ${skip}: fade ${fade} ticks, last frame ` +
    `at demo tick ${last} (200 expected), the end at ${end}` + (s.error ? `; error: ${s.error}` : ''));
  return good ? 0 : 1;
}

// Still frames of a demo whose Duration is its soundtrack, cut to a few seconds:
// a frame within its length renders, the first beyond it does not.
async function checkMusicLength(browser, address) {
  const still = async (frame) => {
    const page = await browser.newPage({ viewport: Viewport });
    await page.goto(`${address}/index.html?demo=test/music&frame=${frame}`);
    await page.waitForFunction(() => ['still', 'error'].includes(window.zebStatus.phase), null,
                               { timeout: 120000, polling: 200 });
    const s = await page.evaluate(() => ({ ...window.zebStatus }));
    await page.close();
    return s;
  };
  const first = await still(0);
  const seconds = first.soundtrackSeconds;
  const last = Math.floor(seconds * 50 - 1e-6);
  const within = await still(last - 1), beyond = await still(last + 2);
  const good = first.phase === 'still' && seconds > 1 && seconds < 10 && within.phase === 'still' &&
               beyond.phase === 'error' && beyond.error.includes(`the demo ends before frame ${last + 2}`);
  console.log(`${good ? 'ok  ' : 'FAIL'} Duration = music: the soundtrack decodes to ${seconds && seconds.toFixed(3)} s; ` +
    `frame ${last - 1} ${within.phase}, frame ${last + 2} ${beyond.phase}` + (beyond.error ? ` (${beyond.error})` : ''));
  return good ? 0 : 1;
}

// A demo that does not load shows its errors on the page, FILE:LINE first.
async function checkLoadErrors(browser, address) {
  const cases = [
    { demo: 'test/soon', lines: ['Engine.ini:2: error: [OPTIONS] Duration = soon: give seconds (a number above 0, at most 86400) or "music"'] },
    { demo: 'test/broken', lines: ["Demo.txt:2: error: box 'nope' (ZEB_BoxNoSuch): 'ZEB_BoxNoSuch' is no box type",
                                   'error: [ZEB_FX_Generator] : Type de FXBOX inconnu!! : ZEB_BoxNoSuch'] },
  ];
  let failures = 0;
  for (const c of cases) {
    const page = await browser.newPage({ viewport: Viewport });
    await page.goto(`${address}/index.html?demo=${c.demo}&frame=0`);
    await page.waitForFunction(() => ['still', 'error'].includes(window.zebStatus.phase), null,
                               { timeout: 120000, polling: 200 });
    const shown = await page.evaluate(() => document.getElementById('message').innerText);
    await page.close();
    const good = c.lines.every((line) => shown.split('\n').includes(line));
    if (!good) ++failures;
    console.log(`${good ? 'ok  ' : 'FAIL'} ${c.demo} does not load, and the page says:\n  ${shown.split('\n').join('\n  ')}`);
  }
  return failures;
}

function serve(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.txt': 'text/plain' };
  const server = http.createServer((request, response) => {
    const name = path.join(folder, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!name.startsWith(folder) || !fs.existsSync(name) || !fs.statSync(name).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    fs.createReadStream(name).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH || '').split(':'))
    for (const name of ['chromium', 'chromium-browser', 'google-chrome'])
      if (fs.existsSync(path.join(folder, name))) return path.join(folder, name);
  throw new Error('no chromium on PATH (set CHROMIUM)');
}

async function main() {
  const golden = fs.readFileSync(path.join(source, 'tests/golden/frames.txt'), 'utf8')
    .split('\n').filter((line) => line && !line.startsWith('#')).map((line) => line.split(/\s+/));
  const picks = [golden[0], golden[Math.floor(golden.length / 2)], golden[golden.length - 1]];
  const server = await serve(web);
  const address = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'] });
  let failures = 0;
  try {
    for (const [frame, second, scene, hash] of picks) {
      const page = await browser.newPage({ viewport: Viewport });
      const errors = [];
      page.on('pageerror', (error) => errors.push(String(error)));
      const started = Date.now();
      await page.goto(`${address}/index.html?demo=${demo}&frame=${frame}`);
      await page.waitForFunction(() => ['still', 'error'].includes(window.zebStatus && window.zebStatus.phase),
                                 null, { timeout: 240000, polling: 500 });
      const result = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const box = canvas.getBoundingClientRect();
        return { status: window.zebStatus, box: { x: box.x, y: box.y, width: box.width, height: box.height },
                 pixels: Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data) };
      });
      const seconds = (Date.now() - started) / 1000;
      const rgba = Uint8Array.from(result.pixels);
      const canvasHash = fnv1a64(rgbOf(rgba));
      const shot = decodePng(await page.screenshot());
      const misses = scalingMisses(shot, rgba);
      const filled = Math.round(result.box.width) === Viewport.width && Math.round(result.box.height) === Viewport.height;
      const good = result.status.phase === 'still' && canvasHash === hash && misses === 0 && filled &&
                   errors.length === 0 && result.status.loadedFrom === `${demo}.pack`;
      if (!good) ++failures;
      console.log(`${good ? 'ok  ' : 'FAIL'} frame ${frame} (${second} s, ${scene}) from ${result.status.loadedFrom}: canvas ${canvasHash}` +
        `${canvasHash === hash ? '' : `, expected ${hash}`}; screenshot ${shot.width} x ${shot.height}, ` +
        `${misses} pixels off the scaled frame; canvas ${result.box.width} x ${result.box.height}; ` +
        `${seconds.toFixed(1)} s, ${result.status.framesPerSecond.toFixed(0)} frames/s` +
        (result.status.error ? `; error: ${result.status.error}` : '') + (errors.length ? `; ${errors.join('; ')}` : ''));
      await page.close();
    }
    failures += await checkLiveRun(browser, address);
    failures += await checkShortRun(browser, address, 'a click');
    failures += await checkShortRun(browser, address, 'Escape');
    failures += await checkMusicLength(browser, address);
    failures += await checkLoadErrors(browser, address);
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });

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
// shown on the page at their FILE:LINE, as the native check prints them; and a
// fake sync editor over a WebSocket drives the page's keys, rows and pause.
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

// A sync editor for the page, written from the protocol's byte layouts: a
// WebSocket server on 127.0.0.1 that answers the greeting with PAUSE and SET_ROW,
// records the tracks asked for and the rows sent, and sends what it is given.
function startSyncEditor()
{
    const crypto = require('crypto');
    const editor = {connections : 0, greeted : false, tracks : [], rows : [], socket : null, startRow : 0};
    const frame = (opcode,
                   bytes) => Buffer.concat([ Buffer.from([ 0x80 | opcode, bytes.length ]), Buffer.from(bytes) ]);
    editor.send = (bytes) => editor.socket && editor.socket.write(frame(2, bytes));
    const u32 = (value) => [value >>> 24 & 255, value >>> 16 & 255, value >>> 8 & 255, value & 255];
    editor.setKey = (track, row, value, interpolation) => {
        const bits = Buffer.alloc(4);
        bits.writeFloatBE(value);
        editor.send([ 0, ...u32(track), ...u32(row), ...bits, interpolation ]);
    };
    editor.deleteKey = (track, row) => editor.send([ 1, ...u32(track), ...u32(row) ]);
    editor.setRow = (row) => editor.send([ 3, ...u32(row) ]);
    editor.pause = (paused) => editor.send([ 4, paused ? 1 : 0 ]);
    const handle = (opcode, payload) => {
        if (opcode === 1 && payload.toString() === 'hello, synctracker!') {
            editor.greeted = true;
            editor.send(Buffer.from('hello, demo!'));
            editor.pause(true);
            editor.setRow(editor.startRow);
        } else if (opcode === 2 && payload[0] === 2) {
            editor.tracks.push(payload.subarray(5, 5 + payload.readUInt32BE(1)).toString());
        } else if (opcode === 2 && payload[0] === 3) {
            editor.rows.push(payload.readUInt32BE(1));
        } else if (opcode === 8) {
            editor.socket.end();
        }
    };
    const server = http.createServer();
    server.on('upgrade', (request, socket) => {
        const accept = crypto.createHash('sha1')
                           .update(request.headers['sec-websocket-key'] + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11')
                           .digest('base64');
        socket.write('HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
                     `Sec-WebSocket-Accept: ${accept}\r\n\r\n`);
        Object.assign(editor, {socket, greeted : false, tracks : [], rows : []});
        ++editor.connections;
        let buffer = Buffer.alloc(0);
        socket.on('data', (data) => {
            buffer = Buffer.concat([ buffer, data ]);
            while (buffer.length >= 2) {
                let length = buffer[1] & 127, at = 2;
                if (length === 126) {
                    length = buffer.readUInt16BE(2);
                    at = 4;
                }
                const mask = buffer.subarray(at, at + 4);
                at += 4; // a browser masks every frame
                if (buffer.length < at + length) break;
                const payload = Buffer.from(buffer.subarray(at, at + length).map((byte, i) => byte ^ mask[i % 4]));
                const opcode = buffer[0] & 15;
                buffer = buffer.subarray(at + length);
                handle(opcode, payload);
            }
        });
        socket.on('error', () => {});
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
        editor.server = server;
        resolve(editor);
    }));
}

// index.html?sync=ws://...: the page asks for the keys track, shows the editor's
// key on the next frames (a fader darkens the demo's picture by it: each channel
// less 127 for 0.5), follows its row and pause, sends its rows while playing, and
// drops an editor that sends a value that is no number, connecting again.
async function checkSync(browser, address)
{
    const editor = await startSyncEditor();
    editor.startRow = 1000;
    const page = await browser.newPage({viewport : Viewport});
    await page.goto(`${address}/index.html?demo=test/sync&sync=ws://127.0.0.1:${editor.server.address().port}`);
    await page.waitForFunction(() => window.zebStatus.phase === 'ready', null, {timeout : 120000, polling : 200});
    await page.mouse.click(Viewport.width / 2, Viewport.height / 2);
    await page.mouse.click(10, 10); // the fade cut short
    const until = async (what, test, timeout = 30000) => {
        for (const end = Date.now() + timeout; Date.now() < end;
             await new Promise((resolve) => setTimeout(resolve, 50)))
            if (await test()) return true;
        console.log(`FAIL sync: ${what}`);
        return false;
    };
    const status = () => page.evaluate(() => ({...window.zebStatus}));
    const canvas = () => page.evaluate(() => {
        const screen = document.getElementById('screen');
        return Array.from(screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data);
    });
    let good = await until('the page asks for the track "level"', () => editor.tracks.includes('level'));
    const track = editor.tracks.indexOf('level');
    good = good && await until('paused at row 1000', async () => {
               const s = await status();
               return s.sync === 'connected' && s.syncPaused && s.syncRow === 1000;
           });
    await page.waitForTimeout(200);
    const before = await canvas();
    editor.setKey(track, 0, 0.5, 0);
    let after = null;
    const darkened = (pixels) => pixels.every((value, i) => i % 4 === 3 || value === Math.max(0, before[i] - 127));
    good = good && await until('the key darkens the next frames', async () => darkened(after = await canvas()));
    const lit = before.some((value, i) => i % 4 !== 3 && value > 127);
    editor.deleteKey(track, 0);
    good = good && await until('the key removed, the picture as before',
                               async () => (await canvas()).every((value, i) => value === before[i]));
    editor.setRow(2000);
    good = good && await until('moved to row 2000', async () => (await status()).syncRow === 2000);
    const rowsBefore = editor.rows.length;
    editor.pause(false);
    good = good &&
           await until('playing, the rows come to the editor',
                       async () => editor.rows.length >= rowsBefore + 3 &&
                                   editor.rows.slice(-3).every((row, i, rows) => i === 0 || row > rows[i - 1]) &&
                                   editor.rows[editor.rows.length - 1] > 2000);
    editor.setKey(track, 0, NaN, 0);
    good = good && await until('a NaN drops the editor, and the page connects again',
                               async () => editor.connections === 2 && (await status()).sync === 'connected');
    const s = await status();
    const shown = await page.evaluate(() => document.getElementById('message').innerText);
    await page.close();
    editor.server.close();
    good = good && lit && s.syncDropped === 'the value of a key is no finite number';
    console.log(
        `${good ? 'ok  ' : 'FAIL'} ?sync= over a WebSocket: tracks ${JSON.stringify(editor.tracks)}, a key ` +
        `shown on the next frames, rows followed and sent, dropped for "${s.syncDropped}" and connected again; ` +
        `the page says "${shown}"`);
    return good ? 0 : 1;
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
    failures += await checkSync(browser, address);
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });

// Every frame of a demo through the WebAssembly renderer and native zebrender at
// once (50 frames a second, from the first to the last): the RGB bytes of each web
// frame (PPM) are compared with the native one (PNG), and every frame that differs
// is named with its demo second and its count of differing pixels. Frames are
// hashed and removed as they come, so the run needs little disk space; a renderer
// far ahead of the comparison is paused until it catches up.
//   node tests/web/frames.js [build-web [build [DEMO]]]   (DEMO: the packed example)
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { spawn } = require('child_process');

const source = path.resolve(__dirname, '..', '..');
const web = path.resolve(process.argv[2] || path.join(source, 'build-web'));
const native = path.resolve(process.argv[3] || path.join(source, 'build'));
const demo = path.resolve(process.argv[4] || path.join(web, 'demo'));
const nativeDemo = path.join(native, 'demo');

// Frames a renderer may run ahead of the comparison before it is paused.
const MaxAhead = 200;
// Differing frames named one by one; the count covers them all.
const MaxNamed = 50;

// The RGB bytes of an 8-bit RGB PNG (zebrender's frames): rows unfiltered.
function pngRgb(bytes) {
  let at = 8, width = 0, height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error('not an 8-bit RGB PNG');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * 3;
  const rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = y * (stride + 1) + 1, row = y * stride, above = row - stride;
    for (let i = 0; i < stride; ++i) {
      const left = i >= 3 ? rgb[row + i - 3] : 0, up = y > 0 ? rgb[above + i] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const upLeft = i >= 3 && y > 0 ? rgb[above + i - 3] : 0;
        const p = left + up - upLeft, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      rgb[row + i] = (raw[line + i] + predictor) & 255;
    }
  }
  return rgb;
}

// The RGB bytes of a binary PPM (the web renderer's frames).
function ppmRgb(bytes) {
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(bytes.subarray(0, 32).toString('latin1'));
  if (!header) throw new Error('not a binary PPM');
  return bytes.subarray(header[0].length);
}

function digest(rgb) {
  return crypto.createHash('sha1').update(rgb).digest('hex');
}

function differingPixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.length; i += 3) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++count;
  return count;
}

// One renderer writing frame k as DIR/NNNNNN.ext; its frames are taken in order.
class Renderer {
  constructor(name, command, args, folder, extension, toRgb, completeWhenNamed) {
    this.name = name;
    this.folder = folder;
    this.extension = extension;
    this.toRgb = toRgb;
    this.completeWhenNamed = completeWhenNamed; // files appear under their name only when complete
    this.next = 0;
    this.paused = false;
    this.exited = false;
    this.status = null;
    fs.mkdirSync(folder, { recursive: true });
    this.child = spawn(command, args, { stdio: ['ignore', 'ignore', 'inherit'] });
    this.child.on('exit', (code, signal) => { this.exited = true; this.status = signal || code; });
  }

  file(k) { return path.join(this.folder, String(k).padStart(6, '0') + '.' + this.extension); }

  // The RGB bytes of frame next, or null while it is not complete yet.
  take() {
    const file = this.file(this.next);
    if (!fs.existsSync(file)) return null;
    // Written in place: complete once the frame after it has begun, or the run is over.
    if (!this.completeWhenNamed && !this.exited && !fs.existsSync(this.file(this.next + 1))) return null;
    const rgb = this.toRgb(fs.readFileSync(file));
    fs.rmSync(file);
    ++this.next;
    return rgb;
  }

  ahead(compared) {
    let k = compared;
    while (k < compared + MaxAhead + 1 && fs.existsSync(this.file(k))) ++k;
    return k - compared;
  }

  pace(compared) {
    if (this.exited) return;
    const ahead = this.ahead(compared);
    if (!this.paused && ahead > MaxAhead) { this.child.kill('SIGSTOP'); this.paused = true; }
    else if (this.paused && ahead < MaxAhead / 2) { this.child.kill('SIGCONT'); this.paused = false; }
  }
}

const out = fs.mkdtempSync(path.join(os.tmpdir(), 'zeb-web-frames-'));
const started = Date.now();
const webRun = new Renderer('web', process.execPath, [path.join(web, 'zebrender.js'), '--demo', demo, '--out',
  path.join(out, 'web') + '/', '--ppm'], path.join(out, 'web'), 'ppm', ppmRgb, false);
const nativeRun = new Renderer('native', path.join(native, 'bin', 'zebrender'), ['--demo', nativeDemo, '--out',
  path.join(out, 'native') + '/', '--quiet'], path.join(out, 'native'), 'png', pngRgb, true);

let compared = 0, differing = 0, failed = false;
const pending = { web: null, native: null };
// Frames compared per tick, so that the pacing and signals get their turn.
const FramesPerStep = 10;
function step() {
  for (let frames = 0; frames < FramesPerStep; ++frames) {
    if (pending.web === null) pending.web = webRun.take();
    if (pending.native === null) pending.native = nativeRun.take();
    if (pending.web === null || pending.native === null) break;
    if (digest(pending.web) !== digest(pending.native)) {
      if (++differing <= MaxNamed)
        console.log(`frame ${compared} (${(compared / 50).toFixed(2)} s): ` +
          `${differingPixels(pending.web, pending.native)} pixels differ from native zebrender's`);
    }
    pending.web = pending.native = null;
    ++compared;
  }
  webRun.pace(compared);
  nativeRun.pace(compared);
  if (!webRun.exited || !nativeRun.exited) return;
  // Both have ended, perhaps ahead of the comparison: their last frames come first.
  const more = (run, held) => held !== null || fs.existsSync(run.file(run.next));
  if (more(webRun, pending.web) && more(nativeRun, pending.native)) return;
  // Whatever one wrote beyond the other is a frame the other lacks.
  clearInterval(timer);
  const written = (run) => run.next + fs.readdirSync(run.folder).length;
  const webFrames = written(webRun), nativeFrames = written(nativeRun);
  for (const run of [webRun, nativeRun])
    if (run.status !== 0) { console.log(`FAIL the ${run.name} renderer ended with ${run.status}`); failed = true; }
  if (webFrames !== nativeFrames) {
    console.log(`FAIL the web renderer wrote ${webFrames} frames, native zebrender ${nativeFrames}`);
    failed = true;
  }
  const seconds = (Date.now() - started) / 1000;
  const verdict = differing === 0 && !failed ? 'ok  ' : 'FAIL';
  console.log(`${verdict} ${compared - differing} of ${compared} frames of the demo equal to native zebrender's` +
    (differing > MaxNamed ? ` (the first ${MaxNamed} differing frames named)` : '') + ` (${seconds.toFixed(0)} s)`);
  fs.rmSync(out, { recursive: true, force: true });
  process.exitCode = differing === 0 && !failed ? 0 : 1;
}
const timer = setInterval(step, 5);
// Stopped from outside (a test timeout): no renderer is left behind, paused or not.
for (const signal of ['SIGINT', 'SIGTERM'])
  process.on(signal, () => {
    for (const run of [webRun, nativeRun]) if (!run.exited) run.child.kill('SIGKILL');
    fs.rmSync(out, { recursive: true, force: true });
    process.exit(1);
  });

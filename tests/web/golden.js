// The golden frames through the WebAssembly renderer: renders every frame of
// tests/golden/frames.txt with build-web/zebrender.js (PPM files) and compares the
// 64-bit FNV-1a hash of each frame's RGB bytes with the list. A frame that differs
// is rendered by native zebrender too, when the native build is there, the
// pixels that differ are counted and the first of them named, and the math calls
// of the set-up and of that frame whose results differ from SLEEF's (the native
// build's) are named by build/bin/zebmathcheck.
//   node tests/web/golden.js [build-web [build [DEMO]]]   (DEMO: the packed example)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { fnv1a64, readPicture, rgbOf } = require('./images');

const source = path.resolve(__dirname, '..', '..');
const web = path.resolve(process.argv[2] || path.join(source, 'build-web'));
const native = path.resolve(process.argv[3] || path.join(source, 'build'));
const demo = path.resolve(process.argv[4] || path.join(web, 'demo'));

const golden = fs.readFileSync(path.join(source, 'tests/golden/frames.txt'), 'utf8')
  .split('\n').filter((line) => line && !line.startsWith('#'))
  .map((line) => { const [frame, second, scene, hash] = line.split(/\s+/); return { frame: +frame, second, scene, hash }; });
if (golden.length === 0) throw new Error('tests/golden/frames.txt lists no frame');

// The pixels of two pictures that differ: how many, and the first one.
function differingPixels(a, b) {
  let count = 0, first = null;
  for (let i = 0; i < a.width * a.height; ++i) {
    if (a.pixels.readUInt32BE(i * 4) === b.pixels.readUInt32BE(i * 4)) continue;
    if (count++ === 0) first = { x: i % a.width, y: Math.floor(i / a.width) };
  }
  return { count, first };
}

const out = fs.mkdtempSync(path.join(os.tmpdir(), 'zeb-web-golden-'));
const started = Date.now();
execFileSync(process.execPath, [path.join(web, 'zebrender.js'), '--demo', demo,
  '--pick', golden.map((g) => g.frame).join(','), '--out', out + '/', '--ppm'], { stdio: ['ignore', 'ignore', 'inherit'] });
const seconds = (Date.now() - started) / 1000;

let differing = 0, pixels = 0;
const differingFrames = [];
for (const g of golden) {
  const name = String(g.frame).padStart(6, '0');
  const frame = readPicture(path.join(out, name + '.ppm'));
  const hash = fnv1a64(rgbOf(frame.pixels));
  if (hash === g.hash) continue;
  ++differing;
  differingFrames.push(g.frame);
  let detail = '';
  const renderer = path.join(native, 'bin', 'zebrender');
  if (fs.existsSync(renderer)) {
    execFileSync(renderer, ['--demo', path.join(native, 'demo'), '--pick', String(g.frame), '--out', out + '/native/', '--quiet'],
      { stdio: 'ignore' });
    const reference = readPicture(path.join(out, 'native', name + '.png'));
    const { count, first } = differingPixels(frame, reference);
    pixels += count;
    detail = `; ${count} pixels differ from native zebrender's` + (first ? `, the first at (${first.x}, ${first.y})` : '');
  }
  console.log(`frame ${g.frame} (${g.second} s, ${g.scene}): hash ${hash}, expected ${g.hash}${detail}`);
}
const checker = path.join(native, 'bin', 'zebmathcheck');
if (differing > 0 && fs.existsSync(checker)) {
  const log = path.join(out, 'math.log');
  execFileSync(process.execPath, [path.join(web, 'zebrender.js'), '--demo', demo,
    '--pick', differingFrames.join(','), '--math-log', log], { stdio: 'ignore' });
  console.log('math calls of the set-up (frame -1) and of the differing frames whose results differ from SLEEF\'s:');
  try {
    process.stdout.write(execFileSync(checker, [log, '--list', '10']));
  } catch (error) {
    if (error.status !== 1) throw error;
    process.stdout.write(error.stdout);
  }
}
const rendered = golden[golden.length - 1].frame + 1;
console.log(`${golden.length - differing} of ${golden.length} golden frames equal` +
  (differing ? ` (${pixels} pixels differ)` : '') +
  `; ${rendered} frames rendered in ${seconds.toFixed(1)} s (${(rendered / seconds).toFixed(0)} frames/s)`);
if (differing === 0) fs.rmSync(out, { recursive: true, force: true });
else console.log(`frames kept in ${out}`);
process.exit(differing === 0 ? 0 : 1);

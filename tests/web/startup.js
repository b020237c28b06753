// The web module's start-up through build-web/zebrender.js under node: a demo
// ends where its Duration says, on the same frame as native zebrender, and a
// Duration that is no length is named at its line as the native check names it.
//   node tests/web/startup.js build-web build DEMO_FOLDER
// DEMO_FOLDER: the packed example with "Duration = 4" (tests/web/run.sh makes it);
// its native twin is the example in build/demo with the same line.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const [web, native, four] = process.argv.slice(2).map((folder) => path.resolve(folder));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zeb-web-startup-'));
let failures = 0;
function check(good, what) {
  console.log(`${good ? 'ok  ' : 'FAIL'} ${what}`);
  if (!good) ++failures;
}

// The example demo with one more line in [OPTIONS].
function withOption(from, to, line) {
  fs.cpSync(from, to, { recursive: true });
  const ini = path.join(to, 'Engine.ini');
  fs.writeFileSync(ini, fs.readFileSync(ini, 'utf8').replace('[OPTIONS]\n', `[OPTIONS]\n${line}\n`));
}

const frames = (folder) => fs.existsSync(folder) ? fs.readdirSync(folder).sort() : [];

// Duration = 4: ticks 0 to 200 still show (200 ticks read 3.99999991 s).
const webOut = path.join(work, 'web');
const run = spawnSync(process.execPath, [path.join(web, 'zebrender.js'), '--demo', four, '--out', webOut + '/', '--ppm'],
                      { encoding: 'utf8' });
const nativeDemo = path.join(work, 'native-demo');
withOption(path.join(native, 'demo'), nativeDemo, 'Duration = 4');
const nativeOut = path.join(work, 'native');
spawnSync(path.join(native, 'bin', 'zebrender'), ['--demo', nativeDemo, '--out', nativeOut + '/', '--quiet']);
const written = frames(webOut), nativeWritten = frames(nativeOut);
check(run.status === 0 && written.length === 201 && written[written.length - 1] === '000200.ppm' &&
      nativeWritten.length === written.length,
      `Duration = 4: node wrote ${written.length} frames (${written[0]} to ${written[written.length - 1]}), ` +
      `native zebrender ${nativeWritten.length}` + (run.status ? `; status ${run.status}: ${run.stderr}` : ''));

// --profile times the same frames and wiring lines as native zebrender --profile:
// the frame count, then one row per wiring line with its box and drawn frames.
const tableRows = (text) => text.split('\n')
                                .filter((line) => /^\s*\d+\s+\S+\s+\d+\s+[\d.]+\s+[\d.]+\s+[\d.]+%$/.test(line))
                                .map((line) => line.trim().split(/\s+/).slice(0, 3).join(' '))
                                .sort();
const webProfile = spawnSync(process.execPath, [ path.join(web, 'zebrender.js'), '--demo', four, '--profile' ],
                             {encoding : 'utf8'});
const nativeProfile = spawnSync(path.join(native, 'bin', 'zebrender'), [ '--demo', nativeDemo, '--profile', '--quiet' ],
                                {encoding : 'utf8'});
const webRows = tableRows(webProfile.stdout), nativeRows = tableRows(nativeProfile.stdout);
check(webProfile.status === 0 && /^profile: 201 frames rendered/m.test(webProfile.stdout) &&
          !/^\*\* ZEB_BoxBlur::Trace$/m.test(webProfile.stdout) && webRows.length > 0 &&
          webRows.join('\n') === nativeRows.join('\n'),
      `--profile: ${(/^profile: .*$/m.exec(webProfile.stdout) || [ 'no profile line' ])[0]}; ` +
          `${webRows.length} wiring lines, native ${nativeRows.length}` +
          (webRows.join('\n') === nativeRows.join('\n')
               ? ''
               : `\n  node:   ${webRows.join(', ')}\n  native: ${nativeRows.join(', ')}`));

// A Duration that is no length ends the run before a frame, named at its line.
const soon = path.join(work, 'soon');
withOption(four, soon, 'Duration = soon');
fs.writeFileSync(path.join(soon, 'Engine.ini'),
                 fs.readFileSync(path.join(soon, 'Engine.ini'), 'utf8').replace('Duration = 4\n', ''));
const refused = spawnSync(process.execPath, [path.join(web, 'zebrender.js'), '--demo', soon, '--out', path.join(work, 'none') + '/'],
                          { encoding: 'utf8' });
check(refused.status === 1 && refused.stderr.startsWith('Engine.ini:2: error: [OPTIONS] Duration = soon: give seconds') &&
      frames(path.join(work, 'none')).length === 0,
      `Duration = soon is refused: status ${refused.status}, "${refused.stderr.trim()}"`);

fs.rmSync(work, { recursive: true, force: true });
process.exit(failures === 0 ? 0 : 1);

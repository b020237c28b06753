// The page's side of the web player: fetches the packed demo (DEMO.pack, or the
// DEMO/ folder) into the module's files, then runs it as the native player does
// (start picture while the script loads, the fade, which a click or Escape cuts
// short, then the frames to the end of the demo's Duration) on the audio clock,
// with the soundtrack decoded and played by the browser. index.html?frame=N
// renders frames 0 to N at 50 frames a second instead, as zebrender does, and shows
// frame N. A demo that does not load shows its errors, FILE:LINE first, as the
// native check prints them. index.html?sync=ws://HOST:PORT takes the keys, rows
// and pauses of a sync editor over its WebSocket, as zebplayer --sync does.
'use strict';

(() => {
  let TicksPerSecond = null; // the module's, once it is there
  const Width = 512, Height = 256;
  const params = new URLSearchParams(location.search);
  const demoFolder = params.get('demo') || 'demo';
  const stillFrame = params.has('frame') ? Number(params.get('frame')) : null;
  // The page connects to no editor but the one named.
  const syncAddress = params.get('sync');

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const message = document.getElementById('message');
  const info = document.getElementById('info');

  // What the page is doing, for the curious and for tests: the phase, the tick the
  // demo last saw and, once the sound plays, where in the soundtrack it was then.
  // audioSeconds: the audio clock since the click; fadeStartTick, beatZeroTick: the
  // ticks the fade and the engine (with the sound) started at.
  // errorLines: what the page shows of a load error; soundtrackSeconds: the length
  // of the soundtrack as decoded, the demo's with "Duration = music".
  const status = window.zebStatus = {
      phase : 'loading',
      tick : 0,
      audioSeconds : 0,
      fadeStartTick : null,
      beatZeroTick : null,
      soundSeconds : null,
      frames : 0,
      framesPerSecond : 0,
      loadedFrom : null,
      framePeriod : null,
      error : null,
      errorLines : [],
      soundtrackSeconds : null,
      fadeSkipped : false,
      lastFrameTick : null,
      sync : null,
      syncPaused : false,
      syncRow : null,
      syncDropped : null
  };

  function say(text) { message.textContent = text; }

  // The picture in its 16:9 shape, centred in the window.
  function fitCanvas() {
    const width = Math.min(innerWidth, innerHeight * 16 / 9);
    const height = width * 9 / 16;
    Object.assign(canvas.style, { width: `${width}px`, height: `${height}px`,
                                  left: `${(innerWidth - width) / 2}px`, top: `${(innerHeight - height) / 2}px` });
  }
  addEventListener('resize', fitCanvas);
  fitCanvas();

  // A click or Escape during the fade cuts it short, as in the player.
  let skipFade = false;
  addEventListener('click', () => { if (status.phase === 'fade') skipFade = true; });
  addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && status.phase === 'fade') skipFade = true;
    if (event.key === 'f' || event.key === 'F' || event.key === ' ') {
      event.preventDefault();
      if (document.fullscreenElement) document.exitFullscreen();
      else document.documentElement.requestFullscreen().catch(() => {});
    } else if (event.key === 'i' || event.key === 'I') {
      info.style.display = info.style.display === 'block' ? 'none' : 'block';
    }
    // Escape also leaves the full screen, on its own.
  });

  // The module's standard output: the demo's messages. Repeated lines (a box's
  // trace every frame) are shown once; the last lines explain a fatal error.
  const lastLines = [];
  function print(line) {
    if (lastLines[lastLines.length - 1] === line) return;
    lastLines.push(line);
    if (lastLines.length > 20) lastLines.shift();
    console.log(line);
  }

  // A line of the module's as the native check prints it: "FILE:LINE: error: why"
  // for a reason at its place, "error: message" for the message the run ended with;
  // null for the rest (boxes' chatter, the player's own notes).
  const placed = /^([^\s:]+(?::\d+)?): (.*)$/;
  function checkLine(line) {
    if (line.startsWith('Error:')) return `error: ${line.slice(6)}`;
    if (line.startsWith('JPEG ')) return `error: ${line}`;
    const found = placed.exec(line);
    if (!found || found[1] === 'zebplayer') return null;
    return /^(error|warning): /.test(found[2]) ? line : `${found[1]}: error: ${found[2]}`;
  }

  function fail(error) {
    status.phase = 'error';
    status.error = String(error && error.message || error);
    status.errorLines = lastLines.map(checkLine).filter(Boolean);
    say(status.errorLines.length ? status.errorLines.join('\n') : `The demo stopped: ${status.error}`);
    console.error(error);
  }

  // The soundtrack decoded, and its length handed to the module, before the demo
  // opens: "Duration = music" is that length. Null for a silent demo.
  async function decodeSoundtrack() {
    const soundtrack = zeb.UTF8ToString(zeb._ZebWebSoundtrack());
    if (!soundtrack) return null;
    const bytes = zeb.FS.readFile(soundtrack);
    const decoder = new OfflineAudioContext(2, 1, 44100);
    const music = await decoder.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
    status.soundtrackSeconds = music.length / music.sampleRate;
    zeb._ZebWebSoundtrackSeconds(status.soundtrackSeconds);
    return music;
  }

  // Opens the demo; its reasons are on the module's output when it does not open.
  function load(framePeriod) {
    if (zeb._ZebWebLoad(framePeriod) !== 0) throw new Error('the demo does not open');
  }

  let zeb = null;
  function draw() {
    const pointer = zeb._ZebWebPixels();
    context.putImageData(new ImageData(new Uint8ClampedArray(zeb.HEAPU8.buffer, pointer, Width * Height * 4),
                                       Width, Height), 0, 0);
  }

  function writeFile(name, bytes) {
    const target = `/demo/${name}`;
    zeb.FS.mkdirTree(target.slice(0, target.lastIndexOf('/')));
    zeb.FS.writeFile(target, bytes);
  }

  // The packed demo in one file (DEMO.pack, zebwebpack): "ZEBPACK 1", then per
  // file a "size name" line and its bytes, gzip-compressed. False when the site
  // has none (or the browser cannot decompress it), for the folder to be used.
  async function fetchPack() {
    if (typeof DecompressionStream !== 'function') return false;
    const response = await fetch(`${demoFolder}.pack`);
    if (!response.ok) return false;
    say('Loading the demo…');
    const bytes = new Uint8Array(await new Response(response.body.pipeThrough(new DecompressionStream('gzip')))
      .arrayBuffer());
    const line = (from) => {
      const end = bytes.indexOf(10, from);
      if (end < 0) throw new Error(`${demoFolder}.pack is cut short`);
      return { text: new TextDecoder().decode(bytes.subarray(from, end)), next: end + 1 };
    };
    let { text, next } = line(0);
    if (text !== 'ZEBPACK 1') throw new Error(`${demoFolder}.pack is not a packed demo`);
    while (next < bytes.length) {
      ({ text, next } = line(next));
      const size = Number(text.slice(0, text.indexOf(' ')));
      if (!Number.isInteger(size) || size < 0 || next + size > bytes.length)
        throw new Error(`${demoFolder}.pack: bad entry "${text}"`);
      writeFile(text.slice(text.indexOf(' ') + 1), bytes.subarray(next, next + size));
      next += size;
    }
    return true;
  }

  // Every file of the packed demo folder, as files.txt lists them.
  async function fetchFolder() {
    const listing = await fetch(`${demoFolder}/files.txt`);
    if (!listing.ok) throw new Error(`${demoFolder}/files.txt: ${listing.status} ${listing.statusText}`);
    const files = (await listing.text()).split('\n').filter(Boolean)
      .map((line) => line.slice(line.indexOf(' ') + 1));
    let done = 0;
    await Promise.all(files.map(async (name) => {
      const response = await fetch(`${demoFolder}/${name.split('/').map(encodeURIComponent).join('/')}`);
      if (!response.ok) throw new Error(`${demoFolder}/${name}: ${response.status} ${response.statusText}`);
      writeFile(name, new Uint8Array(await response.arrayBuffer()));
      say(`Loading ${++done} / ${files.length}`);
    }));
  }

  // The demo's files into /demo, then into it.
  async function fetchDemo() {
    if (await fetchPack()) {
      status.loadedFrom = `${demoFolder}.pack`;
    } else {
      await fetchFolder();
      status.loadedFrom = `${demoFolder}/`;
    }
    zeb.FS.chdir('/demo');
  }

  const nextPaint = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

  // Frames 0 to N at tick k each, in slices that let the page breathe; then frame N.
  async function renderStill(last) {
    await decodeSoundtrack();
    load(1 / TicksPerSecond);
    zeb._ZebWebLoadScript();
    zeb._ZebWebStart();
    const started = performance.now();
    for (let k = 0; k <= last; ++k) {
      zeb._ZebWebSetTicks(k);
      if (!zeb._ZebWebFrame()) throw new Error(`the demo ends before frame ${last}`);
      status.tick = k;
      if (k % 200 === 199) { say(`Rendering frame ${k + 1} / ${last + 1}`); await nextPaint(); }
    }
    status.framesPerSecond = (last + 1) / ((performance.now() - started) / 1000);
    draw();
    say('');
    status.frames = last + 1;
    status.phase = 'still';
    document.title = `Zebrane: frame ${last}`;
  }

  // The display's refresh period, from the animation frames' spacing (the median of
  // a dozen); boxes that move by a step per frame read it while the script loads.
  async function displayPeriod() {
    const stamps = [];
    for (let i = 0; i < 13; ++i) stamps.push(await new Promise((resolve) => requestAnimationFrame(resolve)));
    const gaps = stamps.slice(1).map((stamp, i) => stamp - stamps[i]).sort((a, b) => a - b);
    const period = gaps[gaps.length >> 1] / 1000;
    return period >= 1 / 240 && period <= 1 / 24 ? period : 1 / 60;
  }

  // The live run. The clock is the audio clock: the context time of the sound
  // being heard now, in ticks since the click.
  async function play() {
    status.framePeriod = await displayPeriod();
    const music = await decodeSoundtrack();
    load(status.framePeriod);
    draw();
    say('Loading the demo…');
    await nextPaint();
    zeb._ZebWebLoadScript(); // boxes build their tables behind the start picture
    status.phase = 'ready';
    say('Click to play (a click or Escape then skips the fade)\nF: full screen   Escape: leave it   I: timing');
    await new Promise((resolve) => addEventListener('click', resolve, { once: true }));
    say('');

    const audio = new AudioContext();
    await audio.resume();
    const heard = () => {
      const stamp = audio.getOutputTimestamp ? audio.getOutputTimestamp().contextTime : undefined;
      return stamp > 0 ? stamp : audio.currentTime;
    };
    const origin = heard();
    const ticksNow = () => Math.max(0, Math.floor((heard() - origin) * TicksPerSecond));

    status.phase = 'fade';
    const fadeStart = status.fadeStartTick = ticksNow();
    let source = null;
    // The sound from demo second from on, or none (from < 0).
    const playSound = (from) => {
        if (source) source.stop();
        source = null;
        if (!music || from < 0) return;
        source = new AudioBufferSourceNode(audio, {buffer : music});
        source.connect(audio.destination);
        source.start(0, from);
    };

    // The sync editor: the greeting as text, then one command a binary message
    // each way; what the commands do is the module's. Absent or lost, it is tried
    // again every second.
    let editor = null;
    const sendCommands = () => {
        for (let size; editor && editor.readyState === WebSocket.OPEN && (size = zeb._ZebWebSyncNext()) > 0;) {
            const at = zeb._ZebWebSyncOutput();
            editor.send(zeb.HEAPU8.slice(at, at + size));
        }
    };
    const connectEditor = () => {
        let socket;
        try {
            socket = new WebSocket(syncAddress);
        } catch (error) {
            status.sync = 'refused';
            say(`?sync=${syncAddress}: ${error.message}`);
            return;
        }
        socket.binaryType = 'arraybuffer';
        editor = socket;
        socket.onopen = () => socket.send(zeb.UTF8ToString(zeb._ZebWebSyncGreeting()));
        socket.onmessage = (event) => {
            if (editor !== socket) return;
            const bytes = typeof event.data === 'string' ? new TextEncoder().encode(event.data)
                                                         : new Uint8Array(event.data);
            zeb.HEAPU8.set(bytes.subarray(0, zeb._ZebWebSyncInputBytes()), zeb._ZebWebSyncInput());
            const result = zeb._ZebWebSyncReceive(bytes.length);
            if (result === 1) {
                status.sync = 'connected';
                say(`The sync editor at ${syncAddress} is connected`);
            } else if (result < 0) {
                status.syncDropped = zeb.UTF8ToString(zeb._ZebWebSyncWhy());
                socket.close();
                socket.onclose();
            }
            sendCommands();
        };
        socket.onclose = () => {
            if (editor !== socket) return;
            editor = null;
            zeb._ZebWebSyncLost();
            say(status.sync === 'connected'
                    ? `Lost the sync editor at ${syncAddress}` +
                          (status.syncDropped ? ` (${status.syncDropped})` : '') + '; trying again every second'
                                              : `No sync editor at ${syncAddress}; trying again every second`);
            status.sync = 'absent';
            setTimeout(connectEditor, 1000);
        };
    };
    // Before each frame of the demo: the editor's pause held, its move heard.
    const syncBeforeFrame = () => {
        if (!syncAddress) return true;
        const from = zeb._ZebWebSyncBeforeFrame();
        if (from !== -1) playSound(from);
        status.syncPaused = zeb._ZebWebSyncPaused() === 1;
        status.syncRow = zeb._ZebWebSyncRow();
        return true;
    };
    let shownFrames = 0, rateSince = performance.now();
    const step = () => {
      try {
        const tick = ticksNow();
        status.tick = tick;
        status.audioSeconds = heard() - origin;
        zeb._ZebWebSetTicks(tick);
        if (status.phase === 'fade') {
          if (skipFade) zeb._ZebWebEndFade();
          if (skipFade || zeb._ZebWebFade(tick - fadeStart) === 0) {
            // The engine starts now: the beat clock's zero is this tick, and the
            // sound is scheduled so that its first sample is heard at it.
            zeb._ZebWebStart();
            status.beatZeroTick = tick;
            status.phase = 'demo';
            if (syncAddress) connectEditor();
            if (music) {
              source = new AudioBufferSourceNode(audio, { buffer: music });
              source.connect(audio.destination);
              const when = audio.currentTime + 0.05;
              source.start(when, when - (origin + tick / TicksPerSecond));
            }
            // Cut short, the fade's picture gives way to the demo's first frame at once.
            if (skipFade) zeb._ZebWebFrame();
            status.fadeSkipped = skipFade;
          }
        } else if (syncBeforeFrame() && zeb._ZebWebFrame()) {
            status.lastFrameTick = tick;
            sendCommands();
        } else {
            status.phase = 'end';
            if (source) source.stop();
            say('The end');
            return;
        }
        if (status.beatZeroTick !== null) status.soundSeconds = heard() - origin - status.beatZeroTick / TicksPerSecond;
        draw();
        ++status.frames;
        if (++shownFrames === 30) {
          status.framesPerSecond = shownFrames / ((performance.now() - rateSince) / 1000);
          shownFrames = 0;
          rateSince = performance.now();
        }
        info.textContent = `${status.phase}  tick ${tick}  ${status.framesPerSecond.toFixed(1)} frames/s` +
          (status.soundSeconds !== null ? `  sound ${status.soundSeconds.toFixed(3)} s` +
           `  demo ${((tick - status.beatZeroTick) / TicksPerSecond).toFixed(2)} s` : '');
        requestAnimationFrame(step);
      } catch (error) {
        if (source) source.stop();
        fail(error);
      }
    };
    requestAnimationFrame(step);
  }

  ZebPlayerModule({ print, printErr: print }).then(async (module) => {
    zeb = module;
    TicksPerSecond = zeb._ZebWebTicksPerSecond();
    try {
      await fetchDemo();
      if (stillFrame !== null) {
        if (!Number.isInteger(stillFrame) || stillFrame < 0) throw new Error('?frame= takes a frame number');
        await renderStill(stillFrame);
      } else {
        await play();
      }
    } catch (error) {
      fail(error);
    }
  }, fail);
})();

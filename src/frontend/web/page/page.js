// Trelloquin's page: loads the program (trelloquin.js and .wasm, built from the same C++ as
// the window), gives it the pictures, the keyboard, taps and the page's clock, and shows
// what it hands back: frames on the canvas, the speaker through an AudioWorklet, standard
// output in the panel under the canvas. The address chooses the program's arguments:
// ?c for the two-colour display, ?-greet for the greeting; ?test is the test mode.
"use strict";
(() => {
  const $ = (id) => document.getElementById(id);
  const game = $("game"), stage = $("stage"), canvas = $("screen"), notice = $("notice"), terminalPanel = $("terminal");

  const kLogLimit = 5000;  // entries kept in each of the logs below
  const state = {
    module: null,
    running: false,
    testMode: false,
    args: [],
    status: null,  // the last run's exit status
    firstFrameMs: null,  // page clock (ms from navigation) of the first frame shown
    stdout: [],  // every byte the program wrote, for the test mode
    typed: [],  // [emulated ms, ascii, scan] of keys the program was given
    speaker: [],  // {emuMs, dueMs, on, frequency, line} as the program changed the speaker
    heard: [],  // {emuMs, frame, receivedFrame, tied, inTime} as the worklet placed each change
    frames: [],  // [page ms, emulated ms] of the frames shown
    shots: [],  // pictures taken for a scripted run
  };
  const keep = (log, entry) => { log.push(entry); if (log.length > kLogLimit) log.splice(0, log.length - kLogLimit); };

  function say(text) { notice.textContent = text; }

  // ---- the address --------------------------------------------------------------------

  // Bare words that the program acts on are its arguments; "test" is the page's own.
  function readAddress() {
    for (const [name, value] of new URLSearchParams(location.search)) {
      if (value === "" && name === "test") {
        state.testMode = true;
      } else if (value === "" && (name.startsWith("c") || name === "-greet")) {
        state.args.push(name);
      } else {
        console.warn(`Trelloquin: ignoring the unknown address parameter "${value === "" ? name : name + "=" + value}"`);
      }
    }
  }

  // ---- the display -----------------------------------------------------------------------

  // The canvas fills the largest 4:3 frame in the stage; its own pixels are the picture
  // enlarged by whole factors (sharp and even), and the browser reduces that smoothly to
  // the frame, as the window does.
  const native = Object.assign(document.createElement("canvas"), { width: 0, height: 0 });  // the picture at its own size
  const nativeContext = native.getContext("2d");
  const screenContext = canvas.getContext("2d", { alpha: false });
  let picture = null;  // ImageData over the program's memory
  let frame = { width: 0, height: 0 };  // device pixels

  function layout() {
    const width = stage.clientWidth, height = stage.clientHeight;
    let w = width, h = height;
    if (w * 3 > h * 4) w = Math.floor(h * 4 / 3); else h = Math.floor(w * 3 / 4);
    Object.assign(canvas.style, { width: `${w}px`, height: `${h}px`, left: `${Math.floor((width - w) / 2)}px`,
                                  top: `${Math.floor((height - h) / 2)}px` });
    const ratio = window.devicePixelRatio || 1;
    frame = { width: Math.max(1, Math.round(w * ratio)), height: Math.max(1, Math.round(h * ratio)) };
    if (native.width > 0) enlarge(0, native.height);
  }

  // Copies picture rows first .. first + rows - 1 onto the canvas, enlarged by whole factors.
  function enlarge(first, rows) {
    const across = Math.min(16, Math.max(1, Math.ceil(frame.width / native.width)));
    const down = Math.min(16, Math.max(1, Math.ceil(frame.height / native.height)));
    if (canvas.width !== native.width * across || canvas.height !== native.height * down) {
      canvas.width = native.width * across;
      canvas.height = native.height * down;
      first = 0;
      rows = native.height;
    }
    if (rows <= 0) return;
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(native, 0, first, native.width, rows, 0, first * down, canvas.width, rows * down);
  }

  function present(pixels, width, height, first, rows, emuMs, shot) {
    if (native.width !== width || native.height !== height) {
      native.width = width;
      native.height = height;
      first = 0;
      rows = height;
    }
    if (!picture || picture.data.buffer !== pixels.buffer || picture.data.byteOffset !== pixels.byteOffset ||
        picture.width !== width) {
      picture = new ImageData(new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length), width, height);
    }
    if (rows > 0) nativeContext.putImageData(picture, 0, 0, 0, first, width, rows);
    enlarge(first, rows);
    const now = performance.now();
    if (state.firstFrameMs === null) {
      state.firstFrameMs = now;
      setTimeout(() => audio.open(), 0);  // not before: making the audio graph holds the page up
    }
    keep(state.frames, [now, emuMs]);
    if (shot) state.shots.push({ ms: emuMs, width, height, rgb: readPicture() });
  }

  // The picture as the canvas holds it, as RGB bytes in base64.
  function readPicture() {
    const rgba = nativeContext.getImageData(0, 0, native.width, native.height).data;
    let text = "";
    for (let i = 0; i < rgba.length; i += 4) text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    return btoa(text);
  }

  // A PNG of the display at 4:3 with whole factors, as the window saves it.
  function screenshot() {
    if (native.width === 0) return;
    const shot = document.createElement("canvas");
    shot.width = native.width * 5;
    shot.height = native.height * (native.width === 320 ? 6 : 12);
    const context = shot.getContext("2d");
    context.imageSmoothingEnabled = false;
    context.drawImage(native, 0, 0, shot.width, shot.height);
    const stamp = new Date();
    const two = (n) => String(n).padStart(2, "0");
    const name = `trelloquin-${stamp.getFullYear()}${two(stamp.getMonth() + 1)}${two(stamp.getDate())}-` +
                 `${two(stamp.getHours())}${two(stamp.getMinutes())}${two(stamp.getSeconds())}.png`;
    shot.toBlob((blob) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, "image/png");
  }

  // Fullscreen takes the picture and the buttons under it (a phone still has Esc and ?).
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (game.requestFullscreen) {
      game.requestFullscreen().catch(() => {});
    }
  }

  // ---- standard output ---------------------------------------------------------------------

  // The panel shows the output as a terminal would: CR to the line's start, LF down a line.
  const terminal = { lines: [""], column: 0 };

  function writeStdout(bytes) {
    for (const byte of bytes) {
      state.stdout.push(byte);
      const lines = terminal.lines;
      if (byte === 13) {
        terminal.column = 0;
      } else if (byte === 10) {
        lines.push("");
        if (lines.length > 500) lines.shift();
      } else if (byte === 8) {
        terminal.column = Math.max(0, terminal.column - 1);
      } else if (byte >= 32 || byte === 9) {
        let line = lines[lines.length - 1].padEnd(terminal.column, " ");
        line = line.slice(0, terminal.column) + String.fromCharCode(byte) + line.slice(terminal.column + 1);
        lines[lines.length - 1] = line;
        terminal.column += 1;
      }
    }
    terminalPanel.textContent = terminal.lines.join("\n");
    terminalPanel.scrollTop = terminalPanel.scrollHeight;
  }

  // ---- sound ---------------------------------------------------------------------------------

  // The speaker's changes go to an AudioWorklet that renders the window's band-limited
  // square wave (speaker.wasm) and places each change on its own sample clock.
  const audio = {
    context: null,
    node: null,
    started: false,

    speakerWasm: null,  // the renderer's module, fetched with the page

    supported: () => Boolean((window.AudioContext || window.webkitAudioContext) && window.AudioWorkletNode),

    async open() {
      if (!this.supported()) return;
      const AudioContextClass = window.AudioContext || window.webkitAudioContext;
      try {
        // made now and only resumed at the first key or tap: making it then would stall the game
        this.context = new AudioContextClass({ latencyHint: "interactive" });
        await this.context.audioWorklet.addModule("speaker-worklet.js");
        this.node = new AudioWorkletNode(this.context, "trelloquin-speaker", {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
          processorOptions: { wasm: await this.speakerWasm },
        });
        this.node.port.onmessage = (event) => {
          for (const [emuMs, frame, receivedFrame, tied, inTime] of event.data) {
            keep(state.heard, { emuMs, frame, receivedFrame, tied, inTime });
          }
        };
        this.node.connect(this.context.destination);
      } catch (error) {
        console.warn(`Trelloquin: no sound (${error.message || error})`);
        this.context = this.node = null;
      }
    },

    // The first key or tap: browsers let a page sound only after one.
    start() {
      this.started = true;
      if (this.context && this.context.state === "suspended" && !document.hidden) this.context.resume();
    },

    pause(hidden) {
      if (!this.context) return;
      if (hidden) this.context.suspend();
      else if (this.started) this.context.resume();
    },

    waiting: [],  // changes since the program last yielded

    change(dueMs, on, frequency, emuMs) {
      if (this.node) this.waiting.push([dueMs, on ? 1 : 0, frequency, emuMs]);
    },

    // Sends the changes gathered while the program ran, as it yields: one message a frame.
    flush() {
      if (this.waiting.length === 0) return;
      this.node.port.postMessage({ sent: performance.now(), changes: this.waiting });
      this.waiting = [];
    },
  };

  // ---- the program's clock and its yields ---------------------------------------------------

  // The program yields here when it runs ahead of real time: until the browser's next frame
  // while the display changes, for a while on a waiting screen. A key or tap ends the yield
  // at once. While the tab is hidden the yield does not end, so emulated time stands still.
  const frameClock = { last: 0, interval: 1000 / 60 };
  let wake = null;
  let hiddenWaiter = null;
  let hides = 0;  // times the tab was hidden
  const immediate = new MessageChannel();
  let immediateResolve = null;
  immediate.port1.onmessage = () => { const resolve = immediateResolve; immediateResolve = null; resolve(0); };

  // When the browser draws its next frame, on the page's clock.
  function nextFrame() {
    const now = performance.now();
    if (frameClock.last > now - 1000) {
      return frameClock.last + Math.ceil((now - frameClock.last) / frameClock.interval + 0.001) * frameClock.interval;
    }
    return now + frameClock.interval;
  }

  function onAnimationFrame(time) {
    const delta = time - frameClock.last;
    if (delta > 4 && delta < 50) frameClock.interval += 0.1 * (delta - frameClock.interval);
    frameClock.last = time;
  }

  function pageSleep(ms, atFrame) {
    audio.flush();
    if (ms <= 0 && !document.hidden) {
      return new Promise((resolve) => { immediateResolve = resolve; immediate.port2.postMessage(0); });
    }
    const until = performance.now() + ms, hidesBefore = hides;
    return new Promise((resolve) => {
      let request = 0, timer = 0;
      const finish = () => {
        cancelAnimationFrame(request);
        clearTimeout(timer);
        wake = null;
        if (document.hidden) {
          hiddenWaiter = () => resolve(1);
        } else {
          resolve(hides !== hidesBefore ? 1 : 0);
        }
      };
      const onFrame = (time) => {
        onAnimationFrame(time);
        if (until - time > frameClock.interval / 2 && !document.hidden) {
          request = requestAnimationFrame(onFrame);  // more than a frame away
        } else {
          finish();
        }
      };
      if (atFrame) request = requestAnimationFrame(onFrame);
      else timer = setTimeout(finish, ms);
      wake = finish;
    });
  }

  document.addEventListener("visibilitychange", () => {
    if (document.hidden) ++hides;
    audio.pause(document.hidden);
    if (!document.hidden && hiddenWaiter) {
      const resume = hiddenWaiter;
      hiddenWaiter = null;
      resume();
    }
  });

  function wakeProgram() { if (wake) wake(); }

  // ---- keys, taps and buttons -----------------------------------------------------------------

  const encoder = new TextEncoder();

  // Writes zero-terminated strings into the program's text buffer.
  function passText(...strings) {
    const module = state.module;
    const start = module._web_text(), size = module._web_text_size();
    let at = start;
    for (const text of strings) {
      const room = start + size - at - 1;
      const { written } = encoder.encodeInto(text, module.HEAPU8.subarray(at, at + Math.max(0, room)));
      module.HEAPU8[at + written] = 0;
      at += written + 1;
    }
  }

  function onKeyDown(event) {
    if (!state.module || state.testMode || !state.running) return;  // "Start again" takes Enter
    passText(event.code || "", event.key || "");
    const altGraph = event.getModifierState ? event.getModifierState("AltGraph") : false;
    const meaning = state.module._web_key(event.ctrlKey, event.altKey, event.metaKey, altGraph, event.repeat);
    if (meaning === 0) return;
    event.preventDefault();
    if (meaning === 1) {
      audio.start();
      wakeProgram();
    } else if (meaning === 2) {
      toggleFullscreen();
    } else if (meaning === 3) {
      screenshot();
    }
  }

  function onCanvasPointer(event) {
    if (!state.module || state.testMode || !state.running || !event.isPrimary || event.button > 0) return;
    event.preventDefault();
    audio.start();
    const box = canvas.getBoundingClientRect();
    const x = (event.clientX - box.left) / box.width * 320, y = (event.clientY - box.top) / box.height * 200;
    state.module._web_tap(x, y);
    wakeProgram();
  }

  function typeNamed(name) {
    if (!state.module || state.testMode || !state.running) return;
    audio.start();
    passText(name);
    state.module._web_type_named();
    wakeProgram();
  }

  function wireControls() {
    window.addEventListener("keydown", onKeyDown, true);
    canvas.addEventListener("pointerdown", onCanvasPointer);
    canvas.addEventListener("contextmenu", (event) => event.preventDefault());
    const buttons = { esc: () => typeNamed("Esc"), credits: () => typeNamed("?"), fullscreen: toggleFullscreen,
                      screenshot, again: () => startRun() };
    for (const [id, action] of Object.entries(buttons)) {
      const button = $(id);
      button.addEventListener("mousedown", (event) => event.preventDefault());  // the keyboard stays with the game
      button.addEventListener("click", () => { button.blur(); action(); });
    }
    new ResizeObserver(layout).observe(stage);
    window.addEventListener("resize", layout);
  }

  // ---- running the program ------------------------------------------------------------------------

  async function startRun() {
    $("again").hidden = true;
    $("ended").textContent = "";
    state.running = true;
    state.stdout = [];
    const status = await state.module.ccall("web_run", "number", ["string"], [state.args.join(" ")], { async: true });
    state.running = false;
    audio.flush();
    state.status = status;
    $("ended").textContent = `The program ended (exit status ${status}).`;
    $("again").hidden = false;
    if (!state.testMode) $("again").focus();
    return status;
  }

  // The test mode: a scripted run, as trelloquin-headless runs it.
  async function runScript({ args = state.args, keys = "", shots = [], until = -1 } = {}) {
    if (state.running) throw new Error("a run is in progress");
    const problem = state.module.ccall("web_prepare_script", "string", ["string", "string", "number"],
                                       [keys, shots.join(" "), until]);
    if (problem) throw new Error(`key script: ${problem}`);
    state.shots = [];
    state.speaker = [];
    const saved = state.args;
    state.args = args;
    let status;
    try {
      status = await startRun();
    } finally {
      state.args = saved;
    }
    return { status, stdout: String.fromCharCode(...state.stdout), shots: state.shots,
             sound: state.speaker.map((change) => change.line) };
  }

  async function fetchBytes(name) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    return new Uint8Array(await response.arrayBuffer());
  }

  async function main() {
    if (location.protocol === "file:") {
      say("This page must be served over http: a browser does not run it from a file. " +
          "Run scripts/web, or put the folder on any web server.");
      return;
    }
    if (typeof WebAssembly !== "object" || typeof createTrelloquin !== "function") {
      say("This browser cannot run WebAssembly, which the game needs.");
      return;
    }
    readAddress();
    if (!audio.supported()) say("This browser has no Web Audio: the game plays without sound.");
    layout();
    const pictures = ["all.bmp", "screen.bmp"].map((name) => fetchBytes(name).then((bytes) => [name, bytes],
                                                                                   () => [name, null]));
    audio.speakerWasm = fetch("speaker.wasm").then((response) => response.arrayBuffer());
    let module;
    try {
      module = await createTrelloquin({
        pageSleep,
        nextFrame,
        onPresent: present,
        onStdout: writeStdout,
        onSpeaker: (dueMs, on, frequency, line) => {
          const emuMs = Number(line.slice(0, line.indexOf(" ")));
          keep(state.speaker, { emuMs, dueMs, on, frequency, line });
          if (dueMs >= 0) audio.change(dueMs, on, frequency, emuMs);
        },
        onTyped: (emuMs, ascii, scan) => keep(state.typed, [emuMs, ascii, scan]),
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
      });
    } catch (error) {
      say(`The game could not start: ${error.message || error}`);
      return;
    }
    // The pictures go where the program looks for them; a missing one is the program's own
    // "cannot open", as on a PC.
    module.FS.mkdir("/game");
    for (const [name, bytes] of await Promise.all(pictures)) {
      if (bytes) module.FS.writeFile(`/game/${name}`, bytes);
    }
    state.module = module;
    wireControls();
    if (state.testMode) {
      window.trelloquin.test = { run: runScript };
    } else {
      startRun().catch((error) => {
        say(`The game stopped: ${error.message || error}`);
        throw error;
      });
    }
  }

  // The small "about" line in the bar: the page's version.
  import("./version.js").then(({ version }) => { $("about").textContent = `Trelloquin ${version}`; }, () => {});

  window.trelloquin = {
    // What the page saw, for the browser tests and the benchmark.
    log: () => ({ now: state.module ? state.module._web_emulated_ms() : 0,
                  mode: state.module ? state.module._web_video_mode() : 3, running: state.running, status: state.status, firstFrameMs: state.firstFrameMs,
                  stdout: String.fromCharCode(...state.stdout), typed: state.typed, speaker: state.speaker,
                  heard: state.heard, frames: state.frames,
                  audio: audio.context ? { state: audio.context.state, sampleRate: audio.context.sampleRate } : null }),
    picture: () => (native.width ? { width: native.width, height: native.height, rgb: readPicture() } : null),
    ready: main(),
  };
})();

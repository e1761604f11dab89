// Trelloquin's page: loads the program (trelloquin.js and .wasm, built from the same C++ as
// the window), gives it the pictures, the keyboard, taps and the page's clock, and shows
// what it hands back: frames on the canvas, the speaker through an AudioWorklet, standard
// output in the panel under the canvas. index.html loads this module only over http.
import { readAddress } from "./address.js";
import { audio } from "./audio.js";
import { nextFrame, pageSleep } from "./clock.js";
import { openDisplay, pictureSize, present, readPicture, screenshot, toggleFullscreen } from "./display.js";
import { typeNamed, wireControls } from "./input.js";
import { keep, seen } from "./log.js";
import { openPads } from "./pad.js";
import { program, runProgram } from "./program.js";
import { currentReplay, keySeen, openReplays } from "./replay.js";
import { writeStdout } from "./terminal.js";
import { openTestMode } from "./test-mode.js";
import { version } from "./version.js";

const notice = document.getElementById("notice");
document.getElementById("about").textContent = `Trelloquin ${version}`;  // the small "about" line
const say = (text) => { notice.textContent = text; };

async function fetchBytes(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

// trelloquin.js is a classic script loaded with the page; it has run by DOMContentLoaded.
async function loaded() {
  if (document.readyState === "loading") {
    await new Promise((resolve) => document.addEventListener("DOMContentLoaded", resolve, { once: true }));
  }
}

// The service worker keeps the page for offline visits (never in the test mode).
function keepOffline() {
  if (!("serviceWorker" in navigator)) return;
  navigator.serviceWorker.register("service-worker.js").catch((error) => {
    console.warn(`Trelloquin: the page is not kept for offline play (${error.message || error})`);
  });
}

// A player's run, and another when the player asks.
function play(args) {
  runProgram(args).catch((error) => {
    say(`The game stopped: ${error.message || error}`);
    throw error;
  });
}

async function main() {
  await loaded();
  if (typeof WebAssembly !== "object" || typeof createTrelloquin !== "function") {
    say("This browser cannot run WebAssembly, which the game needs.");
    return;
  }
  const address = readAddress(location.search);
  program.testMode = address.testMode;
  if (!audio.supported()) say("This browser has no Web Audio: the game plays without sound.");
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
        keep(seen.speaker, { emuMs, dueMs, on, frequency, line });
        if (dueMs >= 0) audio.change(dueMs, on, frequency, emuMs);
      },
      onTyped: (emuMs, ascii, scan) => {
        keep(seen.typed, [emuMs, ascii, scan]);
        keySeen();
      },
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
  program.module = module;
  openDisplay(() => {  // not before the first frame: both hold the page up
    audio.open();
    if (!program.testMode) keepOffline();
  });
  const buttons = { esc: () => typeNamed("Esc"), credits: () => typeNamed("?"), fullscreen: toggleFullscreen,
                    screenshot, again: () => play(address.args) };
  if (!program.testMode) openReplays(buttons);
  wireControls(buttons);
  openPads();
  if (program.testMode) {
    window.trelloquin.test = openTestMode(address.args);
  } else {
    play(address.args);
  }
}

window.trelloquin = {
  // What the page saw, for the browser tests and the benchmark.
  log: () => ({ now: program.module ? program.module._web_emulated_ms() : 0,
                mode: program.module ? program.module._web_video_mode() : 3, running: program.running,
                status: program.status, firstFrameMs: seen.firstFrameMs, stdout: String.fromCharCode(...seen.stdout),
                typed: seen.typed, speaker: seen.speaker, heard: seen.heard, frames: seen.frames,
                audio: audio.context ? { state: audio.context.state, sampleRate: audio.context.sampleRate } : null }),
  replay: currentReplay,
  // The picture on the canvas and the emulated millisecond it shows.
  shown: () => (seen.frames.length ? { ms: seen.frames[seen.frames.length - 1][1], ...pictureSize(), rgb: readPicture() }
                                   : null),
  picture: () => (pictureSize().width ? { ...pictureSize(), rgb: readPicture() } : null),
  ready: null,
};
window.trelloquin.ready = main();

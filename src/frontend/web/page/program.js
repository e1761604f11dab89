// The program (trelloquin.js and .wasm, built from the same C++ as the window) and its runs.
import { audio } from "./audio.js";
import { seen } from "./log.js";

export const program = {
  module: null,  // the loaded program
  running: false,
  status: null,  // the last run's exit status
  testMode: false,  // the page runs scripts for the tests, never a player's game
  playback: false,  // the run plays a replay back
  run: null,  // the run in progress (a promise of its exit status)
  onEnd: () => {},  // called after each run
};

const ended = document.getElementById("ended"), again = document.getElementById("again");
const game = document.getElementById("game");  // its data-state, running or ended, chooses what the layout shows

// Runs the program once with these arguments (a replay prepared before brings its own);
// resolves to its exit status.
export function runProgram(args, { playback = false } = {}) {
  program.run = (async () => {
    again.hidden = true;
    ended.textContent = "";
    program.running = true;
    game.dataset.state = "running";
    program.playback = playback;
    seen.stdout = [];
    const status = await program.module.ccall("web_run", "number", ["string"], [args.join(" ")], { async: true });
    program.running = false;
    game.dataset.state = "ended";
    audio.flush();
    program.status = status;
    ended.textContent = playback ? `The replay ended (exit status ${status}).` : `The program ended (exit status ${status}).`;
    again.hidden = false;
    if (!program.testMode) again.focus();
    program.onEnd();
    return status;
  })();
  return program.run;
}

// Ends the run in progress at its next emulated millisecond, and waits for it.
export async function stopProgram(wake) {
  if (!program.running) return;
  program.module._web_stop();
  wake();
  await program.run;
}

const encoder = new TextEncoder();

// Writes zero-terminated strings into the program's text buffer.
export function passText(...strings) {
  const module = program.module;
  const start = module._web_text(), size = module._web_text_size();
  let at = start;
  for (const text of strings) {
    const room = start + size - at - 1;
    const { written } = encoder.encodeInto(text, module.HEAPU8.subarray(at, at + Math.max(0, room)));
    module.HEAPU8[at + written] = 0;
    at += written + 1;
  }
}

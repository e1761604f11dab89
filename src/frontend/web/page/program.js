// The program (trelloquin.js and .wasm, built from the same C++ as the window) and its runs.
import { audio } from "./audio.js";
import { seen } from "./log.js";

export const program = {
  module: null,  // the loaded program
  running: false,
  status: null,  // the last run's exit status
  testMode: false,  // the page runs scripts for the tests, never a player's game
};

const ended = document.getElementById("ended"), again = document.getElementById("again");

// Runs the program once with these arguments; resolves to its exit status.
export async function runProgram(args) {
  again.hidden = true;
  ended.textContent = "";
  program.running = true;
  seen.stdout = [];
  const status = await program.module.ccall("web_run", "number", ["string"], [args.join(" ")], { async: true });
  program.running = false;
  audio.flush();
  program.status = status;
  ended.textContent = `The program ended (exit status ${status}).`;
  again.hidden = false;
  if (!program.testMode) again.focus();
  return status;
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

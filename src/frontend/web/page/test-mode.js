// The page's test mode (?test): scripted runs as trelloquin-headless runs them, keys at
// emulated milliseconds and pictures taken at others, as fast as the program goes. No
// player's key, tap or button reaches these runs.
import { seen } from "./log.js";
import { program, runProgram } from "./program.js";

async function runScript({ args = [], keys = "", shots = [], until = -1 } = {}) {
  if (program.running) throw new Error("a run is in progress");
  const problem = program.module.ccall("web_prepare_script", "string", ["string", "string", "number"],
                                       [keys, shots.join(" "), until]);
  if (problem) throw new Error(`key script: ${problem}`);
  seen.shots = [];
  seen.speaker = [];
  const status = await runProgram(args);
  return { status, stdout: String.fromCharCode(...seen.stdout), shots: seen.shots,
           sound: seen.speaker.map((change) => change.line) };
}

// What the tests call: window.trelloquin.test.run({args, keys, shots, until}).
export function openTestMode(defaultArgs) {
  return { run: (script = {}) => runScript({ args: defaultArgs, ...script }) };
}

// Replays in the page, in the window's file format: the player's last session is kept in
// the browser's storage (and taken up again on the next visit), the Replay button downloads
// it, and a replay file chosen with "Play a replay" or dropped on the page plays back as
// trelloquin-replay plays it: the player's own keys play no part, and Esc ends it.
import { wakeProgram } from "./clock.js";
import { datedName, download } from "./files.js";
import { program, runProgram, stopProgram } from "./program.js";

const kStorageKey = "trelloquin.last-replay";
const kMaxReplayBytes = 1 << 20;  // a bigger file is no replay the page plays
const kSaveAfterMs = 500;  // a key's replay is kept this long after it is typed
const message = document.getElementById("message");
let saveTimer = 0;
let told = false;  // the player was told that replays are not kept
const tell = (text) => { message.textContent = text; };

// The player's current or last run as a replay's text; "" when there is none.
export function currentReplay() {
  const module = program.module;
  return module ? module.UTF8ToString(module._web_replay()) : "";
}

function storage() {
  try {
    return window.localStorage;
  } catch {
    return null;  // storage turned off
  }
}

// A replay with a key in it: a session worth keeping (opening the page and leaving is not).
const hasKeys = (text) => /\n\d+ /.test(text);

// Keeps the current run's replay; says once when the browser keeps nothing.
function save() {
  clearTimeout(saveTimer);
  saveTimer = 0;
  const text = currentReplay();
  if (!hasKeys(text)) return;
  try {
    const store = storage();
    if (!store) throw new Error("no storage");
    store.setItem(kStorageKey, text);
  } catch {
    if (!told) tell("Replays are not kept: this browser's storage is full or turned off. The game plays on.");
    told = true;
  }
}

// A key reached the program: its replay is kept a moment later (the program may be running now).
export function keySeen() {
  if (!saveTimer && !program.testMode && !program.playback) saveTimer = setTimeout(save, kSaveAfterMs);
}

// This session's replay once it has a key, else the last session's.
function lastReplay() {
  const text = currentReplay();
  if (hasKeys(text)) return text;
  try {
    return storage()?.getItem(kStorageKey) || "";
  } catch {
    return "";
  }
}

function downloadReplay() {
  const text = lastReplay();
  if (!text) {
    tell("No replay yet: play a game first.");
    return;
  }
  download(new Blob([text], { type: "text/plain" }), datedName("replay"));
}

// Plays the replay in `file` (a File), after ending the run in progress; a file that will
// not do leaves the run alone and says why in one line.
export async function playReplayFile(file) {
  if (file.size > kMaxReplayBytes) {
    tell(`${file.name}: too big for a replay (over ${kMaxReplayBytes >> 20} MB)`);
    return;
  }
  return playReplay(new Uint8Array(await file.arrayBuffer()), file.name);
}

async function playReplay(bytes, name) {
  const module = program.module;
  if (!module || program.testMode) return;
  const at = module._web_replay_buffer(bytes.length);
  module.HEAPU8.set(bytes, at);
  const problem = module.UTF8ToString(module._web_prepare_replay());
  if (problem) {
    tell(`${name} is not a replay the game can play: ${problem}`);
    return;
  }
  if (!program.playback) save();
  await stopProgram(wakeProgram);
  tell(`Playing ${name}: Esc ends it.`);
  await runProgram([], { playback: true });
}

// The page's replay controls: the Replay and "Play a replay" buttons, the file picker, drops
// on the page, and keeping the replay when the page is left or hidden.
export function openReplays(buttons) {
  const picker = document.getElementById("replay-file");
  buttons["save-replay"] = downloadReplay;
  buttons["play-replay"] = () => picker.click();
  picker.addEventListener("change", () => {
    const file = picker.files[0];
    picker.value = "";
    if (file) playReplayFile(file);
  });
  window.addEventListener("dragover", (event) => {
    if (event.dataTransfer && [...event.dataTransfer.types].includes("Files")) event.preventDefault();
  });
  window.addEventListener("drop", (event) => {
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (!file) return;
    event.preventDefault();
    playReplayFile(file);
  });
  document.addEventListener("visibilitychange", () => { if (document.hidden) save(); });
  window.addEventListener("pagehide", save);
  const previous = program.onEnd;
  program.onEnd = () => {
    previous();
    if (!program.playback) save();
    else message.textContent = "";
  };
}

// A player's keys, taps and the page's buttons. The program maps keys by the window's rules
// (web_key); a tap types the key of the box under it (web_tap). In the test mode only the
// scripts type.
import { audio } from "./audio.js";
import { wakeProgram } from "./clock.js";
import { canvas, screenshot, toggleFullscreen } from "./display.js";
import { passText, program } from "./program.js";

const kMeaning = { none: 0, key: 1, fullscreen: 2, screenshot: 3 };  // what web_key answers

const playing = () => program.module && !program.testMode && program.running;

function onKeyDown(event) {
  if (!playing()) return;  // "Start again" takes Enter
  passText(event.code || "", event.key || "");
  const altGraph = event.getModifierState ? event.getModifierState("AltGraph") : false;
  const meaning = program.module._web_key(event.ctrlKey, event.altKey, event.metaKey, altGraph, event.repeat);
  if (meaning === kMeaning.none) return;
  event.preventDefault();
  if (meaning === kMeaning.key) {
    audio.start();
    wakeProgram();
  } else if (meaning === kMeaning.fullscreen) {
    toggleFullscreen();
  } else if (meaning === kMeaning.screenshot) {
    screenshot();
  }
}

function onCanvasPointer(event) {
  if (!playing() || !event.isPrimary || event.button > 0) return;
  event.preventDefault();
  audio.start();
  const box = canvas.getBoundingClientRect();
  const x = (event.clientX - box.left) / box.width * 320, y = (event.clientY - box.top) / box.height * 200;
  program.module._web_tap(x, y);
  wakeProgram();
}

// Types a key by its key script name ("Esc", "?", "Space", ...).
export function typeNamed(name) {
  if (!playing()) return;
  audio.start();
  passText(name);
  program.module._web_type_named();
  wakeProgram();
}

// Listens to the keyboard and the canvas; `buttons` maps the page's button ids to actions.
export function wireControls(buttons) {
  window.addEventListener("keydown", onKeyDown, true);
  canvas.addEventListener("pointerdown", onCanvasPointer);
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());
  for (const [id, action] of Object.entries(buttons)) {
    const button = document.getElementById(id);
    button.addEventListener("mousedown", (event) => event.preventDefault());  // the keyboard stays with the game
    button.addEventListener("click", () => { button.blur(); action(); });
  }
}

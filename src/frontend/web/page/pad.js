// Gamepads through the Gamepad API's standard mapping: the program maps each button as the
// window maps a GameController's (web_pad_button), so LB 1, X 2, A 3, B 4, RB 5, Start Space,
// Back Esc. A pad may come and go at any time; one with another layout is left alone.
import { audio } from "./audio.js";
import { wakeProgram } from "./clock.js";
import { program } from "./program.js";

const held = new Map();  // pad index -> the buttons held at the last look
let polling = false;

function look() {
  const pads = navigator.getGamepads ? navigator.getGamepads() : [];
  let any = false;
  for (const pad of pads) {
    if (!pad || !pad.connected || pad.mapping !== "standard") continue;
    any = true;
    const before = held.get(pad.index) || [];
    const now = pad.buttons.map((button) => button.pressed);
    let typed = false;
    now.forEach((pressed, i) => {
      if (pressed && !before[i] && program.running && !program.testMode && program.module._web_pad_button(i)) {
        typed = true;
      }
    });
    held.set(pad.index, now);
    if (typed) {
      audio.start();
      wakeProgram();
    }
  }
  polling = any;
  if (polling) requestAnimationFrame(look);
}

function startLooking() {
  if (polling) return;
  polling = true;
  requestAnimationFrame(look);
}

// Looks at the pads every frame while one is connected. A browser shows a page a pad only
// once one of its buttons is pressed, and then says it connected, even for a pad plugged in
// before the page opened. (Listening makes the browser poll the pads itself: about 1 % of a
// core, the price of pads that work whenever they are plugged in.)
export function openPads() {
  if (!navigator.getGamepads) return;
  window.addEventListener("gamepadconnected", startLooking);
  window.addEventListener("gamepaddisconnected", (event) => {
    if (event.gamepad) held.delete(event.gamepad.index);
  });
}

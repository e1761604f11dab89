// The program's clock and its yields. The program yields here when it runs ahead of real
// time: until the browser's next frame while the display changes, for a while on a waiting
// screen. A key or tap ends the yield at once. While the tab is hidden the yield does not
// end, so emulated time stands still.
import { audio } from "./audio.js";

const frameClock = { last: 0, interval: 1000 / 60 };
let wake = null;
let hiddenWaiter = null;
let hides = 0;  // times the tab was hidden
const immediate = new MessageChannel();
let immediateResolve = null;
immediate.port1.onmessage = () => { const resolve = immediateResolve; immediateResolve = null; resolve(0); };

// When the browser draws its next frame, on the page's clock.
export function nextFrame() {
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

// Resolves to 1 when the page was hidden meanwhile, else 0.
export function pageSleep(ms, atFrame) {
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

// Ends the program's yield: a key or tap for it.
export function wakeProgram() { if (wake) wake(); }

document.addEventListener("visibilitychange", () => {
  if (document.hidden) ++hides;
  audio.pause(document.hidden);
  if (!document.hidden && hiddenWaiter) {
    const resume = hiddenWaiter;
    hiddenWaiter = null;
    resume();
  }
});

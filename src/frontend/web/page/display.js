// The display: the program's picture on the canvas, screenshots and fullscreen.
//
// The canvas fills the largest 4:3 frame in the stage; its own pixels are the picture
// enlarged by whole factors (sharp and even), and the browser reduces that smoothly to
// the frame, as the window does.
import { keep, seen } from "./log.js";
import { datedName, download } from "./files.js";
import { program } from "./program.js";

const game = document.getElementById("game");
const stage = document.getElementById("stage");
const canvas = document.getElementById("screen");
const native = Object.assign(document.createElement("canvas"), { width: 0, height: 0 });  // the picture at its own size
const nativeContext = native.getContext("2d");
const screenContext = canvas.getContext("2d", { alpha: false });
let picture = null;  // ImageData over the program's memory
let frame = { width: 0, height: 0 };  // device pixels
let onFirstFrame = () => {};

export { canvas };

export function layout() {
  if (!program.module) return;  // nothing shows before the program, which works the frame out
  const width = stage.clientWidth, height = stage.clientHeight;
  const [x, y, w, h] = [0, 1, 2, 3].map((part) => program.module._web_frame(width, height, part));
  Object.assign(canvas.style, { width: `${w}px`, height: `${h}px`, left: `${x}px`, top: `${y}px` });
  const ratio = window.devicePixelRatio || 1;
  frame = { width: Math.max(1, Math.round(w * ratio)), height: Math.max(1, Math.round(h * ratio)) };
  if (native.width > 0) enlarge(0, native.height);
}

// Lays the canvas out now (the program loaded) and whenever the stage changes size;
// `firstFrame` runs once, after the first frame is shown.
export function openDisplay(firstFrame) {
  onFirstFrame = firstFrame;
  layout();
  new ResizeObserver(layout).observe(stage);
  window.addEventListener("resize", layout);
}

// Copies picture rows first .. first + rows - 1 onto the canvas, enlarged by whole factors.
function enlarge(first, rows) {
  const across = program.module._web_enlargement(native.width, frame.width);
  const down = program.module._web_enlargement(native.height, frame.height);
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

// The program's frame: rows first .. first + rows - 1 of `pixels` (RGBA) changed.
export function present(pixels, width, height, first, rows, emuMs, shot) {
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
  if (seen.firstFrameMs === null) {
    seen.firstFrameMs = now;
    setTimeout(onFirstFrame, 0);
  }
  keep(seen.frames, [now, emuMs]);
  if (shot) seen.shots.push({ ms: emuMs, width, height, rgb: readPicture() });
}

// The picture as the canvas holds it, as RGB bytes in base64; null before the first frame.
export function readPicture() {
  if (native.width === 0) return null;
  const rgba = nativeContext.getImageData(0, 0, native.width, native.height).data;
  let text = "";
  for (let i = 0; i < rgba.length; i += 4) text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
  return btoa(text);
}

export function pictureSize() { return { width: native.width, height: native.height }; }

// A PNG of the display at 4:3 with whole factors, as the window saves it.
export function screenshot() {
  if (native.width === 0) return;
  const shot = document.createElement("canvas");
  shot.width = program.module._web_screenshot_size(native.width, native.height, 0);
  shot.height = program.module._web_screenshot_size(native.width, native.height, 1);
  const context = shot.getContext("2d");
  context.imageSmoothingEnabled = false;
  context.drawImage(native, 0, 0, shot.width, shot.height);
  const name = datedName("png");
  shot.toBlob((blob) => download(blob, name), "image/png");
}

// Fullscreen takes the picture and the buttons (a phone still has Esc and ?), and on a phone
// holds the screen sideways.
export function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (game.requestFullscreen) {
    game.requestFullscreen({ navigationUI: "hide" })
      .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock("landscape"))
      .catch(() => {});  // a desktop browser locks no orientation
  }
}

// The page's tests in a real browser: Debian's chromium, headless, driven by playwright-core.
// Every test checks the page against trelloquin-headless run here and now on the same keys:
// the same screens pixel for pixel, the same standard output, the same speaker changes.
//
// usage: node tests/web/run.mjs --page DIR --assert-page DIR --headless FILE --data DIR
//        [--chromium FILE] [--only SUBSTRING]
// Prints one line a test and closes with "N passed, N failed"; exit status 1 on a failure.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { launchBrowser, serve } from "./browser.mjs";
import { PNG } from "pngjs";

const options = parseOptions(process.argv.slice(2));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "trelloquin-web-"));

function parseOptions(argv) {
  const known = { page: null, "assert-page": null, headless: null, data: null, chromium: "/usr/bin/chromium", only: "" };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, "");
    if (!(name in known) || i + 1 >= argv.length) {
      console.error(`run.mjs: unknown option or missing value: ${argv[i]}`);
      process.exit(2);
    }
    known[name] = argv[i + 1];
  }
  for (const name of ["page", "assert-page", "headless", "data"]) {
    if (!known[name]) {
      console.error(`run.mjs: --${name} is needed`);
      process.exit(2);
    }
  }
  return known;
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// ---- the headless machine -----------------------------------------------------------------

// Runs trelloquin-headless on a key script; returns what the page's test mode returns.
function runHeadless({ keys, shots = [], args = [] }) {
  const dir = fs.mkdtempSync(path.join(scratch, "headless-"));
  fs.writeFileSync(path.join(dir, "keys.txt"), keys);
  const shotArgs = shots.flatMap((ms, i) => ["--shot", `${ms}:${path.join(dir, `shot${i}.png`)}`]);
  const result = spawnSync(options.headless, ["--dir", options.data, "--keys", path.join(dir, "keys.txt"),
    "--sound-log", path.join(dir, "sound.txt"), ...shotArgs, "--", ...args], { encoding: "latin1", timeout: 60000 });
  check(result.error === undefined, `trelloquin-headless did not run: ${result.error}`);
  const pictures = shots.map((ms, i) => {
    const png = PNG.sync.read(fs.readFileSync(path.join(dir, `shot${i}.png`)));
    const rgb = Buffer.alloc(png.width * png.height * 3);
    for (let p = 0; p < png.width * png.height; ++p) png.data.copy(rgb, p * 3, p * 4, p * 4 + 3);
    return { ms, width: png.width, height: png.height, rgb };
  });
  const sound = fs.readFileSync(path.join(dir, "sound.txt"), "latin1").split("\n").filter((line) => line);
  return { status: result.status, stdout: result.stdout, shots: pictures, sound };
}

// The key script that types what the page's log says it typed, at the same milliseconds.
function scriptOf(typed) {
  const names = { 27: "Esc", 13: "Enter", 9: "Tab", 8: "Backspace" };
  return typed.map(([ms, ascii, scan]) => {
    if (ascii === 32 && scan === 0x39) return `${ms} Space`;
    if (names[ascii]) return `${ms} ${names[ascii]}`;
    check(ascii > 32 && ascii < 127, `no key script name for key ${ascii}/${scan}`);
    return `${ms} ${String.fromCharCode(ascii)}`;
  }).join("\n") + "\n";
}

// Pictures must match pixel for pixel; says where the first difference is.
function comparePictures(got, expected, what) {
  check(got.width === expected.width && got.height === expected.height,
        `${what}: ${got.width}x${got.height} against the headless machine's ${expected.width}x${expected.height}`);
  const rgb = Buffer.isBuffer(got.rgb) ? got.rgb : Buffer.from(got.rgb, "base64");
  if (rgb.equals(expected.rgb)) return;
  let differing = 0, first = -1;
  for (let i = 0; i < rgb.length; i += 3) {
    if (rgb[i] !== expected.rgb[i] || rgb[i + 1] !== expected.rgb[i + 1] || rgb[i + 2] !== expected.rgb[i + 2]) {
      if (first < 0) first = i / 3;
      ++differing;
    }
  }
  const file = path.join(scratch, `${what.replace(/\W+/g, "-")}.actual.png`);
  const png = new PNG({ width: got.width, height: got.height });
  for (let p = 0; p < got.width * got.height; ++p) {
    rgb.copy(png.data, p * 4, p * 3, p * 3 + 3);
    png.data[p * 4 + 3] = 255;
  }
  fs.writeFileSync(file, PNG.sync.write(png));
  throw new Error(`${what}: ${differing} pixels differ from the headless machine's, the first at ` +
                  `(${first % got.width}, ${Math.floor(first / got.width)}); the page's picture is ${file}`);
}

function compareLines(got, expected, what) {
  for (let i = 0; i < Math.max(got.length, expected.length); ++i) {
    check(got[i] === expected[i], `${what}: line ${i + 1} is ${JSON.stringify(got[i])}, ` +
                                  `the headless machine's ${JSON.stringify(expected[i])}`);
  }
}

// ---- the page --------------------------------------------------------------------------------

let browser, server;

// Opens the page in a fresh browser context and collects every console error, page error
// and failed request; `settle` checks there were none.
async function openPage(address, { initScript, hasTouch = false, acceptDownloads = false } = {}) {
  const context = await browser.newContext({ hasTouch, acceptDownloads, viewport: { width: 960, height: 800 } });
  const page = await context.newPage();
  const problems = [], warnings = [];
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console error: ${message.text()}`);
    if (message.type() === "warning") warnings.push(message.text());
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()}`));
  page.on("response", (response) => {
    if (response.status() >= 400) problems.push(`${response.status()} for ${response.url()}`);
  });
  if (initScript) await page.addInitScript(initScript);
  await page.goto(address.startsWith("file:") ? address : `${server.origin}${address}`);
  if (!address.startsWith("file:")) await page.evaluate(() => window.trelloquin.ready);
  const settle = async () => {
    await context.close();
    check(problems.length === 0, problems.join("; "));
  };
  return { page, context, problems, warnings, settle };
}

const log = (page) => page.evaluate(() => window.trelloquin.log());

// Waits until the program's emulated clock has reached `ms`.
async function untilEmulated(page, ms, timeout = 15000) {
  await page.waitForFunction((at) => window.trelloquin.log().now >= at, ms, { timeout, polling: 20 });
  return (await log(page)).now;
}

// A key with its own code and value, as the browser has it from the keyboard (a trusted event).
async function pressKey(page, code, key, keyCode) {
  const cdp = await page.context().newCDPSession(page);
  const text = key.length === 1 ? key : undefined;
  await cdp.send("Input.dispatchKeyEvent", { type: text ? "keyDown" : "rawKeyDown", code, key, text,
                                             unmodifiedText: text, windowsVirtualKeyCode: keyCode });
  await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", code, key, windowsVirtualKeyCode: keyCode });
  await cdp.detach();
}

// Waits for the title screen after a game (the text display), and a moment on it.
async function untilTitle(page) {
  await page.waitForFunction(() => window.trelloquin.log().mode === 3, null, { timeout: 10000, polling: 20 });
  return untilEmulated(page, (await log(page)).now + 300);
}

async function waitForEnd(page, timeout = 10000) {
  await page.waitForFunction(() => !window.trelloquin.log().running, null, { timeout, polling: 50 });
  return log(page);
}

// The page's own run checked against the headless machine typing the same keys at the
// same emulated milliseconds: stdout, the speaker, the last screen.
async function expectSameAsHeadless(page, pageLog, args = []) {
  const keys = scriptOf(pageLog.typed);
  const expected = runHeadless({ keys, shots: [1e9], args });
  check(pageLog.status === expected.status, `status ${pageLog.status}, the headless machine's ${expected.status}`);
  check(pageLog.stdout === expected.stdout, `stdout ${JSON.stringify(pageLog.stdout)}, ` +
                                            `the headless machine's ${JSON.stringify(expected.stdout)}`);
  compareLines(pageLog.speaker.map((change) => change.line), expected.sound, "speaker");
  comparePictures(await page.evaluate(() => window.trelloquin.picture()), expected.shots[0], "last screen");
  return expected;
}

// ---- key scripts for the scripted runs -------------------------------------------------------

const kColourScript = {
  args: [],
  keys: "2100 Space\n3700 Space\n7000 3\n26000 ?\n27000 Space\n28000 Space\n29000 Space\n30000 Space\n" +
        "31000 Space\n32000 Space\n33000 Space\n36000 Esc\n",
  // title, line-up fading in and shown, the playfield, a villain rising, a hit, a miss,
  // game over, a credit page, the title again, the farewell
  shots: [1000, 2050, 2600, 3600, 5000, 6600, 7010, 11320, 24500, 26500, 35000, 36500],
};
const kMonoScript = {
  args: ["c"],
  keys: "2100 Space\n3700 Space\n6000 3\n30000 ?\n31000 Space\n32000 Space\n33000 Space\n34000 Space\n" +
        "35000 Space\n36000 Space\n37000 Space\n40000 Esc\n",
  shots: [2050, 3000, 4000, 5500, 6010, 6700, 25000, 30500, 40500],
};
// The player leaving in the middle of a game, as closing the window does: the farewell.
const kLeaveScript = {
  args: [],
  keys: "2100 Space\n3700 Space\n5200 Leave\n",
  shots: [5100, 6000],
};

async function expectScriptLikeHeadless(page, script, what) {
  const got = await page.evaluate((run) => window.trelloquin.test.run(run), script);
  const expected = runHeadless(script);
  check(got.status === expected.status, `${what}: status ${got.status}, the headless machine's ${expected.status}`);
  check(got.stdout === expected.stdout, `${what}: stdout ${JSON.stringify(got.stdout)}, ` +
                                        `the headless machine's ${JSON.stringify(expected.stdout)}`);
  compareLines(got.sound, expected.sound, `${what} speaker`);
  check(got.shots.length === script.shots.length, `${what}: ${got.shots.length} pictures for ${script.shots.length} shots`);
  got.shots.forEach((shot, i) => comparePictures(shot, expected.shots[i], `${what} at ${script.shots[i]} ms`));
}

// ---- the tests ---------------------------------------------------------------------------------

const tests = [];
const test = (name, body) => tests.push({ name, body });
const sessions = {};

test("the page loads without a console error or a failed request and reaches the title", async () => {
  const { page, settle } = await openPage("/page/");
  await untilEmulated(page, 2300);
  const pageLog = await log(page);
  check(pageLog.stdout === "\r\nInitializing...\r\n", `stdout ${JSON.stringify(pageLog.stdout)}`);
  check(pageLog.frames.length > 0 && pageLog.firstFrameMs !== null, "no frame shown");
  await settle();
});

test("scripted runs give the headless machine's screens, stdout and sound in both displays", async () => {
  const { page, settle } = await openPage("/page/?test");
  await expectScriptLikeHeadless(page, kColourScript, "colour");
  await expectScriptLikeHeadless(page, kMonoScript, "two-colour");  // a second run on the same page
  await expectScriptLikeHeadless(page, kLeaveScript, "leaving");
  await settle();
});

test("keys typed in real time shoot by position and type by layout; the page's own keys stay out", async () => {
  const { page, settle } = await openPage("/page/", { acceptDownloads: true });
  let at = await untilEmulated(page, 2300);
  await pressKey(page, "KeyQ", "a", 65);  // the key that types "a" on an AZERTY keyboard
  at = await untilEmulated(page, at + 1700);
  await page.keyboard.press("Space");
  at = await untilEmulated(page, at + 1800);
  await pressKey(page, "Digit1", "&", 49);  // AZERTY: the top row's first key gives "&" without Shift
  const typedBefore = (await log(page)).typed.length;
  const download = page.waitForEvent("download", { timeout: 5000 });
  await page.keyboard.press("F12");
  for (const key of ["F6", "F7", "F8", "F9", "F10"]) await page.keyboard.press(key);
  await page.keyboard.press("F11");
  await page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === "game");
  await page.click("#fullscreen");  // the button is still there in fullscreen, and leaves it
  await page.waitForFunction(() => document.fullscreenElement === null);
  const shot = await download;
  await untilEmulated(page, at + 3000);  // characters rise, and the speaker with them
  check((await log(page)).typed.length === typedBefore, "one of F6 to F12 reached the game");
  check(/^trelloquin-\d{8}-\d{6}\.png$/.test(shot.suggestedFilename()), `screenshot named ${shot.suggestedFilename()}`);
  const png = PNG.sync.read(fs.readFileSync(await shot.path()));
  check(png.width === 1600 && png.height === 1200, `screenshot ${png.width}x${png.height}`);
  await page.keyboard.press("Escape");  // the game ends
  await untilTitle(page);
  await page.keyboard.press("Escape");  // and the program
  const pageLog = await waitForEnd(page);
  const keys = pageLog.typed.map(([, ascii, scan]) => [ascii, scan]);
  check(JSON.stringify(keys) === JSON.stringify([[97, 0], [32, 0x39], [49, 0], [27, 1], [27, 1]]),
        `typed ${JSON.stringify(keys)}`);
  const expected = await expectSameAsHeadless(page, pageLog);
  check(expected.sound.some((line) => line.endsWith(" on 2651.5")), "no shot's tone after the 1");
  sessions.keyboard = pageLog;
  await settle();
});

test("the sound graph receives each speaker change at its time", async () => {
  const pageLog = sessions.keyboard;
  check(pageLog, "needs the keyboard test's run");
  check(pageLog.audio && pageLog.audio.state === "running", `audio ${JSON.stringify(pageLog.audio)}`);
  const changes = pageLog.speaker, heard = pageLog.heard;
  check(changes.length > 20, `only ${changes.length} speaker changes`);
  check(heard.length === changes.length, `${changes.length} changes, ${heard.length} in the worklet`);
  const rate = pageLog.audio.sampleRate;
  let worst = 0, compared = 0, late = 0, inTime = 0;
  changes.forEach((change, i) => {
    check(heard[i].emuMs === change.emuMs, `change ${i} at ${change.emuMs} ms reached the worklet as ${heard[i].emuMs} ms`);
    if (heard[i].inTime) {
      ++inTime;
      if (heard[i].frame < heard[i].receivedFrame + 128) ++late;  // less than a block ahead on arrival
    }
    const apart = i > 0 ? change.dueMs - changes[i - 1].dueMs : Infinity;
    if (apart < 100 && !heard[i].tied) {
      // between two changes the audio clock moves as far as the program's clock did, give or
      // take one step of the worklet's tie creeping back
      worst = Math.max(worst, Math.abs((heard[i].frame - heard[i - 1].frame) / rate * 1000 - apart));
      ++compared;
    }
  });
  check(compared > changes.length / 2, `only ${compared} of ${changes.length} changes kept their spacing`);
  check(worst <= 2.01, `spacing of the changes on the audio clock off by up to ${worst.toFixed(2)} ms`);
  // a hiccup of the browser's audio thread may make a change late, but not many
  check(late <= inTime / 10, `${late} of ${inTime} changes sent in time came late to the worklet`);
});

test("taps shoot into the tapped box, the buttons type Esc and ?, and the page starts again", async () => {
  const { page, settle } = await openPage("/page/?c", { hasTouch: true });
  const tap = async (x, y) => {
    const box = await page.locator("#screen").boundingBox();
    await page.touchscreen.tap(box.x + x / 320 * box.width, box.y + y / 200 * box.height);
  };
  let at = await untilEmulated(page, 2300);
  await page.click("#credits");  // "?": any key will do on the title
  at = await untilEmulated(page, at + 1700);
  await tap(160, 180);  // not a box: Space
  at = await untilEmulated(page, at + 1200);
  await tap(158, 100);  // box 3
  at = await untilEmulated(page, at + 300);
  await tap(284, 49);  // the plaque of box 5
  await untilEmulated(page, at + 300);
  await page.click("#esc");
  await untilTitle(page);
  await page.click("#esc");
  const pageLog = await waitForEnd(page);
  const keys = pageLog.typed.map(([, ascii]) => ascii);
  check(JSON.stringify(keys) === JSON.stringify([63, 32, 51, 53, 27, 27]), `typed ${JSON.stringify(keys)}`);
  await expectSameAsHeadless(page, pageLog, ["c"]);
  const panel = await page.textContent("#terminal");  // as a terminal shows CR LF
  check(panel === pageLog.stdout.replace(/\r\n/g, "\n") && panel.includes("Thanks for playing!!"),
        `the panel shows ${JSON.stringify(panel)}`);
  await page.click("#again");
  await page.waitForFunction(() => window.trelloquin.log().stdout === "\r\nInitializing...\r\nCGA Mode!\r\n");
  check((await log(page)).running, "the program did not start again");
  await settle();
});

test("a hidden tab stops emulated time, which resumes where it was", async () => {
  const { page, settle } = await openPage("/page/");
  await untilEmulated(page, 2300);
  await page.keyboard.press("Space");  // the first key lets the page sound
  await page.waitForFunction(() => window.trelloquin.log().audio.state === "running");
  const setHidden = (hidden) => page.evaluate((value) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => value });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (value ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await setHidden(true);
  await page.waitForTimeout(100);
  const hiddenAt = (await log(page)).now;
  await page.waitForTimeout(1500);
  const stillAt = (await log(page)).now;
  check(stillAt - hiddenAt <= 10, `emulated time went on while hidden: ${hiddenAt} to ${stillAt} ms`);
  check((await log(page)).audio.state === "suspended", "the sound went on while hidden");
  await setHidden(false);
  await page.waitForTimeout(600);
  const after = await log(page);
  check(after.now - stillAt >= 300 && after.now - stillAt <= 900,
        `after 600 ms back in view emulated time moved ${after.now - stillAt} ms`);
  check(after.audio.state === "running", "the sound did not come back");
  await settle();
});

test("with the toolchain's assertions on, every path that sleeps plays without a trap", async () => {
  const scripted = await openPage("/assert/?test");
  await expectScriptLikeHeadless(scripted.page, kColourScript, "colour, with assertions");
  await scripted.settle();
  const { page, settle } = await openPage("/assert/");  // and the real-time sleeps
  let at = await untilEmulated(page, 2300);
  await page.keyboard.press("Space");
  at = await untilEmulated(page, at + 1700);
  await page.keyboard.press("Space");
  await untilEmulated(page, at + 2500);
  await page.keyboard.press("Escape");
  await untilTitle(page);
  await page.keyboard.press("Escape");
  const pageLog = await waitForEnd(page);
  await expectSameAsHeadless(page, pageLog);
  await settle();
});

test("bad input: unknown address parameters, a file address, no WebAssembly, no Web Audio", async () => {
  {
    const { page, warnings, settle } = await openPage("/page/?bogus&c&speed=3");
    await untilEmulated(page, 100);
    const unknown = warnings.filter((text) => text.includes("unknown address parameter"));
    check(unknown.length === 2 && unknown[0].includes('"bogus"') && unknown[1].includes('"speed=3"'),
          `warnings ${JSON.stringify(unknown)}`);
    check((await log(page)).stdout.includes("CGA Mode!"), "the known parameter was not used");
    await settle();
  }
  {
    const { page, settle } = await openPage(`file://${path.resolve(options.page)}/index.html`);
    await page.waitForFunction(() => document.getElementById("notice").textContent !== "");
    check((await page.textContent("#notice")).includes("must be served over http"), "no word about http");
    await settle();
  }
  {
    const { page, settle } = await openPage("/page/", { initScript: () => { delete window.WebAssembly; } });
    check((await page.textContent("#notice")).includes("cannot run WebAssembly"), "no word about WebAssembly");
    await settle();
  }
  {
    const noAudio = () => { delete window.AudioContext; delete window.webkitAudioContext; delete window.AudioWorkletNode; };
    const { page, settle } = await openPage("/page/", { initScript: noAudio });
    check((await page.textContent("#notice")).includes("without sound"), "no word about the sound");
    await untilEmulated(page, 2300);  // and the game goes on
    await page.keyboard.press("Space");
    await untilEmulated(page, 2600);
    check((await log(page)).typed.length === 1, "the key did not reach the game");
    await settle();
  }
});

// ---- the runner --------------------------------------------------------------------------------------

async function main() {
  server = await serve({ "/page/": options.page, "/assert/": options["assert-page"] });
  browser = await launchBrowser(options.chromium);
  let passed = 0, failed = 0;
  const started = Date.now();
  for (const { name, body } of tests) {
    if (options.only && !name.includes(options.only)) continue;
    const t0 = Date.now();
    try {
      await body();
      ++passed;
      console.log(`ok    ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
    } catch (error) {
      ++failed;
      console.log(`FAIL  ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)\n      ${error.message}`);
    }
  }
  await browser.close();
  server.close();
  if (failed === 0) fs.rmSync(scratch, { recursive: true, force: true });
  console.log(`browser tests took ${((Date.now() - started) / 1000).toFixed(1)} s`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  console.log("0 passed, 1 failed");
  process.exit(1);
});

// The page's tests in a real browser: Debian's chromium, headless, driven by playwright-core.
// Every test checks the page against trelloquin-headless run here and now on the same keys:
// the same screens pixel for pixel, the same standard output, the same speaker changes.
//
// usage: node tests/web/run.mjs --page DIR --assert-page DIR --headless FILE --data DIR
//        [--chromium FILE] [--only SUBSTRING] [--screenshots DIR (the layout test's pictures, kept)]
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
  const known = { page: null, "assert-page": null, headless: null, data: null, chromium: "/usr/bin/chromium", only: "",
                  screenshots: null,
                  fixtures: path.join(path.dirname(new URL(import.meta.url).pathname), "fixtures") };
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

// Runs trelloquin-headless on a key script, or on a replay's text; returns what the page's
// test mode returns.
function runHeadless({ keys, replay, shots = [], args = [] }) {
  const dir = fs.mkdtempSync(path.join(scratch, "headless-"));
  let input;
  if (replay !== undefined) {
    fs.writeFileSync(path.join(dir, "game.replay"), replay);
    input = ["--replay", path.join(dir, "game.replay")];
  } else {
    fs.writeFileSync(path.join(dir, "keys.txt"), keys);
    input = ["--keys", path.join(dir, "keys.txt")];
  }
  const shotArgs = shots.flatMap((ms, i) => ["--shot", `${ms}:${path.join(dir, `shot${i}.png`)}`]);
  const result = spawnSync(options.headless, ["--dir", options.data, ...input,
    "--sound-log", path.join(dir, "sound.txt"), ...shotArgs, ...(replay === undefined ? ["--", ...args] : [])], { encoding: "latin1", timeout: 60000 });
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
async function openPage(address, { initScript, hasTouch = false, acceptDownloads = false, device = {} } = {}) {
  const context = await browser.newContext({ hasTouch, acceptDownloads, viewport: { width: 960, height: 800 }, ...device });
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

// Pictures of the canvas taken as a run goes, each with the emulated millisecond it shows,
// must be the headless machine's at those milliseconds.
async function expectShownLikeHeadless(shown, expected, what) {
  expected.shots.forEach((shot, i) => comparePictures(shown[i], shot, `${what} at ${shown[i].ms} ms`));
}

const shownNow = (page) => page.evaluate(() => window.trelloquin.shown());

async function downloadReplay(page) {
  const download = page.waitForEvent("download", { timeout: 5000 });
  await page.click("#save-replay");
  const file = await download;
  check(/^trelloquin-\d{8}-\d{6}\.replay$/.test(file.suggestedFilename()), `replay named ${file.suggestedFilename()}`);
  return fs.readFileSync(await file.path(), "latin1");
}

// The replay file of a game played at real moments runs on the headless machine to the same
// stdout, speaker and screens; the page keeps it for the next visit.
test("a game played in the page gives a replay the headless machine plays to the same output and screens", async () => {
  const { page, context, settle } = await openPage("/page/", { acceptDownloads: true });
  const shown = [];
  let at = await untilEmulated(page, 2300);
  shown.push(await shownNow(page));
  await page.keyboard.press("Space");
  at = await untilEmulated(page, at + 1500);
  shown.push(await shownNow(page));
  await page.keyboard.press("Space");
  at = await untilEmulated(page, at + 1900);
  await page.keyboard.press("Digit2");
  await untilEmulated(page, at + 150);
  shown.push(await shownNow(page));
  at = await untilEmulated(page, at + 1300);
  await page.keyboard.press("Digit4");
  at = await untilEmulated(page, at + 400);
  shown.push(await shownNow(page));
  await page.keyboard.press("Escape");
  await untilTitle(page);
  await page.keyboard.press("Escape");
  const pageLog = await waitForEnd(page);
  shown.push({ ...await shownNow(page), ms: 1e9 });  // the farewell: a shot after the end shows the last display
  const replay = await downloadReplay(page);
  check(replay === await page.evaluate(() => localStorage.getItem("trelloquin.last-replay")),
        "the replay kept in the browser's storage is not the one downloaded");
  const expected = runHeadless({ replay, shots: shown.map((picture) => picture.ms) });
  check(expected.status === pageLog.status, `the replay's status ${expected.status}, the page's ${pageLog.status}`);
  check(expected.stdout === pageLog.stdout, `the replay's stdout ${JSON.stringify(expected.stdout)}, ` +
                                            `the page's ${JSON.stringify(pageLog.stdout)}`);
  compareLines(pageLog.speaker.map((change) => change.line), expected.sound, "speaker");
  await expectShownLikeHeadless(shown, expected, "the page's game");
  // the next visit offers the same replay until a key of its own
  const again = await context.newPage();
  await again.goto(`${server.origin}/page/`);
  await again.evaluate(() => window.trelloquin.ready);
  await untilEmulated(again, 500);
  check(await downloadReplay(again) === replay, "the next visit does not offer the last session's replay");
  await settle();
});

// A replay file plays back in real time as it was played: the player's keys do nothing,
// Esc ends it; a bad one is one line naming the line at fault, and the game goes on.
test("a replay chosen or dropped plays back to the headless machine's screens; a bad one is one line", async () => {
  const { page, settle } = await openPage("/page/");
  await untilEmulated(page, 1000);
  const drop = (name, text) => page.evaluate(([fileName, body]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([body], fileName));
    document.getElementById("stage").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true,
                                                                              cancelable: true }));
  }, [name, text]);
  for (const [text, expected] of [
    ["trelloquin replay 1\narguments\nspeed 40000\nclock 12:00:00\n2100 Space\nzap 3\nend 9000\n", "line 6: "],
    ["trelloquin replay 1\n2100 Space\n", "line 2: the replay stops before its end line"],
    ["a picture, not a replay", "line 1: "],
  ]) {
    await drop("bad.replay", text);
    await page.waitForFunction(() => document.getElementById("message").textContent !== "");
    const said = await page.textContent("#message");
    check(said.startsWith("bad.replay is not a replay the game can play: ") && said.includes(expected) &&
          !said.includes("\n"), `for ${JSON.stringify(text)} the page says ${JSON.stringify(said)}`);
    await page.evaluate(() => { document.getElementById("message").textContent = ""; });
  }
  const log0 = await log(page);
  check(log0.running && log0.typed.length === 0, "a bad replay stopped the game or typed a key");
  const replay = fs.readFileSync(path.join(options.fixtures, "window.replay"), "latin1");
  await page.setInputFiles("#replay-file", { name: "window.replay", mimeType: "text/plain", buffer: Buffer.from(replay) });
  await page.waitForFunction(() => document.getElementById("message").textContent.startsWith("Playing window.replay"));
  const shown = [];
  await untilEmulated(page, 2300);
  shown.push(await shownNow(page));
  await page.keyboard.press("Digit3");  // the viewer's keys play no part: the screens after show it
  await page.keyboard.press("Space");
  for (const ms of [4200, 6200, 8200]) {
    await untilEmulated(page, ms);
    shown.push(await shownNow(page));
  }
  await page.keyboard.press("Escape");  // ends it
  const pageLog = await waitForEnd(page);
  const expected = runHeadless({ replay, shots: shown.map((picture) => picture.ms) });
  check(pageLog.typed.length === 0, `the viewer's keys reached the program: ${JSON.stringify(pageLog.typed)}`);
  check(expected.stdout.startsWith(pageLog.stdout), `stdout ${JSON.stringify(pageLog.stdout)}`);
  await expectShownLikeHeadless(shown, expected, "the window's replay");
  check((await page.textContent("#ended")).includes("The replay ended"), "no word that the replay ended");
  await settle();
});

test("storage turned off: the page says once that replays are not kept and plays on", async () => {
  const noStorage = () => {
    Object.defineProperty(window, "localStorage", { get: () => { throw new DOMException("denied", "SecurityError"); } });
  };
  const { page, settle } = await openPage("/page/", { initScript: noStorage });
  let at = await untilEmulated(page, 2300);
  await page.keyboard.press("Space");
  at = await untilEmulated(page, at + 1200);
  await page.keyboard.press("Space");
  await untilEmulated(page, at + 1200);
  check((await page.textContent("#message")).includes("Replays are not kept"), "no word that replays are not kept");
  check((await log(page)).typed.length === 2 && (await log(page)).running, "the game did not go on");
  await settle();
});

// A scripted navigator.getGamepads: pads as the Gamepad API gives them, pressed from the test.
function scriptedPads() {
  const pads = [];
  navigator.getGamepads = () => pads;
  window.testPads = {
    connect(index, mapping) {
      pads[index] = { index, mapping, connected: true, id: `test pad ${index}`,
                      buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })), axes: [0, 0, 0, 0] };
      const event = new Event("gamepadconnected");
      event.gamepad = pads[index];
      window.dispatchEvent(event);
    },
    disconnect(index) {
      const event = new Event("gamepaddisconnected");
      event.gamepad = pads[index];
      pads[index].connected = false;
      pads[index] = null;
      window.dispatchEvent(event);
    },
    set(index, button, pressed) { pads[index].buttons[button] = { pressed, value: pressed ? 1 : 0 }; },
  };
}

test("a pad's buttons type the boxes, Space and Esc; pads come and go; another layout is left alone", async () => {
  const { page, settle } = await openPage("/page/", { initScript: scriptedPads });
  const press = async (index, button) => {
    await page.evaluate(([i, b]) => window.testPads.set(i, b, true), [index, button]);
    await page.waitForTimeout(80);
    await page.evaluate(([i, b]) => window.testPads.set(i, b, false), [index, button]);
    await page.waitForTimeout(80);
  };
  await page.evaluate(() => window.testPads.connect(0, "standard"));
  let at = await untilEmulated(page, 2300);
  await press(0, 9);  // Start: Space
  at = await untilEmulated(page, at + 1700);
  await press(0, 9);
  at = await untilEmulated(page, at + 1800);
  await press(0, 4);  // LB: box 1
  await page.evaluate(() => window.testPads.connect(1, ""));  // a pad of another layout
  await press(1, 0);
  await press(1, 9);
  await press(0, 3);  // North, Y: nothing
  await press(0, 2);  // X: box 2
  await page.evaluate(() => window.testPads.disconnect(0));
  await page.evaluate(() => window.testPads.connect(2, "standard"));  // unplugged and back
  await press(2, 0);  // A: box 3
  await press(2, 1);  // B: box 4
  await press(2, 5);  // RB: box 5
  at = await untilEmulated(page, (await log(page)).now + 300);
  await press(2, 8);  // Back: Esc
  await untilTitle(page);
  await press(2, 8);
  const pageLog = await waitForEnd(page);
  const keys = pageLog.typed.map(([, ascii]) => String.fromCharCode(ascii)).join("");
  check(keys === "  12345\x1b\x1b", `the pads typed ${JSON.stringify(keys)}`);
  await expectSameAsHeadless(page, pageLog);
  const replay = await page.evaluate(() => window.trelloquin.replay());
  const names = replay.split("\n").filter((line) => /^\d+ /.test(line)).map((line) => line.split(" ")[1]);
  check(names.join(" ") === "Space Space 1 2 3 4 5 Esc Esc", `the replay has ${JSON.stringify(names)}`);
  await settle();
});

// What a player sees of the page at this moment: the picture's share of the viewport, the
// smallest button, and every shown element that reaches outside the viewport.
function measureLayout() {
  const width = window.innerWidth, height = window.innerHeight;
  const picture = document.getElementById("screen").getBoundingClientRect();
  const shown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== "hidden";
  const buttons = [...document.querySelectorAll("button")].filter(shown).map((button) => {
    const box = button.getBoundingClientRect();
    return { id: button.id, width: box.width, height: box.height, top: box.top, bottom: box.bottom };
  });
  const outside = [...document.querySelectorAll("#game, #game *")].filter(shown).filter((element) => {
    const box = element.getBoundingClientRect();
    return box.left < -0.5 || box.top < -0.5 || box.right > width + 0.5 || box.bottom > height + 0.5;
  }).map((element) => element.id || element.tagName);
  const scroller = document.scrollingElement;
  const style = (id) => getComputedStyle(document.getElementById(id));
  return { width, height, picture: { width: picture.width, height: picture.height, top: picture.top },
           // no selecting, no page gestures on the picture, no double-tap zoom anywhere
           still: style("game").userSelect === "none" && style("stage").touchAction === "none" &&
                  getComputedStyle(document.documentElement).touchAction === "manipulation",
           share: picture.width * picture.height / (width * height), buttons, outside,
           scrolls: scroller.scrollWidth > width || scroller.scrollHeight > height,
           terminal: shown(document.getElementById("terminal")) };
}

test("the page fills a phone's screen either way up, a tablet's and a desktop's; every button takes a thumb", async () => {
  const phone = { isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
  const sizes = [
    { width: 390, height: 844, device: phone, kind: "upright" },
    { width: 844, height: 390, device: phone, kind: "sideways" },
    { width: 768, height: 1024, device: { isMobile: true, hasTouch: true, deviceScaleFactor: 2 }, kind: "upright" },
    { width: 1280, height: 800, device: {}, kind: "desktop" },
    { width: 1920, height: 1080, device: {}, kind: "desktop" },
  ];
  for (const { width, height, device, kind } of sizes) {
    const what = `${width}x${height}`;
    const { page, settle } = await openPage("/page/", { device: { ...device, viewport: { width, height } } });
    await untilEmulated(page, 2300);
    const playing = await page.evaluate(measureLayout);
    const shots = options.screenshots || scratch;
    await page.screenshot({ path: path.join(shots, `layout-${what}-playing.png`) });
    await page.keyboard.press("Escape");  // the farewell
    await waitForEnd(page);
    const ended = await page.evaluate(measureLayout);
    await page.screenshot({ path: path.join(shots, `layout-${what}-ended.png`) });
    for (const [state, figures] of [["playing", playing], ["ended", ended]]) {
      const smallest = figures.buttons.reduce((least, b) => (Math.min(b.width, b.height) < Math.min(least.width, least.height) ? b : least));
      console.log(`      ${what} ${state}: the picture ${Math.round(figures.picture.width)}x${Math.round(figures.picture.height)}, ` +
                  `${(figures.share * 100).toFixed(0)} % of the viewport; the smallest button ${smallest.id} ` +
                  `${Math.round(smallest.width)}x${Math.round(smallest.height)}`);
      check(figures.outside.length === 0 && !figures.scrolls, `${what} ${state}: outside the viewport: ${figures.outside.join(", ")}`);
      check(state === "ended" || figures.still, `${what}: the page may select, scroll or zoom while playing`);
      check(Math.min(smallest.width, smallest.height) >= 44, `${what} ${state}: the button ${smallest.id} is ` +
            `${smallest.width}x${smallest.height}`);
    }
    if (kind === "sideways") {
      check(Math.abs(playing.picture.height - height) <= 1, `${what}: the picture is ${playing.picture.height} px high`);
      check(!playing.terminal && ended.terminal, `${what}: the output panel shows while playing or not at the end`);
    } else if (kind === "upright") {
      check(Math.abs(playing.picture.width - width) <= 1 && playing.picture.top <= 1,
            `${what}: the picture is ${playing.picture.width} px wide, ${playing.picture.top} px down`);
      // the buttons below the picture, at the foot of the screen where a thumb reaches
      const top = Math.min(...playing.buttons.map((b) => b.top)), bottom = Math.max(...playing.buttons.map((b) => b.bottom));
      check(top >= playing.picture.top + playing.picture.height && bottom >= height - 70,
            `${what}: the buttons are from ${top} to ${bottom} px down`);
    } else {
      check(playing.share >= 0.45, `${what}: the picture takes ${(playing.share * 100).toFixed(0)} % of the viewport`);
    }
    check(playing.buttons.length >= 6, `${what}: only ${playing.buttons.length} buttons shown`);
    await settle();
  }
});

// Stops a server for good: no kept-alive connection answers any more.
function stopServer(stopped) {
  stopped.closeAllConnections();
  return new Promise((resolve) => stopped.close(resolve));
}

// Installed once, the page opens and plays with its server stopped; a new build is taken
// whole at the next visit; the test mode always asks the network.
test("the page is an installable app that plays offline and takes a new build at the next visit", async () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(options.page, "manifest.webmanifest"), "utf8"));
  check(manifest.display === "fullscreen" && manifest.display_override.join() === "fullscreen,standalone" &&
        manifest.orientation === "landscape" && manifest.start_url === "./", `manifest ${JSON.stringify(manifest)}`);
  for (const icon of manifest.icons) {
    const png = PNG.sync.read(fs.readFileSync(path.join(options.page, icon.src)));
    check(`${png.width}x${png.height}` === icon.sizes, `${icon.src} is ${png.width}x${png.height}, not ${icon.sizes}`);
  }
  check(manifest.icons.some((icon) => icon.purpose === "maskable"), "no maskable icon");
  const copy = path.join(scratch, "site");
  fs.cpSync(options.page, copy, { recursive: true });
  let site = await serve({ "/": copy });
  const port = Number(new URL(site.origin).port);
  const context = await browser.newContext({ viewport: { width: 960, height: 800 } });
  const problems = [];
  const watch = (page) => {
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    page.on("console", (message) => { if (message.type() === "error") problems.push(`console error: ${message.text()}`); });
  };
  const visit = async (address = "/") => {
    const page = await context.newPage();
    watch(page);
    await page.goto(`${site.origin}${address}`);
    await page.evaluate(() => window.trelloquin.ready);
    return page;
  };
  // the first visit keeps the page
  const first = await visit();
  await untilEmulated(first, 300);
  await first.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
  const oldCaches = await first.evaluate(() => caches.keys());
  check(oldCaches.length === 1, `caches ${JSON.stringify(oldCaches)}`);
  await first.close();
  // the server stops; the page opens, reaches the title and takes a key
  await stopServer(site);
  const offline = await visit();
  await untilEmulated(offline, 2300);
  await offline.keyboard.press("Space");
  await untilEmulated(offline, 2600);
  const offlineLog = await log(offline);
  check(offlineLog.typed.length === 1 && offlineLog.stdout === "\r\nInitializing...\r\n", "offline, the game did not play");
  // the test mode never comes from the cache: without the server it does not open
  const testPage = await context.newPage();
  const testLoad = await testPage.goto(`${site.origin}/?test`).then(() => "loaded", () => "failed");
  check(testLoad === "failed", "the test mode opened from the cache");
  await testPage.close();
  // a new build: this visit still plays the old one whole, the next the new one
  const index = path.join(copy, "index.html");
  fs.writeFileSync(index, fs.readFileSync(index, "utf8").replace("<title>Trelloquin</title>", "<title>build 2</title>"));
  fs.appendFileSync(path.join(copy, "page.js"), "// build 2\n");
  const root = path.join(path.dirname(new URL(import.meta.url).pathname), "../..");
  const templates = fs.readdirSync(path.join(root, "src/frontend/web/page")).filter((name) => name.endsWith(".in"));
  const stamped = templates.map((name) => name.slice(0, -3));
  const files = fs.readdirSync(copy).filter((name) => !stamped.includes(name)).map((name) => path.join(copy, name));
  const rebuilt = spawnSync("cmake", [`-DFILES=${files.join(";")}`, `-DOUT=${copy}`, "-DVERSION=test",
    `-DTEMPLATES=${templates.map((name) => path.join(root, "src/frontend/web/page", name)).join(";")}`,
    "-P", path.join(root, "cmake/stamp_page.cmake")], { encoding: "utf8" });
  check(rebuilt.status === 0, `the service worker was not written again: ${rebuilt.stderr}`);
  site = await serve({ "/": copy }, port);
  const during = await visit();
  await during.waitForFunction(async () => (await navigator.serviceWorker.getRegistration()).waiting !== null, null,
                               { timeout: 10000, polling: 100 });
  check(await during.title() === "Trelloquin", "the open visit took the new build's page");
  await untilEmulated(during, 500);
  await offline.close();
  await during.close();
  // once no page of the old build is open, the new worker takes over
  const newActive = async () => {
    for (const worker of context.serviceWorkers()) {
      const [cache, state] = await worker.evaluate(() => [kCache, self.serviceWorker && self.serviceWorker.state])
        .catch(() => ["", ""]);
      if (state === "activated" && cache !== oldCaches[0]) return true;
    }
    return false;
  };
  for (let tries = 0; !(await newActive()); ++tries) {
    check(tries < 100, "the new build's worker did not take over once the old pages were closed");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const next = await visit();
  check(await next.title() === "build 2", "the next visit did not take the new build");
  await next.waitForFunction(async () => (await caches.keys()).length === 1, null, { timeout: 10000, polling: 100 });
  // the test mode asks the server for every file
  site.requests.length = 0;
  const scripted = await visit("/?test");
  check(site.requests.includes("/?test") && site.requests.includes("/page.js"), `requests ${site.requests.join(" ")}`);
  await scripted.close();
  await context.close();
  await stopServer(site);
  check(problems.length === 0, problems.join("; "));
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

// Benchmarks the page in Debian's headless chromium (figures, not tests).
//
// usage: node bench/web/bench_web.mjs [--page build-web] [--chromium /usr/bin/chromium] [--loads 7]
// (playwright-core comes from tests/web/node_modules: run `scripts/web --test` once first)
//
// Prints:
//   - the size of every file of the page, raw and gzip-compressed, and the total
//   - time from opening the page to its first frame (from localhost, a fresh browser context
//     each time), over several loads; and opened again from the service worker's cache with
//     the network off
//   - CPU with a gamepad driving the game (a scripted navigator.getGamepads) in place of keys
//   - CPU share of one core taken by the whole browser (every process of chromium, from
//     /proc) over 10 s: an empty page, the title screen, and a game with a key every 100-250 ms
//   - pacing: emulated time against real time over those 10 s at the title
//   - key to canvas: from a key event (its timestamp) to the first frame the page drew after
//     the program took the key, for the keys of that game
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";

const here = path.dirname(fileURLToPath(import.meta.url));
const { launchBrowser, serve } = await import(path.join(here, "../../tests/web/browser.mjs"));

const options = { page: path.join(here, "../../build-web"), chromium: "/usr/bin/chromium", loads: "7" };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];

const kTicks = 100;  // clock ticks a second (USER_HZ) on Linux
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.round(p / 100 * (sorted.length - 1)))];
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function sizes() {
  let raw = 0, packed = 0;
  console.log("files of the page (raw / gzip -9):");
  for (const name of fs.readdirSync(options.page).sort()) {
    const data = fs.readFileSync(path.join(options.page, name));
    const gz = zlib.gzipSync(data, { level: 9 }).length;
    raw += data.length;
    packed += gz;
    console.log(`  ${name.padEnd(20)} ${(data.length / 1024).toFixed(1).padStart(7)} KB ${(gz / 1024).toFixed(1).padStart(7)} KB`);
  }
  console.log(`  ${"total".padEnd(20)} ${(raw / 1024).toFixed(1).padStart(7)} KB ${(packed / 1024).toFixed(1).padStart(7)} KB (aim: under 150 KB compressed)`);
}

// CPU ticks (user + system, all threads) of every process below this one: the browser.
function browserTicks() {
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push({ pid: Number(entry), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // the process ended meanwhile
    }
  }
  let total = 0;
  const walk = (pid) => {
    for (const child of children.get(pid) || []) {
      total += child.ticks;
      walk(child.pid);
    }
  };
  walk(process.pid);
  return total;
}

// CPU ticks of every thread of the browser's processes, by process type and thread name.
function threadTicks() {
  const ticks = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const command = fs.readFileSync(`/proc/${entry}/cmdline`, "utf8");
      if (!command.includes("chromium")) continue;
      const type = (command.match(/--type=([a-z-]+)/) || [null, "browser"])[1];
      for (const task of fs.readdirSync(`/proc/${entry}/task`)) {
        const stat = fs.readFileSync(`/proc/${entry}/task/${task}/stat`, "utf8");
        const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        const name = `${type} ${stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"))}`;
        ticks.set(`${entry}/${task}`, { name, ticks: Number(fields[11]) + Number(fields[12]) });
      }
    } catch {
      // the process or thread ended meanwhile
    }
  }
  return ticks;
}

// The share of one core the whole browser takes over `seconds`, while `during` runs; with
// `where`, also the threads that took it (where.threads: [name, share], largest first).
async function cpuShare(seconds, during = async () => {}, where = null) {
  const before = browserTicks(), threadsBefore = where ? threadTicks() : null, started = Date.now();
  await Promise.all([sleep(seconds * 1000), during()]);
  const elapsed = (Date.now() - started) / 1000;
  if (where) {
    const shares = new Map();
    for (const [key, { name, ticks }] of threadTicks()) {
      const spent = ticks - (threadsBefore.get(key)?.ticks ?? 0);
      if (spent > 0) shares.set(name, (shares.get(name) || 0) + spent / kTicks / elapsed * 100);
    }
    where.threads = [...shares.entries()].sort((a, b) => b[1] - a[1]);
  }
  return (browserTicks() - before) / kTicks / elapsed * 100;
}

const log = (page) => page.evaluate(() => window.trelloquin.log());

async function untilEmulated(page, ms) {
  await page.waitForFunction((at) => window.trelloquin.log().now >= at, ms, { timeout: 20000, polling: 50 });
  return (await log(page)).now;
}

async function main() {
  sizes();
  const server = await serve({ "/": options.page, "/empty/": os.tmpdir() });
  const browser = await launchBrowser(options.chromium);

  const firstFrames = [];
  for (let i = 0; i < Number(options.loads); ++i) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(`${server.origin}/`);
    await page.waitForFunction(() => window.trelloquin.log().firstFrameMs !== null, null, { polling: 10 });
    firstFrames.push((await log(page)).firstFrameMs);
    await context.close();
  }
  console.log(`page opened to first frame: median ${median(firstFrames).toFixed(0)} ms, ` +
              `${Math.min(...firstFrames).toFixed(0)}-${Math.max(...firstFrames).toFixed(0)} ms over ${firstFrames.length} loads (aim: under 300 ms)`);

  // offline: the first visit keeps the page, the next ones open from the cache
  {
    const context = await browser.newContext();
    const first = await context.newPage();
    await first.goto(`${server.origin}/`);
    await first.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { polling: 50, timeout: 20000 });
    await first.close();
    await context.setOffline(true);
    const offline = [];
    for (let i = 0; i < Number(options.loads); ++i) {
      const page = await context.newPage();
      await page.goto(`${server.origin}/`);
      await page.waitForFunction(() => window.trelloquin.log().firstFrameMs !== null, null, { polling: 10 });
      offline.push((await log(page)).firstFrameMs);
      await page.close();
    }
    console.log(`offline, from the cache, to first frame: median ${median(offline).toFixed(0)} ms, ` +
                `${Math.min(...offline).toFixed(0)}-${Math.max(...offline).toFixed(0)} ms over ${offline.length} loads`);
    await context.close();
  }

  // a pad in play: the same presses as the keys below, from a scripted pad
  {
    const context = await browser.newContext({ viewport: { width: 960, height: 800 } });
    const page = await context.newPage();
    await page.addInitScript(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
      const pad = { index: 0, mapping: "standard", connected: true, id: "bench pad", buttons, axes: [0, 0, 0, 0] };
      navigator.getGamepads = () => [pad];
      window.pressPad = async (button) => {
        buttons[button] = { pressed: true, value: 1 };
        await new Promise((resolve) => setTimeout(resolve, 60));
        buttons[button] = { pressed: false, value: 0 };
      };
    });
    await page.goto(`${server.origin}/`);
    await untilEmulated(page, 3000);
    await page.evaluate(() => window.dispatchEvent(new Event("gamepadconnected")));  // as at a pad's first press
    const padTitle = await cpuShare(10);
    await page.evaluate(() => window.pressPad(9));
    await sleep(1700);
    await page.evaluate(() => window.pressPad(9));
    await sleep(1500);
    const boxes = [4, 2, 0, 1, 5];
    const padPlay = await cpuShare(10, async () => {
      for (let i = 0; i < 50; ++i) {
        await sleep(100 + Math.random() * 150);
        await page.evaluate((button) => window.pressPad(button), boxes[i % 5]);
      }
    });
    console.log(`CPU of the whole browser with a pad plugged in: title ${padTitle.toFixed(1)} %, play ${padPlay.toFixed(1)} % ` +
                `(${(await log(page)).typed.length} presses reached the game)`);
    await context.close();
  }

  const context = await browser.newContext({ viewport: { width: 960, height: 800 } });
  const page = await context.newPage();
  await page.setContent("<p>an empty page</p>");
  await sleep(1000);
  const idle = await cpuShare(10);
  await page.addInitScript(() => {
    window.keyTimes = [];
    window.addEventListener("keydown", (event) => window.keyTimes.push(event.timeStamp), true);
  });
  await page.goto(`${server.origin}/`);
  await untilEmulated(page, 3000);
  const pacingStart = await page.evaluate(() => [performance.now(), window.trelloquin.log().now]);
  const title = await cpuShare(10);
  const pacingEnd = await page.evaluate(() => [performance.now(), window.trelloquin.log().now]);
  await page.keyboard.press("Space");
  await sleep(1700);
  await page.keyboard.press("Space");
  const firstKey = (await log(page)).typed.length;
  await sleep(1500);
  const where = {};
  const play = await cpuShare(10, async () => {
    for (let i = 0; i < 50; ++i) {
      await sleep(100 + Math.random() * 150);
      await page.keyboard.press(`Digit${1 + (i % 5)}`);
    }
  }, where);
  console.log(`pacing at the title: ${(pacingEnd[1] - pacingStart[1]).toFixed(0)} emulated ms in ` +
              `${(pacingEnd[0] - pacingStart[0]).toFixed(0)} ms of real time`);
  console.log(`CPU of the whole browser, share of one core: empty page ${idle.toFixed(1)} %, ` +
              `title ${title.toFixed(1)} % (aim: under 5 %), play ${play.toFixed(1)} % (aim: under 10 %)`);
  console.log(`where play's time goes, by process and thread: ` +
              where.threads.filter(([, share]) => share >= 0.2).map(([name, share]) => `${name} ${share.toFixed(1)} %`).join(", "));

  const pageLog = await log(page);
  const keyTimes = await page.evaluate(() => window.keyTimes);
  // A key in play changes the display within a few emulated milliseconds (the game polls
  // the keyboard at every box step); during a miss's feedback it waits in the keyboard
  // buffer, and the frames then drawn are not its answer: those keys are left out.
  const latencies = [];
  let waited = 0;
  pageLog.typed.slice(firstKey).forEach(([typedMs], i) => {
    const eventTime = keyTimes[keyTimes.length - (pageLog.typed.length - firstKey) + i];
    const frame = pageLog.frames.find(([pageMs, emuMs]) => pageMs >= eventTime && emuMs > typedMs);
    if (frame && frame[1] - typedMs <= 20) latencies.push(frame[0] - eventTime);
    else ++waited;
  });
  console.log(`key to canvas over ${latencies.length} keys in play: median ${median(latencies).toFixed(1)} ms, ` +
              `90th percentile ${percentile(latencies, 90).toFixed(1)} ms (aim: under 20 ms), ` +
              `max ${Math.max(...latencies).toFixed(1)} ms; ${waited} keys waited for the program`);
  const heard = pageLog.heard.filter((change) => change.inTime);
  const rooms = heard.map((change) => (change.frame - change.receivedFrame) / pageLog.audio.sampleRate * 1000);
  if (rooms.length) {
    console.log(`speaker changes placed ahead of the audio clock on arrival: median ${median(rooms).toFixed(1)} ms, ` +
                `90th percentile ${percentile(rooms, 90).toFixed(1)} ms over ${rooms.length} changes`);
  }
  await browser.close();
  server.close();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

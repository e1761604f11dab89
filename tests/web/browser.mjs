// What the browser tests and the benchmark share: a small static web server and the
// system's headless chromium.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

import { chromium } from "playwright-core";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".bmp": "image/bmp",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// Serves folders under address prefixes ({"/page/": "build-web"}) on a free loopback port
// (or the one given), as a plain static host would: no special headers. Resolves to the
// server with its origin; server.requests lists the addresses asked for.
export function serve(mounts, port = 0) {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    const pathname = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    const prefix = Object.keys(mounts).find((mount) => pathname.startsWith(mount));
    let file = prefix ? path.join(mounts[prefix], pathname.slice(prefix.length)) : null;
    if (file && !path.resolve(file).startsWith(path.resolve(mounts[prefix]))) file = null;
    if (file && (pathname.endsWith("/"))) file = path.join(file, "index.html");
    fs.readFile(file || "", (error, data) => {
      if (error) {
        response.writeHead(404, { "content-type": "text/plain" });
        response.end("not found\n");
        return;
      }
      response.writeHead(200, { "content-type": kTypes[path.extname(file)] || "application/octet-stream",
                                "cache-control": "no-store" });
      response.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(port, "127.0.0.1", () => {
      server.origin = `http://127.0.0.1:${server.address().port}`;
      server.requests = requests;
      resolve(server);
    });
  });
}

// Debian's chromium, headless, with a fresh profile (playwright makes one in a temporary
// folder); no browser is ever downloaded.
export function launchBrowser(executablePath = "/usr/bin/chromium") {
  return chromium.launch({
    executablePath,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}

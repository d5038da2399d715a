// The page server on its own (no browser): validators and 304, complete compressed
// bodies, HEAD without a body, Allow on 405, and holding under load: a slow header
// and a silent connection are closed, and at the connection cap idle connections
// make room for a new client. Short limits keep it quick.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync, utimesSync, rmSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { ROOT } from "./lib.mjs";

const LIMITS = { maxConnections: 16, headerMs: 600, idleMs: 1200 };
let dir, server, url, port;

function start(args) {
  const child = spawn(process.execPath, [path.join(ROOT, "scripts/serve-web.mjs"), dir, "--port", "0", ...args], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  return new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = /at http:\/\/\S+:(\d+)\//.exec(out);
      // A warning, if any, follows the first line at once.
      if (m) setTimeout(() => resolve({ child, port: Number(m[1]), out: () => out }), 300);
    });
    child.on("exit", (code) => reject(new Error(`server ended ${code}`)));
  });
}

before(async () => {
  dir = mkdtempSync(path.join(os.tmpdir(), "torvane-serve-"));
  writeFileSync(path.join(dir, "index.html"), "<!doctype html><title>t</title>" + "x".repeat(4000));
  writeFileSync(path.join(dir, "big.data"), Buffer.alloc(3 * 1024 * 1024, 7));
  server = await start([
    "--max-connections", String(LIMITS.maxConnections),
    "--header-timeout-ms", String(LIMITS.headerMs),
    "--idle-timeout-ms", String(LIMITS.idleMs),
  ]);
  port = server.port;
  url = `http://127.0.0.1:${port}/`;
});
after(() => {
  server?.child.kill("SIGTERM");
  rmSync(dir, { recursive: true, force: true });
});

// Resolves with the milliseconds until the server closed `socket`, or Infinity
// when it is still open after `limit` ms.
function closedWithin(socket, limit) {
  const t0 = Date.now();
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(Infinity), limit);
    socket.on("close", () => {
      clearTimeout(timer);
      resolve(Date.now() - t0);
    });
    socket.on("error", () => {});
  });
}

function connect() {
  return new Promise((resolve) => {
    const s = net.connect(port, "127.0.0.1", () => resolve(s));
    s.on("error", () => {});
    s.resume();  // whatever the server answers is read, so its close is seen
  });
}

test("validators answer a repeated request with 304 and no body, until the file changes", async () => {
  const first = await fetch(url + "index.html");
  assert.equal(first.status, 200);
  await first.text();
  const etag = first.headers.get("etag");
  const modified = first.headers.get("last-modified");
  assert.ok(etag && modified, "ETag and Last-Modified are sent");
  assert.equal(first.headers.get("cache-control"), "no-cache");
  for (const headers of [{ "if-none-match": etag }, { "if-modified-since": modified }]) {
    const again = await fetch(url + "index.html", { headers });
    assert.equal(again.status, 304, JSON.stringify(headers));
    assert.equal((await again.arrayBuffer()).byteLength, 0);
  }
  // A rebuilt file is sent again.
  const later = new Date(Date.now() + 5000);
  writeFileSync(path.join(dir, "index.html"), "<!doctype html><title>new</title>" + "y".repeat(4000));
  utimesSync(path.join(dir, "index.html"), later, later);
  const changed = await fetch(url + "index.html", { headers: { "if-none-match": etag } });
  assert.equal(changed.status, 200);
  assert.match(await changed.text(), /new/);
});

test("a compressed body is the whole file, HEAD sends none, and 405 says what is allowed", async () => {
  const body = await new Promise((resolve, reject) => {
    net.connect(port, "127.0.0.1", function () {
      this.write("GET /big.data HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\nConnection: close\r\n\r\n");
      const chunks = [];
      this.on("data", (c) => chunks.push(c));
      this.on("end", () => resolve(Buffer.concat(chunks)));
      this.on("error", reject);
    });
  });
  const split = body.indexOf("\r\n\r\n");
  assert.match(body.subarray(0, split).toString(), /Content-Encoding: gzip/i);
  assert.deepEqual(zlib.gunzipSync(body.subarray(split + 4)), Buffer.alloc(3 * 1024 * 1024, 7));

  const head = await fetch(url + "big.data", { method: "HEAD", headers: { "accept-encoding": "identity" } });
  assert.equal(head.status, 200);
  assert.equal(head.headers.get("content-length"), String(3 * 1024 * 1024));
  assert.equal((await head.arrayBuffer()).byteLength, 0);

  for (const method of ["POST", "PUT", "DELETE"]) {
    const res = await fetch(url + "index.html", { method, body: method === "DELETE" ? undefined : "x" });
    assert.equal(res.status, 405, method);
    assert.equal(res.headers.get("allow"), "GET, HEAD", method);
  }
});

test("a header that never ends and a connection that says nothing are closed in time", async () => {
  const slow = await connect();
  slow.write("GET /index.html HTTP/1.1\r\nHost: x\r\n");  // and never the blank line
  const keepTalking = setInterval(() => slow.writable && slow.write("X-Slow: 1\r\n"), 200);
  const silent = await connect();
  const [slowMs, silentMs] = await Promise.all([
    closedWithin(slow, LIMITS.headerMs + 3000),
    closedWithin(silent, LIMITS.idleMs + 3000),
  ]);
  clearInterval(keepTalking);
  assert.ok(slowMs < LIMITS.headerMs + 2500, `the slow header held on for ${slowMs} ms`);
  assert.ok(silentMs < LIMITS.idleMs + 2500, `the silent connection held on for ${silentMs} ms`);
});

test("idle connections beyond the cap make room: a new client is served at once", async () => {
  const idle = [];
  for (let i = 0; i < LIMITS.maxConnections * 4; ++i) idle.push(await connect());
  const t0 = Date.now();
  const res = await fetch(url + "index.html", { signal: AbortSignal.timeout(3000) });
  assert.equal(res.status, 200);
  await res.text();
  assert.ok(Date.now() - t0 < 1000, `served after ${Date.now() - t0} ms`);
  const open = idle.filter((s) => !s.destroyed && s.readyState === "open").length;
  await new Promise((r) => setTimeout(r, 100));
  assert.ok(idle.filter((s) => !s.destroyed).length <= LIMITS.maxConnections, `${open} idle connections kept`);
  for (const s of idle) s.destroy();
});

test("on another address the server warns, in one line, that the page is reachable from the network", async () => {
  const other = await start(["--host", "0.0.0.0"]);
  try {
    const lines = other.out().trim().split("\n");
    assert.equal(lines.length, 2);
    assert.match(lines[1], /warning: the page is reachable from the network.*clipboard needs a secure context/);
    const res = await fetch(`http://127.0.0.1:${other.port}/index.html`);
    assert.equal(res.status, 200);
  } finally {
    other.child.kill("SIGTERM");
  }
  assert.doesNotMatch(server.out(), /warning/);
});

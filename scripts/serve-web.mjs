// A small static server for the browser build: serves one directory (the page, the
// program and its packaged files) with the right content types, gzip when the
// browser takes it, and validators (ETag, Last-Modified) with "no-cache", so a reload
// asks again and is answered "304 Not Modified" for what didn't change, and a rebuilt
// page is what the next reload gets.
//
// It holds under load: files are streamed (the compressed form of one file version is
// made once and kept), a connection that sends no complete header in time or stays
// silent is closed, and at the connection cap the oldest idle connection makes room
// for the new one, so idle connections can't lock other clients out.
//
// Usage: node scripts/serve-web.mjs DIR [--port N] [--host H]
//        [--max-connections N] [--header-timeout-ms MS] [--idle-timeout-ms MS]
// Prints "serving DIR at http://localhost:N/" once it listens.
import { createServer } from "node:http";
import { createReadStream, promises as fs } from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { pipeline } from "node:stream/promises";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json; charset=utf-8",
  ".webmanifest": "application/manifest+json; charset=utf-8",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".css": "text/css; charset=utf-8",
  ".txt": "text/plain; charset=utf-8",
};
// Already compressed or tiny: sent as they are.
const NO_GZIP = new Set([".png", ".ico"]);
// Larger files are streamed as they are rather than kept compressed in memory.
const GZIP_MAX_BYTES = 64 * 1024 * 1024;
const LOOPBACK = new Set(["127.0.0.1", "::1", "localhost"]);

function usage(message) {
  if (message) console.error(message);
  console.error(
    "usage: node scripts/serve-web.mjs DIR [--port N] [--host H] [--max-connections N]" +
      " [--header-timeout-ms MS] [--idle-timeout-ms MS]");
  process.exit(2);
}

function parseArgs(argv) {
  const opts = { dir: "", port: 8080, host: "127.0.0.1", maxConnections: 256, headerMs: 10000, idleMs: 30000 };
  const number = (v, name, min, max) => {
    const n = Number(v);
    if (!/^\d+$/.test(v) || n < min || n > max) usage(`${name}: not a number from ${min} to ${max}: ${v}`);
    return n;
  };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const is = (name) => a === name || a.startsWith(name + "=");
    const value = (name) => {
      if (a.startsWith(name + "=")) return a.slice(name.length + 1);
      if (i + 1 >= argv.length) usage(`${name} needs a value`);
      return argv[++i];
    };
    if (is("--port")) opts.port = number(value("--port"), "--port", 0, 65535);
    else if (is("--host")) opts.host = value("--host");
    else if (is("--max-connections")) opts.maxConnections = number(value("--max-connections"), a, 1, 100000);
    else if (is("--header-timeout-ms")) opts.headerMs = number(value("--header-timeout-ms"), a, 100, 600000);
    else if (is("--idle-timeout-ms")) opts.idleMs = number(value("--idle-timeout-ms"), a, 100, 600000);
    else if (a.startsWith("--")) usage(`unknown option ${a}`);
    else if (!opts.dir) opts.dir = a;
    else usage(`one directory only (got ${opts.dir} and ${a})`);
  }
  if (!opts.dir) usage("no directory given");
  if (!opts.host) usage("--host needs an address");
  return opts;
}

const opts = parseArgs(process.argv.slice(2));
const root = path.resolve(opts.dir);
try {
  if (!(await fs.stat(root)).isDirectory()) usage(`not a directory: ${root}`);
} catch {
  usage(`no such directory: ${root}`);
}

// ---- Compressed bodies: one per file version, made once by streaming ----
const gzipCache = new Map();  // file -> { key, body } or { key, pending }

function versionKey(stat) {
  return `${stat.mtimeMs}:${stat.size}`;
}

async function gzipped(file, stat) {
  const key = versionKey(stat);
  const hit = gzipCache.get(file);
  if (hit && hit.key === key) return hit.body || hit.pending;
  const pending = (async () => {
    const chunks = [];
    await pipeline(createReadStream(file), zlib.createGzip({ level: 6 }), async (compressed) => {
      for await (const c of compressed) chunks.push(c);
    });
    return Buffer.concat(chunks);
  })();
  gzipCache.set(file, { key, pending });
  try {
    const body = await pending;
    if (gzipCache.get(file)?.pending === pending) gzipCache.set(file, { key, body });
    return body;
  } catch (err) {
    if (gzipCache.get(file)?.pending === pending) gzipCache.delete(file);
    throw err;
  }
}

function send(res, status, text, extra = {}) {
  res.writeHead(status, { "Content-Type": "text/plain; charset=utf-8", "Cache-Control": "no-store", ...extra });
  res.end(text);
}

// ---- Validators ----
function etagOf(stat) {
  return `W/"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
}

function notModified(req, stat, etag) {
  const inm = req.headers["if-none-match"];
  if (inm !== undefined) {
    // A weak comparison: the tag with or without its W/ prefix, or "*".
    const bare = etag.replace(/^W\//, "");
    return inm.split(",").some((t) => {
      t = t.trim();
      return t === "*" || t.replace(/^W\//, "") === bare;
    });
  }
  const ims = Date.parse(req.headers["if-modified-since"] || "");
  return Number.isFinite(ims) && Math.floor(stat.mtimeMs / 1000) * 1000 <= ims;
}

// ---- Connections: the cap, the idle ones making room, and the timeouts ----
// socket -> { busy: a request is being answered, last: ms of the last activity,
// headerFrom: ms of the first byte of a request not yet complete (0: none) }, oldest first.
const connections = new Map();

function onConnection(socket) {
  if (connections.size >= opts.maxConnections) {
    let idle = null;
    for (const [s, st] of connections) {
      if (!st.busy) {
        idle = s;
        break;
      }
    }
    if (!idle) {
      socket.destroy();
      return;
    }
    connections.delete(idle);
    idle.destroy();
  }
  const st = { busy: false, last: Date.now(), headerFrom: 0 };
  connections.set(socket, st);
  socket.on("data", () => {
    st.last = Date.now();
    if (!st.busy && !st.headerFrom) st.headerFrom = st.last;
  });
  socket.on("close", () => connections.delete(socket));
}

// A request whose header isn't complete in time, or a connection with nothing going
// on for too long, is closed (node's own header timeout only answers it with 408).
setInterval(() => {
  const now = Date.now();
  for (const [socket, st] of connections) {
    if (st.busy) continue;
    if ((st.headerFrom && now - st.headerFrom > opts.headerMs) || now - st.last > opts.idleMs) socket.destroy();
  }
}, Math.max(50, Math.min(250, opts.headerMs / 4, opts.idleMs / 4))).unref();

async function handle(req, res) {
  const st = connections.get(req.socket);
  if (st) {
    st.busy = true;
    st.headerFrom = 0;
    res.on("close", () => {
      st.busy = false;
      st.last = Date.now();
    });
  }
  if (req.method !== "GET" && req.method !== "HEAD")
    return send(res, 405, "method not allowed\n", { Allow: "GET, HEAD" });
  let urlPath;
  try {
    urlPath = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
  } catch {
    return send(res, 400, "bad request\n");
  }
  if (urlPath.includes("\0")) return send(res, 400, "bad request\n");
  if (urlPath.endsWith("/")) urlPath += "index.html";
  const file = path.resolve(root, "." + urlPath);
  // Nothing outside the served directory.
  if (file !== root && !file.startsWith(root + path.sep)) return send(res, 403, "forbidden\n");
  let stat;
  try {
    stat = await fs.stat(file);
  } catch {
    return send(res, 404, "not found\n");
  }
  if (!stat.isFile()) return send(res, 404, "not found\n");
  const ext = path.extname(file).toLowerCase();
  const etag = etagOf(stat);
  const headers = {
    "Content-Type": TYPES[ext] || "application/octet-stream",
    "Cache-Control": "no-cache",
    "X-Content-Type-Options": "nosniff",
    ETag: etag,
    "Last-Modified": stat.mtime.toUTCString(),
  };
  const compressible = !NO_GZIP.has(ext) && stat.size > 1024 && stat.size <= GZIP_MAX_BYTES;
  if (compressible) headers["Vary"] = "Accept-Encoding";
  if (notModified(req, stat, etag)) {
    res.writeHead(304, headers);
    return res.end();
  }
  const acceptsGzip = /\bgzip\b/.test(req.headers["accept-encoding"] || "");
  // HEAD reads nothing: the compressed length is told only when it is known already.
  const cached = gzipCache.get(file);
  const known = cached && cached.key === versionKey(stat) && cached.body;
  if (acceptsGzip && compressible && (req.method === "GET" || known)) {
    const body = known || (await gzipped(file, stat));
    headers["Content-Encoding"] = "gzip";
    headers["Content-Length"] = body.length;
    res.writeHead(200, headers);
    return res.end(req.method === "HEAD" ? undefined : body);
  }
  headers["Content-Length"] = stat.size;
  res.writeHead(200, headers);
  if (req.method === "HEAD") return res.end();
  await pipeline(createReadStream(file, { start: 0, end: Math.max(0, stat.size - 1) }), res);
}

const server = createServer(
  {
    // A client must finish its header (and its whole request) in time; node checks
    // every second, so slow senders can't hold a connection for long.
    headersTimeout: opts.headerMs,
    requestTimeout: Math.max(opts.headerMs, 60000),
    keepAliveTimeout: Math.min(opts.idleMs, 5000),
    connectionsCheckingInterval: Math.min(1000, opts.headerMs),
  },
  (req, res) =>
    handle(req, res).catch((err) => {
      if (!res.headersSent) send(res, 500, "server error\n");
      else res.destroy();
      if (err?.code !== "ERR_STREAM_PREMATURE_CLOSE")
        console.error(`serve-web: ${err && err.message ? err.message : err}`);
    }),
);
server.on("connection", onConnection);
server.on("clientError", (err, socket) => {
  const status = err?.code === "ERR_HTTP_REQUEST_TIMEOUT" ? "408 Request Timeout" : "400 Bad Request";
  // Closed for good once the answer is out: a client that keeps sending can't hold it.
  if (socket.writable && !socket.destroyed)
    socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\n\r\n`, () => socket.destroy());
  else socket.destroy();
});

server.on("error", (err) => {
  console.error(`serve-web: can't listen on ${opts.host}:${opts.port}: ${err.message}`);
  process.exit(1);
});
server.listen(opts.port, opts.host, () => {
  const port = server.address().port;
  const loopback = LOOPBACK.has(opts.host);
  const shown = loopback ? "localhost" : opts.host.includes(":") ? `[${opts.host}]` : opts.host;
  console.log(`serving ${root} at http://${shown}:${port}/`);
  if (!loopback)
    console.log(
      `serve-web: warning: the page is reachable from the network on ${opts.host}:${port}, by anyone who can ` +
        "reach this machine; there copying to the clipboard needs a secure context (https or localhost)");
});
for (const sig of ["SIGINT", "SIGTERM"])
  process.on(sig, () => {
    server.close(() => process.exit(0));
    server.closeIdleConnections();
    setTimeout(() => process.exit(0), 2000).unref();
  });

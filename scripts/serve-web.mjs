// A small static server for the browser build: serves one directory (the page, the
// program and its packaged files) with the right content types, gzip when the
// browser takes it, and no caching, so a rebuilt page is what the next reload gets.
//
// Usage: node scripts/serve-web.mjs DIR [--port N] [--host H]
// Prints "serving DIR at http://localhost:N/" once it listens.
import { createServer } from "node:http";
import { promises as fs } from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json; charset=utf-8",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".css": "text/css; charset=utf-8",
  ".txt": "text/plain; charset=utf-8",
};
// Already compressed or tiny: sent as they are.
const NO_GZIP = new Set([".png", ".ico"]);

function usage(message) {
  if (message) console.error(message);
  console.error("usage: node scripts/serve-web.mjs DIR [--port N] [--host H]");
  process.exit(2);
}

function parseArgs(argv) {
  const opts = { dir: "", port: 8080, host: "127.0.0.1" };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = (name) => {
      if (a.startsWith(name + "=")) return a.slice(name.length + 1);
      if (i + 1 >= argv.length) usage(`${name} needs a value`);
      return argv[++i];
    };
    if (a === "--port" || a.startsWith("--port=")) {
      const v = value("--port");
      const n = Number(v);
      if (!/^\d+$/.test(v) || n < 0 || n > 65535) usage(`not a port: ${v}`);
      opts.port = n;
    } else if (a === "--host" || a.startsWith("--host=")) {
      opts.host = value("--host");
    } else if (a.startsWith("--")) {
      usage(`unknown option ${a}`);
    } else if (!opts.dir) {
      opts.dir = a;
    } else {
      usage(`one directory only (got ${opts.dir} and ${a})`);
    }
  }
  if (!opts.dir) usage("no directory given");
  return opts;
}

const opts = parseArgs(process.argv.slice(2));
const root = path.resolve(opts.dir);
try {
  if (!(await fs.stat(root)).isDirectory()) usage(`not a directory: ${root}`);
} catch {
  usage(`no such directory: ${root}`);
}

// Compressed bodies by path, kept while the file is unchanged.
const gzipCache = new Map();

async function gzipped(file, stat, body) {
  const key = `${stat.mtimeMs}:${stat.size}`;
  const hit = gzipCache.get(file);
  if (hit && hit.key === key) return hit.body;
  const out = await new Promise((resolve, reject) =>
    zlib.gzip(body, { level: 6 }, (err, res) => (err ? reject(err) : resolve(res))));
  gzipCache.set(file, { key, body: out });
  return out;
}

function send(res, status, text) {
  res.writeHead(status, { "Content-Type": "text/plain; charset=utf-8", "Cache-Control": "no-store" });
  res.end(text);
}

const server = createServer(async (req, res) => {
  try {
    if (req.method !== "GET" && req.method !== "HEAD") return send(res, 405, "method not allowed\n");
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
    const headers = {
      "Content-Type": TYPES[ext] || "application/octet-stream",
      "Cache-Control": "no-cache",
      "X-Content-Type-Options": "nosniff",
    };
    let body = await fs.readFile(file);
    const acceptsGzip = /\bgzip\b/.test(req.headers["accept-encoding"] || "");
    if (acceptsGzip && !NO_GZIP.has(ext) && body.length > 1024) {
      body = await gzipped(file, stat, body);
      headers["Content-Encoding"] = "gzip";
      headers["Vary"] = "Accept-Encoding";
    }
    headers["Content-Length"] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === "HEAD" ? undefined : body);
  } catch (err) {
    if (!res.headersSent) send(res, 500, "server error\n");
    else res.destroy();
    console.error(`serve-web: ${err && err.message ? err.message : err}`);
  }
});

server.on("error", (err) => {
  console.error(`serve-web: can't listen on ${opts.host}:${opts.port}: ${err.message}`);
  process.exit(1);
});
server.listen(opts.port, opts.host, () => {
  const port = server.address().port;
  const shown = opts.host === "127.0.0.1" || opts.host === "::1" ? "localhost" : opts.host;
  console.log(`serving ${root} at http://${shown}:${port}/`);
});
for (const sig of ["SIGINT", "SIGTERM"]) process.on(sig, () => server.close(() => process.exit(0)));

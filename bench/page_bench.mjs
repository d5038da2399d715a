// The page as a new player meets it, in Chromium with software GL: bytes of the first
// and the second load (counted on the wire by a proxy in front of the page server),
// the time to the first menu frame, frames drawn per second while the menu rests
// (frames with any WebGL draw call), and the time of a reload without a network to
// torvaneReady (offline through the service worker), and the frames a phone-sized page
// draws a second while a piece is dragged. Needs tests/web's npm packages
// (bash scripts/install-deps.sh test).
//   node bench/page_bench.mjs [PAGE_DIR] [--server SCRIPT] [--mbps N]
// (default build/web/page, served by scripts/serve-web.mjs or the given server script;
// --mbps: the first load through a connection of N megabits a second, as a phone's)
// Targets: second load < 100 KB, at most 1 frame a second drawn at rest.
import { spawn } from "node:child_process";
import net from "node:net";
import path from "node:path";
import * as W from "../tests/web/lib.mjs";

const args = process.argv.slice(2);
const at = args.indexOf("--server");
const script = path.resolve(at >= 0 ? args.splice(at, 2)[1] : path.join(W.ROOT, "scripts/serve-web.mjs"));
const mb = args.indexOf("--mbps");
const mbps = mb >= 0 ? Number(args.splice(mb, 2)[1]) : 0;
const dir = path.resolve(args[0] || W.PAGE_DIR);
const child = spawn(process.execPath, [script, dir, "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
const server = {
  url: await new Promise((resolve) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = /at (http:\/\/\S+\/)/.exec(out);
      if (m) resolve(m[1]);
    });
  }),
  stop: () => child.kill("SIGTERM"),
};
const target = new URL(server.url);

// Bytes from the server to the browser.
let bytes = 0;
const proxy = net.createServer((client) => {
  const up = net.connect(Number(target.port), target.hostname);
  up.on("data", (d) => (bytes += d.length));
  client.pipe(up);
  up.pipe(client);
  const end = () => {
    client.destroy();
    up.destroy();
  };
  up.on("error", end);
  client.on("error", end);
  up.on("close", end);
  client.on("close", end);
});
await new Promise((r) => proxy.listen(0, "127.0.0.1", r));
const url = `http://localhost:${proxy.address().port}/`;

const browser = await W.launchBrowser();
const context = await browser.newContext(W.DESKTOP);
await context.addInitScript(W.countDrawnFrames);
const page = await context.newPage();
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;

if (mbps > 0) {
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  const perSecond = (mbps * 1e6) / 8;
  await cdp.send("Network.emulateNetworkConditions", {
    offline: false, latency: 40, downloadThroughput: perSecond, uploadThroughput: perSecond,
  });
  console.log(`first load through ${mbps} Mbit/s`);
}
bytes = 0;
await page.goto(url);
await W.waitReady(page, 120000);
await page.waitForFunction(() => window.torvaneTimes.firstFrame > 0, null, { timeout: 60000 });
const first = await page.evaluate(() => window.torvaneTimes);
console.log(`first load: ${kb(bytes)}; torvaneReady ${first.ready.toFixed(0)} ms, first menu frame ${first.firstFrame.toFixed(0)} ms after navigation`);

await page.waitForTimeout(3000);
const f0 = await page.evaluate(() => window.__framesDrawn);
await page.waitForTimeout(5000);
const f1 = await page.evaluate(() => window.__framesDrawn);
console.log(`at rest on the menu: ${((f1 - f0) / 5).toFixed(1)} frames drawn per second`);

// The service worker (if any) has cached the files once it is active.
const sw = await page.evaluate(async () => {
  if (!("serviceWorker" in navigator)) return "none";
  const reg = await navigator.serviceWorker.getRegistration();
  if (!reg) return "none";
  await navigator.serviceWorker.ready;
  return "active";
});
bytes = 0;
await page.reload();
await W.waitReady(page, 120000);
await page.waitForFunction(() => window.torvaneTimes.firstFrame > 0, null, { timeout: 60000 });
await page.waitForTimeout(1000);  // the worker's update check, if any
const second = await page.evaluate(() => window.torvaneTimes);
console.log(`second load (service worker ${sw}): ${kb(bytes)}; first menu frame ${second.firstFrame.toFixed(0)} ms`);

await context.setOffline(true);
try {
  await page.reload({ timeout: 30000 });
  await W.waitReady(page, 60000);
  const t = await page.evaluate(() => window.torvaneTimes);
  console.log(`offline reload: torvaneReady ${t.ready.toFixed(0)} ms after navigation`);
} catch (e) {
  console.log(`offline reload: fails (${String(e.message || e).split("\n")[0]})`);
}

// A phone-sized page, 390x844 CSS pixels at 3 device pixels each: frames drawn a
// second while a piece is dragged round its square (every frame draws), after the
// first 3 seconds, and the 3D view's scale then (none published: every pixel).
{
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                           serviceWorkers: "block" });
  await phone.addInitScript(W.countDrawnFrames);
  const p = await phone.newPage();
  await p.goto(url);
  await W.waitReady(p, 120000);
  await W.pressButton(p, "TwoPlayers", { timeout: 60000 });
  const s = await W.waitState(p, (s) => s.screen === "game", null, 60000);
  const k = s.window[0] / 390;
  const [x, y] = s.squares.e2.map((v) => v / k);
  await p.mouse.move(x, y);
  await p.mouse.down();
  const drag = async (ms) => {
    const end = Date.now() + ms;
    for (let i = 0; Date.now() < end; ++i) {
      await p.mouse.move(x + 10 * Math.cos(i / 2), y + 10 * Math.sin(i / 2));
      await p.waitForTimeout(10);
    }
  };
  await drag(3000);
  const f0 = await p.evaluate(() => window.__framesDrawn);
  const t0 = Date.now();
  await drag(6000);
  const perSecond = ((await p.evaluate(() => window.__framesDrawn)) - f0) / ((Date.now() - t0) / 1000);
  const scale = (await W.state(p)).sceneScale;
  console.log(`phone page 390x844 at 3 (buffer ${s.window.join("x")}), dragging: ${perSecond.toFixed(1)} frames a second ` +
              `(${(1000 / perSecond).toFixed(0)} ms a frame), 3D view at ${scale ?? 1}`);
  await p.mouse.move(x, y);
  await p.mouse.up();
  await phone.close();
}

await browser.close();
proxy.close();
server.stop();
process.exit(0);

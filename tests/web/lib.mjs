// Helpers of the browser tests: the page's server, Chromium, and acting on the page
// the way a person does: reading what it shows (window.torvaneState) and pressing
// buttons and squares where it shows them.
import { spawn } from "node:child_process";
import { before, after } from "node:test";
import { mkdirSync, existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const ROOT = path.resolve(here, "../..");

// ---- Configuration from the environment (set by run.sh) ----
export const PAGE_DIR = path.resolve(process.env.TORVANE_PAGE_DIR || path.join(ROOT, "build/web/page"));
export const OUT_DIR = path.resolve(process.env.TORVANE_WEB_OUT || path.join(ROOT, "build/web/web-tests"));
// How long a step may take on a slow machine (software GL on two cores).
export const STEP_MS = Number(process.env.TORVANE_WEB_STEP_MS || 30000);

// ---- The server (the run command's own) ----
export async function startServer(dir = PAGE_DIR) {
  const child = spawn(process.execPath, [path.join(ROOT, "scripts/serve-web.mjs"), dir, "--port", "0"], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const url = await new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error("the server did not start: " + stderr)), 10000);
    child.stdout.on("data", (d) => {
      out += d;
      const m = /at (http:\/\/\S+\/)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    child.on("exit", (code) => reject(new Error(`the server ended (${code}): ${stderr}`)));
  });
  return { url, stop: () => child.kill("SIGTERM") };
}

// ---- One server and one Chromium for a test file ----
// Starts the page's server and Chromium before the file's first test and stops both
// after its last; `server` and `browser` of the answer are set from then on.
export function serveAndLaunch() {
  const web = { server: null, browser: null };
  before(async () => {
    web.server = await startServer();
    web.browser = await launchBrowser();
  });
  after(async () => {
    await web.browser?.close();
    web.server?.stop();
  });
  return web;
}

// ---- Chromium ----
function findChromium() {
  for (const p of [process.env.CHROMIUM, "/usr/bin/chromium", "/usr/bin/chromium-browser"])
    if (p && existsSync(p)) return p;
  throw new Error("no chromium found (apt-get install chromium)");
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: [
      "--use-gl=swiftshader",
      "--enable-unsafe-swiftshader",
      "--ignore-gpu-blocklist",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-quic",
      // A headless tab counts as hidden in some setups; the tests show it.
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
      // As ordinary browsers do: no sound before the first gesture.
      "--autoplay-policy=user-gesture-required",
    ],
  });
}

// Software GL draws every pixel on the CPU: modest windows keep the frames coming.
export const DESKTOP = { viewport: { width: 480, height: 360 }, deviceScaleFactor: 1 };
// A small phone at one window pixel per CSS pixel (software GL on two cores draws a
// frame of a real phone's 2x window in about a second); touch at a pixel ratio of 2
// is covered by the page test.
export const PHONE = {
  viewport: { width: 320, height: 568 },
  deviceScaleFactor: 1,
  isMobile: true,
  hasTouch: true,
  userAgent:
    "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 Mobile Safari/537.36",
};

// A page with its errors collected: uncaught exceptions and console errors.
export async function openPage(context, url) {
  const page = await context.newPage();
  const problems = [];
  const log = [];
  page.on("pageerror", (err) => problems.push(`page error: ${err.message}`));
  page.on("console", (msg) => {
    log.push(`${msg.type()}: ${msg.text()}`);
    if (msg.type() === "error") problems.push(`console error: ${msg.text()}`);
  });
  page.on("requestfailed", (req) => problems.push(`request failed: ${req.url()} ${req.failure()?.errorText}`));
  page.problems = problems;
  page.consoleLog = log;
  if (url) await page.goto(url);
  return page;
}

// ---- The app's published state ----
export async function waitReady(page, timeout = 60000) {
  await page.waitForFunction(() => window.torvaneReady === true && !!window.torvaneState, null, {
    timeout,
    polling: 50,
  });
}

export async function state(page) {
  return page.evaluate(() => window.torvaneState);
}

// Waits until the published state satisfies `predicate` (a function of the state,
// run in the page, with `arg`), and answers that state.
// A page that reloads meanwhile (a tab taking the game over) is asked again.
export async function waitState(page, predicate, arg, timeout = STEP_MS) {
  for (let attempt = 0; ; ++attempt) {
    try {
      const handle = await page.waitForFunction(
        ({ src, arg }) => {
          const s = window.torvaneState;
          // eslint-disable-next-line no-new-func
          return s && new Function("s", "arg", `return (${src})(s, arg);`)(s, arg) ? s : null;
        },
        { src: predicate.toString(), arg },
        { timeout, polling: 50 },
      );
      return await handle.jsonValue();
    } catch (e) {
      if (attempt >= 3 || !/Execution context was destroyed/.test(String(e))) throw e;
      await page.waitForLoadState("load");
    }
  }
}

// A state published after this call (the bridge writes a new object every time).
export async function freshState(page, timeout = STEP_MS) {
  await page.evaluate(() => (window.__seenState = window.torvaneState));
  const handle = await page.waitForFunction(
    () => window.torvaneState !== window.__seenState && window.torvaneState,
    null,
    { timeout, polling: 25 },
  );
  return handle.jsonValue();
}

// Window pixels (the state's units) per CSS pixel of the page; asked once per
// window width (every question waits for the page, which a slow frame holds up).
async function pixelScale(page, s) {
  if (!page.__scale || page.__scale.width !== s.window[0]) {
    const cssWidth = await page.evaluate(() => document.getElementById("canvas").clientWidth);
    page.__scale = { width: s.window[0], k: s.window[0] / cssWidth };
  }
  return page.__scale.k;
}

// ---- Acting as a person ----
// Presses a point given in window pixels: a mouse click, or a tap on a touch page.
async function pressAt(page, s, x, y, touch) {
  const k = await pixelScale(page, s);
  const cx = x / k,
    cy = y / k;
  if (touch) await page.touchscreen.tap(cx, cy);
  else await page.mouse.click(cx, cy);
}

export function findButton(s, name) {
  return s.buttons.find((b) => b.name === name);
}

export function buttonNames(s) {
  return s.buttons.map((b) => b.name);
}

// Waits until a button named `name` is shown, then presses its middle.
export async function pressButton(page, name, { touch = false, timeout = STEP_MS } = {}) {
  const s = await waitState(page, (s, name) => s.buttons.some((b) => b.name === name), name, timeout).catch(
    async (err) => {
      const now = await state(page);
      throw new Error(`no button "${name}" (screen "${now?.screen}", buttons: ${now ? buttonNames(now) : "-"}): ${err.message}`);
    },
  );
  const b = findButton(s, name);
  await pressAt(page, s, b.rect[0] + b.rect[2] / 2, b.rect[1] + b.rect[3] / 2, touch);
  return b;
}

// A point of square `sq` that a tall piece standing in front of it doesn't cover:
// a little toward its far side (up the screen), where a person aims. On a square
// with a piece, that point is on the piece itself.
export function farPoint(s, sq) {
  const c = s.squares[sq];
  const f = sq.charCodeAt(0),
    r = sq.charCodeAt(1);
  const names = [[f, r + 1], [f, r - 1], [f + 1, r], [f - 1, r]]
    .map(([a, b]) => String.fromCharCode(a) + String.fromCharCode(b))
    .filter((n) => s.squares[n]);
  // The neighbours above and below on the screen.
  const up = names.reduce((best, n) => (!best || s.squares[n][1] < s.squares[best][1] ? n : best), null);
  const down = names.reduce((best, n) => (!best || s.squares[n][1] > s.squares[best][1] ? n : best), null);
  const k = 0.3;
  if (up && s.squares[up][1] < c[1]) return [c[0] + k * (s.squares[up][0] - c[0]), c[1] + k * (s.squares[up][1] - c[1])];
  return [c[0] - k * (s.squares[down][0] - c[0]), c[1] - k * (s.squares[down][1] - c[1])];
}

// A point of square `sq` 30% of the way towards its neighbour `df` files and `dr`
// ranks away (away from the opposite one at the board's edge); its centre for 0, 0.
function toward(s, sq, df, dr, k = 0.3) {
  const c = s.squares[sq];
  const name = (d) => String.fromCharCode(sq.charCodeAt(0) + d * df) + String.fromCharCode(sq.charCodeAt(1) + d * dr);
  if (df === 0 && dr === 0) return c;
  const o = s.squares[name(1)];
  if (o) return [c[0] + k * (o[0] - c[0]), c[1] + k * (o[1] - c[1])];
  const q = s.squares[name(-1)];
  return q ? [c[0] - k * (q[0] - c[0]), c[1] - k * (q[1] - c[1])] : c;
}

// Presses the square named `sq` (e.g. "e2") where the board shows it: its centre,
// or with `far` the part beyond a piece in front of it.
export async function pressSquare(page, sq, { touch = false, far = false, from = null } = {}) {
  const s = from || (await state(page));
  if (!s.squares[sq]) throw new Error(`no square ${sq}`);
  const [x, y] = far ? farPoint(s, sq) : s.squares[sq];
  await pressAt(page, s, x, y, touch);
}

// Drags with one finger from square `from` to square `to` (through the DevTools
// protocol: Playwright's touchscreen only taps).
export async function touchDrag(page, from, to, steps = 8) {
  const s = await state(page);
  const k = await pixelScale(page, s);
  const a = s.squares[from].map((v) => v / k),
    b = s.squares[to].map((v) => v / k);
  const cdp = await page.context().newCDPSession(page);
  const point = (t) => [{ x: a[0] + (b[0] - a[0]) * t, y: a[1] + (b[1] - a[1]) * t, id: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(0) });
  for (let i = 1; i <= steps; ++i) {
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: point(i / steps) });
    await page.waitForTimeout(30);
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}

// ---- Screenshots ----
export async function shot(page, name) {
  mkdirSync(OUT_DIR, { recursive: true });
  const file = path.join(OUT_DIR, `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}

// How two screenshots (PNG buffers of one size) differ, decoded by the page: the
// mean difference of a channel (0..255) and the share of pixels off by more than 32
// in any channel. With `coarse` > 1 both are first shrunk by that factor (each pixel
// the mean of its block), so that the same picture drawn at another scale of the 3D
// view compares as the same.
export async function pictureDifference(page, a, b, { coarse = 1 } = {}) {
  return page.evaluate(async ([a, b, coarse]) => {
    const pixels = async (b64) => {
      const img = new Image();
      img.src = "data:image/png;base64," + b64;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = Math.max(1, Math.round(img.naturalWidth / coarse));
      c.height = Math.max(1, Math.round(img.naturalHeight / coarse));
      const g = c.getContext("2d");
      g.imageSmoothingQuality = "high";
      g.drawImage(img, 0, 0, c.width, c.height);
      return g.getImageData(0, 0, c.width, c.height).data;
    };
    const [p, q] = [await pixels(a), await pixels(b)];
    if (p.length !== q.length) return { mean: 255, off: 1 };
    let sum = 0, off = 0;
    for (let i = 0; i < p.length; i += 4) {
      let most = 0;
      for (let k = 0; k < 3; ++k) {
        const d = Math.abs(p[i + k] - q[i + k]);
        sum += d;
        most = Math.max(most, d);
      }
      if (most > 32) ++off;
    }
    return { mean: sum / (p.length / 4 * 3), off: off / (p.length / 4) };
  }, [a.toString("base64"), b.toString("base64"), coarse]);
}

// A screenshot of a picture at rest: shots are taken until two in a row are the same
// (a turning board or a moving piece on a slow machine), at most `timeout` ms; then
// the last one.
export async function stillShot(page, timeout = STEP_MS) {
  const end = Date.now() + timeout;
  let last = await page.screenshot();
  for (;;) {
    await page.waitForTimeout(100);
    const now = await page.screenshot();
    if (now.equals(last) || Date.now() > end) return now;
    last = now;
  }
}

export function assertNoProblems(page, what) {
  if (page.problems.length)
    throw new Error(`${what}: ${page.problems.length} problem(s) in the page:\n  ${page.problems.join("\n  ")}`);
}

// ---- Playing ----
// Waits until the squares stop moving (the board has finished turning).
export async function stableSquares(page, timeout = STEP_MS) {
  const end = Date.now() + timeout;
  let last = JSON.stringify((await freshState(page)).squares);
  for (;;) {
    const s = await freshState(page);
    const now = JSON.stringify(s.squares);
    if (now === last) return s;
    if (Date.now() > end) throw new Error("the board never came to rest");
    last = now;
  }
}

// Plays `uci` ("e2e4", "b7a8q") by pressing its two squares where the board shows
// them (and the piece in the promotion chooser); answers the state once the move
// is in the game's list.
// With `settle`, first waits for the board to come to rest (a board that turns).
export async function playMove(page, uci, { touch = false, settle = false } = {}) {
  const before = settle ? await stableSquares(page) : await freshState(page);
  const count = before.moves.length;
  await pressSquare(page, uci.slice(0, 2), { touch, far: true, from: before });
  const selected = await freshState(page);
  await pressSquare(page, uci.slice(2, 4), { touch, far: true, from: selected });
  if (uci.length > 4) {
    await waitState(page, (s) => s.dialogs.includes("PromotionDialog"));
    await pressButton(page, "Promote" + uci[4].toUpperCase(), { touch });
  }
  const arrived = (timeout) => waitState(page, (s, count) => s.moves.length > count, count, timeout);
  if (uci.length === 4) {
    // The press point beyond the piece in front can fall on a tall piece standing
    // behind the target (a knight next to it), which takes the press; or, on a
    // heavily loaded machine, a tap is now and then not taken. A person then taps
    // again, elsewhere on the square: the piece, then the target at its centre and
    // towards each side.
    const to = uci.slice(2, 4);
    for (const [df, dr] of [[0, 0], [-1, 0], [1, 0], [0, -1], [0, 1]]) {
      try {
        return await arrived(6000);
      } catch {
        const s = await state(page);
        if (s.moves.length > count || !s.humanTurn || s.dialogs.length) break;
        console.log(`# the move ${uci} was not taken: pressing it again (${df}, ${dr})`);
        await pressSquare(page, uci.slice(0, 2), { touch, far: true, from: await freshState(page) });
        const now = await freshState(page);
        const [x, y] = toward(now, to, df, dr);
        await pressAt(page, now, x, y, touch);
      }
    }
  }
  return arrived(STEP_MS).catch(async (err) => {
    const s = await state(page);
    throw new Error(`the move ${uci} did not arrive (moves ${s.moves}, dialogs ${s.dialogs}): ${err.message}`);
  });
}

// A game against the computer from the main menu: level and side by their chips.
export async function startComputerGame(page, level, side, { touch = false } = {}) {
  await pressButton(page, "PlayComputer", { touch });
  await waitState(page, (s) => s.screen === "new_game");
  await pressButton(page, "Chip_" + level, { touch });
  await waitState(page, (s, level) => s.buttons.some((b) => b.name === "Chip_" + level && b.pressed), level);
  await pressButton(page, "Chip_" + side, { touch });
  await waitState(page, (s, side) => s.buttons.some((b) => b.name === "Chip_" + side && b.pressed), side);
  await pressButton(page, "Begin", { touch });
  return waitState(page, (s) => s.screen === "game");
}

// Leaves a game through its menu.
export async function leaveGame(page) {
  await pressButton(page, "MenuButton");
  await waitState(page, (s) => s.dialogs.includes("GameMenu"));
  await pressButton(page, "Dialog_Main_Menu");
  return waitState(page, (s) => s.screen === "menu");
}

// Records navigator.vibrate calls in window.__vibrations, and makes Web Audio wait
// for the first gesture as ordinary browsers do (headless Chromium lets it start).
export async function watchDevice(context) {
  await context.addInitScript(() => {
    window.__vibrations = [];
    navigator.vibrate = (pattern) => {
      window.__vibrations.push(pattern);
      return true;
    };
    const Real = window.AudioContext;
    if (!Real) return;
    const resume = Real.prototype.resume;
    Real.prototype.resume = function () {
      if (navigator.userActivation && !navigator.userActivation.hasBeenActive) {
        console.warn("AudioContext: not allowed to start before a gesture");
        return new Promise(() => {});
      }
      return resume.call(this);
    };
    class Strict extends Real {
      constructor(...args) {
        super(...args);
        Real.prototype.suspend.call(this);
      }
    }
    window.AudioContext = Strict;
    window.webkitAudioContext = Strict;
  });
}

// The state of Web Audio behind OpenAL (emscripten's AL object is a page global),
// and whether the music is playing: the music is the one source fed from a queue
// of blocks (AL_STREAMING), the effects play single buffers.
export function audio(page) {
  return page.evaluate(() => {
    const c = typeof AL !== "undefined" ? AL.currentCtx : null;
    if (!c) return { state: "none", music: false };
    const sources = Object.values(c.sources || {});
    return {
      state: c.audioCtx.state,
      music: sources.some(
        (s) => s && (s.looping || s.type === 0x1029) /* AL_STREAMING */ && s.state === 0x1012 /* AL_PLAYING */,
      ),
    };
  });
}

// The audio state once the music plays, or as it is after `ms` without it.
export async function audioWithMusic(page, ms = 3000) {
  const until = Date.now() + ms;
  for (;;) {
    const a = await audio(page);
    if (a.music || Date.now() > until) return a;
    await page.waitForTimeout(100);
  }
}

// ---- Frames drawn ----
// An init script (context.addInitScript) that counts, in window.__framesDrawn, the
// animation frames in which the page drew anything with WebGL.
export function countDrawnFrames() {
  let drew = false;
  window.__framesDrawn = 0;
  const proto = WebGL2RenderingContext.prototype;
  for (const name of ["drawElements", "drawArrays", "clear", "drawElementsInstanced", "drawArraysInstanced"]) {
    const f = proto[name];
    proto[name] = function (...args) {
      drew = true;
      return f.apply(this, args);
    };
  }
  const tick = () => {
    if (drew) ++window.__framesDrawn;
    drew = false;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

// The page around the program: what the server sends, the loading screen, the
// canvas following the window and its pixel ratio, a plain message instead of a
// blank page when WebGL 2 is missing or the program can't load, and the 3D view
// drawn smaller when frames run slow.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as W from "./lib.mjs";

const web = W.serveAndLaunch();

test("the server sends each file with its content type, and nothing outside the page", async () => {
  const cases = [
    ["", 200, "text/html"],
    ["index.html", 200, "text/html"],
    ["torvane.js", 200, "text/javascript"],
    ["torvane.wasm", 200, "application/wasm"],
    ["torvane.data", 200, "application/octet-stream"],
    ["favicon.png", 200, "image/png"],
    ["favicon.ico", 200, "image/x-icon"],
    ["missing.js", 404, "text/plain"],
    ["..%2f..%2fCMakeCache.txt", 403, "text/plain"],
  ];
  for (const [path, status, type] of cases) {
    const res = await fetch(web.server.url + path, { headers: { "accept-encoding": "gzip" } });
    assert.equal(res.status, status, path);
    assert.ok((res.headers.get("content-type") || "").startsWith(type), `${path}: ${res.headers.get("content-type")}`);
    await res.arrayBuffer();
  }
  const post = await fetch(web.server.url + "index.html", { method: "POST", body: "x" });
  assert.equal(post.status, 405);
});

test("loading shows the title and a progress bar, then the game fills the window at the pixel ratio", async () => {
  const context = await web.browser.newContext({ viewport: { width: 400, height: 300 }, deviceScaleFactor: 2, hasTouch: true });
  const page = await W.openPage(context);
  // Slow the big file down so that the loading screen can be seen.
  await page.route("**/torvane.data", async (route) => {
    await new Promise((r) => setTimeout(r, 600));
    await route.continue();
  });
  await page.goto(web.server.url);
  assert.equal(await page.title(), "Torvane");
  assert.equal(await page.locator("#title").textContent(), "Torvane");
  assert.ok(await page.locator("#bar").isVisible());
  const icon = await page.evaluate(() => document.querySelector("link[rel=icon]").href);
  assert.match(icon, /favicon\.png$/);
  await W.shot(page, "shell-01-loading");

  await W.waitReady(page);
  await page.waitForFunction(() => window.torvaneTimes.firstFrame > 0);
  await page.waitForFunction(() => getComputedStyle(document.getElementById("overlay")).opacity === "0");
  let s = await W.freshState(page);
  assert.deepEqual(s.window, [800, 600]);
  assert.deepEqual(
    await page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]),
    [800, 600],
  );
  await W.shot(page, "shell-02-menu");

  // The window changes shape: the canvas and the published window follow.
  await page.setViewportSize({ width: 240, height: 420 });
  s = await W.waitState(page, (s) => s.window[0] === 480 && s.window[1] === 840);
  assert.ok(s.buttons.length > 0);
  for (const b of s.buttons) {
    assert.ok(b.rect[0] >= 0 && b.rect[0] + b.rect[2] <= 480, `${b.name} inside the width`);
  }
  await W.shot(page, "shell-03-portrait");
  // A finger's tap lands where the page shows the button, at two window pixels per
  // CSS pixel.
  await W.pressButton(page, "About", { touch: true });
  await W.waitState(page, (s) => s.screen === "about");
  // Nothing of the page scrolls or selects under a finger.
  const css = await page.evaluate(() => {
    const c = getComputedStyle(document.getElementById("canvas"));
    const b = getComputedStyle(document.body);
    return [c.touchAction, b.touchAction, b.userSelect || b.webkitUserSelect, b.overflow];
  });
  assert.deepEqual(css, ["none", "none", "none", "hidden"]);
  W.assertNoProblems(page, "loading");
  await context.close();
});

test("without WebGL 2 the page says so instead of staying blank", async () => {
  const context = await web.browser.newContext(W.DESKTOP);
  await context.addInitScript(() => {
    const real = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === "webgl2" ? null : real.call(this, kind, ...rest);
    };
  });
  const page = await W.openPage(context, web.server.url);
  await page.locator("#message").waitFor({ state: "visible" });
  assert.match(await page.locator("#message").textContent(), /needs WebGL 2/);
  assert.equal(await page.locator("#bar").isVisible(), false);
  // The program is not even fetched.
  await page.waitForTimeout(500);
  assert.equal(await page.evaluate(() => typeof window.torvaneReady), "undefined");
  await W.shot(page, "shell-04-no-webgl2");
  W.assertNoProblems(page, "no WebGL 2");
  await context.close();
});

test("a program that fails to load gives a message, not a blank page", async () => {
  for (const [what, respond] of [
    ["missing", (route) => route.fulfill({ status: 404, body: "not found" })],
    ["broken", (route) => route.fulfill({ status: 200, contentType: "application/wasm", body: "not a program" })],
  ]) {
    const context = await web.browser.newContext(W.DESKTOP);
    const page = await W.openPage(context);
    await page.route("**/torvane.wasm", respond);
    await page.goto(web.server.url);
    await page.locator("#message").waitFor({ state: "visible", timeout: W.STEP_MS });
    assert.match(await page.locator("#message").textContent(), /couldn't start/, what);
    assert.equal(await page.evaluate(() => window.torvaneReady === true), false);
    await W.shot(page, `shell-05-wasm-${what}`);
    await context.close();
  }
});

test("slow frames draw the 3D view smaller, and the squares are still where they are shown", async () => {
  // Software GL at two window pixels per CSS pixel: frames far slower than a display's.
  const context = await web.browser.newContext({ viewport: { width: 480, height: 400 }, deviceScaleFactor: 2 });
  const page = await W.openPage(context, web.server.url);
  await W.waitReady(page);
  await W.pressButton(page, "TwoPlayers");
  let s = await W.waitState(page, (s) => s.screen === "game");
  assert.equal(s.sceneScale, 1, "every pixel until frames were seen");
  // A piece dragged round its square draws every frame, until the scale drops.
  const k = s.window[0] / 480;
  const [x, y] = W.farPoint(s, "e2").map((v) => v / k);
  await page.mouse.move(x, y);
  await page.mouse.down();
  const until = Date.now() + W.STEP_MS;
  for (let i = 0; Date.now() < until; ++i) {
    await page.mouse.move(x + 12 * Math.cos(i / 2), y + 12 * Math.sin(i / 2));
    await page.waitForTimeout(10);
    if (i % 8 === 0 && (await W.state(page)).sceneScale < 1) break;
  }
  s = await W.state(page);
  assert.ok(s.sceneScale < 1, `the 3D view's scale stayed at ${s.sceneScale}`);
  // Dropped on e4 where it is shown.
  const [tx, ty] = s.squares.e4.map((v) => v / k);
  await page.mouse.move(tx, ty, { steps: 4 });
  await page.mouse.up();
  s = await W.waitState(page, (s) => s.moves.length === 1);
  assert.deepEqual(s.moves, ["e4"]);
  console.log(`# the 3D view at ${s.sceneScale} of the window`);
  await W.shot(page, "shell-06-3d-scaled");
  W.assertNoProblems(page, "a scaled 3D view");
  await context.close();
});


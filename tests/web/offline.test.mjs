// The page as an app: installable (manifest, service worker), offline after one
// load, taking a new build when the player says so; truthful when its files don't
// arrive (a failure, a stall, a cut file) and when the clipboard refuses; a lost 3D
// view comes back when the browser gives it back; and at rest it draws nothing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import * as W from "./lib.mjs";

const web = W.serveAndLaunch();

async function workerActive(page) {
  await page.waitForFunction(
    async () => (await navigator.serviceWorker.getRegistration())?.active?.state === "activated",
    null, { timeout: W.STEP_MS, polling: 200 });
}

test("installable and offline: the manifest, an active worker, a reload without network; at rest nothing is drawn", async () => {
  const context = await web.browser.newContext(W.DESKTOP);
  await context.addInitScript(W.countDrawnFrames);
  const page = await W.openPage(context, web.server.url);
  await W.waitReady(page);

  const manifest = await page.evaluate(async () => {
    const link = document.querySelector("link[rel=manifest]");
    const m = await (await fetch(link.href)).json();
    const icons = [];
    for (const i of m.icons) {
      const img = new Image();
      img.src = new URL(i.src, link.href).href;
      await img.decode();
      icons.push({ sizes: i.sizes, real: `${img.naturalWidth}x${img.naturalHeight}`, type: i.type });
    }
    return { ...m, icons };
  });
  assert.equal(manifest.name, "Torvane");
  assert.equal(manifest.display, "standalone");
  assert.equal(manifest.orientation, "any", "portrait and landscape");
  assert.equal(manifest.theme_color, "#1b1410");
  assert.equal(manifest.background_color, "#1b1410");
  assert.ok(manifest.start_url);
  for (const size of ["192x192", "512x512"])
    assert.ok(manifest.icons.some((i) => i.sizes === size && i.real === size && i.type === "image/png"), size);
  await workerActive(page);

  // At rest on the menu: no frame drawn (one may be the overlay's last).
  await page.waitForTimeout(1500);
  const f0 = await page.evaluate(() => window.__framesDrawn);
  await page.waitForTimeout(3000);
  const drawn = (await page.evaluate(() => window.__framesDrawn)) - f0;
  assert.ok(drawn <= 3, `${drawn} frames drawn in 3 s at rest`);
  // ... and a press still draws.
  await W.pressButton(page, "Settings");
  await W.waitState(page, (s) => s.screen === "settings");
  assert.ok((await page.evaluate(() => window.__framesDrawn)) > f0 + drawn, "the press drew");

  await context.setOffline(true);
  await page.reload();
  await W.waitReady(page);
  const t = await page.evaluate(() => window.torvaneTimes.ready);
  console.log(`# offline reload: torvaneReady ${t.toFixed(0)} ms after navigation`);
  W.assertNoProblems(page, "offline");
  await context.close();
});

test("a new build is taken after 'A new version is ready' and a press on Reload", async () => {
  const dir = mkdtempSync(path.join(os.tmpdir(), "torvane-page-"));
  cpSync(W.PAGE_DIR, dir, { recursive: true });
  const own = await W.startServer(dir);
  try {
    const context = await web.browser.newContext(W.DESKTOP);
    const page = await W.openPage(context, own.url);
    await W.waitReady(page);
    await workerActive(page);
    await page.reload();  // now served by the worker
    await W.waitReady(page);
    assert.equal(await page.locator("#update").isVisible(), false);

    // The next build: another page, so another version of the worker.
    const index = path.join(dir, "index.html");
    writeFileSync(index, readFileSync(index, "utf8").replace("<title>", '<meta name="torvane-build" content="2"><title>'));
    const sw = path.join(dir, "sw.js");
    writeFileSync(sw, readFileSync(sw, "utf8").replace(/const VERSION = "(\w+)"/, 'const VERSION = "$1-2"'));
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await page.locator("#update").waitFor({ state: "visible", timeout: W.STEP_MS });
    assert.match(await page.locator("#update").textContent(), /A new version is ready/);
    assert.equal(await page.evaluate(() => !!document.querySelector("meta[name=torvane-build]")), false);
    await W.shot(page, "offline-01-new-version");
    await Promise.all([page.waitForEvent("load"), page.locator("#update button").click()]);
    await W.waitReady(page);
    assert.equal(await page.evaluate(() => document.querySelector("meta[name=torvane-build]")?.content), "2");
    const caches = await page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith("torvane-")));
    assert.equal(caches.length, 1, `old caches removed: ${caches}`);
    W.assertNoProblems(page, "new build");
    await context.close();
  } finally {
    own.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});

test("a data file that fails, stalls or arrives cut is reported with Retry, and Retry loads the game", async () => {
  const cases = [
    ["fails", (route) => route.fulfill({ status: 500, body: "oops" }), /couldn't start.*HTTP 500/],
    ["stalls", () => {}, /stalled/],
    ["arrives cut", async (route) => {
      const res = await route.fetch();
      const body = await res.body();
      await route.fulfill({ response: res, body: body.subarray(0, body.length >> 1) });
    }, /arrived incomplete/],
  ];
  for (const [what, respond, text] of cases) {
    const context = await web.browser.newContext({ ...W.DESKTOP, serviceWorkers: "block" });
    await context.addInitScript(() => (window.torvaneStallMs = 1500));
    const page = await W.openPage(context);
    await page.route("**/torvane.data", respond);
    await page.goto(web.server.url);
    await page.locator("#message").waitFor({ state: "visible", timeout: W.STEP_MS });
    assert.match(await page.locator("#message").textContent(), text, what);
    assert.equal(await page.locator("#action").textContent(), "Retry", what);
    assert.equal(await page.evaluate(() => window.torvaneReady === true), false, `${what}: not run`);
    await W.shot(page, `offline-02-data-${what.replace(" ", "-")}`);
    await page.unroute("**/torvane.data");
    await page.locator("#action").click();
    await W.waitReady(page);
    await context.close();
  }
});

test("a lost 3D view comes back when the browser gives it back, with the game; else Reload", async () => {
  const context = await web.browser.newContext({ ...W.DESKTOP, serviceWorkers: "block" });
  await context.addInitScript(() => (window.torvaneRestoreMs = 1000));
  const page = await W.openPage(context, web.server.url);
  await W.waitReady(page);
  await W.pressButton(page, "TwoPlayers");
  await W.waitState(page, (s) => s.screen === "game");
  await W.playMove(page, "e2e4");
  const before = await W.stillShot(page);
  const lose = async () => {
    await page.evaluate(() => {
      window.__lose = document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context");
      window.__lose.loseContext();
    });
    await page.locator("#message").waitFor({ state: "visible", timeout: W.STEP_MS });
    assert.match(await page.locator("#message").textContent(), /3D view was lost/);
  };

  // Given back: the game's picture again, the game as it was, and it plays on.
  await lose();
  await page.evaluate(() => window.__lose.restoreContext());
  await page.waitForFunction(() => getComputedStyle(document.getElementById("overlay")).opacity === "0", null,
                             { timeout: W.STEP_MS });
  await page.waitForTimeout(1200);  // past the wait for the browser: no Reload message comes
  assert.equal(await page.locator("#message").isVisible(), false);
  // The picture of before the loss, drawn again from the game that was kept (to a
  // rounding: the textures and the shadow map are made anew, and the slow frames of
  // making them may have drawn the 3D view at a coarser scale, so the two are
  // compared in blocks of 4 x 4 pixels).
  const d = await W.pictureDifference(page, before, await W.stillShot(page), { coarse: 4 });
  if (!(d.mean < 1.5 && d.off < 0.005)) {
    await W.shot(page, "offline-03-context-restored");
    assert.fail(`the picture after the restore differs from the one before the loss (${JSON.stringify(d)})`);
  }
  assert.deepEqual((await W.freshState(page)).moves, ["e4"]);
  await W.playMove(page, "e7e5");
  W.assertNoProblems(page, "restored");

  // Kept by the browser: Reload, and the reload brings the game back.
  await lose();
  await page.locator("#action").waitFor({ state: "visible", timeout: W.STEP_MS });
  assert.equal(await page.locator("#action").textContent(), "Reload");
  assert.match(await page.locator("#message").textContent(), /hasn't given them back/);
  await W.shot(page, "offline-03-context-lost");
  await Promise.all([page.waitForEvent("load"), page.locator("#action").click()]);
  await W.waitReady(page);
  await context.close();
});

test("'Copied' only once the clipboard took the text; else the text is offered to copy by hand", async () => {
  const cases = [
    ["the clipboard takes it", true, null],
    ["the clipboard refuses, the copy command works", false, true],
    ["everything refuses", false, false],
  ];
  for (const [what, granted, command] of cases) {
    const context = await web.browser.newContext({ ...W.DESKTOP, serviceWorkers: "block" });
    if (granted) await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: web.server.url });
    else
      await context.addInitScript((command) => {
        navigator.clipboard.writeText = () => Promise.reject(new DOMException("denied", "NotAllowedError"));
        const real = document.execCommand.bind(document);
        document.execCommand = (name, ...rest) => {
          if (name !== "copy") return real(name, ...rest);
          window.__commandCopies = (window.__commandCopies || 0) + 1;
          return command;
        };
      }, command);
    const page = await W.openPage(context, web.server.url);
    await W.waitReady(page);
    await W.pressButton(page, "TwoPlayers");
    await W.waitState(page, (s) => s.screen === "game");
    await W.pressButton(page, "MenuButton");
    await W.waitState(page, (s) => s.dialogs.includes("GameMenu"));
    await W.pressButton(page, "Dialog_Copy_Game_(PGN)");
    if (granted) {
      await page.waitForFunction(async () => /\[White "White"\]/.test(await navigator.clipboard.readText()), null,
                                 { timeout: W.STEP_MS, polling: 200 });
      assert.equal(await page.locator("#copybox").isVisible(), false, what);
    } else if (command) {
      await page.waitForFunction(() => window.__commandCopies === 1, null, { timeout: W.STEP_MS });
      await page.waitForTimeout(300);
      assert.equal(await page.locator("#copybox").isVisible(), false, what);
    } else {
      await page.locator("#copybox").waitFor({ state: "visible", timeout: W.STEP_MS });
      const offered = await page.evaluate(() => {
        const a = document.querySelector("#copybox textarea");
        return { text: a.value, selected: a.selectionEnd - a.selectionStart };
      });
      assert.match(offered.text, /\[White "White"\]/);
      assert.equal(offered.selected, offered.text.length, "the whole text is selected");
      await W.shot(page, "offline-04-copy-by-hand");
      await page.locator("#copybox [data-act=close]").click();
      assert.equal(await page.locator("#copybox").isVisible(), false);
    }
    await context.close();
  }
});

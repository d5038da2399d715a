// The page's storage: a reload right after a move keeps the move, storage that is
// missing or failing is told once, and two tabs of the game never overwrite each
// other (the second says the game is open in another tab and can take over).
import { test } from "node:test";
import assert from "node:assert/strict";
import * as W from "./lib.mjs";

const web = W.serveAndLaunch();

// The dialogs open in a state published after this call.
async function dialogs(page) {
  return (await W.freshState(page)).dialogs;
}

test("a reload at once after a move keeps the move", async () => {
  const context = await web.browser.newContext(W.DESKTOP);
  const page = await W.openPage(context, web.server.url);
  await W.waitReady(page);
  await W.pressButton(page, "TwoPlayers");
  await W.waitState(page, (s) => s.screen === "game");
  await W.playMove(page, "e2e4");
  await W.playMove(page, "e7e5");
  await page.reload();  // no wait after the move
  await W.waitReady(page);
  let s = await W.freshState(page);
  assert.equal(s.savedGame, true, "the saved game after the reload");
  await W.pressButton(page, "Continue");
  s = await W.waitState(page, (s) => s.screen === "game");
  assert.deepEqual(s.moves, ["e4", "e5"]);
  W.assertNoProblems(page, "reload after a move");
  await context.close();
});

test("storage that is missing or failing is told once, and the game plays on", async () => {
  const cases = [
    // "Your games can't be saved: this browser keeps no data for the page (...)"
    ["no IndexedDB", () => Object.defineProperty(window, "indexedDB", { value: undefined })],
    // "Your games can't be saved: the browser's storage isn't working."
    ["IndexedDB refusing to open", () => {
      const open = () => {
        const req = { error: new DOMException("refused", "UnknownError") };
        setTimeout(() => req.onerror && req.onerror({ preventDefault() {}, target: req }), 0);
        return req;
      };
      Object.defineProperty(window, "indexedDB", { value: { open, deleteDatabase: open } });
    }],
  ];
  for (const [what, breakStorage] of cases) {
    const context = await web.browser.newContext(W.DESKTOP);
    await context.addInitScript(breakStorage);
    const page = await W.openPage(context, web.server.url);
    await W.waitReady(page);
    const s = await W.waitState(page, (s) => s.dialogs.includes("SaveFailedDialog"));
    assert.ok(W.buttonNames(s).includes("Dialog_OK"), what);
    await W.shot(page, "storage-" + what.replace(/\W+/g, "-"));
    await W.pressButton(page, "Dialog_OK");
    await W.waitState(page, (s) => !s.dialogs.includes("SaveFailedDialog"));
    // Playing on saves again and again: nothing more is said.
    await W.pressButton(page, "TwoPlayers");
    await W.waitState(page, (s) => s.screen === "game");
    await W.playMove(page, "d2d4");
    await page.waitForTimeout(300);
    assert.deepEqual(await dialogs(page), [], what + ": told twice");
    await context.close();
  }
});

test("a second tab writes nothing and can take the game over", async () => {
  const context = await web.browser.newContext(W.DESKTOP);
  const first = await W.openPage(context, web.server.url);
  await W.waitReady(first);
  await W.pressButton(first, "TwoPlayers");
  await W.waitState(first, (s) => s.screen === "game");
  await W.playMove(first, "c2c4");

  const second = await W.openPage(context, web.server.url);
  await W.waitReady(second);
  let s = await W.waitState(second, (s) => s.dialogs.includes("FolderInUseDialog"));
  assert.ok(W.buttonNames(s).includes("Dialog_Play_Here"));
  await W.shot(second, "storage-second-tab");

  // The first tab plays on and keeps saving; the second only shows. (Its write-back
  // is given a moment: a real first tab, hidden behind the second, has copied its
  // documents aside when it was hidden.)
  await W.playMove(first, "e7e5");
  await first.waitForTimeout(1500);
  // The press reloads the page with the storage taken over: wait for the new page,
  // not the old one that is still ready until the reload begins.
  const reloaded = second.waitForNavigation({ waitUntil: "load", timeout: 60000 });
  await W.pressButton(second, "Dialog_Play_Here");
  await reloaded;
  await W.waitReady(second);
  s = await W.waitState(second, (s) => s.screen === "menu" && s.savedGame === true);
  assert.ok(!s.dialogs.includes("FolderInUseDialog"));
  // The first tab was told and writes no more.
  await W.waitState(first, (s) => s.dialogs.includes("FolderInUseDialog"));
  await W.pressButton(second, "Continue");
  s = await W.waitState(second, (s) => s.screen === "game");
  assert.deepEqual(s.moves, ["c4", "e5"]);
  await context.close();
});

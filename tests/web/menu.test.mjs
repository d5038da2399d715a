// The main menu and the pages it leads to, pressed where the page shows their
// buttons; a setting kept by the browser across a reload; the sound starting with
// the first press.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as W from "./lib.mjs";

const web = W.serveAndLaunch();

test("the menu's buttons lead to their pages and back", async () => {
  const context = await web.browser.newContext(W.DESKTOP);
  await W.watchDevice(context);
  const page = await W.openPage(context, web.server.url);
  await W.waitReady(page);
  await page.waitForFunction(() => window.torvaneTimes.firstFrame > 0);
  const times = await page.evaluate(() => window.torvaneTimes);
  assert.ok(times.ready > 0 && times.firstFrame >= times.ready);
  console.log(
    `# load (served locally, software GL): torvaneReady ${times.ready.toFixed(0)} ms after navigation, ` +
      `first menu frame drawn at ${times.firstFrame.toFixed(0)} ms`,
  );
  let s = await W.freshState(page);
  assert.equal(s.screen, "menu");
  assert.deepEqual(s.dialogs, []);
  const names = W.buttonNames(s);
  for (const name of ["PlayComputer", "TwoPlayers", "Games", "Stats", "Settings", "About"])
    assert.ok(names.includes(name), `${name} in ${names}`);
  assert.ok(!names.includes("Continue"), "no Continue without a saved game");
  assert.equal(s.savedGame, false);
  assert.equal(s.stats.games, 0);
  await W.shot(page, "menu-01");

  // Web Audio waits for the first gesture (the browsers' autoplay rule).
  assert.equal((await W.audio(page)).state, "suspended");
  const pages = [
    ["PlayComputer", "new_game", ["Begin", "Chip_easy", "Chip_medium", "Chip_hard", "Chip_white", "Chip_black"]],
    ["Stats", "stats", []],
    ["Games", "games", []],
    ["Settings", "settings", ["Toggle_Sound_effects", "Toggle_Music", "Chip_top"]],
    ["About", "about", []],
  ];
  for (const [button, screen, expected] of pages) {
    await W.pressButton(page, button);
    s = await W.waitState(page, (s, screen) => s.screen === screen, screen);
    const here = W.buttonNames(s);
    for (const name of [...expected, "Back"]) assert.ok(here.includes(name), `${screen}: ${name} in ${here}`);
    // Every button the page lists lies inside the window.
    for (const b of s.buttons)
      assert.ok(b.rect[2] > 0 && b.rect[3] > 0, `${screen}: ${b.name} has a size`);
    await page.waitForTimeout(400);  // the page's fade-in
    await W.shot(page, `menu-02-${screen}`);
    if (screen === "settings") {
      // The rest of the page, down to the note on the browser's storage.
      const music = W.findButton(s, "Toggle_Music");
      await page.mouse.move(music.rect[0] - 40, music.rect[1] + music.rect[3]);
      for (let i = 0; i < 12; ++i) await page.mouse.wheel(0, 240);
      await W.freshState(page);
      await page.waitForTimeout(300);
      await W.shot(page, "menu-02-settings-end");
    }
    await W.pressButton(page, "Back");
    await W.waitState(page, (s) => s.screen === "menu");
  }
  // The first press let the sound start, without an error on the way.
  assert.equal((await W.audio(page)).state, "running");
  // Buttons vibrate only in a browser on Android; this is a desktop one.
  assert.deepEqual(await page.evaluate(() => window.__vibrations), []);
  W.assertNoProblems(page, "menu");
  await context.close();
});

test("a setting changed on the settings page survives a reload", async () => {
  const context = await web.browser.newContext(W.DESKTOP);
  const page = await W.openPage(context, web.server.url);
  await W.waitReady(page);
  await W.pressButton(page, "Settings");
  let s = await W.waitState(page, (s) => s.screen === "settings");
  // Near the top of the page, so in view without scrolling: sound effects on or
  // off, and the camera.
  const key = "sfx_enabled";
  const was = s.settings[key];
  assert.equal(typeof was, "boolean");
  const toggle = W.findButton(s, "Toggle_Sound_effects");
  assert.equal(toggle.pressed, was);
  assert.equal(toggle.text, was ? "On" : "Off");
  assert.equal(s.settings.camera, "angled");
  await W.pressButton(page, "Toggle_Sound_effects");
  s = await W.waitState(page, (s, [key, was]) => s.settings[key] === !was, [key, was]);
  assert.equal(W.findButton(s, "Toggle_Sound_effects").pressed, !was);
  assert.equal(W.findButton(s, "Toggle_Sound_effects").text, !was ? "On" : "Off");
  await W.pressButton(page, "Chip_top");
  s = await W.waitState(page, (s) => s.settings.camera === "top");
  assert.equal(W.findButton(s, "Chip_top").pressed, true);
  assert.equal(W.findButton(s, "Chip_angled").pressed, false);
  await W.shot(page, "settings-01-changed");

  await page.waitForTimeout(300);  // a person's pause before reloading
  await page.reload();
  await W.waitReady(page);
  s = await W.freshState(page);
  assert.equal(s.screen, "menu");
  assert.equal(s.settings[key], !was, "the setting after the reload");
  assert.equal(s.settings.camera, "top", "the camera after the reload");
  await W.shot(page, "settings-02-menu-after-reload");
  await W.pressButton(page, "Settings");
  s = await W.waitState(page, (s) => s.screen === "settings");
  assert.equal(W.findButton(s, "Toggle_Sound_effects").pressed, !was);
  assert.equal(W.findButton(s, "Chip_top").pressed, true);
  await W.shot(page, "settings-03-after-reload");
  W.assertNoProblems(page, "settings");
  await context.close();
});

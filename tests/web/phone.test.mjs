// Phones held both ways at three device pixels each, with touch and their insets:
// 390 x 844 and 360 x 780 with a notch and a home indicator, 360 x 640 without. On
// each, the least text and button sizes the page state reports on the main menu, a
// game and its menu, and nothing to press under the insets. On the narrow one with
// insets, the rest too: a short game tapped only where the state shows buttons and
// squares, its results and review, and every other screen.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as W from "./lib.mjs";

const web = W.serveAndLaunch();

const LEAST_TEXT = 12; // CSS pixels
const LEAST_BUTTON = 44; // CSS pixels high
const NONE = { top: 0, right: 0, bottom: 0, left: 0 };
const PHONES = [
  {
    size: [390, 844],
    portrait: { top: 47, right: 0, bottom: 34, left: 0 },
    landscape: { top: 0, right: 47, bottom: 21, left: 47 },
  },
  {
    size: [360, 780],
    portrait: { top: 32, right: 0, bottom: 24, left: 0 },
    landscape: { top: 0, right: 32, bottom: 16, left: 32 },
    everything: true,
  },
  { size: [360, 640], portrait: NONE, landscape: NONE },
];
const SHAPES = PHONES.flatMap(({ size: [w, h], portrait, landscape, everything = false }) => [
  { what: `${w} x ${h} portrait`, width: w, height: h, insets: portrait, everything },
  { what: `${h} x ${w} landscape`, width: h, height: w, insets: landscape, everything },
]);

// The insets as the page reads them (CSS env(safe-area-inset-*)): the browser's own
// override where it has one, else the computed padding of a probe that asks for them.
async function emulateInsets(page, insets) {
  try {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets });
    return "browser";
  } catch {
    await page.addInitScript((insets) => {
      const real = window.getComputedStyle;
      window.getComputedStyle = function (el, pseudo) {
        const style = real.call(window, el, pseudo);
        const m = /env\(safe-area-inset-(top|right|bottom|left)\)/.exec(el?.style?.cssText || "");
        if (!m) return style;
        return new Proxy(style, {
          get: (t, key) => (key === "paddingTop" ? `${insets[m[1]]}px` : Reflect.get(t, key)),
        });
      };
    }, insets);
    return "script";
  }
}

// Checks what the state shows against the sizes and the safe area; answers the least
// text and button height seen, in CSS pixels. The state gives each button as much of
// it as shows: on a page with a scrolling list (`scrolls`), a row at the list's edge
// shows in part, and only the page's own Back is held to the height.
function measure(s, k, shape, where, scrolls = false) {
  const { width, height, insets } = shape;
  const text = s.smallestText / k;
  assert.ok(text >= LEAST_TEXT, `${where}: text of ${text.toFixed(1)} CSS px`);
  let button = Infinity;
  for (const b of s.buttons) {
    const [x, y, w, h] = b.rect.map((v) => v / k);
    if (!scrolls || b.name === "Back") {
      button = Math.min(button, h);
      assert.ok(h >= LEAST_BUTTON - 0.5, `${where}: ${b.name} is ${h.toFixed(1)} CSS px high`);
    }
    assert.ok(
      x >= insets.left - 0.5 && y >= insets.top - 0.5 && x + w <= width - insets.right + 0.5 &&
        y + h <= height - insets.bottom + 0.5,
      `${where}: ${b.name} at ${[x, y, w, h].map((v) => v.toFixed(0))} is under an inset`,
    );
  }
  return { text, button };
}

// A move by taps on the centres of its squares as the state shows them; a person
// whose tap on a piece's centre met a piece in front taps again a little beyond.
async function tapMove(page, uci) {
  const before = await W.freshState(page);
  await W.pressSquare(page, uci.slice(0, 2), { touch: true, from: before });
  await W.pressSquare(page, uci.slice(2, 4), { touch: true, from: await W.freshState(page) });
  try {
    return await W.waitState(page, (s, n) => s.moves.length > n, before.moves.length, 6000);
  } catch {
    return W.playMove(page, uci, { touch: true });
  }
}

for (const shape of SHAPES) {
  const sights = shape.everything ? "a game by taps, every screen" : "the menu, a game and its menu";
  test(`a phone, ${shape.what}: ${sights}, readable text, big buttons, clear insets`, async () => {
    const context = await web.browser.newContext({
      ...W.PHONE,
      viewport: { width: shape.width, height: shape.height },
      deviceScaleFactor: 3,
    });
    const page = await W.openPage(context);
    const how = await emulateInsets(page, shape.insets);
    await page.goto(web.server.url);
    await W.waitReady(page);
    let s = await W.freshState(page);
    const k = s.window[0] / shape.width; // window pixels per CSS pixel
    assert.ok(Math.abs(s.window[1] / k - shape.height) < 2, `the window ${s.window} fills the page`);
    const least = { text: Infinity, button: Infinity };
    const note = async (where, scrolls = false) => {
      const m = measure(await W.freshState(page), k, shape, where, scrolls);
      least.text = Math.min(least.text, m.text);
      least.button = Math.min(least.button, m.button);
    };
    const tag = shape.what.replace(/ /g, "");
    // A screen of the main menu's, measured, and back.
    const visit = async (button, screen, scrolls = true) => {
      await W.pressButton(page, button, { touch: true });
      await W.waitState(page, (s, screen) => s.screen === screen, screen);
      await note(screen, scrolls);
      await W.shot(page, `phone-${tag}-${screen}`);
      await W.pressButton(page, "Back", { touch: true });
      await W.waitState(page, (s) => s.screen === "menu");
    };
    await note("menu");
    await W.shot(page, `phone-${tag}-01-menu`);
    if (shape.everything) await visit("PlayComputer", "new_game", false);

    await W.pressButton(page, "TwoPlayers", { touch: true });
    await W.waitState(page, (s) => s.screen === "game");
    await W.stableSquares(page);
    await note("game");
    const opening = shape.everything ? ["f2f3", "e7e5", "g2g4"] : ["e2e4"];
    for (const uci of opening) await tapMove(page, uci);
    await note("game with moves");
    await W.shot(page, `phone-${tag}-02-game`);
    await W.pressButton(page, "MenuButton", { touch: true });
    await W.waitState(page, (s) => s.dialogs.includes("GameMenu"));
    await note("game menu");
    await W.shot(page, `phone-${tag}-03-game-menu`);
    if (shape.everything) {
      await W.pressButton(page, "Dialog_Resume", { touch: true });
      await W.waitState(page, (s) => !s.dialogs.includes("GameMenu"));
      s = await tapMove(page, "d8h4");
      assert.deepEqual(s.moves, ["f3", "e5", "g4", "Qh4#"]);
      await W.waitState(page, (s) => s.result !== "*" && s.dialogs.length > 0 && s.buttons.length > 0);
      await note("results");
      await W.shot(page, `phone-${tag}-04-results`);
      await W.pressButton(page, "Dialog_Review", { touch: true });
      await W.waitState(page, (s) => s.screen === "review");
      await note("review");
      await W.shot(page, `phone-${tag}-05-review`);
      await W.pressButton(page, "GamesButton", { touch: true });
      await W.waitState(page, (s) => s.screen === "games");
      await note("games", true);
      await W.shot(page, `phone-${tag}-games`);
      await W.pressButton(page, "Back", { touch: true });
      await W.waitState(page, (s) => s.screen === "menu");
      for (const [button, screen] of [["Stats", "stats"], ["Settings", "settings"], ["About", "about"]])
        await visit(button, screen);
    } else {
      await W.pressButton(page, "Dialog_Main_Menu", { touch: true });
      await W.waitState(page, (s) => s.screen === "menu");
    }

    console.log(
      `# ${shape.what} (insets by ${how}): least text ${least.text.toFixed(1)} CSS px, ` +
        `least button ${least.button.toFixed(1)} CSS px high`,
    );
    W.assertNoProblems(page, `phone ${shape.what}`);
    await context.close();
  });
}

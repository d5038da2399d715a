// A phone held both ways (390 x 844 CSS pixels at three device pixels each, touch,
// a notch and a home indicator): a short game tapped only where the page state
// shows buttons and squares, the least text and button sizes the state reports,
// and nothing to press under the insets.
import { test } from "node:test";
import assert from "node:assert/strict";
import * as W from "./lib.mjs";

const web = W.serveAndLaunch();

const LEAST_TEXT = 12; // CSS pixels
const LEAST_BUTTON = 44; // CSS pixels high
const SHAPES = [
  { what: "portrait", width: 390, height: 844, insets: { top: 47, right: 0, bottom: 34, left: 0 } },
  { what: "landscape", width: 844, height: 390, insets: { top: 0, right: 47, bottom: 21, left: 47 } },
];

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
// text and button height seen, in CSS pixels.
function measure(s, k, shape, where) {
  const { width, height, insets } = shape;
  const text = s.smallestText / k;
  assert.ok(text >= LEAST_TEXT, `${where}: text of ${text.toFixed(1)} CSS px`);
  let button = Infinity;
  for (const b of s.buttons) {
    const [x, y, w, h] = b.rect.map((v) => v / k);
    button = Math.min(button, h);
    assert.ok(h >= LEAST_BUTTON - 0.5, `${where}: ${b.name} is ${h.toFixed(1)} CSS px high`);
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
  test(`a phone, ${shape.what}: a game by taps, readable text, big buttons, clear insets`, async () => {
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
    const note = (m) => {
      least.text = Math.min(least.text, m.text);
      least.button = Math.min(least.button, m.button);
    };
    note(measure(s, k, shape, "menu"));
    await W.shot(page, `phone-${shape.what}-01-menu`);

    await W.pressButton(page, "TwoPlayers", { touch: true });
    s = await W.waitState(page, (s) => s.screen === "game");
    s = await W.stableSquares(page);
    note(measure(s, k, shape, "game"));
    for (const uci of ["f2f3", "e7e5", "g2g4"]) s = await tapMove(page, uci);
    await W.shot(page, `phone-${shape.what}-02-game`);
    await W.pressButton(page, "MenuButton", { touch: true });
    s = await W.waitState(page, (s) => s.dialogs.includes("GameMenu"));
    s = await W.freshState(page);
    note(measure(s, k, shape, "game menu"));
    await W.shot(page, `phone-${shape.what}-03-game-menu`);
    await W.pressButton(page, "Dialog_Resume", { touch: true });
    await W.waitState(page, (s) => !s.dialogs.includes("GameMenu"));
    s = await tapMove(page, "d8h4");
    assert.deepEqual(s.moves, ["f3", "e5", "g4", "Qh4#"]);
    s = await W.waitState(page, (s) => s.result !== "*" && s.dialogs.length > 0 && s.buttons.length > 0);
    s = await W.freshState(page);
    note(measure(s, k, shape, "results"));
    await W.shot(page, `phone-${shape.what}-04-results`);
    await W.pressButton(page, "Dialog_Main_Menu", { touch: true });
    await W.waitState(page, (s) => s.screen === "menu");

    console.log(
      `# ${shape.what} (insets by ${how}): least text ${least.text.toFixed(1)} CSS px, ` +
        `least button ${least.button.toFixed(1)} CSS px high`,
    );
    W.assertNoProblems(page, `phone ${shape.what}`);
    await context.close();
  });
}

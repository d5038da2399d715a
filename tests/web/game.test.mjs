// Games in the page, played by pressing squares where the board shows them: a whole
// game against the computer with its results and statistics, leaving and continuing
// a game across a reload and pausing it while the page is hidden, a promotion
// through the chooser on a board that turns for each of two players, and a phone
// with touch.
import { test } from "node:test";
import assert from "node:assert/strict";
import { Chess } from "chess.js";
import * as W from "./lib.mjs";

const web = W.serveAndLaunch();

// A seeded chooser of legal moves that walks into a quick mate, so that a game
// against the computer ends within a few moves: a move after which the opponent
// mates at once if there is one, else one that opens the king (the f- and g-pawns,
// the king walking forward), rather not a capture or a check that would prolong
// the game.
function makeChooser(seed) {
  let x = seed >>> 0 || 1;
  const rand = () => ((x = (x * 1103515245 + 12345) >>> 0) / 2 ** 32);
  return (fen) => {
    const chess = new Chess(fen);
    const moves = chess.moves({ verbose: true });
    let best = null,
      bestScore = -Infinity;
    for (const m of moves) {
      chess.move(m);
      let score = rand();
      if (chess.moves({ verbose: true }).some((r) => {
        chess.move(r);
        const mate = chess.isCheckmate();
        chess.undo();
        return mate;
      }))
        score += 1000;
      if (chess.inCheck()) score -= 50;
      if (m.captured) score -= 20;
      if (m.piece === "p" && (m.from[0] === "f" || m.from[0] === "g")) score += 10;
      // The king walks out toward the opponent's pieces.
      const ahead = (Number(m.to[1]) - Number(m.from[1])) * (m.color === "w" ? 1 : -1);
      if (m.piece === "k") score += 4 + 12 * ahead;
      if (m.flags.includes("k") || m.flags.includes("q")) score -= 30;  // castling hides it
      if (m.promotion) score -= 30;
      chess.undo();
      if (score > bestScore) {
        bestScore = score;
        best = m;
      }
    }
    return best.from + best.to + (best.promotion || "");
  };
}

// Frame intervals (ms) from requestAnimationFrame during the computer's turns.
async function startFrameLog(page) {
  await page.evaluate(() => {
    window.__frames = [];
    // The computer's turn as the page sees it: a game on screen, nobody here to move.
    const tick = (t) => {
      const s = window.torvaneState;
      window.__frames.push([t, !!s && s.screen === "game" && s.result === "" && !s.humanTurn]);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}
async function computerTurnFrameTimes(page) {
  const frames = await page.evaluate(() => window.__frames);
  const gaps = [];
  // An interval counts when the frame that ends it saw the computer's turn.
  for (let i = 1; i < frames.length; ++i) if (frames[i][1]) gaps.push(frames[i][0] - frames[i - 1][0]);
  gaps.sort((a, b) => a - b);
  const pick = (q) => gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))];
  return { count: gaps.length, median: pick(0.5), p95: pick(0.95), max: gaps[gaps.length - 1] };
}

test("a whole game against the computer, its results and the statistics afterwards", async () => {
  const context = await web.browser.newContext(W.DESKTOP);
  await W.watchDevice(context);
  const page = await W.openPage(context, web.server.url);
  await W.waitReady(page);
  assert.equal((await W.audio(page)).state, "suspended", "no sound before the first press");

  let s = await W.startComputerGame(page, "medium", "white");
  assert.equal(s.mode, "ai");
  assert.equal(s.difficulty, "medium");
  assert.equal(s.humanColor, 0);
  assert.equal(s.fen, new Chess().fen());
  assert.ok(!W.buttonNames(s).includes("UndoButton"), "no undo before a move");
  const sound = await W.audioWithMusic(page);
  assert.deepEqual(sound, { state: "running", music: true }, "the music plays once the game is entered");
  await startFrameLog(page);
  await W.shot(page, "game-01-start");

  const choose = makeChooser(7);
  for (let turn = 0; turn < 60; ++turn) {
    s = await W.waitState(page, (s) => s.result !== "" || s.humanTurn, null, 60000);
    if (s.result !== "") break;
    const uci = choose(s.fen);
    const chess = new Chess(s.fen);
    const san = chess.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] }).san;
    const at = s.moves.length;
    s = await W.playMove(page, uci);
    assert.equal(s.moves[at], san, `move ${at + 1}`);
    if (turn === 0) await W.shot(page, "game-02-first-move");
  }
  s = await W.waitState(page, (s) => s.result !== "" && s.dialogs.includes("ResultsDialog"), null, 60000);
  assert.equal(s.humanTurn, false);
  assert.equal(s.thinking, false);
  assert.ok(["1-0", "0-1", "1/2-1/2"].includes(s.result));
  assert.ok(s.reason !== "");
  assert.equal(s.savedGame, false, "a finished game is no saved game");
  // The game as the page saw it is a legal game ending as published.
  const replay = new Chess();
  for (const san of s.moves) replay.move(san);
  // chess.js keeps an en-passant square only when a capture there is legal, while the page keeps
  // it after every double advance, as FEN has it; reading the page's FEN back evens that out.
  const position = (fen) => fen.split(" ").slice(0, 4).join(" ");
  assert.equal(position(replay.fen()), position(new Chess(s.fen).fen()));
  if (s.reason === "checkmate") assert.ok(replay.isCheckmate());
  for (const name of ["Dialog_Play_Again", "Dialog_View_Board", "Dialog_Main_Menu"])
    assert.ok(W.buttonNames(s).includes(name), name);
  await page.waitForTimeout(400);
  await W.shot(page, "game-03-results");
  const frames = await computerTurnFrameTimes(page);
  console.log(
    `# frame times during the computer's turns (software GL, ${W.DESKTOP.viewport.width}x${W.DESKTOP.viewport.height}): ` +
      `${frames.count} frames, median ${frames.median?.toFixed(1)} ms, 95th ${frames.p95?.toFixed(1)} ms, max ${frames.max?.toFixed(1)} ms`,
  );
  console.log(`# the game: ${s.moves.join(" ")} ${s.result} (${s.reason})`);

  await W.pressButton(page, "Dialog_Main_Menu");
  s = await W.waitState(page, (s) => s.screen === "menu");
  assert.ok(!W.buttonNames(s).includes("Continue"));
  await W.pressButton(page, "Stats");
  s = await W.waitState(page, (s) => s.screen === "stats");
  assert.equal(s.stats.games, 1);
  assert.equal(s.stats.overall.games, 1);
  const outcome = s.result === "1/2-1/2" ? "draws" : s.result === "1-0" ? "wins" : "losses";
  assert.equal(s.stats.overall[outcome], 1, `one of ${outcome}`);
  assert.equal(s.stats.local.games, 0);
  await page.waitForTimeout(400);
  await W.shot(page, "game-04-stats");
  W.assertNoProblems(page, "game against the computer");
  await context.close();
});

test("a game left, the page reloaded, the same game continued and paused while hidden; its PGN on the clipboard", async () => {
  const context = await web.browser.newContext(W.DESKTOP);
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: web.server.url });
  const page = await W.openPage(context, web.server.url);
  await W.waitReady(page);
  let s = await W.startComputerGame(page, "easy", "white");
  s = await W.playMove(page, "e2e4");
  s = await W.waitState(page, (s) => s.humanTurn && s.moves.length === 2);
  const second = new Chess(s.fen).moves({ verbose: true }).find((m) => m.from === "d2") || new Chess(s.fen).moves({ verbose: true })[0];
  s = await W.playMove(page, second.from + second.to);
  s = await W.waitState(page, (s) => s.humanTurn && s.moves.length === 4);
  assert.ok(W.buttonNames(s).includes("UndoButton"));
  assert.equal(s.canUndo, true);

  // The game's PGN through its menu.
  await W.pressButton(page, "MenuButton");
  await W.waitState(page, (s) => s.dialogs.includes("GameMenu"));
  await W.pressButton(page, "Dialog_Copy_Game_(PGN)");
  await page.waitForFunction(async () => /1\. e4/.test(await navigator.clipboard.readText()), null, { timeout: W.STEP_MS, polling: 200 });
  const pgn = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(pgn, /\[Site "Torvane"\]/);
  assert.ok(pgn.includes(`1. ${s.moves[0]} ${s.moves[1]} 2. ${s.moves[2]} ${s.moves[3]}`), pgn);

  const playing = { fen: s.fen, moves: s.moves };
  s = await W.waitState(page, (s) => s.screen === "game" && s.dialogs.length === 0).catch(() => W.state(page));
  s = await W.leaveGame(page);
  assert.equal(s.savedGame, true);
  assert.ok(W.buttonNames(s).includes("Continue"));
  assert.equal(s.fen, playing.fen);
  await W.shot(page, "continue-01-menu");

  await page.reload();
  await W.waitReady(page);
  s = await W.freshState(page);
  assert.equal(s.screen, "menu");
  assert.equal(s.savedGame, true, "the saved game after the reload");
  await W.pressButton(page, "Continue");
  s = await W.waitState(page, (s) => s.screen === "game");
  assert.equal(s.fen, playing.fen);
  assert.deepEqual(s.moves, playing.moves);
  assert.equal(s.mode, "ai");
  assert.equal(s.difficulty, "easy");
  s = await W.waitState(page, (s) => s.humanTurn);
  await page.waitForTimeout(400);
  await W.shot(page, "continue-02-game");

  // It goes on from there with the page hidden: the move is taken, and the
  // computer may not answer until the page is shown again. (Hiding the page after
  // the tap would race the computer on a slow machine, where one frame can last
  // longer than the computer's shortest turn.)
  const setHidden = (hidden) =>
    page.evaluate((hidden) => {
      Object.defineProperty(document, "hidden", { value: hidden, configurable: true });
      Object.defineProperty(document, "visibilityState", { value: hidden ? "hidden" : "visible", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
  const next = new Chess(s.fen).moves({ verbose: true })[0];
  await setHidden(true);
  await W.freshState(page);
  await W.pressSquare(page, next.from, { far: true });
  await W.freshState(page);
  await W.pressSquare(page, next.to, { far: true });
  s = await W.waitState(page, (s) => s.moves.length >= 5);
  assert.equal(s.moves.length, 5, "no answer while hidden");
  assert.equal(s.moves[4], next.san);
  await page.waitForTimeout(2000);
  s = await W.freshState(page);
  assert.equal(s.moves.length, 5, "no answer while hidden");
  assert.equal(s.humanTurn, false);
  await setHidden(false);
  s = await W.waitState(page, (s) => s.moves.length === 6 && s.humanTurn);
  W.assertNoProblems(page, "continue");
  await context.close();
});

test("two players: the board turns for each side, and a pawn promotes through the chooser", async () => {
  const context = await web.browser.newContext(W.DESKTOP);
  const page = await W.openPage(context, web.server.url);
  await W.waitReady(page);

  // Turning the board is a setting further down the settings page: scroll to it.
  await W.pressButton(page, "Settings");
  let s = await W.waitState(page, (s) => s.screen === "settings");
  const name = "Toggle_Turn_board_for_each_player_(two_players)";
  const back = W.findButton(s, "Back");
  const music = W.findButton(s, "Toggle_Music");
  const inView = (s) => {
    const t = W.findButton(s, name);
    return t && t.rect[1] + t.rect[3] < W.findButton(s, "Back").rect[1] - 8;
  };
  const k = s.window[0] / W.DESKTOP.viewport.width;
  for (let i = 0; i < 10 && !inView(s); ++i) {
    await page.mouse.move((music.rect[0] - 40) / k, (back.rect[1] - 60) / k);
    await page.mouse.wheel(0, 120);
    s = await W.freshState(page);
  }
  assert.ok(inView(s), "the toggle scrolled into view");
  assert.equal(W.findButton(s, name).pressed, false);
  await W.pressButton(page, name);
  s = await W.waitState(page, (s) => s.settings.auto_rotate_local === true);
  await W.shot(page, "local-01-setting");
  await W.pressButton(page, "Back");
  await W.waitState(page, (s) => s.screen === "menu");

  await W.pressButton(page, "TwoPlayers");
  s = await W.waitState(page, (s) => s.screen === "game");
  assert.equal(s.mode, "local");
  assert.equal(s.difficulty, "");
  const white = await W.stableSquares(page);
  // Seen from White: a1 at the bottom left, h8 at the top right.
  assert.ok(white.squares.a1[1] > white.squares.h8[1] && white.squares.a1[0] < white.squares.h8[0]);
  await W.shot(page, "local-02-white");

  // White's view and Black's, once each board has come to rest; after that each
  // move waits for the view of the side to move before pressing.
  const line = ["a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "c8b7", "a6b7", "b8c6"];
  const views = [white.squares, null];
  for (let i = 0; i < line.length; ++i) {
    s = await W.playMove(page, line[i]);
    const next = (i + 1) % 2;  // the side to move now: 0 White, 1 Black
    if (!views[next]) {
      // It starts turning once the move has been shown, then comes to rest.
      await W.waitState(page, (s, view) => JSON.stringify(s.squares) !== view, JSON.stringify(white.squares));
      views[next] = (await W.stableSquares(page)).squares;
      const [a1, h8] = [views[1].a1, views[1].h8];
      assert.ok(a1[1] < h8[1] && a1[0] > h8[0], `turned for Black after ${line[i]}: a1 ${a1}, h8 ${h8}`);
      assert.ok(Math.abs(a1[0] - white.squares.h8[0]) <= 3 && Math.abs(a1[1] - white.squares.h8[1]) <= 3,
                `a1 where h8 was: ${a1} vs ${white.squares.h8}`);
      await W.shot(page, "local-03-black-to-move");
    } else {
      await W.waitState(page, (s, view) => JSON.stringify(s.squares) === view, JSON.stringify(views[next])).catch(
        (err) => { throw new Error(`the board did not turn to side ${next} after ${line[i]}: ${err.message}`); });
    }
  }
  s = await W.playMove(page, "b7a8q");
  assert.equal(s.moves[s.moves.length - 1], "bxa8=Q");
  assert.match(s.fen, /^Q/);
  await W.shot(page, "local-04-promoted");
  assert.deepEqual(s.moves, ["a4", "b5", "axb5", "a6", "bxa6", "Bb7", "axb7", "Nc6", "bxa8=Q"]);
  W.assertNoProblems(page, "two players");
  await context.close();
});

test("on a phone: taps and a drag play moves, and nothing of the page moves under the finger", async () => {
  const context = await web.browser.newContext(W.PHONE);
  await W.watchDevice(context);
  const page = await W.openPage(context, web.server.url);
  await W.waitReady(page);
  let s = await W.freshState(page);
  assert.deepEqual(s.window, [W.PHONE.viewport.width, W.PHONE.viewport.height]);
  await W.shot(page, "phone-01-menu");
  await W.pressButton(page, "TwoPlayers", { touch: true });
  s = await W.waitState(page, (s) => s.screen === "game");
  const vibrations = await page.evaluate(() => window.__vibrations.length);
  assert.ok(vibrations >= 1, "a button vibrates in an Android browser");
  s = await W.playMove(page, "e2e4", { touch: true });
  const count = s.moves.length;
  await W.touchDrag(page, "d7", "d5");
  s = await W.waitState(page, (s, count) => s.moves.length > count, count);
  s = await W.playMove(page, "g1f3", { touch: true });
  assert.deepEqual(s.moves, ["e4", "d5", "Nf3"]);
  await W.shot(page, "phone-02-game");
  const page_ = await page.evaluate(() => ({
    scroll: [window.scrollX, window.scrollY],
    zoom: window.visualViewport ? window.visualViewport.scale : 1,
    selected: String(window.getSelection()),
  }));
  assert.deepEqual(page_, { scroll: [0, 0], zoom: 1, selected: "" });
  W.assertNoProblems(page, "phone");
  await context.close();
});

import * as W from "./lib.mjs";
import { Chess } from "chess.js";
const srv = await W.startServer(process.argv[2]);
const b = await W.launchBrowser();
for (const [w, h] of [[1280, 720], [560, 420]]) {
  const ctx = await b.newContext({ viewport: { width: w, height: h }, deviceScaleFactor: 1 });
  const p = await W.openPage(ctx);
  const t0 = Date.now();
  await p.goto(srv.url);
  await W.waitReady(p);
  await p.waitForFunction(() => window.torvaneTimes.firstFrame > 0);
  const times = await p.evaluate(() => window.torvaneTimes);
  await W.startComputerGame(p, "hard", "white");
  await p.evaluate(() => { window.__f = []; const t = (x) => { const s = window.torvaneState; window.__f.push([x, !!s && s.screen === "game" && !s.humanTurn && s.result === "", !!s && s.thinking]); requestAnimationFrame(t); }; requestAnimationFrame(t); });
  for (let i = 0; i < 4; ++i) {
    let s = await W.waitState(p, (s) => s.humanTurn, null, 60000);
    const m = new Chess(s.fen).moves({ verbose: true })[0];
    await W.playMove(p, m.from + m.to);
  }
  await W.waitState(p, (s) => s.humanTurn, null, 60000);
  const f = await p.evaluate(() => window.__f);
  const gaps = [], think = [];
  for (let i = 1; i < f.length; ++i) { if (f[i][1]) gaps.push(f[i][0] - f[i-1][0]); if (f[i][2]) think.push(f[i][0] - f[i-1][0]); }
  const st = (a) => { a.sort((x, y) => x - y); return `${a.length} frames, median ${a[a.length >> 1]?.toFixed(1)} ms, 95th ${a[Math.floor(0.95 * a.length)]?.toFixed(1)} ms, max ${a[a.length - 1]?.toFixed(1)} ms`; };
  console.log(`${w}x${h}: ready ${times.ready.toFixed(0)} ms, first frame ${times.firstFrame.toFixed(0)} ms; computer's turns (hard): ${st(gaps)}; while "thinking": ${st(think)}`);
  await ctx.close();
}
await b.close(); srv.stop();

#!/usr/bin/env node
// How far torvane-engine's game review agrees with a much stronger engine.
//
// The games of the PGN files are annotated with `torvane-engine annotate`; every
// position of them is then evaluated again by Stockfish (a black-box UCI engine) at a
// fixed depth, and the moves are labelled from its evaluations with the same
// winning-chances constants (a move equal to the engine's best move is never marked).
// Printed: the share of Stockfish's blunders that Torvane marks as a mistake or a
// blunder, the share of Torvane's blunder marks that Stockfish rates a mistake or
// worse, the mean absolute difference of White's win percentage after each move, and
// the time annotate took.
//
// Usage (from the repository root, the measuring tools copied and installed as their
// README says, for chess.js):
//   node tools/review_agreement/agreement.mjs --pgn games.pgn [--pgn more.pgn]
//        [--engine build/native/src/cli/torvane-engine] [--nodes N] [--deep-nodes M] [--select-drop D]
//        [--stockfish /usr/games/stockfish] [--depth 14] [--jobs 2] [--tools ~/mtools]
//        [--json out.json] [--cache sf.json] [--annotated annotate-output.pgn]
//        [--annotate-jobs N] [--save-annotated out.pgn]
//
// --cache keeps Stockfish's evaluations by position and depth in a file, so that
// runs with other budgets of Torvane's only search what they have not seen.
// --annotate-jobs N splits the games between N annotate processes run at once (the
// time printed is then the sum of their processor times, and the wall time beside it);
// --save-annotated keeps annotate's output for a later --annotated run.
//
// The game set measured (made again with make_games.sh beside this file, kept with its
// cache under /tmp/review_games):
//   bash tools/review_agreement/make_games.sh build/native/src/cli/torvane-engine /tmp/review_games 3
//   node tools/review_agreement/agreement.mjs --tools ~/mtools --pgn /tmp/review_games/games.pgn \
//        --cache /tmp/review_games/sf14.json --jobs 2 --annotate-jobs 3 --json /tmp/review_games/out.json
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { pathToFileURL } from 'node:url';

const cfg = {
  pgn: [], engine: 'build/native/src/cli/torvane-engine', nodes: null, deepNodes: null, selectDrop: null, stockfish: '/usr/games/stockfish',
  depth: 14, jobs: 2, tools: path.join(os.homedir(), 'mtools'), json: null, cache: null, annotated: null,
  annotateJobs: 1, saveAnnotated: null,
};
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  const next = () => process.argv[++i];
  switch (a) {
    case '--pgn': cfg.pgn.push(next()); break;
    case '--engine': cfg.engine = next(); break;
    case '--nodes': cfg.nodes = next(); break;
    case '--deep-nodes': cfg.deepNodes = next(); break;
    case '--select-drop': cfg.selectDrop = next(); break;
    case '--stockfish': cfg.stockfish = next(); break;
    case '--depth': cfg.depth = Number(next()); break;
    case '--jobs': cfg.jobs = Number(next()); break;
    case '--tools': cfg.tools = next(); break;
    case '--json': cfg.json = next(); break;
    case '--cache': cfg.cache = next(); break;
    case '--annotated': cfg.annotated = next(); break;
    case '--annotate-jobs': cfg.annotateJobs = Math.max(1, Number(next())); break;
    case '--save-annotated': cfg.saveAnnotated = next(); break;
    default: console.error(`unknown argument ${a}`); process.exit(2);
  }
}
if (!cfg.pgn.length && !cfg.annotated) { console.error('give at least one --pgn FILE'); process.exit(2); }

const { Chess } = await import(pathToFileURL(path.join(cfg.tools, 'node_modules/chess.js/dist/esm/chess.js')).href);

// ---- The winning-chances model (the same constants as the game's review) ----
const CP_CAP = 1000;
const chances = (e) => {
  const cp = e.mate !== undefined ? (e.mate > 0 || Object.is(e.mate, 0) ? CP_CAP : -CP_CAP) : Math.max(-CP_CAP, Math.min(CP_CAP, e.cp));
  return 2 / (1 + Math.exp(-0.00368208 * cp)) - 1;
};
const label = (drop) => (drop >= 0.3 - 1e-9 ? 3 : drop >= 0.2 - 1e-9 ? 2 : drop >= 0.1 - 1e-9 ? 1 : 0);
const winPercent = (e) => 50 + 50 * chances(e);

// ---- 1. Torvane's annotations ----
const args = ['annotate'];
if (cfg.nodes) args.push('--nodes', cfg.nodes);
if (cfg.deepNodes) args.push('--deep-nodes', cfg.deepNodes);
if (cfg.selectDrop !== null) args.push('--select-drop', cfg.selectDrop);
const games = [];
let annotateSeconds = 0;
const outputs = [];
if (cfg.annotated) outputs.push(fs.readFileSync(cfg.annotated, 'utf8'));
// The games of every file, in order, as PGN texts (split at their first tag pair).
const gameTexts = [];
for (const file of cfg.pgn) {
  for (const t of fs.readFileSync(file, 'utf8').split(/\n(?=\[Event )/)) if (t.trim()) gameTexts.push(t.trim() + '\n');
}
// One annotate process per share of the games.
const annotateChunk = (text, k) => new Promise((resolve) => {
  const file = path.join(os.tmpdir(), `agreement-${process.pid}-${k}.pgn`);
  fs.writeFileSync(file, text);
  const child = spawn(cfg.engine, [...args, file], { stdio: ['ignore', 'pipe', 'inherit'] });
  const chunks = [];
  child.stdout.on('data', (d) => chunks.push(d));
  child.on('close', () => {
    fs.unlinkSync(file);
    resolve(Buffer.concat(chunks).toString('utf8'));
  });
});
const wall0 = process.hrtime.bigint();
if (gameTexts.length) {
  const n = Math.min(cfg.annotateJobs, gameTexts.length);
  const shares = Array.from({ length: n }, () => []);
  gameTexts.forEach((t, i) => shares[i % n].push(t));
  const cpu0 = childCpuSeconds();
  const results = await Promise.all(shares.map((share, k) => annotateChunk(share.join('\n'), k)));
  annotateSeconds = childCpuSeconds() - cpu0;
  // Back in the files' order: game i is in share i % n at place floor(i / n).
  const split = results.map((r) => r.split(/\n(?=\[Event )/).filter((t) => t.trim()));
  const ordered = gameTexts.map((_, i) => split[i % n][Math.floor(i / n)] || '');
  outputs.push(ordered.join('\n'));
}
const annotateWall = Number(process.hrtime.bigint() - wall0) / 1e9;
if (cfg.saveAnnotated) fs.writeFileSync(cfg.saveAnnotated, outputs.join('\n'));
function childCpuSeconds() {
  // Processor time of the finished children (Linux: cutime + cstime in clock ticks).
  const stat = fs.readFileSync('/proc/self/stat', 'utf8');
  const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  // Fields 16 and 17 of stat (cutime, cstime) sit at 13 and 14 once pid and name are cut.
  return (Number(f[13]) + Number(f[14])) / 100;
}
for (const output of outputs) {
  for (const text of output.split(/\n(?=\[Event )/)) {
    if (!text.trim()) continue;
    // The tag pairs, then (after the first blank line) the move text.
    const cut = text.indexOf('\n\n');
    const header = {};
    for (const m of text.slice(0, cut).matchAll(/^\[(\w+) "([^"]*)"\]$/gm)) header[m[1]] = m[2];
    const body = text.slice(cut).replace(/\s+/g, ' ');
    const moves = [];
    const re = /(?:\d+\.+\s*)?([NBRQKa-hO][^\s{}$]*)\s*(?:\$(\d+)\s*)?\{ \[%eval ([^\]]+)\] \}/g;
    for (const m of body.matchAll(re)) {
      const nag = Number(m[2] || 0);
      const ev = m[3].startsWith('#') ? { mate: m[3].startsWith('#-') ? -Number(m[3].slice(2)) : Number(m[3].slice(1)) } : { cp: Math.round(Number(m[3]) * 100) };
      if (m[3] === '#-0') ev.mate = -0;
      moves.push({ san: m[1], label: { 6: 1, 2: 2, 4: 3 }[nag] || 0, eval: ev });
    }
    games.push({ header, moves });
  }
}

// ---- 2. Stockfish on every position ----
class Engine {
  constructor(cmd) {
    this.p = spawn(cmd, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.waiters = [];
    readline.createInterface({ input: this.p.stdout }).on('line', (l) => {
      const w = this.waiters[0];
      if (w && w.test(l)) { this.waiters.shift(); w.acc.push(l); w.resolve(w.acc); } else if (w) w.acc.push(l);
    });
  }
  send(s) { this.p.stdin.write(s + '\n'); }
  until(re) { return new Promise((resolve) => this.waiters.push({ test: (l) => re.test(l), resolve, acc: [] })); }
  async init() { this.send('uci'); await this.until(/^uciok/); this.send('isready'); await this.until(/^readyok/); }
  async evaluate(fen) {
    this.send(`position fen ${fen}`);
    this.send(`go depth ${cfg.depth}`);
    const lines = await this.until(/^bestmove/);
    let score = null;
    for (const l of lines) {
      const m = l.match(/ score (cp|mate) (-?\d+)/);
      if (m && !/ (lowerbound|upperbound)/.test(l)) score = m[1] === 'cp' ? { cp: Number(m[2]) } : { mate: Number(m[2]) };
    }
    const best = lines[lines.length - 1].split(' ')[1];
    return { score, best };
  }
  quit() { this.send('quit'); }
}

const cache = cfg.cache && fs.existsSync(cfg.cache) ? JSON.parse(fs.readFileSync(cfg.cache, 'utf8')) : {};
const jobs = [];
for (const g of games) {
  const chess = new Chess(g.header.FEN || undefined);
  g.positions = [{ fen: chess.fen(), over: null }];
  for (const m of g.moves) {
    const mv = chess.move(m.san.replace(/[?!]+$/, ''));
    m.uci = mv.from + mv.to + (mv.promotion || '');
    g.positions.push({ fen: chess.fen(), over: chess.isCheckmate() ? 'mate' : chess.isStalemate() || chess.isInsufficientMaterial() ? 'draw' : null });
  }
  // A drawn game that ends where a draw can be claimed (fifty moves, a threefold
  // repetition) ended by that claim: its last position is the draw, whatever a search
  // of it would find.
  if (g.header.Result === '1/2-1/2' && chess.isDraw()) g.positions[g.positions.length - 1].over = 'draw';
  g.positions.forEach((p, i) => {
    const hit = cache[`${cfg.depth} ${p.fen}`];
    if (hit) { p.sf = hit.sf; p.best = hit.best; } else if (!p.over) jobs.push({ g, i });
  });
}
const white = (fen, e) => {
  const black = fen.split(' ')[1] === 'b';
  if (!black) return e;
  return e.mate !== undefined ? { mate: -e.mate } : { cp: -e.cp };
};
const engines = await Promise.all(Array.from({ length: cfg.jobs }, async () => { const e = new Engine(cfg.stockfish); await e.init(); return e; }));
let next = 0;
await Promise.all(engines.map(async (e) => {
  while (next < jobs.length) {
    const { g, i } = jobs[next++];
    e.send('ucinewgame');
    const { score, best } = await e.evaluate(g.positions[i].fen);
    g.positions[i].sf = white(g.positions[i].fen, score);
    g.positions[i].best = best;
    cache[`${cfg.depth} ${g.positions[i].fen}`] = { sf: g.positions[i].sf, best };
  }
  e.quit();
}));
if (cfg.cache && jobs.length) {
  // Another run may have added to the file meanwhile: keep its entries too.
  const now = fs.existsSync(cfg.cache) ? JSON.parse(fs.readFileSync(cfg.cache, 'utf8')) : {};
  fs.writeFileSync(cfg.cache + '.tmp', JSON.stringify({ ...now, ...cache }));
  fs.renameSync(cfg.cache + '.tmp', cfg.cache);
}

// ---- 3. Comparison ----
for (const g of games) {
  for (const p of g.positions) {
    if (p.over === 'mate') p.sf = { mate: p.fen.split(' ')[1] === 'w' ? -0 : 0 };
    if (p.over === 'draw') p.sf = { cp: 0 };
  }
}
let sfBlunders = 0, sfBlundersMarked = 0, tvBlunders = 0, tvBlundersConfirmed = 0, diffSum = 0, diffN = 0;
const counts = { torvane: [0, 0, 0, 0], stockfish: [0, 0, 0, 0] };
for (const g of games) {
  g.moves.forEach((m, i) => {
    const a = g.positions[i].sf, b = g.positions[i + 1].sf;
    const sign = g.positions[i].fen.split(' ')[1] === 'w' ? 1 : -1;
    const drop = g.positions[i].best === m.uci ? 0 : Math.max(0, sign * chances(a) - sign * chances(b));
    const sfLabel = label(drop);
    counts.torvane[m.label]++;
    counts.stockfish[sfLabel]++;
    if (sfLabel === 3) { sfBlunders++; if (m.label >= 2) sfBlundersMarked++; }
    if (m.label === 3) { tvBlunders++; if (sfLabel >= 2) tvBlundersConfirmed++; }
    diffSum += Math.abs(winPercent(m.eval) - winPercent(b));
    diffN++;
  });
}
// The factor on Torvane's shown centipawns that brings its winning chances nearest
// Stockfish's (least squares over the positions neither side calls a mate): 1 when the
// review's conversion of the search's scores is right.
let cpScaleFit = null;
{
  const pairs = [];
  for (const g of games) g.moves.forEach((m, i) => {
    const b = g.positions[i + 1].sf;
    if (b && m.eval.mate === undefined && b.mate === undefined) pairs.push([m.eval.cp, b.cp]);
  });
  let bestErr = Infinity;
  for (let k = 0.5; k <= 2.0001; k += 0.01) {
    let err = 0;
    for (const [t, sf] of pairs) err += (chances({ cp: k * t }) - chances({ cp: sf })) ** 2;
    if (err < bestErr) { bestErr = err; cpScaleFit = k; }
  }
}
const pct = (a, b) => (b ? (100 * a / b).toFixed(1) + '%' : 'n/a');
const moveCount = diffN;
const summary = {
  games: games.length, moves: moveCount, depth: cfg.depth, nodes: cfg.nodes || 'default', deep_nodes: cfg.deepNodes || 'default',
  select_drop: cfg.selectDrop ?? 'default',
  stockfish_blunders: sfBlunders, stockfish_blunders_marked_mistake_or_blunder: pct(sfBlundersMarked, sfBlunders),
  torvane_blunders: tvBlunders, torvane_blunders_stockfish_mistake_or_worse: pct(tvBlundersConfirmed, tvBlunders),
  mean_abs_win_percent_difference: (diffSum / Math.max(1, diffN)).toFixed(2),
  cp_scale_fit: cpScaleFit === null ? 'n/a' : cpScaleFit.toFixed(2),
  labels_torvane: counts.torvane, labels_stockfish: counts.stockfish,
  annotate_seconds: annotateSeconds.toFixed(1), annotate_wall_seconds: annotateWall.toFixed(1),
};
console.log(JSON.stringify(summary, null, 2));
if (cfg.json) fs.writeFileSync(cfg.json, JSON.stringify({ summary, games }, null, 1));

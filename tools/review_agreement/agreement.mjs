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
//
// --cache keeps Stockfish's evaluations by position and depth in a file, so that
// runs with other budgets of Torvane's only search what they have not seen.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { pathToFileURL } from 'node:url';

const cfg = {
  pgn: [], engine: 'build/native/src/cli/torvane-engine', nodes: null, deepNodes: null, selectDrop: null, stockfish: '/usr/games/stockfish',
  depth: 14, jobs: 2, tools: path.join(os.homedir(), 'mtools'), json: null, cache: null, annotated: null,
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
for (const file of cfg.pgn) {
  const t0 = process.hrtime.bigint();
  const run = spawnSync(cfg.engine, [...args, file], { encoding: 'utf8', maxBuffer: 1 << 28 });
  annotateSeconds += Number(process.hrtime.bigint() - t0) / 1e9;
  if (run.stderr) process.stderr.write(run.stderr);
  outputs.push(run.stdout);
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
const pct = (a, b) => (b ? (100 * a / b).toFixed(1) + '%' : 'n/a');
const moveCount = diffN;
const summary = {
  games: games.length, moves: moveCount, depth: cfg.depth, nodes: cfg.nodes || 'default', deep_nodes: cfg.deepNodes || 'default',
  select_drop: cfg.selectDrop ?? 'default',
  stockfish_blunders: sfBlunders, stockfish_blunders_marked_mistake_or_blunder: pct(sfBlundersMarked, sfBlunders),
  torvane_blunders: tvBlunders, torvane_blunders_stockfish_mistake_or_worse: pct(tvBlundersConfirmed, tvBlunders),
  mean_abs_win_percent_difference: (diffSum / Math.max(1, diffN)).toFixed(2),
  labels_torvane: counts.torvane, labels_stockfish: counts.stockfish,
  annotate_seconds: annotateSeconds.toFixed(1),
};
console.log(JSON.stringify(summary, null, 2));
if (cfg.json) fs.writeFileSync(cfg.json, JSON.stringify({ summary, games }, null, 1));

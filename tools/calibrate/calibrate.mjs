#!/usr/bin/env node
// Rates torvane-engine's playing levels and its rating table on Stockfish's UCI_Elo
// scale, checks UCI_Elo against Stockfish at the same number, and measures how the
// levels err.
//
// Every point of the rating table in data/difficulty.json (the named levels are
// points too) is played through UCI_LimitStrength and UCI_Elo at the point's own
// elo, which plays exactly that point's settings. Points are rated from the
// strongest down. A point at or above Stockfish's lowest setting (1350) plays
// Stockfish at its current estimate and 200 below and above it (held within
// 1350..2850); a point below it plays the next stronger point, already rated here
// (the chain), and Stockfish 1350 when its estimate is within 500 of it. A point's
// rating is the inverse-variance weighted mean of the anchor's rating plus the Elo
// difference each match measured (a chained anchor's margin added in quadrature); a
// match won or lost in every game only bounds the rating and is left out when
// another is not one-sided. Each match plays --games games (at least 40), then more
// in batches while the point's margin is wider than --target-margin, up to
// --max-games per match.
//
// Usage (from the repository root; the measuring tools copied and installed as their
// README says):
//   node tools/calibrate/calibrate.mjs [--engine build/native/src/cli/torvane-engine]
//        [--tools ~/mtools] [--stockfish /usr/games/stockfish] [--tc 10+0.1]
//        [--concurrency 4] [--games 40] [--max-games 160] [--target-margin 100]
//        [--out DIR] [--only 500,1300] [--write]
//   node tools/calibrate/calibrate.mjs --check-elo 1400,1700,2000 [--games 40]
//   node tools/calibrate/calibrate.mjs --acpl [--out DIR] [--depth 12]
//
// --write stores the measured elos (rounded to tens) with their games, score and
// margin in the table, the levels' "rating" keys and the "(about N)" of their
// descriptions, and the strength section of README.md; it refuses when the measured
// elos do not rise along the table. --check-elo plays UCI_Elo N against Stockfish
// UCI_Elo N at each N. --acpl replays the games of an earlier run (the PGN files in
// --out) with Stockfish at --depth and prints each point's average centipawn loss
// and blunder rate (moves losing 300 or more; evaluations held within +-1000).
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
const dataFile = path.join(repo, 'data', 'difficulty.json');
const readmeFile = path.join(repo, 'README.md');
const SF_MIN = 1350;
const SF_MAX = 2850;
const MIN_GAMES = 40;

function parseArgs(argv) {
  const o = {
    engine: path.join(repo, 'build/native/src/cli/torvane-engine'),
    tools: path.join(os.homedir(), 'mtools'),
    stockfish: '/usr/games/stockfish',
    tc: '10+0.1',
    concurrency: 4,
    games: MIN_GAMES,
    maxGames: 160,
    targetMargin: 100,
    out: path.join(os.tmpdir(), 'torvane-calibration'),
    only: null,
    write: false,
    checkElo: [],
    acpl: false,
    depth: 12,
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    const count = (v, lo) => {
      const n = Number(v);
      if (!Number.isInteger(n) || n < lo) throw new Error(`${a} needs a whole number of at least ${lo}`);
      return n;
    };
    if (a === '--engine') o.engine = path.resolve(next());
    else if (a === '--tools') o.tools = path.resolve(next());
    else if (a === '--stockfish') o.stockfish = next();
    else if (a === '--tc') o.tc = next();
    else if (a === '--concurrency') o.concurrency = Math.min(4, count(next(), 1));
    else if (a === '--games') o.games = Math.max(MIN_GAMES, count(next(), 2));
    else if (a === '--max-games') o.maxGames = count(next(), 2);
    else if (a === '--target-margin') o.targetMargin = count(next(), 1);
    else if (a === '--out') o.out = path.resolve(next());
    else if (a === '--only') o.only = next().split(',').map(Number);
    else if (a === '--write') o.write = true;
    else if (a === '--check-elo') o.checkElo = next().split(',').map((v) => count(v, 1));
    else if (a === '--acpl') o.acpl = true;
    else if (a === '--depth') o.depth = count(next(), 1);
    else if (a === '--help' || a === '-h') {
      const text = fs.readFileSync(fileURLToPath(import.meta.url), 'utf8').split('\n');
      console.log(text.slice(1, text.findIndex((l) => l.startsWith('import '))).join('\n'));
      process.exit(0);
    } else throw new Error(`unknown argument ${a}`);
  }
  o.maxGames = Math.max(o.maxGames, o.games);
  return o;
}

const Z95 = 1.96;

// Elo of a score in (0, 1).
const eloOf = (s) => -400 * Math.log10(1 / s - 1);

// Elo difference and its 95% half-width from W/D/L. Half a point is added on each
// side (a score of 0 or 100% would otherwise have no finite rating).
function measure(w, d, l) {
  const n = w + d + l;
  const s = (w + 0.5 * d + 0.5) / (n + 1);
  const mean = (w + 0.5 * d) / n;
  const variance = (w * (1 - mean) ** 2 + d * (0.5 - mean) ** 2 + l * mean ** 2) / Math.max(1, n - 1);
  const se = Math.max(Math.sqrt(variance / n), 0.25 / Math.sqrt(n));  // a floor for one-sided results
  const lo = Math.max(s - Z95 * se, 0.5 / (n + 1));
  const hi = Math.min(s + Z95 * se, 1 - 0.5 / (n + 1));
  return { elo: eloOf(s), margin: (eloOf(hi) - eloOf(lo)) / 2, score: mean };
}

// One batch of games; the PGN of every batch of a match goes to the same file.
function runMatch(o, name, a, b, games, offset) {
  fs.mkdirSync(o.out, { recursive: true });
  const json = path.join(o.out, `${name}.${offset}.json`);
  const args = [path.join(o.tools, 'uci_match.mjs'), '-a', o.engine, '--name-a', 'torvane', ...a, '-b', ...b,
    '--games', String(games), '--opening-offset', String(offset), '--tc', o.tc,
    '--concurrency', String(o.concurrency), '--json', json, '--pgn', path.join(o.out, `${name}.pgn`), '--quiet'];
  console.log(`# ${name}: games ${offset + 1}..${offset + games} at ${o.tc}`);
  const r = spawnSync('node', args, { stdio: ['ignore', 'inherit', 'inherit'] });
  if (r.status !== 0) throw new Error(`${name}: uci_match exited with ${r.status}`);
  const res = JSON.parse(fs.readFileSync(json, 'utf8'));
  const faults = ['illegal', 'crash', 'timeout'].map((k) => res.tally.A[k]).reduce((x, y) => x + y, 0);
  return { w: res.wins, d: res.draws, l: res.losses, faults };
}

const sfOpts = (elo) => ['--opt-b', 'UCI_LimitStrength=true', '--opt-b', `UCI_Elo=${elo}`];
const eloOpts = (side, elo) => [`--opt-${side}`, 'UCI_LimitStrength=true', `--opt-${side}`, `UCI_Elo=${elo}`];

function readTable() {
  const doc = JSON.parse(fs.readFileSync(dataFile, 'utf8'));
  const points = (doc.ratings || []).filter((p) => Number.isFinite(p.elo)).sort((x, y) => x.elo - y.elo);
  return { doc, points };
}

const pointName = (p) => (p.level ? `${p.level}` : `elo${p.elo}`);

// Combines a point's matches into its rating.
function combine(parts) {
  const used = parts.some((p) => !p.oneSided) ? parts.filter((p) => !p.oneSided) : parts;
  const weights = used.map((p) => 1 / (p.margin * p.margin));
  const total = weights.reduce((x, y) => x + y, 0);
  return { rating: used.reduce((acc, p, i) => acc + p.rating * weights[i], 0) / total, margin: 1 / Math.sqrt(total) };
}

function ratePoints(o) {
  const { points } = readTable();
  const rated = new Map();  // elo in the file -> { rating, margin, games, score }
  const rows = [];
  for (let i = points.length - 1; i >= 0; i--) {
    const point = points[i];
    if (o.only && !o.only.includes(point.elo)) continue;
    const anchors = [];
    if (point.elo >= SF_MIN) {
      for (const e of [point.elo - 200, point.elo, point.elo + 200]) {
        const sf = Math.min(SF_MAX, Math.max(SF_MIN, Math.round(e / 50) * 50));
        if (!anchors.some((a) => a.sf === sf)) anchors.push({ sf });
      }
    } else {
      const up = points[i + 1] && rated.get(points[i + 1].elo);
      if (up) anchors.push({ point: points[i + 1], base: up });
      if (SF_MIN - point.elo <= 500) anchors.push({ sf: SF_MIN });
      if (anchors.length === 0) anchors.push({ sf: SF_MIN });
    }
    const matches = anchors.map((a) => ({
      anchor: a,
      name: `${pointName(point)}-vs-${a.sf ? `sf${a.sf}` : pointName(a.point)}`,
      b: a.sf ? [o.stockfish, ...sfOpts(a.sf)] : [o.engine, ...eloOpts('b', a.point.elo)],
      base: a.sf ? a.sf : a.base.rating,
      baseMargin: a.sf ? 0 : a.base.margin,
      w: 0, d: 0, l: 0, faults: 0,
    }));
    const partsOf = () => matches.filter((m) => m.w + m.d + m.l > 0).map((m) => {
      const diff = measure(m.w, m.d, m.l);
      return { rating: m.base + diff.elo, margin: Math.hypot(diff.margin, m.baseMargin),
        oneSided: m.w + 0.5 * m.d === 0 || m.l + 0.5 * m.d === 0 };
    });
    // More games, in batches, while the margin is wide.
    let played = 0;
    while (played < o.maxGames) {
      const batch = played === 0 ? o.games : Math.min(o.games, o.maxGames - played);
      for (const m of matches) {
        const r = runMatch(o, m.name, eloOpts('a', point.elo), m.b, batch, played);
        m.w += r.w; m.d += r.d; m.l += r.l; m.faults += r.faults;
      }
      played += batch;
      if (combine(partsOf()).margin <= o.targetMargin) break;
    }
    for (const m of matches) {
      const diff = measure(m.w, m.d, m.l);
      rows.push({ point: pointName(point), elo: point.elo, anchor: m.name.split('-vs-')[1], games: m.w + m.d + m.l,
        w: m.w, d: m.d, l: m.l, faults: m.faults, score: diff.score, diff: diff.elo,
        rating: m.base + diff.elo, margin: Math.hypot(diff.margin, m.baseMargin) });
    }
    const c = combine(partsOf());
    const games = matches.reduce((x, m) => x + m.w + m.d + m.l, 0);
    const points_ = matches.reduce((x, m) => x + m.w + 0.5 * m.d, 0);
    rated.set(point.elo, { ...c, games, score: points_ / games, name: pointName(point), level: point.level });
  }
  const result = { tc: o.tc, rows, rated: [...rated.entries()].map(([elo, r]) => ({ elo, ...r })) };
  fs.writeFileSync(path.join(o.out, 'ratings.json'), JSON.stringify(result, null, 2) + '\n');
  const text = strengthTables(result);
  console.log('\n' + text);
  if (o.write) writeResults(result, text);
}

function strengthTables(result) {
  const lines = [];
  lines.push(`Measured at ${result.tc} (seconds + increment per move, both sides) with ` +
    '`tools/calibrate/calibrate.mjs`; margins are 95%.', '');
  lines.push('| point | anchor | games | W-D-L | score | rating from it |');
  lines.push('| --- | --- | --- | --- | --- | --- |');
  for (const r of result.rows) {
    lines.push(`| ${r.point} | ${r.anchor} | ${r.games} | ${r.w}-${r.d}-${r.l} | ${(100 * r.score).toFixed(1)}% | ` +
      `${r.rating.toFixed(0)} ± ${r.margin.toFixed(0)} |`);
  }
  lines.push('', '| point | rating | games | score | margin |', '| --- | --- | --- | --- | --- |');
  for (const r of [...result.rated].sort((x, y) => x.elo - y.elo)) {
    lines.push(`| ${r.name} | ${r.rating.toFixed(0)} | ${r.games} | ${(100 * r.score).toFixed(1)}% | ` +
      `± ${r.margin.toFixed(0)} |`);
  }
  return lines.join('\n');
}

// The measured elos into the data file and the README, when they rise along the table.
function writeResults(result, text) {
  const { doc, points } = readTable();
  const measured = points.map((p) => result.rated.find((r) => r.elo === p.elo));
  if (measured.some((m) => !m)) throw new Error('--write needs every point of the table rated in one run');
  const rounded = measured.map((m) => Math.round(m.rating / 10) * 10);
  for (let i = 1; i < rounded.length; i++) {
    if (rounded[i] <= rounded[i - 1]) {
      throw new Error(`measured elos do not rise along the table (${pointName(points[i - 1])} ${rounded[i - 1]}, ` +
        `${pointName(points[i])} ${rounded[i]}): change the settings and measure again`);
    }
  }
  points.forEach((p, i) => {
    p.elo = rounded[i];
    p.games = measured[i].games;
    p.score = Math.round(measured[i].score * 1000) / 1000;
    p.margin = Math.round(measured[i].margin);
    if (p.level && doc.levels[p.level]) {
      const level = doc.levels[p.level];
      level.rating = rounded[i];
      if (typeof level.description === 'string')
        level.description = level.description.replace(/\(about \d+\)/, `(about ${rounded[i]})`);
    }
  });
  doc.ratings = points;
  fs.writeFileSync(dataFile, JSON.stringify(doc, null, 2) + '\n');
  const readme = fs.readFileSync(readmeFile, 'utf8');
  const begin = '<!-- strength:begin -->';
  const end = '<!-- strength:end -->';
  const a = readme.indexOf(begin);
  const b = readme.indexOf(end);
  if (a < 0 || b < a) throw new Error(`README.md lacks the ${begin} ... ${end} markers`);
  fs.writeFileSync(readmeFile, readme.slice(0, a + begin.length) + '\n' + text + '\n' + readme.slice(b));
  console.log(`written to ${dataFile} and ${readmeFile}`);
}

function checkElo(o) {
  for (const elo of o.checkElo) {
    const name = `check-elo${elo}-vs-sf${elo}`;
    const m = runMatch(o, name, eloOpts('a', elo), [o.stockfish, ...sfOpts(Math.max(SF_MIN, elo))], o.games, 0);
    const diff = measure(m.w, m.d, m.l);
    console.log(`UCI_Elo ${elo} against Stockfish UCI_Elo ${Math.max(SF_MIN, elo)}: ${m.w}-${m.d}-${m.l}, ` +
      `score ${(100 * diff.score).toFixed(1)}%, Elo ${diff.elo >= 0 ? '+' : ''}${diff.elo.toFixed(0)} ` +
      `± ${diff.margin.toFixed(0)}, faults ${m.faults}`);
  }
}

// A small UCI client: one position at a time, the score of the side to move.
function uciEngine(cmd) {
  const child = spawn(cmd, [], { stdio: ['pipe', 'pipe', 'ignore'] });
  const rl = readline.createInterface({ input: child.stdout });
  let waiting = null;
  let last = 0;
  rl.on('line', (line) => {
    const m = line.match(/ score (cp|mate) (-?\d+)/);
    if (m) last = m[1] === 'cp' ? Number(m[2]) : (Number(m[2]) > 0 ? 1000 : -1000);
    if ((line.startsWith('bestmove') || line === 'readyok') && waiting) {
      const w = waiting;
      waiting = null;
      w(last);
    }
  });
  const ask = (text, done) => new Promise((resolve) => {
    waiting = resolve;
    child.stdin.write(text + '\n');
    if (done) child.stdin.write(done + '\n');
  });
  return {
    ready: () => ask('uci\nisready'),
    score: async (fen, depth) => {
      last = 0;
      return Math.max(-1000, Math.min(1000, await ask(`position fen ${fen}`, `go depth ${depth}`)));
    },
    quit: () => child.stdin.end('quit\n'),
  };
}

async function acpl(o) {
  const { Chess } = await import(
    pathToFileURL(path.join(o.tools, 'node_modules', 'chess.js', 'dist', 'esm', 'chess.js')).href);
  const sf = uciEngine(o.stockfish);
  await sf.ready();
  const per = new Map();
  for (const file of fs.readdirSync(o.out).filter((f) => f.endsWith('.pgn')).sort()) {
    const point = file.split('-vs-')[0];
    const stat = per.get(point) || { moves: 0, loss: 0, blunders: 0 };
    const games = fs.readFileSync(path.join(o.out, file), 'utf8').split(/\n(?=\[Event )/).filter((g) => g.trim());
    for (const text of games) {
      const board = new Chess();
      try {
        board.loadPgn(text);
      } catch {
        continue;
      }
      const ours = /\[White "torvane"\]/.test(text) ? 'w' : 'b';
      for (const mv of board.history({ verbose: true })) {
        if (mv.color === ours) {
          const best = await sf.score(mv.before, o.depth);
          const after = -(await sf.score(mv.after, o.depth - 1));
          const loss = Math.max(0, best - after);
          stat.moves++;
          stat.loss += loss;
          if (loss >= 300) stat.blunders++;
        }
      }
    }
    per.set(point, stat);
  }
  sf.quit();
  console.log('| point | moves | average centipawn loss | blunders (loss of 300 or more) |');
  console.log('| --- | --- | --- | --- |');
  for (const [point, s] of per) {
    console.log(`| ${point} | ${s.moves} | ${(s.loss / Math.max(1, s.moves)).toFixed(0)} | ` +
      `${(100 * s.blunders / Math.max(1, s.moves)).toFixed(1)}% |`);
  }
}

let o;
try {
  o = parseArgs(process.argv.slice(2));
} catch (e) {
  console.error(`calibrate: ${e.message} (--help lists the options)`);
  process.exit(2);
}
if (!fs.existsSync(path.join(o.tools, 'uci_match.mjs'))) {
  console.error(`no uci_match.mjs in ${o.tools} (copy the measuring tools there and run npm ci)`);
  process.exit(2);
}
if (o.acpl) await acpl(o);
else if (o.checkElo.length > 0) checkElo(o);
else ratePoints(o);

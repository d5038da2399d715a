#!/usr/bin/env node
// Rates torvane-engine's playing levels on Stockfish's UCI_Elo scale.
//
// Each level plays matches (uci_match.mjs from the measuring tools) against anchors
// of known rating: Stockfish with UCI_LimitStrength at a given UCI_Elo, or another
// level already rated. Levels weaker than Stockfish's lowest setting (1350) are rated
// through a chain: easy against medium, medium against Stockfish. A level's rating is
// the inverse-variance weighted mean over its matches of the anchor's rating plus the
// Elo difference the match measured; its margin is the 95% half-width of that mean
// (a chained anchor's own margin is added in quadrature). A match won or lost in
// every game only bounds the rating and is left out of the mean when another match
// of the level is not one-sided.
//
// Usage (from the repository root; the measuring tools copied and installed as their
// README says):
//   node tools/calibrate/calibrate.mjs [--engine build/native/src/cli/torvane-engine]
//        [--tools ~/mtools] [--stockfish /usr/games/stockfish] [--tc 30+0.3]
//        [--concurrency 4] [--games 20] [--chain-games 100] [--out DIR]
//        [--only hard,medium,easy] [--write-ratings] [--check-elo 1500]
//
// --write-ratings stores the rounded ratings as the levels' "rating" keys in
// data/difficulty.json (the engine's UCI_Elo option reads them). --check-elo R plays
// the engine with UCI_LimitStrength and UCI_Elo R against Stockfish at UCI_Elo R
// instead of rating the levels.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');

function parseArgs(argv) {
  const o = {
    engine: path.join(repo, 'build/native/src/cli/torvane-engine'),
    tools: path.join(os.homedir(), 'mtools'),
    stockfish: '/usr/games/stockfish',
    tc: '30+0.3',
    concurrency: 4,
    games: 20,
    chainGames: 100,
    out: path.join(os.tmpdir(), 'torvane-calibration'),
    only: null,
    writeRatings: false,
    checkElo: 0,
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--engine') o.engine = path.resolve(next());
    else if (a === '--tools') o.tools = path.resolve(next());
    else if (a === '--stockfish') o.stockfish = next();
    else if (a === '--tc') o.tc = next();
    else if (a === '--concurrency') o.concurrency = Math.min(4, Math.max(1, Number(next())));
    else if (a === '--games') o.games = Number(next());
    else if (a === '--chain-games') o.chainGames = Number(next());
    else if (a === '--out') o.out = path.resolve(next());
    else if (a === '--only') o.only = next().split(',');
    else if (a === '--write-ratings') o.writeRatings = true;
    else if (a === '--check-elo') o.checkElo = Number(next());
    else if (a === '--help' || a === '-h') {
      console.log(fs.readFileSync(fileURLToPath(import.meta.url), 'utf8').split('\n').slice(1, 25).join('\n'));
      process.exit(0);
    } else throw new Error(`unknown argument ${a}`);
  }
  return o;
}

// The matches that rate each level, weakest last: each anchor is Stockfish at a
// UCI_Elo or a level rated by an earlier entry.
const PLAN = [
  { level: 'hard', anchors: [{ sf: 2000 }, { sf: 2200 }] },
  { level: 'medium', anchors: [{ sf: 1350 }, { sf: 1500 }] },
  { level: 'easy', anchors: [{ level: 'medium', chain: true }, { sf: 1350 }] },
];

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

function runMatch(o, name, a, b, games) {
  fs.mkdirSync(o.out, { recursive: true });
  const json = path.join(o.out, `${name}.json`);
  const args = [path.join(o.tools, 'uci_match.mjs'), '-a', o.engine, ...a, '-b', ...b, '--games', String(games),
    '--tc', o.tc, '--concurrency', String(o.concurrency), '--json', json, '--pgn', path.join(o.out, `${name}.pgn`),
    '--quiet'];
  console.log(`# ${name}: ${games} games at ${o.tc}`);
  const r = spawnSync('node', args, { stdio: ['ignore', 'inherit', 'inherit'] });
  if (r.status !== 0) throw new Error(`${name}: uci_match exited with ${r.status}`);
  const res = JSON.parse(fs.readFileSync(json, 'utf8'));
  const faults = ['illegal', 'crash', 'timeout'].map((k) => res.tally.A[k]).reduce((x, y) => x + y, 0);
  return { w: res.wins, d: res.draws, l: res.losses, faults };
}

const sfOpts = (elo) => ['--opt-b', 'UCI_LimitStrength=true', '--opt-b', `UCI_Elo=${elo}`];

function rateLevels(o) {
  const rated = {};
  const rows = [];
  for (const step of PLAN) {
    if (o.only && !o.only.includes(step.level)) continue;
    const parts = [];
    for (const anchor of step.anchors) {
      let name, b, base, baseMargin, games;
      if (anchor.sf) {
        name = `${step.level}-vs-sf${anchor.sf}`;
        b = [o.stockfish, ...sfOpts(anchor.sf)];
        base = anchor.sf;
        baseMargin = 0;
        games = o.games;
      } else {
        const other = rated[anchor.level];
        if (!other) continue;  // the anchor level was not rated in this run
        name = `${step.level}-vs-${anchor.level}`;
        b = [o.engine, '--opt-b', `Level=${anchor.level}`];
        base = other.rating;
        baseMargin = other.margin;
        games = o.chainGames;
      }
      const m = runMatch(o, name, ['--opt-a', `Level=${step.level}`], b, games);
      const diff = measure(m.w, m.d, m.l);
      const margin = Math.hypot(diff.margin, baseMargin);
      // A clean sweep only bounds the rating; it counts only when nothing else does.
      const oneSided = m.w + 0.5 * m.d === 0 || m.l + 0.5 * m.d === 0;
      parts.push({ rating: base + diff.elo, margin, oneSided });
      rows.push({ level: step.level, anchor: name.split('-vs-')[1], games, ...m, score: diff.score,
        elo: diff.elo, rating: base + diff.elo, margin });
    }
    if (parts.length === 0) continue;
    if (parts.some((p) => !p.oneSided)) parts.splice(0, parts.length, ...parts.filter((p) => !p.oneSided));
    const weights = parts.map((p) => 1 / (p.margin * p.margin));
    const total = weights.reduce((x, y) => x + y, 0);
    const rating = parts.reduce((acc, p, i) => acc + p.rating * weights[i], 0) / total;
    rated[step.level] = { rating, margin: 1 / Math.sqrt(total) };
  }
  console.log('\n| level | anchor | games | W-D-L | score | Elo diff | rating (95%) |');
  console.log('| --- | --- | --- | --- | --- | --- | --- |');
  for (const r of rows) {
    console.log(`| ${r.level} | ${r.anchor} | ${r.games} | ${r.w}-${r.d}-${r.l} | ${(100 * r.score).toFixed(1)}% | ` +
      `${r.elo >= 0 ? '+' : ''}${r.elo.toFixed(0)} | ${r.rating.toFixed(0)} +/- ${r.margin.toFixed(0)} |`);
  }
  console.log('\n| level | rating | 95% margin |');
  console.log('| --- | --- | --- |');
  for (const [level, r] of Object.entries(rated)) {
    console.log(`| ${level} | ${r.rating.toFixed(0)} | +/- ${r.margin.toFixed(0)} |`);
  }
  fs.writeFileSync(path.join(o.out, 'ratings.json'), JSON.stringify({ tc: o.tc, rows, rated }, null, 2) + '\n');
  if (o.writeRatings) writeRatings(rated);
}

// Stores the ratings, rounded to tens, in the levels of data/difficulty.json.
function writeRatings(rated) {
  const file = path.join(repo, 'data', 'difficulty.json');
  const doc = JSON.parse(fs.readFileSync(file, 'utf8'));
  for (const [level, r] of Object.entries(rated)) {
    if (doc.levels[level]) doc.levels[level].rating = Math.round(r.rating / 10) * 10;
  }
  fs.writeFileSync(file, JSON.stringify(doc, null, 2) + '\n');
  console.log(`ratings written to ${file}`);
}

function checkElo(o) {
  const name = `elo${o.checkElo}-vs-sf${o.checkElo}`;
  const m = runMatch(o, name, ['--opt-a', 'UCI_LimitStrength=true', '--opt-a', `UCI_Elo=${o.checkElo}`],
    [o.stockfish, ...sfOpts(o.checkElo)], o.games);
  const diff = measure(m.w, m.d, m.l);
  console.log(`\nUCI_Elo ${o.checkElo} against Stockfish UCI_Elo ${o.checkElo}: ${m.w}-${m.d}-${m.l}, ` +
    `score ${(100 * diff.score).toFixed(1)}%, Elo ${diff.elo.toFixed(0)} +/- ${diff.margin.toFixed(0)}, ` +
    `faults ${m.faults}`);
}

const o = parseArgs(process.argv.slice(2));
if (!fs.existsSync(path.join(o.tools, 'uci_match.mjs'))) {
  console.error(`no uci_match.mjs in ${o.tools} (copy the measuring tools there and run npm ci)`);
  process.exit(2);
}
if (o.checkElo > 0) checkElo(o);
else rateLevels(o);

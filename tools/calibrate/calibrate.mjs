#!/usr/bin/env node
// Rates torvane-engine's playing levels and its rating table on Stockfish's UCI_Elo
// scale, checks UCI_Elo against Stockfish at the same number, plays a level against
// another player, and measures how the levels err.
//
// Every point of the rating table in data/difficulty.json (the named levels are
// points too) is played through UCI_LimitStrength and UCI_Elo at the point's own
// elo, which plays exactly that point's settings. A point at or above Stockfish's
// lowest setting (1350) plays Stockfish at its current estimate, and with
// --sides 200 below and above it too (held within 1350..2850); a point below it
// plays the next stronger point of the table (the chain), and Stockfish 1350 when
// its estimate is within 500 of it. A point's rating is the inverse-variance weighted
// mean of the anchor's rating plus the Elo difference each match measured (a chained
// anchor's margin added in quadrature), rated from the strongest point down; a match
// won or lost in every game only bounds the rating and is left out when another is
// not one-sided. Each match against Stockfish plays --games games (at least 40), a
// chained match (two quick weak players) --max-games at once; then, in rounds while
// the point's margin is wider than --target-margin, a point rated against Stockfish
// plays the setting nearest its rating (a new anchor when none is within 100 of it)
// and a chained point more games in its matches, up to --max-games per match, and
// no new round starts after --minutes or beyond --rounds. --more then gives the
// points it names one more round each (where a check of UCI_Elo near them failed),
// and --more-near N the two points rated either side of N (those UCI_Elo N plays
// between, where a check of N follows).
//
// The games run in batches of --batch games, --concurrency games at a time over all
// matches. Every finished batch is kept in --out (its .json summary and .pgn games),
// so a run that stopped continues where it was when started again with the same
// --out; a batch without its summary is played again, and so is one played by
// another engine build, other settings of its sides or another command line.
//
// Usage (from the repository root; the measuring tools copied and installed as their
// README says):
//   node tools/calibrate/calibrate.mjs [--engine build/native/src/cli/torvane-engine]
//        [--tools ~/mtools] [--stockfish /usr/games/stockfish] [--tc 10+0.1]
//        [--concurrency 4] [--batch 10] [--games 40] [--max-games 160]
//        [--target-margin 100] [--minutes M] [--rounds N] [--sides] [--out DIR]
//        [--only 590,1200] [--more 1600,1730] [--more-near 1400,2000] [--write [--prune]]
//        [--dry-run]
//   node tools/calibrate/calibrate.mjs --check-elo 1400,1700,2000 [--check-games 80] [--write]
//   node tools/calibrate/calibrate.mjs --check-chain 800,1100 [--max-games 400] [--write]
//   node tools/calibrate/calibrate.mjs --versus beginner:random,beginner:easy [--write]
//   node tools/calibrate/calibrate.mjs --acpl [--out DIR] [--depth 12] [--sample N]
//        [--sample-of beginner:400,easy:400] [--write]
// and all in one go, the table rated and written first and the checks then played
// on it: --rate with any of --check-elo, --check-chain, --versus and --acpl.
//
// --only plays the points it names and no other: the rest stand as the table holds
// them, a chained anchor not played at its elo and margin there. --write then
// stores the points played, their rows of README.md's strength block replacing
// theirs and the other rows kept, when the table still rises with their new elos
// (--prune needs the whole table).
//
// --write stores the measured elos (rounded to tens) with their games, score and
// margin in the table, the levels' "rating" keys and the "(about N)" of their
// descriptions, and the strength section of README.md; it refuses when the measured
// elos do not rise along the table (and the checks of the same run are not
// played); with --prune it leaves out instead each point of its own settings that
// does not rise above the points below it (next to a level, the point gives way).
// --check-elo plays UCI_Elo N against Stockfish UCI_Elo N at each N, which
// holds at 50% +- 10%. --check-chain checks a UCI_Elo N below Stockfish's range
// along its chain: against the table's point nearest N + 300 (--max-games games)
// and, for N within 300 of 1350, Stockfish 1350; the opponent's number plus the
// measured difference is N by that link, which holds within 100 of N. --versus
// plays each pair A:B, where a side is a level's name, a rating, or "random" (the
// measuring tools' random mover). The checks and pairs play --check-games games
// (--games unless given) but for the chain's point matches. --acpl replays the
// rating games of an earlier run (the PGN files in --out; the points at the
// ratings of its ratings.json) with Stockfish at --depth and prints each point's
// average centipawn loss, the same over the moves from a position within the bound
// ("while open": a move where the game is decided shows no loss), each with its
// margin, and the blunder rate (moves losing 300 or more; evaluations held within
// +-1000), over at most --sample games a point (--sample-of NAME:N for a point by
// the name its files give it) taken in turn from its matches, and the steps up the
// table where one does not fall. With --write,
// each check replaces its own block of README.md. --dry-run allows fewer games than
// 40, for trying the tool at a short clock, and never writes.
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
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
const MAX_CONCURRENCY = 16;

function parseArgs(argv) {
  const o = {
    engine: path.join(repo, 'build/native/src/cli/torvane-engine'),
    tools: path.join(os.homedir(), 'mtools'),
    stockfish: '/usr/games/stockfish',
    tc: '10+0.1',
    concurrency: 4,
    batch: 10,
    games: MIN_GAMES,
    maxGames: 160,
    targetMargin: 100,
    minutes: Infinity,
    rounds: Infinity,
    more: [],
    moreNear: [],
    sides: false,
    out: path.join(os.tmpdir(), 'torvane-calibration'),
    only: null,
    write: false,
    dryRun: false,
    checkElo: [],
    checkChain: [],
    checkGames: null,
    rate: false,
    versus: [],
    acpl: false,
    depth: 12,
    sample: Infinity,
    sampleOf: new Map(),
    prune: false,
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
    else if (a === '--concurrency') o.concurrency = Math.min(MAX_CONCURRENCY, count(next(), 1));
    else if (a === '--batch') o.batch = count(next(), 2);
    else if (a === '--games') o.games = count(next(), 2);
    else if (a === '--max-games') o.maxGames = count(next(), 2);
    else if (a === '--target-margin') o.targetMargin = count(next(), 1);
    else if (a === '--minutes') o.minutes = count(next(), 0);
    else if (a === '--rounds') o.rounds = count(next(), 1);
    else if (a === '--more') o.more = next().split(',').map((v) => count(v, 1));
    else if (a === '--more-near') o.moreNear = next().split(',').map((v) => count(v, 1));
    else if (a === '--sides') o.sides = true;
    else if (a === '--out') o.out = path.resolve(next());
    else if (a === '--only') o.only = next().split(',').map((v) => count(v, 1));
    else if (a === '--write') o.write = true;
    else if (a === '--dry-run') o.dryRun = true;
    else if (a === '--check-elo') o.checkElo = next().split(',').map((v) => count(v, 1));
    else if (a === '--check-chain') o.checkChain = next().split(',').map((v) => count(v, 1));
    else if (a === '--check-games') o.checkGames = count(next(), 2);
    else if (a === '--rate') o.rate = true;
    else if (a === '--prune') o.prune = true;
    else if (a === '--versus') {
      o.versus = next().split(',').map((pair) => {
        const sides = pair.split(':');
        if (sides.length !== 2 || sides.some((s) => !s)) throw new Error(`${a} needs pairs A:B, not "${pair}"`);
        return sides;
      });
    } else if (a === '--acpl') o.acpl = true;
    else if (a === '--depth') o.depth = count(next(), 1);
    else if (a === '--sample') o.sample = count(next(), 1);
    else if (a === '--sample-of') {
      for (const item of next().split(',')) {
        const [name, n] = item.split(':');
        if (!name || n === undefined) throw new Error(`${a} needs NAME:N, not "${item}"`);
        o.sampleOf.set(name, count(n, 1));
      }
    }
    else if (a === '--help' || a === '-h') {
      const text = fs.readFileSync(fileURLToPath(import.meta.url), 'utf8').split('\n');
      console.log(text.slice(1, text.findIndex((l) => l.startsWith('import '))).join('\n'));
      process.exit(0);
    } else throw new Error(`unknown argument ${a}`);
  }
  if (!o.dryRun) o.games = Math.max(MIN_GAMES, o.games);
  o.checkGames = o.checkGames ?? o.games;
  if (!o.dryRun) o.checkGames = Math.max(MIN_GAMES, o.checkGames);
  // Without a check the run rates the table; with one, only when --rate asks too.
  if (o.checkElo.length + o.checkChain.length + o.versus.length === 0 && !o.acpl) o.rate = true;
  if (o.dryRun) o.write = false;
  if (o.only && o.prune) throw new Error('--prune needs the whole table played (no --only)');
  // Whole openings in a batch: a game and its reverse share one.
  o.batch += o.batch % 2;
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
  return { elo: eloOf(s), margin: (eloOf(hi) - eloOf(lo)) / 2, low: eloOf(lo), high: eloOf(hi), score: mean };
}

// ---- Games ----

// What a batch's games depend on: the engine, the command line and `deps` (the
// settings the sides play). A kept batch counts only while all three are the same.
let engineHash = null;
function fingerprint(o, args, deps) {
  if (!engineHash) engineHash = crypto.createHash('sha256').update(fs.readFileSync(o.engine)).digest('hex');
  return crypto.createHash('sha256').update(engineHash).update(JSON.stringify([deps, args])).digest('hex');
}

// A match: engine A against engine B, played in batches of games. `a` and `b` are
// the command line and options of each side as uci_match takes them; `deps` what
// else their play depends on (see fingerprint).
function newMatch(o, dir, name, a, b, deps) {
  return { o, dir, name, a, b, deps, w: 0, d: 0, l: 0, faults: 0, played: 0, batches: [] };
}

// Games offset+1 .. offset+games of a match, as one uci_match run; a game and its
// reverse share an opening, so the batch starts at opening offset / 2. A batch
// whose summary is in the folder already is read back, not played again.
function runBatch(m, offset, games) {
  const { o } = m;
  fs.mkdirSync(m.dir, { recursive: true });
  const stem = path.join(m.dir, `${m.name}.${offset}`);
  const json = `${stem}.json`;
  const pgn = `${stem}.pgn`;
  const keyFile = `${stem}.key`;
  const read = () => {
    const res = JSON.parse(fs.readFileSync(json, 'utf8'));
    if (res.interrupted || res.games !== games) return null;
    const faults = ['illegal', 'crash', 'timeout'].map((k) => res.tally.A[k] + res.tally.B[k]).reduce((x, y) => x + y);
    return { w: res.wins, d: res.draws, l: res.losses, faults, seconds: (res.tally.A.wallMs + res.tally.B.wallMs) / 1000 };
  };
  const args = [path.join(o.tools, 'uci_match.mjs'), '-a', ...m.a, '-b', ...m.b, '--games', String(games),
    '--opening-offset', String(offset / 2), '--tc', o.tc, '--concurrency', '1', '--json', json, '--pgn', pgn,
    '--quiet'];
  const key = fingerprint(o, args, m.deps);
  if (fs.existsSync(json) && fs.existsSync(keyFile) && fs.readFileSync(keyFile, 'utf8') === key) {
    const kept = read();
    if (kept) return Promise.resolve({ ...kept, kept: true });
  }
  for (const f of [json, pgn, keyFile]) fs.rmSync(f, { force: true });
  fs.writeFileSync(keyFile, key);
  return new Promise((resolve, reject) => {
    // From the repository root: the engine reads the data file beside its working directory first.
    const child = spawn('node', args, { cwd: repo, stdio: ['ignore', 'ignore', 'inherit'] });
    child.on('error', reject);
    child.on('exit', (code) => {
      const r = code === 0 && fs.existsSync(json) ? read() : null;
      if (!r) reject(new Error(`${m.name}: games ${offset + 1}..${offset + games}: uci_match exited with ${code}`));
      else resolve(r);
    });
  });
}

// Plays `games` more games of each match, in batches, `concurrency` games at a time
// over all of them (one game per uci_match run at a time). The matches' batches go
// in the order given, so put the longest first.
async function play(o, wanted) {
  const jobs = [];
  for (const { match, games } of wanted) {
    for (let g = 0; g < games; g += o.batch) jobs.push({ m: match, offset: match.played + g, games: Math.min(o.batch, games - g) });
    match.played += games;
  }
  let next = 0;
  let done = 0;
  const t0 = Date.now();
  const worker = async () => {
    while (next < jobs.length) {
      const job = jobs[next++];
      const r = await runBatch(job.m, job.offset, job.games);
      job.m.w += r.w;
      job.m.d += r.d;
      job.m.l += r.l;
      job.m.faults += r.faults;
      job.m.batches.push({ offset: job.offset, ...r });
      done++;
      const mins = ((Date.now() - t0) / 60000).toFixed(1);
      console.log(`# ${mins} min: ${job.m.name} games ${job.offset + 1}..${job.offset + job.games}: ` +
        `${r.w}-${r.d}-${r.l}${r.kept ? ' (kept from an earlier run)' : ''}${r.faults ? `, ${r.faults} faults` : ''}` +
        ` [${done}/${jobs.length} batches]`);
    }
  };
  await Promise.all(Array.from({ length: Math.min(o.concurrency, jobs.length) }, worker));
}

// How to play a side: a level's name, a rating, or "random".
function sideArgs(o, side, spec) {
  if (spec === 'random') return ['node ' + path.join(o.tools, 'test_engines', 'fake_uci.mjs'), `--name-${side}`, 'random'];
  if (spec === 'stockfish') return [o.stockfish, `--name-${side}`, 'stockfish'];
  if (/^sf\d+$/.test(spec)) return [o.stockfish, ...sfOpts(side, Number(spec.slice(2))), `--name-${side}`, spec];
  const opts = /^\d+$/.test(spec) ? eloOpts(side, Number(spec)) : [`--opt-${side}`, `Level=${spec}`];
  return [o.engine, ...opts, `--name-${side}`, side === 'a' ? 'torvane' : `torvane-${spec}`];
}

const sfOpts = (side, elo) => [`--opt-${side}`, 'UCI_LimitStrength=true', `--opt-${side}`, `UCI_Elo=${elo}`];
const eloOpts = (side, elo) => [`--opt-${side}`, 'UCI_LimitStrength=true', `--opt-${side}`, `UCI_Elo=${elo}`];

// ---- The rating table ----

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

// What a point plays at its own elo: its settings, or its level's without the words
// and the rating shown.
function playedSettings(point) {
  if (!point.level) return point.settings ?? null;
  const { doc } = readTable();
  const { label, description, rating, ...settings } = doc.levels?.[point.level] ?? {};
  return settings;
}

// A point's match against an anchor: Stockfish at { sf } or another { point }.
function pointMatch(o, point, anchor) {
  const name = `${pointName(point)}-vs-${anchor.sf ? `sf${anchor.sf}` : pointName(anchor.point)}`;
  const b = anchor.sf ? [o.stockfish, ...sfOpts('b', anchor.sf)]
    : [o.engine, ...eloOpts('b', anchor.point.elo), '--name-b', 'anchor'];
  const deps = [playedSettings(point), anchor.point ? playedSettings(anchor.point) : null];
  return { ...newMatch(o, o.out, name, [o.engine, ...eloOpts('a', point.elo), '--name-a', 'torvane'], b, deps),
    anchor };
}

const sfNear = (elo) => Math.min(SF_MAX, Math.max(SF_MIN, Math.round(elo / 50) * 50));

// The matches each point of the table plays, strongest point first.
function planPoints(o, points) {
  const plan = [];
  for (let i = points.length - 1; i >= 0; i--) {
    const point = points[i];
    if (o.only && !o.only.includes(point.elo)) continue;
    const anchors = [];
    if (point.elo >= SF_MIN) {
      for (const e of o.sides ? [point.elo, point.elo - 200, point.elo + 200] : [point.elo]) {
        const sf = sfNear(e);
        if (!anchors.some((a) => a.sf === sf)) anchors.push({ sf });
      }
    } else {
      if (points[i + 1]) anchors.push({ point: points[i + 1] });
      if (SF_MIN - point.elo <= 500 || anchors.length === 0) anchors.push({ sf: SF_MIN });
    }
    const matches = anchors.map((a) => pointMatch(o, point, a));
    plan.push({ point, matches });
  }
  return plan;
}

// The games of another round for the points `wanted` picks: a point rated against
// Stockfish plays Stockfish nearest its rating (a new match when no anchor lies
// within 100 of it, else more games against the nearest); a chained point plays
// more games in each match (the stronger point's margin narrows in the same round).
function moreGames(o, plan, rated, wanted) {
  const out = [];
  const more = (match) => {
    const games = Math.min(o.games, o.maxGames - match.played);
    if (games > 0) out.push({ match, games });
  };
  for (const { point, matches } of plan) {
    const r = rated.get(point.elo);
    if (!r || !wanted(point, r)) continue;
    if (point.elo >= SF_MIN) {
      const sf = sfNear(r.rating);
      const nearest = matches.reduce((x, m) => (Math.abs(m.anchor.sf - r.rating) < Math.abs(x.anchor.sf - r.rating) ? m : x));
      if (Math.abs(nearest.anchor.sf - r.rating) >= 100 && !matches.some((m) => m.anchor.sf === sf)) {
        const match = pointMatch(o, point, { sf });
        matches.push(match);
        more(match);
      } else more(nearest);
    } else {
      matches.forEach(more);
    }
  }
  return out;
}

// Rates the planned points from the strongest down with the games played so far. A
// chained anchor that was not rated in this run counts at its elo in the table,
// with the margin the table holds for it (none when it holds none).
function ratePlan(plan) {
  const rated = new Map();  // elo in the file -> { rating, margin, games, score }
  for (const { point, matches } of plan) {
    const parts = [];
    for (const m of matches) {
      const base = m.anchor.sf ? { rating: m.anchor.sf, margin: 0 } : rated.get(m.anchor.point.elo) ||
        { rating: m.anchor.point.elo, margin: m.anchor.point.margin ?? 0 };
      m.base = base;
      if (m.w + m.d + m.l === 0) continue;
      const diff = measure(m.w, m.d, m.l);
      m.diff = diff;
      parts.push({ rating: base.rating + diff.elo, margin: Math.hypot(diff.margin, base.margin),
        oneSided: m.w + 0.5 * m.d === 0 || m.l + 0.5 * m.d === 0 });
    }
    if (parts.length === 0) continue;
    const games = matches.reduce((x, m) => x + m.w + m.d + m.l, 0);
    const score = matches.reduce((x, m) => x + m.w + 0.5 * m.d, 0) / games;
    rated.set(point.elo, { ...combine(parts), games, score, name: pointName(point),
      level: point.level });
  }
  return rated;
}

function ratingResult(o, plan, rated) {
  const rows = [];
  for (const { point, matches } of plan) {
    for (const m of matches) {
      if (!m.diff) continue;
      rows.push({ point: pointName(point), elo: point.elo, anchor: m.name.split('-vs-')[1], games: m.w + m.d + m.l,
        w: m.w, d: m.d, l: m.l, faults: m.faults, score: m.diff.score, diff: m.diff.elo,
        rating: m.base.rating + m.diff.elo, margin: Math.hypot(m.diff.margin, m.base.margin) });
    }
  }
  return { tc: o.tc, date: new Date().toISOString().slice(0, 10), rows,
    rated: [...rated.entries()].map(([elo, r]) => ({ elo, ...r })) };
}

async function ratePoints(o) {
  const t0 = Date.now();
  const { points } = readTable();
  const plan = planPoints(o, points);
  // A chained match is two quick weak players: it plays all its games at once.
  let wanted = plan.flatMap(({ matches }) => matches.map((match) =>
    ({ match, games: match.anchor.sf ? o.games : o.maxGames })));
  for (let round = 1; wanted.length > 0; round++) {
    console.log(`# round ${round}: ${wanted.length} matches, ${wanted.reduce((x, w) => x + w.games, 0)} games, ` +
      `${o.concurrency} at a time, ${o.tc}`);
    await play(o, wanted);
    const rated = ratePlan(plan);
    fs.writeFileSync(path.join(o.out, 'ratings.json'), JSON.stringify(ratingResult(o, plan, rated), null, 2) + '\n');
    // Another round for the points whose margin is wide.
    wanted = [];
    if ((Date.now() - t0) / 60000 >= o.minutes || round >= o.rounds) break;
    wanted = moreGames(o, plan, rated, (point, r) => r.margin > o.targetMargin);
  }
  // Then one round for the points named by --more, and for the two points rated
  // either side of each rating of --more-near (the points it plays between).
  if (o.more.length + o.moreNear.length > 0) {
    const rated = ratePlan(plan);
    const near = new Set(o.more);
    const byRating = [...rated.entries()].sort((x, y) => x[1].rating - y[1].rating);
    for (const n of o.moreNear) {
      const above = byRating.findIndex(([, r]) => r.rating >= n);
      for (const i of above < 0 ? [byRating.length - 1] : above === 0 ? [0] : [above - 1, above]) {
        if (byRating[i]) near.add(byRating[i][0]);
      }
    }
    const wanted = moreGames(o, plan, rated, (point) => near.has(point.elo));
    console.log(`# more: ${wanted.length} matches, ${wanted.reduce((x, w) => x + w.games, 0)} games`);
    await play(o, wanted);
  }
  const result = ratingResult(o, plan, ratePlan(plan));
  const faults = result.rows.reduce((x, r) => x + r.faults, 0);
  const leftOut = o.write ? pointsLeftOut(o, result) : new Set();
  // The run's last ratings (after --more too), for --acpl.
  fs.writeFileSync(path.join(o.out, 'ratings.json'), JSON.stringify({ ...result,
    rated: result.rated.map((r) => ({ ...r, leftOut: leftOut.has(r.elo) })) }, null, 2) + '\n');
  const text = strengthTables(result, leftOut);
  console.log('\n' + text);
  if (faults > 0) console.log(`\n${faults} games ended by an illegal move, a crash or a loss on time: see the PGN files`);
  if (o.write) writeResults(o, result, text, leftOut);
}

function strengthTables(result, leftOut) {
  const lines = [];
  lines.push(`Measured on ${result.date} at ${result.tc} (seconds + increment per move, both sides) with ` +
    '`tools/calibrate/calibrate.mjs`; margins are 95%. Each match:', '');
  lines.push('| point | anchor | games | W-D-L | score | rating from it |');
  lines.push('| --- | --- | --- | --- | --- | --- |');
  for (const r of result.rows) {
    lines.push(`| ${r.point} | ${r.anchor} | ${r.games} | ${r.w}-${r.d}-${r.l} | ${(100 * r.score).toFixed(1)}% | ` +
      `${r.rating.toFixed(0)} ± ${r.margin.toFixed(0)} |`);
  }
  lines.push('', 'Each point, as the table now holds it:', '',
    '| point | rating | games | score | margin |', '| --- | --- | --- | --- | --- |');
  const rated = [...result.rated].sort((x, y) => x.elo - y.elo);
  for (const r of rated) {
    lines.push(`| ${r.name}${leftOut.has(r.elo) ? ' (left out: out of order)' : ''} | ` +
      `${Math.round(r.rating / 10) * 10} | ${r.games} | ${(100 * r.score).toFixed(1)}% | ± ${r.margin.toFixed(0)} |`);
  }
  const kept = rated.filter((r) => !leftOut.has(r.elo)).map((r) => ({ name: r.name, elo: Math.round(r.rating / 10) * 10 }));
  const widest = widestStep(kept);
  if (widest) lines.push('', widest);
  return lines.join('\n');
}

// The widest step between neighbouring points kept ({ name, elo }, weakest first).
function widestStep(kept) {
  const steps = kept.slice(1).map((r, i) => ({ from: kept[i], to: r, gap: r.elo - kept[i].elo }));
  if (steps.length === 0) return null;
  const widest = steps.reduce((x, y) => (y.gap > x.gap ? y : x));
  return `The widest step between neighbouring points: ${widest.gap} (${widest.from.name} to ${widest.to.name}).`;
}

// README.md and where its block NAME lies: the text between its markers
// <!-- NAME:begin --> and <!-- NAME:end --> runs from `from` to `to`.
function readmeMarkers(name) {
  const readme = fs.readFileSync(readmeFile, 'utf8');
  const begin = `<!-- ${name}:begin -->`;
  const end = `<!-- ${name}:end -->`;
  const a = readme.indexOf(begin);
  const b = readme.indexOf(end);
  if (a < 0 || b < a) throw new Error(`README.md lacks the ${begin} ... ${end} markers`);
  return { readme, from: a + begin.length, to: b };
}

// The text of README.md's block NAME.
function readmeBlock(name) {
  const { readme, from, to } = readmeMarkers(name);
  return readme.slice(from, to).replace(/^\n/, '').replace(/\n$/, '');
}

// The strength block after a run of some points (--only): the README's block with
// the rows of each point played replaced by this run's. A point's old rows are found
// through the rating its row of the second table shows (the block names the points
// as the run that measured them did, by their elo in the table at the time), and a
// point the block lacks is added at the end of both tables.
function mergeStrength(result, text) {
  const lines = readmeBlock('strength').split('\n');
  const fresh = text.split('\n');
  const cells = (line) => line.split('|').slice(1, -1).map((c) => c.trim());
  const bareName = (cell) => cell.replace(/ \(left out[^)]*\)$/, '');
  // The rows of the table whose header starts with `head` (line indices).
  const rowsOf = (ls, head) => {
    const h = ls.findIndex((l) => l.startsWith(head));
    if (h < 0) throw new Error('README.md\'s strength block is not the tool\'s: play the whole table');
    const rows = [];
    for (let i = h + 2; i < ls.length && ls[i].startsWith('|'); i++) rows.push(i);
    return rows;
  };
  const MATCHES = '| point | anchor |';
  const POINTS = '| point | rating |';
  const out = [...lines];
  const drop = new Set();
  const insertAt = new Map();  // line index -> lines put before it
  const put = (i, ls) => insertAt.set(i, [...(insertAt.get(i) ?? []), ...ls]);
  const oldMatches = rowsOf(lines, MATCHES);
  const oldPoints = rowsOf(lines, POINTS);
  for (const r of result.rated) {
    const newMatches = rowsOf(fresh, MATCHES).filter((i) => cells(fresh[i])[0] === r.name).map((i) => fresh[i]);
    const newPoint = rowsOf(fresh, POINTS).filter((i) => bareName(cells(fresh[i])[0]) === r.name).map((i) => fresh[i]);
    const was = oldPoints.find((i) => !/\(left out/.test(lines[i]) && Number(cells(lines[i])[1]) === r.elo);
    const oldName = was === undefined ? null : cells(lines[was])[0];
    const matchRows = oldMatches.filter((i) => cells(lines[i])[0] === oldName);
    matchRows.forEach((i) => drop.add(i));
    put(matchRows.length > 0 ? matchRows[0] : oldMatches.at(-1) + 1, newMatches);
    if (was !== undefined) drop.add(was);
    put(was ?? oldPoints.at(-1) + 1, newPoint);
  }
  const merged = [];
  for (let i = 0; i <= out.length; i++) {
    merged.push(...(insertAt.get(i) ?? []));
    if (i < out.length && !drop.has(i)) merged.push(out[i]);
  }
  // The header's date, and the widest step again over the merged second table.
  const names = result.rated.map((r) => r.name).join(', ');
  merged[0] = merged[0].replace(/^Measured on (\S+) /, (m, d) => (d === result.date ? m : `Measured on ${d} (${names} on ${result.date}) `));
  const kept = rowsOf(merged, POINTS).map((i) => cells(merged[i])).filter((c) => !/\(left out/.test(c[0]))
    .map((c) => ({ name: c[0], elo: Number(c[1]) }));
  const w = merged.findIndex((l) => l.startsWith('The widest step'));
  const widest = widestStep(kept);
  if (w >= 0 && widest) merged[w] = widest;
  return merged.join('\n');
}

// Replaces the text between README.md's markers <!-- NAME:begin --> and <!-- NAME:end -->.
function replaceReadmeBlock(name, text) {
  const { readme, from, to } = readmeMarkers(name);
  fs.writeFileSync(readmeFile, readme.slice(0, from) + '\n' + text + '\n' + readme.slice(to));
  console.log(`written to ${readmeFile} (${name})`);
}

// The measured elos into the data file and the README, when they rise along the table.
// The points of the table (by their elo in the file) left out for not rising along
// it: none, or with --prune each point of its own settings whose measured elo does
// not rise above the points below it (a level's neighbour of its own settings gives
// way to the level). Throws when the elos do not rise and pruning cannot mend it.
function pointsLeftOut(o, result) {
  const { points } = readTable();
  // With --only, the points not played at their elos in the table.
  const measured = points.map((p) => result.rated.find((r) => r.elo === p.elo) ??
    (o.only && !o.only.includes(p.elo) ? { rating: p.elo } : null));
  if (measured.some((m) => !m)) throw new Error('--write needs every point of the table rated in one run');
  const rounded = measured.map((m) => Math.round(m.rating / 10) * 10);
  const kept = [];
  const out = new Set();
  const refuse = (i, j) => {
    throw new Error(`measured elos do not rise along the table (${pointName(points[j])} ${rounded[j]}, ` +
      `${pointName(points[i])} ${rounded[i]}): change the settings and measure again`);
  };
  for (let i = 0; i < points.length; i++) {
    while (kept.length > 0 && rounded[kept.at(-1)] >= rounded[i]) {
      const j = kept.at(-1);
      if (!o.prune) refuse(i, j);
      if (!points[i].level) break;
      if (points[j].level) refuse(i, j);
      out.add(points[kept.pop()].elo);
    }
    if (kept.length > 0 && rounded[kept.at(-1)] >= rounded[i]) out.add(points[i].elo);
    else kept.push(i);
  }
  return out;
}

function writeResults(o, result, text, leftOut) {
  const { doc, points: all } = readTable();
  const points = all.filter((p) => !leftOut.has(p.elo));
  const measured = points.map((p) => result.rated.find((r) => r.elo === p.elo));
  const rounded = measured.map((m) => m && Math.round(m.rating / 10) * 10);
  // With --only, the block merged before the elos change (it finds the points by them).
  const block = o.only ? mergeStrength(result, text) : text;
  points.forEach((p, i) => {
    if (!measured[i]) return;  // not played (--only): as the table holds it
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
  console.log(`written to ${dataFile}`);
  replaceReadmeBlock('strength', block);
}

// ---- Single matches: UCI_Elo checks and level pairs ----

const signed = (x) => `${x >= 0 ? '+' : ''}${x.toFixed(0)}`;
// A match won or lost in every game gives only a bound: the near end of the interval.
const diffText = (d, base = 0) => (d.score === 1 ? `${signed(base + d.low)} or more`
  : d.score === 0 ? `${signed(base + d.high)} or less` : `${signed(base + d.elo)} ± ${d.margin.toFixed(0)}`);
const diffTextAt = (d, base) => diffText(d, base).replace(/^\+/, '');
const gamesText = (m) => `${m.w + m.d + m.l} | ${m.w}-${m.d}-${m.l} | ${(100 * m.diff.score).toFixed(1)}%`;
const measuredOn = (o) => `Measured on ${new Date().toISOString().slice(0, 10)} at ${o.tc}, margins 95%:`;

// `UCI_Elo` N against Stockfish at N; it holds when it scores 50% ± 10%.
function eloPairs(o) {
  return o.checkElo.map((elo) => {
    const sf = Math.min(SF_MAX, Math.max(SF_MIN, elo));
    return { name: `check-elo${elo}-vs-sf${sf}`, label: `\`UCI_Elo\` ${elo} vs Stockfish \`UCI_Elo\` ${sf}`,
      a: sideArgs(o, 'a', String(elo)), b: sideArgs(o, 'b', `sf${sf}`), games: o.checkGames };
  });
}

function eloText(o, pairs) {
  const lines = ['`UCI_Elo` N against Stockfish at N (it holds within 50% ± 10%). ' + measuredOn(o), '',
    '| match | games | W-D-L | score | Elo difference | holds | faults |',
    '| --- | --- | --- | --- | --- | --- | --- |'];
  for (const { label, m } of pairs) {
    const holds = Math.abs(m.diff.score - 0.5) <= 0.1 + 1e-9 ? 'yes' : 'no';
    lines.push(`| ${label} | ${gamesText(m)} | ${diffText(m.diff)} | ${holds} | ${m.faults} |`);
  }
  return lines.join('\n');
}

// `UCI_Elo` N below Stockfish's range, checked along the chain it is rated through:
// against the table's point nearest N + 300 (at least 150 above N) and, when N
// lies within 300 of Stockfish's lowest setting, against that. The opponent's
// number (the point's elo in the table, or 1350) plus the measured difference is N
// by that link; it holds within 100 of N.
function chainPairs(o) {
  const { points } = readTable();
  const pairs = [];
  for (const n of o.checkChain) {
    const above = points.filter((p) => p.elo >= n + 150);
    if (above.length > 0) {
      const p = above.reduce((x, y) => (Math.abs(y.elo - n - 300) < Math.abs(x.elo - n - 300) ? y : x));
      pairs.push({ n, against: p.elo, name: `chain-elo${n}-vs-${pointName(p)}`,
        label: `\`UCI_Elo\` ${n} vs the point at ${p.elo}${p.level ? ` (${p.level})` : ''}`,
        a: sideArgs(o, 'a', String(n)), b: sideArgs(o, 'b', String(p.elo)), games: o.maxGames });
    }
    if (n < SF_MIN && SF_MIN - n <= 300) {
      pairs.push({ n, against: SF_MIN, name: `chain-elo${n}-vs-sf${SF_MIN}`,
        label: `\`UCI_Elo\` ${n} vs Stockfish \`UCI_Elo\` ${SF_MIN}`, a: sideArgs(o, 'a', String(n)),
        b: sideArgs(o, 'b', `sf${SF_MIN}`), games: o.checkGames });
    }
  }
  return pairs;
}

function chainText(o, pairs) {
  const lines = ['`UCI_Elo` N below 1350 against the next links of its chain (it holds when the ' +
    'opponent\'s number plus the measured difference is within 100 of N). ' + measuredOn(o), '',
    '| match | games | W-D-L | score | measured difference | the table\'s | N by this link | holds |',
    '| --- | --- | --- | --- | --- | --- | --- | --- |'];
  for (const { n, against, label, m } of pairs) {
    const d = m.diff;
    // A one-sided match holds when its bound allows N.
    const err = d.score === 1 ? Math.max(0, against + d.low - n) : d.score === 0 ? Math.max(0, n - against - d.high)
      : Math.abs(against + d.elo - n);
    lines.push(`| ${label} | ${gamesText(m)} | ${diffText(d)} | ${signed(n - against)} | ` +
      `${diffTextAt(d, against)} | ${err <= 100 ? 'yes' : 'no'} |`);
  }
  return lines.join('\n');
}

// Each pair A:B, where a side is a level's name, a rating, or "random".
function versusPairs(o) {
  const { doc } = readTable();
  const label = (spec) => (spec === 'random' ? 'a random mover' : /^\d+$/.test(spec) ? `\`UCI_Elo\` ${spec}`
    : doc.levels?.[spec]?.label || spec);
  return o.versus.map(([a, b]) => ({ name: `versus-${a}-vs-${b}`, label: `${label(a)} vs ${label(b)}`,
    a: sideArgs(o, 'a', a), b: sideArgs(o, 'b', b), games: o.checkGames }));
}

function versusText(o, pairs) {
  const lines = [`Level against level (or a random mover). ${measuredOn(o)}`, '',
    '| match | games | W-D-L | score | Elo difference | faults |', '| --- | --- | --- | --- | --- | --- |'];
  for (const { label, m } of pairs) lines.push(`| ${label} | ${gamesText(m)} | ${diffText(m.diff)} | ${m.faults} |`);
  return lines.join('\n');
}

// The checks asked for, their matches played together (the Stockfish ones first,
// the longest), each kind then printed and with --write put in its README block.
async function runChecks(o) {
  const kinds = [
    { block: 'strength-checks', pairs: eloPairs(o), text: eloText },
    { block: 'strength-chain', pairs: chainPairs(o), text: chainText },
    { block: 'strength-versus', pairs: versusPairs(o), text: versusText },
  ].filter((k) => k.pairs.length > 0);
  if (kinds.length === 0) return;
  const dir = path.join(o.out, 'checks');
  // A rating between the table's points plays a mix of its neighbours: the whole file.
  const whole = fs.readFileSync(dataFile, 'utf8');
  for (const k of kinds) for (const p of k.pairs) p.m = newMatch(o, dir, p.name, p.a, p.b, whole);
  const all = kinds.flatMap((k) => k.pairs);
  console.log(`# checks: ${all.length} matches, ${all.reduce((x, p) => x + p.games, 0)} games`);
  await play(o, all.map((p) => ({ match: p.m, games: p.games })));
  for (const p of all) p.m.diff = measure(p.m.w, p.m.d, p.m.l);
  for (const k of kinds) {
    const text = k.text(o, k.pairs);
    console.log('\n' + text);
    if (o.write) replaceReadmeBlock(k.block, text);
  }
}

// ---- How the levels err ----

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
  // The games of each point, taken in turn from its matches' files up to --sample.
  const byPoint = new Map();  // point -> one list of games per file
  for (const file of fs.readdirSync(o.out).filter((f) => f.endsWith('.pgn')).sort()) {
    const point = file.split('-vs-')[0];
    const texts = fs.readFileSync(path.join(o.out, file), 'utf8').split(/\n(?=\[Event )/).filter((t) => t.trim());
    if (!byPoint.has(point)) byPoint.set(point, []);
    byPoint.get(point).push(texts);
  }
  const games = [];
  for (const [point, files] of byPoint) {
    const sample = o.sampleOf.get(point) ?? o.sample;
    let taken = 0;
    for (let i = 0; taken < sample && files.some((f) => i < f.length); i++) {
      for (const f of files) {
        if (i < f.length && taken < sample) {
          games.push({ point, text: f[i] });
          taken++;
        }
      }
    }
  }
  const per = new Map();
  let next = 0;
  // Each game on one of --concurrency Stockfish processes.
  const worker = async () => {
    const sf = uciEngine(o.stockfish);
    await sf.ready();
    while (next < games.length) {
      const { point, text } = games[next++];
      const board = new Chess();
      try {
        board.loadPgn(text);
      } catch {
        continue;
      }
      if (!per.has(point)) per.set(point, { games: [], blunders: 0 });
      const stat = per.get(point);
      const game = { moves: 0, loss: 0, openMoves: 0, openLoss: 0 };
      stat.games.push(game);
      const ours = /\[White "torvane"\]/.test(text) ? 'w' : 'b';
      for (const mv of board.history({ verbose: true })) {
        if (mv.color !== ours) continue;
        const best = await sf.score(mv.before, o.depth);
        const after = -(await sf.score(mv.after, o.depth - 1));
        const loss = Math.max(0, best - after);
        game.moves++;
        game.loss += loss;
        // A move from a position held at the bound loses nothing it can show.
        if (Math.abs(best) < 1000) {
          game.openMoves++;
          game.openLoss += loss;
        }
        if (loss >= 300) stat.blunders++;
      }
    }
    sf.quit();
  };
  await Promise.all(Array.from({ length: Math.min(o.concurrency, Math.max(1, games.length)) }, worker));
  // Each point at the rating of the run that played its games (its ratings.json in
  // --out), else at its elo in the table.
  const { doc, points } = readTable();
  const ratingsFile = path.join(o.out, 'ratings.json');
  const run = fs.existsSync(ratingsFile) ? JSON.parse(fs.readFileSync(ratingsFile, 'utf8')).rated ?? [] : [];
  const info = (name) => {
    const r = run.find((x) => x.name === name);
    const p = points.find((q) => pointName(q) === name);
    return { rating: r ? r.rating : p ? p.elo : Infinity, level: r ? r.level : p?.level, leftOut: !!r?.leftOut };
  };
  // The average loss a move over a point's games, and its 95% margin with the game as
  // the unit (the moves of one game are not independent of each other).
  const average = (games, loss, moves) => {
    const n = games.length;
    const total = games.reduce((x, g) => x + g[moves], 0);
    const mean = games.reduce((x, g) => x + g[loss], 0) / Math.max(1, total);
    const variance = games.reduce((x, g) => x + (g[loss] - mean * g[moves]) ** 2, 0) / Math.max(1, n - 1);
    return { mean, margin: (Z95 * Math.sqrt(variance / Math.max(1, n))) / Math.max(1, total / Math.max(1, n)) };
  };
  const rows = [...per].map(([point, s]) => {
    const moves = s.games.reduce((x, g) => x + g.moves, 0);
    const all = average(s.games, 'loss', 'moves');
    const open = average(s.games, 'openLoss', 'openMoves');
    return { point, ...info(point), games: s.games.length, moves, loss: all.mean, lossMargin: all.margin,
      open: open.mean, openMargin: open.margin, blunders: s.blunders / Math.max(1, moves) };
  }).sort((x, y) => x.rating - y.rating);
  const sampleText = [Number.isFinite(o.sample) ? `up to ${o.sample} games a point` : null,
    ...[...o.sampleOf].map(([name, n]) => `up to ${n} for \`${name}\``)].filter((t) => t).join(', ');
  const lines = [`How each point errs in its rating games (Stockfish at depth ${o.depth}; evaluations held within ` +
    `±1000, and "while open" over the moves from a position within them; a blunder loses 300 or more` +
    `${sampleText ? `; ${sampleText}` : ''}; margins 95%, by game), ` +
    'weakest first:', '', '| point | rating | games | moves | average centipawn loss | while open | blunders |',
    '| --- | --- | --- | --- | --- | --- | --- |'];
  for (const r of rows) {
    const name = (r.level ? `${doc.levels?.[r.level]?.label ?? r.level} (\`${r.point}\`)` : `\`${r.point}\``) +
      (r.leftOut ? ' (left out of the table)' : '');
    const rating = Number.isFinite(r.rating) ? Math.round(r.rating / 10) * 10 : '?';
    lines.push(`| ${name} | ${rating} | ${r.games} | ${r.moves} | ${r.loss.toFixed(0)} ± ${r.lossMargin.toFixed(0)} | ` +
      `${r.open.toFixed(0)} ± ${r.openMargin.toFixed(0)} | ${(100 * r.blunders).toFixed(1)}% |`);
  }
  // Each should fall at every step up the table (the points it holds).
  const inTable = rows.filter((r) => !r.leftOut);
  for (const [what, key] of [['The average loss', 'loss'], ['The average loss while open', 'open'],
    ['The blunder rate', 'blunders']]) {
    const up = inTable.slice(1).filter((r, i) => r[key] > inTable[i][key]).map((r) => `\`${r.point}\``);
    lines.push('', `${what} falls at every step up the table` +
      `${up.length === 0 ? '' : `, but for the step${up.length > 1 ? 's' : ''} to ${up.join(', ')}`}.`);
  }
  const text = lines.join('\n');
  console.log(text);
  if (o.write) replaceReadmeBlock('strength-acpl', text);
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
try {
  // The table first: the checks play the ratings it then holds.
  if (o.rate) await ratePoints(o);
  await runChecks(o);
  if (o.acpl) await acpl(o);
} catch (e) {
  console.error(`calibrate: ${e.message}`);
  process.exit(1);
}

// Positions for the evaluation fit: reads games (PGN), keeps the quiet positions
// (side to move not in check, the move played neither a capture, a promotion nor a
// check, and the move before it no capture), and labels each with a reference
// engine's score at a fixed depth. Output, one position a line:
//   FEN;score;result
// score: centipawns from White's view (mates and scores beyond +-3000 are dropped),
// result: the game's result from White's view (1, 0.5, 0).
//
// Usage (from the repository root; it uses the measuring tools' chess.js and UCI
// driver, copied and installed as their README says):
//   node tools/texel/label.mjs --tools ~/mtools --engine /usr/games/stockfish --depth 8 \
//        --jobs 4 --skip 4 --out positions.txt games1.pgn games2.pgn ...
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

function parseArgs(argv) {
  const a = {
    engine: '/usr/games/stockfish', depth: 8, jobs: 4, skip: 4, out: null, pgns: [], limit: 0,
    tools: path.join(os.homedir(), 'mtools'),
  };
  for (let i = 0; i < argv.length; i++) {
    const k = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) throw new Error(`${k} needs a value`);
      return argv[++i];
    };
    if (k === '--engine') a.engine = next();
    else if (k === '--depth') a.depth = Number(next());
    else if (k === '--jobs') a.jobs = Number(next());
    else if (k === '--skip') a.skip = Number(next());
    else if (k === '--limit') a.limit = Number(next());
    else if (k === '--out') a.out = next();
    else if (k === '--tools') a.tools = next();
    else if (k.startsWith('--')) throw new Error(`unknown option ${k}`);
    else a.pgns.push(k);
  }
  if (!a.out || a.pgns.length === 0) throw new Error('usage: label.mjs --out FILE [options] GAMES.pgn...');
  if (!(a.depth >= 1 && a.jobs >= 1 && a.jobs <= 4)) throw new Error('--depth >= 1, --jobs 1..4');
  return a;
}

// Splits a PGN file into games: tag map and move text.
function* games(text) {
  const blocks = text.split(/\n(?=\[Event )/);
  for (const b of blocks) {
    const tags = {};
    for (const m of b.matchAll(/^\[(\w+) "([^"]*)"\]$/gm)) tags[m[1]] = m[2];
    const body = b.replace(/^\[.*\]$/gm, '').replace(/\{[^}]*\}/g, ' ');
    const sans = body
      .split(/\s+/)
      .filter((t) => t && !/^\d+\.+$/.test(t) && !/^(1-0|0-1|1\/2-1\/2|\*)$/.test(t))
      .map((t) => t.replace(/^\d+\.+/, ''))
      .filter((t) => t);
    yield { tags, sans };
  }
}

function quietPositions(game, skip) {
  const result = { '1-0': 1, '0-1': 0, '1/2-1/2': 0.5 }[game.tags.Result];
  if (result === undefined) return [];
  const chess = new Chess(game.tags.FEN || undefined);
  const out = [];
  let lastCapture = false;
  for (let ply = 0; ply < game.sans.length; ply++) {
    let move;
    const fen = chess.fen();
    const inCheck = chess.inCheck();
    try {
      move = chess.move(game.sans[ply]);
    } catch {
      break;  // a move chess.js does not read: keep what came before
    }
    const loud = move.captured || move.promotion || chess.inCheck();
    if (ply >= skip && !inCheck && !loud && !lastCapture) out.push({ fen, result });
    lastCapture = Boolean(move.captured);
  }
  return out;
}

async function labelAll(positions, a, stream) {
  let next = 0, done = 0, kept = 0;
  const worker = async () => {
    const e = new UciEngine(a.engine);
    await e.init([['Threads', '1'], ['Hash', '16']]);
    await e.newGame();
    while (next < positions.length) {
      const p = positions[next++];
      const { info } = await e.go(`position fen ${p.fen}`, `go depth ${a.depth}`, 60000);
      const white = p.fen.split(' ')[1] === 'w' ? 1 : -1;
      if (info.scoreCp !== undefined && Math.abs(info.scoreCp) <= 3000) {
        stream.write(`${p.fen};${white * info.scoreCp};${p.result}\n`);
        ++kept;
      }
      if (++done % 5000 === 0) console.error(`${done}/${positions.length} labelled, ${kept} kept`);
    }
    await e.quit();
  };
  await Promise.all(Array.from({ length: a.jobs }, worker));
  return kept;
}

const a = parseArgs(process.argv.slice(2));
const { Chess } = await import(pathToFileURL(path.join(a.tools, 'node_modules/chess.js/dist/esm/chess.js')).href);
const { UciEngine } = await import(pathToFileURL(path.join(a.tools, 'uci_engine.mjs')).href);
const seen = new Set();
let positions = [];
for (const file of a.pgns) {
  for (const g of games(fs.readFileSync(file, 'utf8'))) {
    for (const p of quietPositions(g, a.skip)) {
      const key = p.fen.split(' ').slice(0, 4).join(' ');
      if (seen.has(key)) continue;
      seen.add(key);
      positions.push(p);
    }
  }
}
if (a.limit > 0 && positions.length > a.limit) positions = positions.slice(0, a.limit);
console.error(`${positions.length} quiet positions`);
const stream = fs.createWriteStream(a.out);
const kept = await labelAll(positions, a, stream);
stream.end();
console.error(`${kept} labelled positions written to ${a.out}`);

#!/usr/bin/env node
// Makes data/openings.tsv from the public-domain opening tables (eco, name, pgn):
// every row's moves are played once here, so the game looks names up by position
// without replaying about 3,800 move lists at start. Columns of the output: eco,
// name, and the position the row ends in as the first three fields of its FEN
// (placement, side to move, castling rights).
//
// Usage (the measuring tools copied and installed as their README says, for chess.js):
//   node tools/openings/convert.mjs --tools ~/mtools SOURCE_DIR/{a,b,c,d,e}.tsv > data/openings.tsv
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

let tools = path.join(os.homedir(), 'mtools');
const files = [];
for (let i = 2; i < process.argv.length; ++i) {
  if (process.argv[i] === '--tools') tools = process.argv[++i];
  else files.push(process.argv[i]);
}
const { Chess } = await import(pathToFileURL(path.join(tools, 'node_modules/chess.js/dist/esm/chess.js')).href);

const out = ['eco\tname\tposition'];
for (const file of files) {
  const lines = fs.readFileSync(file, 'utf8').split(/\r?\n/).slice(1);
  for (const line of lines) {
    if (!line.trim()) continue;
    const [eco, name, pgn] = line.split('\t');
    const chess = new Chess();
    for (const tok of pgn.split(/\s+/)) if (tok && !/^\d+\.+$/.test(tok)) chess.move(tok);
    out.push(`${eco}\t${name}\t${chess.fen().split(' ').slice(0, 3).join(' ')}`);
  }
}
process.stdout.write(out.join('\n') + '\n');

/*
 * Turns a row of position evaluations, held from White's side, into judged moves and side
 * accuracies, and carries them to and from a stored map and PGN text. reset() sizes the vectors so
 * that move i lies between positions i and i + 1, which judge() relies on. judge() derives moves
 * and sides from the positions and can be run again whenever one changes. to_dict() writes the
 * evaluations without the judgements, so from_dict() replays the game to read the best moves and
 * ends by judging. annotated_pgn() prints what judge() left in the moves and sides.
 */
#include "review/game_analysis.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

PositionEval PositionEval::centipawns(int white_cp, int32_t best) {
    PositionEval e;
    e.known = true;
    e.cp = white_cp;
    e.best_move = best;
    return e;
}

// The winner is kept in the sign of `cp`, because `mate_in` may be 0 and has no sign; the text
// form and the winning chances both read it from there.
PositionEval PositionEval::mate(bool white_mates, int moves, int32_t best) {
    PositionEval e;
    e.known = true;
    e.is_mate = true;
    e.mate_in = moves;
    e.cp = white_mates ? WinModel::CP_CAP : -WinModel::CP_CAP;
    e.best_move = best;
    return e;
}

std::string PositionEval::pgn_text() const {
    if (!known) return "?";
    if (is_mate) return std::string(cp > 0 ? "#" : "#-") + std::to_string(mate_in);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", cp / 100.0);
    // "-0.00" reads oddly; a score of zero has no sign.
    return std::string(buf) == "-0.00" ? "0.00" : buf;
}

PositionEval PositionEval::from_pgn_text(std::string_view text) {
    if (text.empty() || text.size() > 12) return {};
    const std::string s(text);
    char* end = nullptr;
    if (s[0] == '#') {
        const bool negative = s.size() > 1 && s[1] == '-';
        const char* digits = s.c_str() + (negative ? 2 : 1);
        // strtol would skip spaces and take a second sign, so a digit is required first: "#--3" is
        // refused here.
        if (*digits < '0' || *digits > '9') return {};
        const long n = std::strtol(digits, &end, 10);
        if (*end != '\0' || n > 1000) return {};
        return mate(!negative, static_cast<int>(n));
    }
    const double pawns = std::strtod(s.c_str(), &end);
    // strtod also reads "inf" and "nan", which are refused here; the bound of 1e6 pawns keeps the
    // centipawns within 1e8, inside an int.
    if (end == s.c_str() || *end != '\0' || !std::isfinite(pawns) || std::fabs(pawns) > 1e6) return {};
    // Rounded, not cut: 0.29 * 100 comes out just under 29 in floating point and would lose a
    // centipawn.
    return centipawns(static_cast<int>(std::lround(pawns * 100.0)));
}

void GameAnalysis::reset(int plies, int first_mover_color) {
    positions.assign(static_cast<size_t>(plies) + 1, PositionEval{});
    refined.assign(positions.size(), false);
    moves.assign(static_cast<size_t>(plies), MoveReview{});
    sides = {};
    first_mover = first_mover_color;
}

// Rebuilds everything from the positions, so nothing from an earlier call survives. A move with an
// unknown evaluation on either side stays unknown and is left out of the label counts.
void GameAnalysis::judge(const std::vector<int32_t>& played) {
    sides = {};
    for (size_t i = 0; i < moves.size(); ++i) {
        MoveReview& m = moves[i];
        const PositionEval& a = positions[i];
        const PositionEval& b = positions[i + 1];
        m = MoveReview{};
        m.mover = (first_mover + static_cast<int>(i)) % 2;
        if (!a.known || !b.known) continue;
        const double sign = m.mover == 0 ? 1.0 : -1.0;
        m.known = true;
        m.best_move = a.best_move;
        m.chances_before = sign * a.chances();
        m.chances_after = sign * b.chances();
        const bool best_played = i < played.size() && played[i] == a.best_move;
        // Example with Black to move: White's chances go from -0.2 to 0.1, so the mover's go from
        // 0.2 to -0.1 and the drop is 0.3. A move that gains has drop 0, as has the best move even
        // if the next evaluation is worse.
        m.drop = best_played ? 0.0 : std::max(0.0, m.chances_before - m.chances_after);
        // The "after" percentage is rebuilt from the drop, not from chances_after, so a best move
        // loses no accuracy here. With the drop of 0.3 above, 60 falls to 45.
        m.label = WinModel::label_for_drop(m.drop);
        // Win percentages are 50 + 50 * chances, so the drop in points is 50 x.
        m.accuracy = WinModel::move_accuracy(50.0 + 50.0 * m.chances_before,
                                             50.0 + 50.0 * (m.chances_before - m.drop));
        sides[static_cast<size_t>(m.mover)].counts[static_cast<size_t>(m.label)]++;
    }
    // Side accuracy over the known stretch from the start.
    std::vector<double> wp;
    // Stops at the first gap because game_accuracy() treats neighbouring entries as consecutive
    // positions. Until positions 0 and 1 are both known, the sides' accuracy is -1.
    for (const PositionEval& p : positions) {
        if (!p.known) break;
        wp.push_back(p.win_percent());
    }
    for (int c = 0; c < 2; ++c)
        sides[static_cast<size_t>(c)].accuracy = WinModel::game_accuracy(wp, c, first_mover);
}

int GameAnalysis::known_positions() const {
    int n = 0;
    for (const PositionEval& p : positions) n += p.known ? 1 : 0;
    return n;
}

bool GameAnalysis::complete() const {
    return !positions.empty() && known_positions() == static_cast<int>(positions.size());
}

// Keeps one entry per position so that indexes match the plies; entries before the first known
// position read 50.
std::vector<double> GameAnalysis::white_win_percent() const {
    std::vector<double> out;
    double last = 50;
    for (const PositionEval& p : positions) {
        if (p.known) last = p.win_percent();
        out.push_back(last);
    }
    return out;
}

Dict GameAnalysis::to_dict() const {
    std::string evals, best;
    for (const PositionEval& p : positions) {
        // No evaluation token is empty, so `evals` is empty just at the first position, and both
        // lists get their separators in step.
        if (!evals.empty()) {
            evals += ' ';
            best += ' ';
        }
        evals += p.pgn_text();
        best += p.best_move ? Chess::move_to_uci(p.best_move) : "-";
    }
    std::string settled;
    for (size_t i = 0; i < positions.size(); ++i) settled += i < refined.size() && refined[i] ? '1' : '0';
    return Dict{{"version", version}, {"nodes", nodes_per_position}, {"deep", deep_nodes}, {"evals", evals},
                {"best", best},       {"refined", settled}};
}

// `pos` is replayed along the game because a best move in UCI form can be read only in the
// position it belongs to. Missing node counts, version or refined flags keep their defaults, while
// a malformed token rejects the whole map.
std::optional<GameAnalysis> GameAnalysis::from_dict(const Dict& map, const ChessGame& game) {
    if (!map.is_object() || !map.contains("evals") || !map["evals"].is_string() || !map.contains("best") ||
        !map["best"].is_string())
        return std::nullopt;
    std::optional<ChessPosition> pos = ChessPosition::from_fen(game.start_fen);
    if (!pos) return std::nullopt;
    GameAnalysis a;
    a.reset(static_cast<int>(game.moves.size()), pos->side);
    if (map.contains("nodes") && map["nodes"].is_number_integer())
        a.nodes_per_position = map["nodes"].get<int64_t>();
    if (map.contains("deep") && map["deep"].is_number_integer()) a.deep_nodes = map["deep"].get<int64_t>();
    if (map.contains("version") && map["version"].is_number_integer()) a.version = map["version"].get<int>();
    if (map.contains("refined")) {
        const Dict& r = map["refined"];
        // One flag per position is required, so flags saved for a game of another length are
        // refused.
        if (!r.is_string() || r.get<std::string>().size() != a.positions.size()) return std::nullopt;
        const std::string flags = r.get<std::string>();
        for (size_t i = 0; i < flags.size(); ++i) {
            if (flags[i] != '0' && flags[i] != '1') return std::nullopt;
            a.refined[i] = flags[i] == '1';
        }
    }
    std::istringstream evals(map["evals"].get<std::string>()), best(map["best"].get<std::string>());
    std::string e, b;
    for (size_t i = 0; i < a.positions.size(); ++i) {
        if (!(evals >> e) || !(best >> b)) return std::nullopt;
        PositionEval p;
        if (e != "?") {
            p = PositionEval::from_pgn_text(e);
            if (!p.known) return std::nullopt;
        }
        if (b != "-") {
            p.best_move = pos->move_from_uci(b);
            if (p.best_move == 0) return std::nullopt;
        }
        a.positions[i] = p;
        // The move is made after position i has been read; the final position has no move to
        // follow.
        if (i < game.moves.size()) pos->make_move(game.moves[i]);
    }
    // Tokens left over mean that the map holds more positions than this game.
    if (evals >> e || best >> b) return std::nullopt;
    a.judge(game.moves);
    return a;
}

std::string GameAnalysis::annotated_pgn(const ChessGame& game, const Dict& headers) const {
    Dict tags = headers.is_object() ? headers : Dict::object();
    char buf[16];
    for (int c = 0; c < 2; ++c) {
        const double acc = sides[static_cast<size_t>(c)].accuracy;
        if (acc < 0) continue;
        std::snprintf(buf, sizeof buf, "%.1f", acc);
        // Replaces a header of the same name passed in by the caller.
        tags[c == 0 ? "WhiteAccuracy" : "BlackAccuracy"] = buf;
    }
    std::vector<std::string> notes(game.moves.size());
    // Note i belongs to move i and shows the position after it, for example "$4 { [%eval -1.20] }"
    // for a blunder. An unknown evaluation leaves the note empty.
    for (size_t i = 0; i < notes.size() && i + 1 < positions.size(); ++i) {
        const PositionEval& after = positions[i + 1];
        if (!after.known) continue;
        std::string note;
        if (i < moves.size() && moves[i].known && moves[i].label != WinModel::GOOD)
            note.append("$").append(std::to_string(WinModel::label_nag(moves[i].label))).append(" ");
        note += "{ [%eval " + after.pgn_text() + "] }";
        notes[i] = note;
    }
    return game.to_pgn(tags, notes);
}

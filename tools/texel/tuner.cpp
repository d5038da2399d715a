// Fits the static evaluation's weights to labelled positions (a Texel-style fit):
// it minimises the mean squared error between sigmoid(K * eval) and each position's
// label, first finding K for the current weights, then moving the weights by Adam.
// The piece values and piece-square tables enter the score linearly, so their
// gradient is exact; the other weights get a central difference of one centipawn.
// Two ways to move the weights: Adam (each weight by about --rate a step, so rarely
// seen weights move as far as common ones), or gradient descent with momentum
// (--method gd: the steepest weight moves --rate centipawns at the first step, the
// others in proportion to their gradient).
//
// Input lines: FEN;score;result — the reference score in centipawns from White's view
// and the game's result (1, 0.5, 0). The label is
//   lambda * sigmoid(score) + (1 - lambda) * result.
//
// usage: texel_tuner POSITIONS [--iterations N] [--rate R] [--lambda L] [--method adam|gd]
//                    [--k K] [--tables-only] [--keep-material] [--out FILE]
//                    [--values FILE] [--evals] [--mirror]
// --tables-only fits the piece values and tables alone; --keep-material keeps the
// piece values and each table's mean.
// --k fixes K (to compare runs on the same positions) in place of fitting it.
// --mirror moves each table entry and its mirror image across the board's middle
// file line by the same step (the hand-set tables are nearly symmetric).
// --values starts from a fit's output in place of the compiled-in weights.
// --evals prints each position's score (White's view) with the weights and exits:
// check_eval.sh compares it with the game's own evaluation.
#define EVAL_PARAM
#define EVAL_MEMBER_PARAM static inline
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/evaluate.cpp"  // this program's own copy of the evaluation, with settable weights
#include "core/eval_tables.h"

namespace {

struct Sample {
    ChessPosition pos;
    double label = 0;
};

// One weight: where it lives, and for the linear ones how it enters the score.
struct Param {
    std::string name;
    int* scalar = nullptr;  // a weight of the evaluation code (difference gradient)
    int table = -1;         // else a table: 0..7 piece-square (see TABLES), 8 material mg, 9 material eg
    int index = 0;          // square entry (a8 = 0) or piece type
    double value = 0;
};

// Piece-square tables in the order of EvalTables' declarations; mg/eg tell where a
// table counts (N, B, R, Q share one table for both).
struct TableInfo {
    const char* name;
    int type;
    bool mg, eg;
};
constexpr TableInfo TABLES[8] = {
    {"PAWN_MG", 1, true, false}, {"PAWN_EG", 1, false, true}, {"KNIGHT_T", 2, true, true},
    {"BISHOP_T", 3, true, true}, {"ROOK_T", 4, true, true},   {"QUEEN_T", 5, true, true},
    {"KING_MG", 6, true, false}, {"KING_EG", 6, false, true},
};

double sigmoid(double s, double k) {
    return 1.0 / (1.0 + std::pow(10.0, -k * s / 400.0));
}

class Tuner {
public:
    std::vector<Sample> train, valid;
    std::vector<Param> params;
    ChessSearch search;
    bool tables_only = false;  // keep the weights of the evaluation code as they are
    // Keep the piece values, and each table's mean: the fit then shapes the tables
    // without moving the material scale the search's margins are set in.
    bool keep_material = false;

    // Moves the two entries of each table that mirror each other across the d- and
    // e-files by the same amount: the mean of their steps.
    bool mirror = false;

    void mirror_step(const std::vector<double>& before) {
        if (!mirror) return;
        std::array<std::array<int, 64>, 8> at{};
        for (auto& row : at) row.fill(-1);
        for (size_t i = 0; i < params.size(); ++i)
            if (!params[i].scalar && params[i].table < 8)
                at[params[i].table][params[i].index] = static_cast<int>(i);
        for (const auto& row : at)
            for (int e = 0; e < 64; ++e) {
                const int i = row[e], j = row[e ^ 7];
                if (i < 0 || j < 0 || (e & 7) >= 4) continue;
                const double step = (params[i].value - before[i] + params[j].value - before[j]) / 2;
                params[i].value = before[i] + step;
                params[j].value = before[j] + step;
            }
    }

    // Undoes the part of a step that would change a piece value or a table's mean.
    void hold_material(const std::vector<double>& before) {
        if (!keep_material) return;
        std::array<double, 10> shift{};
        std::array<int, 10> count{};
        for (size_t i = 0; i < params.size(); ++i) {
            const Param& p = params[i];
            if (p.scalar) continue;
            shift[static_cast<size_t>(p.table)] += p.value - before[i];
            ++count[static_cast<size_t>(p.table)];
        }
        for (size_t i = 0; i < params.size(); ++i) {
            Param& p = params[i];
            if (p.scalar) continue;
            if (p.table >= 8) {
                p.value = before[i];
            } else {
                p.value -= shift[static_cast<size_t>(p.table)] / count[static_cast<size_t>(p.table)];
            }
        }
    }

    Tuner() {
        EvalTables::ensure();
        for (int t = 1; t <= 5; ++t) {
            params.push_back({"MAT_MG", nullptr, 8, t, double(EvalTables::MAT_MG[t])});
            params.push_back({"MAT_EG", nullptr, 9, t, double(EvalTables::MAT_EG[t])});
        }
        const EvalTables::Table* tables[8] = {
            &EvalTables::PAWN_MG, &EvalTables::PAWN_EG, &EvalTables::KNIGHT_T, &EvalTables::BISHOP_T,
            &EvalTables::ROOK_T,  &EvalTables::QUEEN_T, &EvalTables::KING_MG,  &EvalTables::KING_EG};
        for (int t = 0; t < 8; ++t)
            for (int e = 0; e < 64; ++e) {
                if (TABLES[t].type == 1 && (e < 8 || e >= 56)) continue;  // no pawn stands there
                params.push_back({TABLES[t].name, nullptr, t, e, double((*tables[t])[e])});
            }
        auto scalar = [&](const char* name, int& v) { params.push_back({name, &v, -1, 0, double(v)}); };
        scalar("BISHOP_PAIR_MG", BISHOP_PAIR_MG);
        scalar("BISHOP_PAIR_EG", BISHOP_PAIR_EG);
        for (int t = 2; t <= 5; ++t) {
            scalar("MOBILITY_MG", MOBILITY_MG[t]);
            scalar("MOBILITY_EG", MOBILITY_EG[t]);
            scalar("KING_ATTACK_UNITS", KING_ATTACK_UNITS[t]);
        }
        scalar("ROOK_OPEN_MG", ROOK_OPEN_MG);
        scalar("ROOK_OPEN_EG", ROOK_OPEN_EG);
        scalar("ROOK_HALF_OPEN_MG", ROOK_HALF_OPEN_MG);
        scalar("ROOK_HALF_OPEN_EG", ROOK_HALF_OPEN_EG);
        scalar("SHELTER_NEAR", SHELTER_NEAR);
        scalar("SHELTER_FAR", SHELTER_FAR);
        scalar("SHELTER_OPEN_FILE", SHELTER_OPEN_FILE);
        scalar("PASSER_ENEMY_KING", PASSER_ENEMY_KING);
        scalar("PASSER_OWN_KING", PASSER_OWN_KING);
        scalar("TEMPO", TEMPO);
        for (int r = 1; r <= 6; ++r) {
            scalar("PASSED_MG", PawnStructure::PASSED_MG[r]);
            scalar("PASSED_EG", PawnStructure::PASSED_EG[r]);
        }
        scalar("DOUBLED_MG", PawnStructure::DOUBLED_MG);
        scalar("DOUBLED_EG", PawnStructure::DOUBLED_EG);
        scalar("ISOLATED_MG", PawnStructure::ISOLATED_MG);
        scalar("ISOLATED_EG", PawnStructure::ISOLATED_EG);
    }

    // Reads FEN;score;result lines, in the order of their games, and keeps the quiet
    // positions (or every position, with all = true, and then a line may be a bare FEN): not in check, and no
    // capture or promotion that wins material by static exchange (the static score cannot see it, and fitting
    // it would bend the tables). Every tenth block of 100 lines (about two games) goes to the validation set,
    // so that it holds games the fit has not seen. Returns the number of lines that did not read.
    int load(const std::string& path, double lambda, bool all = false) {
        std::ifstream in(path);
        if (!in) {
            std::cerr << "cannot read " << path << "\n";
            std::exit(2);
        }
        std::string line;
        int bad = 0;
        size_t n = 0;
        while (std::getline(in, line)) {
            if (all && line.find(';') == std::string::npos) line += ";0;0.5";  // a bare FEN
            const size_t a = line.find(';'), b = line.rfind(';');
            auto pos =
                a == std::string::npos || a == b ? std::nullopt : ChessPosition::from_fen(line.substr(0, a));
            char* end = nullptr;
            const double score = pos ? std::strtod(line.c_str() + a + 1, &end) : 0;
            const double result = pos ? std::strtod(line.c_str() + b + 1, nullptr) : 0;
            if (!pos || end != line.c_str() + b || !(result >= 0 && result <= 1)) {
                ++bad;
                continue;
            }
            if (!all && !quiet(*pos)) continue;
            Sample s{pos->copy(), lambda * sigmoid(score, 1.0) + (1 - lambda) * result};
            (n++ / 100 % 10 == 9 ? valid : train).push_back(std::move(s));
        }
        return bad;
    }

    static bool quiet(const ChessPosition& p) {
        if (p.in_check()) return false;
        std::vector<int32_t> captures;
        p.gen_moves(captures, true);
        for (int32_t m : captures)
            if (ChessSearch::see(p, m) > 0) return false;
        return true;
    }

    // Writes the weights into the evaluation and the positions' kept sums.
    void apply() {
        for (const Param& p : params) {
            const int v = static_cast<int>(std::lround(p.value));
            if (p.scalar) {
                *p.scalar = v;
            } else if (p.table >= 8) {
                auto& mat = p.table == 8 ? EvalTables::mat_mg : EvalTables::mat_eg;
                mat[p.index] = v;
                mat[8 + p.index] = -v;
            } else {
                const TableInfo& t = TABLES[p.table];
                // Entry e is read by White on square e ^ 56 and by Black on square e.
                if (t.mg) EvalTables::pst_mg[t.type * 64 + (p.index ^ 56)] = v;
                if (t.mg) EvalTables::pst_mg[(8 + t.type) * 64 + p.index] = -v;
                if (t.eg) EvalTables::pst_eg[t.type * 64 + (p.index ^ 56)] = v;
                if (t.eg) EvalTables::pst_eg[(8 + t.type) * 64 + p.index] = -v;
            }
        }
        for (auto* set : {&train, &valid})
            for (Sample& s : *set) {
                ChessPosition& q = s.pos;
                q.psq_mg = q.psq_eg = q.mat_mg = q.mat_eg = 0;
                for (int sq = 0; sq < 64; ++sq) {
                    const int pc = q.board[sq];
                    if (pc == Chess::EMPTY) continue;
                    q.psq_mg += EvalTables::pst_mg[pc * 64 + sq];
                    q.psq_eg += EvalTables::pst_eg[pc * 64 + sq];
                    q.mat_mg += EvalTables::mat_mg[pc];
                    q.mat_eg += EvalTables::mat_eg[pc];
                }
            }
        search.clear_tables();  // the pawn cache holds terms of the old weights
    }

    // White's view of the score.
    int white_eval(const ChessPosition& p) {
        const int e = search.evaluate(p);
        return p.side == Chess::WHITE ? e : -e;
    }

    double error(const std::vector<Sample>& set, double k) {
        double sum = 0;
        for (const Sample& s : set) {
            const double d = s.label - sigmoid(white_eval(s.pos), k);
            sum += d * d;
        }
        return sum / static_cast<double>(set.size());
    }

    // The K of least training error for the current weights (golden-section search).
    double fit_k() {
        std::vector<int> evals;
        for (const Sample& s : train) evals.push_back(white_eval(s.pos));
        auto err = [&](double k) {
            double sum = 0;
            for (size_t i = 0; i < train.size(); ++i) {
                const double d = train[i].label - sigmoid(evals[i], k);
                sum += d * d;
            }
            return sum;
        };
        double lo = 0.1, hi = 3.0;
        const double g = (std::sqrt(5.0) - 1) / 2;
        for (int i = 0; i < 60; ++i) {
            const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
            if (err(a) < err(b)) {
                hi = b;
            } else {
                lo = a;
            }
        }
        return (lo + hi) / 2;
    }

    // The gradient of the training error: exact for the linear weights, a central
    // difference for the others.
    std::vector<double> gradient(double k) {
        std::vector<double> grad(params.size(), 0.0);
        // Linear weights: d error / d score of each position, times the weight's share.
        std::vector<size_t> first(10, params.size());
        for (size_t i = params.size(); i-- > 0;)
            if (!params[i].scalar) first[static_cast<size_t>(params[i].table)] = i;
        std::array<std::array<int, 64>, 8> entry_param{};
        for (auto& row : entry_param) row.fill(-1);
        std::array<std::array<int, 7>, 2> mat_param{};
        for (size_t i = 0; i < params.size(); ++i) {
            const Param& p = params[i];
            if (p.scalar) continue;
            if (p.table >= 8) {
                mat_param[p.table - 8][p.index] = static_cast<int>(i);
            } else {
                entry_param[p.table][p.index] = static_cast<int>(i);
            }
        }
        const double c = k * std::log(10.0) / 400.0;
        for (const Sample& s : train) {
            const double sg = sigmoid(white_eval(s.pos), k);
            const double de = -2.0 * (s.label - sg) * sg * (1 - sg) * c / static_cast<double>(train.size());
            const double ph = std::min<double>(s.pos.phase, 24) / 24.0;
            for (int sq = 0; sq < 64; ++sq) {
                const int pc = s.pos.board[sq];
                if (pc == Chess::EMPTY) continue;
                const int color = Chess::piece_color(pc), type = Chess::piece_type(pc);
                const double sign = color == Chess::WHITE ? 1.0 : -1.0;
                const int entry = color == Chess::WHITE ? (sq ^ 56) : sq;
                for (int t = 0; t < 8; ++t) {
                    if (TABLES[t].type != type) continue;
                    const int i = entry_param[t][entry];
                    if (i < 0) continue;
                    const double share = (TABLES[t].mg ? ph : 0) + (TABLES[t].eg ? 1 - ph : 0);
                    grad[static_cast<size_t>(i)] += de * sign * share;
                }
                if (type <= 5) {
                    grad[static_cast<size_t>(mat_param[0][type])] += de * sign * ph;
                    grad[static_cast<size_t>(mat_param[1][type])] += de * sign * (1 - ph);
                }
            }
        }
        // The other weights, one centipawn either side.
        for (size_t i = 0; i < params.size() && !tables_only; ++i) {
            Param& p = params[i];
            if (!p.scalar) continue;
            const int v = *p.scalar;
            *p.scalar = v + 1;
            search.clear_tables();
            const double up = error(train, k);
            *p.scalar = v - 1;
            search.clear_tables();
            const double down = error(train, k);
            *p.scalar = v;
            grad[i] = (up - down) / 2.0;
        }
        search.clear_tables();
        return grad;
    }

    // Sets the weights from a file in print()'s format (a fit's output). Returns
    // false, with a message, for a name it does not know or a wrong count of values.
    bool read_values(const std::string& path) {
        std::ifstream in(path);
        if (!in) {
            std::cerr << "cannot read " << path << "\n";
            return false;
        }
        std::string line;
        while (std::getline(in, line)) {
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            const std::string name = line.substr(0, colon);
            std::istringstream rest(line.substr(colon + 1));
            std::vector<double> values;
            for (double x; rest >> x;) values.push_back(x);
            const size_t expected = static_cast<size_t>(
                std::count_if(params.begin(), params.end(), [&](const Param& p) { return p.name == name; }));
            if (expected == 0 || values.size() != expected) {
                std::cerr << path << ": " << name << " has " << values.size() << " values, the tuner "
                          << expected << "\n";
                return false;
            }
            size_t n = 0;
            for (Param& p : params)
                if (p.name == name) p.value = values[n++];
        }
        return true;
    }

    // One line per weight name, its values in order (tables from a8, arrays from
    // their first tuned index: piece types from the knight, ranks from the second).
    void print(std::ostream& out) const {
        std::vector<std::string> names;
        for (const Param& p : params)
            if (std::find(names.begin(), names.end(), p.name) == names.end()) names.push_back(p.name);
        for (const std::string& name : names) {
            out << name << ":";
            for (const Param& p : params)
                if (p.name == name) out << ' ' << std::lround(p.value);
            out << "\n";
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr
            << "usage: texel_tuner POSITIONS [--iterations N] [--rate R] [--lambda L] [--method adam|gd] "
               "[--k K] [--tables-only] [--keep-material] [--out FILE] [--values FILE] [--evals] "
               "[--mirror]\n";
        return 2;
    }
    int iterations = 200;
    double rate = 1.0, lambda = 0.75, fixed_k = 0;
    std::string out_path = "texel_values.txt", method = "adam", values_path;
    bool evals = false;
    Tuner t;
    // A number option's value, or -1 when it does not read.
    auto number = [](const std::string& v) {
        char* end = nullptr;
        const double x = std::strtod(v.c_str(), &end);
        return v.empty() || *end != '\0' || !(x >= 0) ? -1.0 : x;
    };
    for (int i = 2; i < argc; i += 2) {
        const std::string k = argv[i], v = i + 1 < argc ? argv[i + 1] : "";
        const double x = number(v);
        if (k == "--tables-only") {
            t.tables_only = true;
            --i;
        } else if (k == "--keep-material") {
            t.keep_material = true;
            --i;
        } else if (k == "--mirror") {
            t.mirror = true;
            --i;
        } else if (k == "--evals") {
            evals = true;
            --i;
        } else if (k == "--values" && !v.empty()) {
            values_path = v;
        } else if (k == "--iterations" && x >= 0 && x <= 1e6) {
            iterations = static_cast<int>(x);
        } else if (k == "--rate" && x > 0) {
            rate = x;
        } else if (k == "--k" && x > 0) {
            fixed_k = x;
        } else if (k == "--lambda" && x >= 0 && x <= 1) {
            lambda = x;
        } else if (k == "--method" && (v == "adam" || v == "gd")) {
            method = v;
        } else if (k == "--out") {
            out_path = v;
        } else {
            std::cerr << "bad option or value: " << k << " " << v << "\n";
            return 2;
        }
    }
    if (!values_path.empty() && !t.read_values(values_path)) return 2;
    const int bad = t.load(argv[1], lambda, evals);
    if (evals) {
        // Every position, in the file's order (load deals them in blocks of 100).
        t.apply();
        std::vector<const Sample*> order;
        for (size_t i = 0, a = 0, b = 0; a < t.train.size() || b < t.valid.size(); ++i)
            order.push_back(i / 100 % 10 == 9 ? &t.valid[b++] : &t.train[a++]);
        for (const Sample* s : order) std::cout << s->pos.to_fen() << ";" << t.white_eval(s->pos) << "\n";
        return bad == 0 ? 0 : 2;
    }
    if (t.train.empty() || t.valid.empty()) {
        std::cerr << "too few positions\n";
        return 2;
    }
    std::cout << t.train.size() << " training and " << t.valid.size() << " validation positions, " << bad
              << " unreadable lines\n";
    t.apply();
    const double k = fixed_k > 0 ? fixed_k : t.fit_k();
    std::cout << "K = " << k << "; error before: training " << t.error(t.train, k) << ", validation "
              << t.error(t.valid, k) << "\n";
    std::vector<double> m(t.params.size(), 0), v(t.params.size(), 0);
    double scale = 0;  // gradient descent: the first step's largest gradient
    const double b1 = 0.9, b2 = 0.999;
    double best_valid = t.error(t.valid, k);
    std::vector<double> best;
    for (const Param& p : t.params) best.push_back(p.value);
    for (int it = 1; it <= iterations; ++it) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<double> g = t.gradient(k);
        std::vector<double> before;
        for (const Param& p : t.params) before.push_back(p.value);
        if (scale == 0)
            for (double x : g) scale = std::max(scale, std::abs(x));
        for (size_t i = 0; i < t.params.size() && method == "gd"; ++i) {
            m[i] = b1 * m[i] + g[i] / scale;
            t.params[i].value -= rate * (1 - b1) * m[i];
        }
        for (size_t i = 0; i < t.params.size() && method == "adam"; ++i) {
            m[i] = b1 * m[i] + (1 - b1) * g[i];
            v[i] = b2 * v[i] + (1 - b2) * g[i] * g[i];
            const double mh = m[i] / (1 - std::pow(b1, it)), vh = v[i] / (1 - std::pow(b2, it));
            t.params[i].value -= rate * mh / (std::sqrt(vh) + 1e-12);
        }
        t.mirror_step(before);
        t.hold_material(before);
        t.apply();
        if (it % 10 == 0 || it == iterations) {
            const double ve = t.error(t.valid, k);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::cout << "iteration " << it << ": training " << t.error(t.train, k) << ", validation " << ve
                      << " (" << ms << " ms an iteration)" << std::endl;
            if (ve < best_valid) {  // kept at once, so a long fit can be stopped
                best_valid = ve;
                for (size_t i = 0; i < t.params.size(); ++i) best[i] = t.params[i].value;
                std::ofstream out(out_path);
                t.print(out);
            }
        }
    }
    for (size_t i = 0; i < t.params.size(); ++i) t.params[i].value = best[i];
    t.apply();
    std::cout << "error after (best validation): training " << t.error(t.train, k) << ", validation "
              << t.error(t.valid, k) << "\n";
    std::ofstream out(out_path);
    t.print(out);
    std::cout << "values written to " << out_path << "\n";
    return 0;
}

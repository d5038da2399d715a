/*
 * Turns PGN text into the same games with the analysis written in. The arguments are checked in
 * full before the file is touched, then the file is loaded whole and handed to run_text. That
 * parses everything first, reports what did not read, and takes the remaining games one at a time
 * through a single analyser, printing each before the next starts.
 */
#include "cli/annotate.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

#include "core/pgn_reader.h"
#include "review/game_analyser.h"

namespace {

constexpr const char* USAGE =
    "usage: torvane-engine annotate [--nodes N] [--deep-nodes M] [--select-drop D] FILE.pgn";
constexpr int64_t MIN_NODES = 1000, MAX_NODES = 1000000000;
constexpr std::pair<const char*, const char*> UNKNOWN_TAGS[] = {
    {"Event", "?"}, {"Site", "?"}, {"Date", "????.??.??"}, {"Round", "?"}, {"White", "?"}, {"Black", "?"}};

}  // namespace

int Annotate::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int64_t nodes = GameAnalyser::DEFAULT_NODES, deep_nodes = 0;
    double select_drop = GameAnalyser::SELECT_DROP;
    std::string file;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option that is the last word has no value, fails this test and ends at the usage
        // message, since a file name may not start with "--".
        if ((args[i] == "--nodes" || args[i] == "--deep-nodes") && i + 1 < args.size()) {
            char* end = nullptr;
            const long long n = std::strtoll(args[i + 1].c_str(), &end, 10);
            // An empty value parses as 0 and an overflowing one as the largest long long, so the
            // range check refuses both.
            if (*end != '\0' || n < MIN_NODES || n > MAX_NODES) {
                err << "annotate: " << args[i] << " takes a number from " << MIN_NODES << " to " << MAX_NODES
                    << "\n";
                return 2;
            }
            (args[i] == "--nodes" ? nodes : deep_nodes) = n;
            ++i;
        } else if (args[i] == "--select-drop" && i + 1 < args.size()) {
            char* end = nullptr;
            const double d = std::strtod(args[i + 1].c_str(), &end);
            // Written as a negated range so that "nan", which strtod accepts, is refused too.
            if (*end != '\0' || !(d >= 0 && d <= 1)) {
                err << "annotate: --select-drop takes a number from 0 to 1\n";
                return 2;
            }
            select_drop = d;
            ++i;
        } else if (file.empty() && !args[i].empty() && args[i].rfind("--", 0) != 0) {
            file = args[i];
        } else {
            err << USAGE << "\n";
            return 2;
        }
    }
    if (file.empty()) {
        err << USAGE << "\n";
        return 2;
    }
    std::error_code ec;
    // With the error code a missing path answers false instead of throwing, and the open below
    // reports it.
    if (std::filesystem::is_directory(file, ec)) {
        err << "annotate: " << file << " is a folder, not a PGN file\n";
        return 1;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err << "annotate: can't open " << file << "\n";
        return 1;
    }
    std::string text;
    char buf[65536];
    // The last, short block makes read fail but still has a count, so its bytes are kept.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
        // Checked after each block, so at most 64 KiB beyond the limit is ever held.
        if (static_cast<int64_t>(text.size()) > MAX_FILE_BYTES) {
            err << "annotate: " << file << " is larger than " << (MAX_FILE_BYTES >> 20) << " MB\n";
            return 1;
        }
    }
    if (in.bad()) {
        err << "annotate: can't read " << file << "\n";
        return 1;
    }
    return run_text(text, file, nodes, out, err, deep_nodes, select_drop);
}

int Annotate::run_text(std::string_view text, std::string_view source, int64_t nodes, std::ostream& out,
                       std::ostream& err, int64_t deep_nodes, double select_drop) {
    PgnReader::Result read = PgnReader::read(text);
    for (const std::string& e : read.errors) err << "annotate: " << source << ": " << e << "\n";
    if (read.games_seen == 0) err << "annotate: " << source << ": no game found\n";
    GameAnalyser analyser(nodes, deep_nodes, select_drop);
    bool first = true;
    for (const PgnRecord& rec : read.games) {
        analyser.start(rec.game);
        analyser.run_blocking();
        if (!first) out << "\n";
        first = false;
        // The games' own tags; the required ones they lack are written as unknown
        // rather than with this program's defaults (today's date, this site).
        Dict headers = rec.headers();
        for (const auto& [name, unknown] : UNKNOWN_TAGS)
            if (!headers.contains(name)) headers[name] = unknown;
        out << analyser.analysis().annotated_pgn(rec.game, headers);
        // Hands over each finished game at once, as the next may take long to analyse.
        out.flush();
    }
    // One error among many games is enough for 1, even though the others were written.
    return read.errors.empty() && read.games_seen > 0 ? 0 : 1;
}

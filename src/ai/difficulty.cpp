/*
 * Turns a level id, fixed or of the form "rating:N", into the settings map a player is configured
 * with. One process-wide state holds the parsed JSON; it is read from disk when a lookup first
 * finds the table empty, and emptied again whenever the path or root changes. Lookups by rating
 * build a sorted list of measured points and blend the two around the requested value. If no data
 * can be loaded, lookups yield empty maps and a 0 to 0 range instead of failing.
 */
#include "ai/difficulty.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "common/text_file.h"

namespace fs = std::filesystem;

namespace {

struct State {
    Dict table = Dict::object();
    Dict ratings = Dict::array();
    std::string path;
    std::string root;
};

State& state() {
    static State s;
    return s;
}

bool is_file(const fs::path& p) {
    // The error_code overload reports an unreadable or missing path as false instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::vector<fs::path> candidate_files() {
    const fs::path rel = fs::path("data") / "difficulty.json";
    std::vector<fs::path> out;
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (!ec) out.push_back(cwd / rel);
    // Where this link cannot be read, ec is set and the executable's folders are skipped.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        // Tries the executable's folder and up to three parents: for /a/b/c/d/game that is
        // /a/b/c/d, /a/b/c, /a/b and /a. The root is its own parent, so the break keeps it from
        // being listed twice.
        for (int up = 0; up < 4 && !dir.empty(); ++up) {
            out.push_back(dir / rel);
            if (dir == dir.parent_path()) break;
            dir = dir.parent_path();
        }
    }
#ifdef __EMSCRIPTEN__
    out.push_back(fs::path("/") / rel);
#endif
#ifdef TORVANE_SOURCE_DIR
    out.push_back(fs::path(TORVANE_SOURCE_DIR) / rel);
#endif
    return out;
}

}  // namespace

const Dict& Difficulty::all() {
    State& s = state();
    // An empty table means not loaded yet, so a failed load is tried again at the next call.
    if (s.table.empty()) {
        const std::string path = resolve_path();
        if (!path.empty()) load_from_text(read_whole_file(path));
    }
    return s.table;
}

bool Difficulty::load_from_text(const std::string& text) {
    State& s = state();
    // Both parts are cleared before parsing, so text that is rejected leaves nothing of the
    // earlier table behind.
    s.table = Dict::object();
    s.ratings = Dict::array();
    const Dict doc = parse_dict(text);
    if (doc.is_discarded() || !doc.is_object()) return false;
    const auto levels = doc.find("levels");
    if (levels == doc.end() || !levels->is_object()) return false;
    s.table = *levels;
    const auto ratings = doc.find("ratings");
    if (ratings != doc.end() && ratings->is_array()) s.ratings = *ratings;
    return true;
}

bool Difficulty::is_level(const std::string& id) {
    return std::any_of(LEVELS.begin(), LEVELS.end(), [&](const char* l) { return id == l; });
}

std::string Difficulty::rated_id(int rating) {
    return "rating:" + std::to_string(rating);
}

int Difficulty::rating_of(const std::string& id) {
    static const std::string prefix = "rating:";
    // One to four digits must follow the prefix, which bounds the result at 9999 and rules out
    // overflow. 0 stands for "not a rating id".
    if (id.size() <= prefix.size() || id.size() > prefix.size() + 4 ||
        id.compare(0, prefix.size(), prefix) != 0)
        return 0;
    int n = 0;
    for (size_t i = prefix.size(); i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9') return 0;
        n = n * 10 + (id[i] - '0');
    }
    return n;
}

bool Difficulty::is_playable(const std::string& id) {
    if (is_level(id)) return true;
    const int n = rating_of(id);
    const auto [low, high] = rating_range();
    // An empty rating table gives the range 0 to 0; the test on low then refuses every rating.
    return n > 0 && low > 0 && n >= low && n <= high;
}

std::vector<int> Difficulty::rating_choices(int step) {
    const auto [low, high] = rating_range();
    std::vector<int> out;
    if (low <= 0 || step <= 0) return out;
    // The ends, and the round numbers between them at least half a step from each.
    out.push_back(low);
    // The start is low plus half a step, rounded up to a multiple of step. With low 950, high 1500
    // and step 200 it is 1249 / 200 * 200 = 1200, so the list is 950, 1200, 1400, 1500; 1000 is
    // dropped as too close to 950.
    for (int r = (low + step / 2 + step - 1) / step * step; r <= high - step / 2; r += step) out.push_back(r);
    if (high > low) out.push_back(high);
    return out;
}

Dict Difficulty::get_level(const std::string& id) {
    // Falls back in order: the blended rating, the table entry of that id, "medium", then an empty
    // map. An unknown id therefore plays as medium.
    if (const int n = rating_of(id); n > 0 && !is_level(id)) {
        Dict rated = level_for_rating(n);
        if (!rated.empty()) return rated;
    }
    const Dict& table = all();
    auto it = table.find(id);
    if (it != table.end() && it->is_object()) return *it;
    it = table.find("medium");
    if (it != table.end() && it->is_object()) return *it;
    return Dict::object();
}

std::string Difficulty::label(const std::string& id) {
    if (const int n = rating_of(id); n > 0) return "About " + std::to_string(n);
    const Dict level = get_level(id);
    const auto it = level.find("label");
    if (it != level.end() && it->is_string()) return it->get<std::string>();
    std::string name = id;
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

std::string Difficulty::description(const std::string& id) {
    const Dict level = get_level(id);
    const auto it = level.find("description");
    return (it != level.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

std::vector<Difficulty::Rated> Difficulty::rated_levels() {
    std::vector<Rated> out;
    const Dict& table = all();
    for (const char* id : LEVELS) {
        const auto level = table.find(id);
        if (level == table.end() || !level->is_object()) continue;
        const auto r = level->find("rating");
        if (r == level->end() || !r->is_number()) continue;
        const double v = r->get<double>();
        // Written as a negated range so that NaN is rejected too.
        if (!(v >= 1.0 && v <= 5000.0)) continue;
        out.push_back(Rated{id, static_cast<int>(v)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Rated& a, const Rated& b) { return a.rating < b.rating; });
    return out;
}

std::vector<Difficulty::RatingPoint> Difficulty::rating_table() {
    // Called for its effect: the ratings list is only filled when the table loads.
    all();
    std::vector<RatingPoint> out;
    auto elo_of = [](const Dict& v) -> int {
        if (!v.is_number()) return 0;
        const double d = v.get<double>();
        return d >= 1.0 && d <= 5000.0 ? static_cast<int>(std::lround(d)) : 0;
    };
    const Dict& ratings = state().ratings;
    // Without measured ratings the fixed levels' own "rating" values serve as the points.
    if (ratings.empty()) {
        for (const Rated& r : rated_levels()) out.push_back(RatingPoint{r.rating, r.id, get_level(r.id), 0});
    }
    for (const Dict& p : ratings) {
        if (!p.is_object()) continue;
        RatingPoint point;
        point.elo = elo_of(p.value("elo", Dict()));
        if (point.elo == 0) continue;
        const auto level = p.find("level");
        const auto settings = p.find("settings");
        // A known level name wins over inline settings; an unknown one falls through to them, and
        // a point with neither is dropped.
        if (level != p.end() && level->is_string() && all().contains(level->get<std::string>())) {
            point.level = level->get<std::string>();
            point.settings = get_level(point.level);
        } else if (settings != p.end() && settings->is_object()) {
            point.settings = *settings;
        } else {
            continue;
        }
        const auto games = p.find("games");
        if (games != p.end() && games->is_number_integer()) point.games = std::max(0, games->get<int>());
        out.push_back(std::move(point));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const RatingPoint& a, const RatingPoint& b) { return a.elo < b.elo; });
    // Needs the sort above. Being stable, it keeps file order among equal ratings, so the first
    // listed survives, and neighbouring points always differ in rating.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const RatingPoint& a, const RatingPoint& b) { return a.elo == b.elo; }),
              out.end());
    return out;
}

std::pair<int, int> Difficulty::rating_range() {
    const std::vector<RatingPoint> table = rating_table();
    if (table.empty()) return {0, 0};
    return {table.front().elo, table.back().elo};
}

Dict Difficulty::level_for_rating(int rating) {
    const std::vector<RatingPoint> table = rating_table();
    if (table.empty()) return Dict::object();
    const RatingPoint* lo = &table.front();
    const RatingPoint* hi = &table.back();
    // Outside the table the nearest end is used unmixed; nothing is extrapolated.
    if (rating <= lo->elo) {
        hi = lo;
    } else if (rating >= hi->elo) {
        lo = hi;
    } else {
        // Ends within the table, because the rating is below the last point here.
        size_t i = 1;
        while (table[i].elo < rating) ++i;
        lo = &table[i - 1];
        hi = &table[i];
    }
    // The share of the upper point: 1100 between 1000 and 1400 gives 0.25.
    const double t = hi->elo == lo->elo ? 1.0 : static_cast<double>(rating - lo->elo) / (hi->elo - lo->elo);
    const Dict& a = lo->settings;
    const Dict& b = hi->settings;
    // Starts from the nearer point, which decides whatever cannot be mixed, such as booleans,
    // strings and keys that only one side has.
    Dict out = t < 0.5 ? a : b;
    // Strength grows with the logarithm of a search's node budget: two budgets mix
    // geometrically, so each step of rating between them adds the same factor.
    auto mix = [&](const Dict& x, const Dict& y, bool geometric) -> Dict {
        const double p = x.get<double>(), q = y.get<double>();
        // At t = 0.25, budgets of 1000 and 16000 give 2000, where a linear mix would give 4750. A
        // zero has no logarithm, so it falls back to the linear mix.
        const double v = geometric && p > 0.0 && q > 0.0
                             ? std::exp(std::log(p) + t * (std::log(q) - std::log(p)))
                             : p + t * (q - p);
        // Two integers give an integer, so whole-number settings keep their type.
        if (x.is_number_integer() && y.is_number_integer()) return std::lround(v);
        return v;
    };
    for (auto it = a.begin(); it != a.end(); ++it) {
        const auto other = b.find(it.key());
        if (other == b.end()) continue;
        const Dict& x = it.value();
        const Dict& y = *other;
        if (x.is_number() && y.is_number() && !x.is_boolean()) {
            out[it.key()] = mix(x, y, it.key() == "nodes");
        } else if (x.is_array() && y.is_array() && x.size() == 2 && y.size() == 2 && x[0].is_number() &&
                   x[1].is_number() && y[0].is_number() && y[1].is_number()) {
            // Pairs mix end by end: [200, 600] and [400, 1000] at 0.25 give [250, 700].
            out[it.key()] = Dict::array({mix(x[0], y[0], false), mix(x[1], y[1], false)});
        }
    }
    // Replaces the copied point's texts; the number is the one asked for, even when the settings
    // were clamped to an end.
    out["label"] = "About " + std::to_string(rating);
    out["description"] = "";
    out["rating"] = rating;
    return out;
}

void Difficulty::set_path(const std::string& path) {
    state().path = path;
    // Emptying the table makes the next all() read from the new place.
    state().table = Dict::object();
    state().ratings = Dict::array();
}

void Difficulty::set_root(const std::string& dir) {
    state().root = dir;
    state().table = Dict::object();
    state().ratings = Dict::array();
}

std::string Difficulty::resolve_path() {
    const State& s = state();
    // An explicit path wins and is returned without checking that it exists.
    if (!s.path.empty()) return s.path;
    if (!s.root.empty()) {
        const fs::path p = fs::path(s.root) / "data" / "difficulty.json";
        // A root that lacks the file gives an empty result; the default places are not searched.
        return is_file(p) ? p.string() : std::string();
    }
    for (const fs::path& p : candidate_files()) {
        if (is_file(p)) return p.string();
    }
    return {};
}

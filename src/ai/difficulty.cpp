#include "ai/difficulty.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct State {
    Dict table = Dict::object();
    std::string path;
    std::string root;
};

State& state() {
    static State s;
    return s;
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::vector<fs::path> candidate_files() {
    const fs::path rel = fs::path("data") / "difficulty.json";
    std::vector<fs::path> out;
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (!ec) out.push_back(cwd / rel);
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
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

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

const Dict& Difficulty::all() {
    State& s = state();
    if (s.table.empty()) {
        const std::string path = resolve_path();
        if (!path.empty()) load_from_text(read_whole(path));
    }
    return s.table;
}

bool Difficulty::load_from_text(const std::string& text) {
    State& s = state();
    s.table = Dict::object();
    const Dict doc = parse_dict(text);
    if (doc.is_discarded() || !doc.is_object()) return false;
    const auto levels = doc.find("levels");
    if (levels == doc.end() || !levels->is_object()) return false;
    s.table = *levels;
    return true;
}

Dict Difficulty::get_level(const std::string& id) {
    const Dict& table = all();
    auto it = table.find(id);
    if (it != table.end() && it->is_object()) return *it;
    it = table.find("medium");
    if (it != table.end() && it->is_object()) return *it;
    return Dict::object();
}

std::string Difficulty::label(const std::string& id) {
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
        if (!(v >= 1.0 && v <= 5000.0)) continue;
        out.push_back(Rated{id, static_cast<int>(v)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Rated& a, const Rated& b) { return a.rating < b.rating; });
    return out;
}

std::pair<int, int> Difficulty::rating_range() {
    const std::vector<Rated> rated = rated_levels();
    if (rated.empty()) return {0, 0};
    return {rated.front().rating, rated.back().rating};
}

Dict Difficulty::level_for_rating(int rating) {
    const std::vector<Rated> rated = rated_levels();
    if (rated.empty()) return Dict::object();
    if (rating <= rated.front().rating) return get_level(rated.front().id);
    if (rating >= rated.back().rating) return get_level(rated.back().id);
    size_t i = 1;
    while (rated[i].rating < rating) ++i;
    const Rated& lo = rated[i - 1];
    const Rated& hi = rated[i];
    if (rating == hi.rating || hi.rating == lo.rating) return get_level(hi.id);
    const double t = static_cast<double>(rating - lo.rating) / (hi.rating - lo.rating);
    const Dict a = get_level(lo.id), b = get_level(hi.id);
    auto number = [](const Dict& level, const char* key, double fallback) {
        const auto it = level.find(key);
        return it != level.end() && it->is_number() ? it->get<double>() : fallback;
    };
    auto between = [&](const char* key, double fallback) {
        return number(a, key, fallback) + t * (number(b, key, fallback) - number(a, key, fallback));
    };
    Dict out = t < 0.5 ? a : b;
    out["label"] = "Rating " + std::to_string(rating);
    out["description"] = "";
    out["blunder_chance"] = between("blunder_chance", 0.0);
    out["eval_noise"] = std::lround(between("eval_noise", 0.0));
    out["positional"] = between("positional", 1.0);
    out["time_ms"] = std::lround(between("time_ms", 1000.0));
    const double da = number(a, "max_depth", 4.0);
    const double db = std::max(da, std::min(number(b, "max_depth", 4.0), double{INTERPOLATED_DEPTH}));
    out["max_depth"] = std::lround(da + t * (db - da));
    out["rating"] = rating;
    return out;
}

void Difficulty::set_path(const std::string& path) {
    state().path = path;
    state().table = Dict::object();
}

void Difficulty::set_root(const std::string& dir) {
    state().root = dir;
    state().table = Dict::object();
}

std::string Difficulty::resolve_path() {
    const State& s = state();
    if (!s.path.empty()) return s.path;
    if (!s.root.empty()) {
        const fs::path p = fs::path(s.root) / "data" / "difficulty.json";
        return is_file(p) ? p.string() : std::string();
    }
    for (const fs::path& p : candidate_files()) {
        if (is_file(p)) return p.string();
    }
    return {};
}

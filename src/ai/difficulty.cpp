#include "ai/difficulty.h"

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

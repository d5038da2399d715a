// Arbitrary bytes as the text of "settings.json", "active_game.json" and
// "stats.json": nothing may crash, wrong-kinded values must fall back, and nothing
// valid in the input may be lost on the way through a store and back to text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "persist/doc_fields.h"
#include "persist/saved_game.h"
#include "persist/settings_store.h"
#include "persist/stats_store.h"
#include "persist/storage.h"

namespace {

// Not assert(), which a build with NDEBUG drops; abort() makes the fuzzer report the input as a
// crash.
void require(bool ok) {
    if (!ok) std::abort();
}

Dict unchanged(Dict doc, int64_t) {
    return doc;
}

// Kinds are compared loosely for numbers: 1 and 1.5 both fit a numeric default, while true or "1"
// doesn't. A default that is neither number nor boolean is taken to be text.
bool same_kind(const Dict& value, const Dict& fallback) {
    if (fallback.is_number()) return value.is_number();
    if (fallback.is_boolean()) return value.is_boolean();
    return value.is_string();
}

void check_settings(const Dict& input) {
    SettingsStore s;
    s.adopt(input);
    for (const auto& [key, fallback] : SettingsStore::defaults().items()) {
        const Dict& got = s.data[key];
        require(same_kind(got, fallback));
        auto in = input.find(key);
        if (in != input.end() && same_kind(*in, fallback))
            require(got == *in);  // valid values survive
        else
            require(got == fallback);
    }
    // The loop has found every default key, so the exact size proves that unknown keys in the
    // input were not taken over.
    require(s.data.size() == SettingsStore::defaults().size() + 1);  // + "version"
    // Writing and reading back gives the same settings.
    SettingsStore again;
    again.adopt(Storage::read_text(Storage::to_text(s.data), 1, unchanged).document);
    require(again.data == s.data);
}

void check_stats(const Dict& input) {
    StatsStore s;
    s.adopt(input);
    // Every valid entry is kept, in order.
    size_t kept = 0;
    // A missing "games" gives a null here, which the is_array() test skips, so the store must then
    // be empty.
    const Dict& list = input.contains("games") ? input["games"] : Dict();
    if (list.is_array())
        for (const Dict& e : list)
            if (e.is_object() && e.contains("id") &&
                StatsStore::is_category(DocFields::text_field(e, "category")))
                require(s.games[kept++] == e);
    // `kept` moves through the store in step with the valid input entries, so a store holding
    // anything more fails here.
    require(kept == s.games.size());

    for (const char* c : {"overall", "easy", "medium", "hard", "local"}) {
        Dict f = s.compute(c);
        int64_t games = f["games"].get<int64_t>();
        require(games == static_cast<int64_t>(s.games_in(c).size()));
        require(f["assisted"].get<int64_t>() + f["unassisted"].get<int64_t>() == games);
        int64_t decided = std::string_view(c) == "local"
                              ? f["white_wins"].get<int64_t>() + f["black_wins"].get<int64_t>()
                              : f["wins"].get<int64_t>() + f["losses"].get<int64_t>();
        // Entries are kept whatever their outcome is, so one with a missing or unknown outcome
        // must still be counted as decided or drawn.
        require(decided + f["draws"].get<int64_t>() == games);
        require(f["best_streak"].get<int64_t>() >= f["current_streak"].get<int64_t>());
        double pct = f["win_pct"].get<double>();
        // Also fails for NaN, so a percentage of zero games can't slip through as 0 / 0.
        require(pct >= 0.0 && pct <= 100.0);
    }

    // Recording the kept entries anew refuses exactly the repeated ids.
    StatsStore fresh;
    // Kept entries may have an id that is empty or not text, and record() must refuse those too.
    // Ids "a", "a", 7 must give true, false, false. The expectation is worked out before record()
    // changes `fresh`.
    for (const Dict& e : s.games) {
        bool fresh_id = e["id"].is_string() && !e["id"].get<std::string>().empty() &&
                        !fresh.has_game(e["id"].get<std::string>());
        require(fresh.record(e) == fresh_id);
    }

    StatsStore again;
    again.adopt(Storage::read_text(Storage::to_text(Dict{{"games", s.games}}), 1, unchanged).document);
    require(again.games == s.games);
    // Comes last, because the checks above still need the entries.
    s.reset("overall");
    require(s.games_in("overall").empty());
}

void check_saved_game(const Dict& input) {
    Dict session = SavedGame::check_document(input);
    // An empty answer means the document was refused, which is fine for any input; an accepted
    // session must come back unaltered.
    if (!session.empty()) require(session == input["session"]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The same bytes are read against three current versions, but only version 1 goes on to the
    // stores; 0 and 2 exercise just the reading.
    for (int64_t current : {0, 1, 2}) {
        Storage::Reading r = Storage::read_text(text, current, unchanged);
        if (r.kind != Storage::Reading::OK) continue;
        // `unchanged` never touches the version, so an older document answered as OK must have had
        // it raised by read_text itself.
        require(r.document.is_object() && r.document["version"] == current);
        if (current != 1) continue;
        check_settings(r.document);
        check_stats(r.document);
        check_saved_game(r.document);
    }
    return 0;
}

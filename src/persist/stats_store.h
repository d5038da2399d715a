// The summaries of finished games, kept in the document "stats.json", and the
// figures derived from them per category: each computer level, all three together
// ("overall"), and games between two players on one device ("local").
#pragma once

#include <array>
#include <string_view>

#include "common/dict.h"

class StatsStore {
public:
    static constexpr const char* DOC_NAME = "stats.json";
    static constexpr int64_t DOC_VERSION = 1;
    // The history only grows: it may pass the other documents' size cap (some 280,000
    // games fit in this one) without being taken for something hostile.
    static constexpr int64_t MAX_BYTES = int64_t(64) << 20;
    static constexpr std::array<const char*, 3> AI_CATEGORIES = {"easy", "medium", "hard"};
    static constexpr std::array<const char*, 4> CATEGORIES = {"easy", "medium", "hard", "local"};

    // The stored summaries in recording order (a JSON array of objects).
    Dict games = Dict::array();

    // ---- Loading and saving ----
    void load();
    // Takes over a document as read from disk, keeping the valid entries of its
    // "games": objects with an "id" whose "category" is one of CATEGORIES.
    void adopt(const Dict& document);
    void adopt(Dict&& document);
    bool save() const;

    // ---- Recording and resetting ----
    bool has_game(std::string_view id) const;
    // Stores a copy of the summary; false (nothing stored) for an id that is
    // missing, empty or already stored, or a category outside CATEGORIES.
    bool record(const Dict& summary);
    // "all", "overall" (the three computer levels) or one category.
    void reset(std::string_view category);

    // ---- Figures ----
    // The summaries of "overall" or of one category, in recording order.
    Dict games_in(std::string_view category) const;
    // The figures of "overall" or of one category, keys in their documented order.
    Dict compute(std::string_view category) const;

    static bool is_category(std::string_view category);
    static bool is_ai_category(std::string_view category);
};

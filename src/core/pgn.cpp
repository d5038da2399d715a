// PGN export of the game record: tag pairs, a blank line, wrapped move text.
#include <utility>

#include "common/clock.h"
#include "core/game.h"

namespace {

constexpr size_t LINE_LIMIT = 80;

// Tag values are written between double quotes on one line: quotes become
// apostrophes, line breaks (which would end the tag line) become blanks, and a
// backslash is escaped (a reader would otherwise take it with the closing quote).
std::string tag_value(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == '"') c = '\'';
        if (c == '\n' || c == '\r') c = ' ';
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

void set_tag(std::vector<std::pair<std::string, std::string>>& tags, const std::string& name,
             std::string value) {
    for (auto& tag : tags) {
        if (tag.first == name) {
            tag.second = std::move(value);
            return;
        }
    }
    tags.emplace_back(name, std::move(value));
}

// Fills lines of at most LINE_LIMIT characters with the blank-separated words. A
// comment ("{ [%eval 0.35] }") is one word: broken inside, its "[" could open a line,
// where readers take it for a tag pair.
std::string wrap(const std::string& text) {
    std::string out;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t j = i;
        bool in_comment = false;
        while (j < text.size() && (in_comment || text[j] != ' ')) {
            if (text[j] == '{') in_comment = true;
            if (text[j] == '}') in_comment = false;
            ++j;
        }
        if (j == i) break;
        const std::string word = text.substr(i, j - i);
        i = j;
        if (line.empty()) {
            line = word;
        } else if (line.size() + 1 + word.size() <= LINE_LIMIT) {
            line += ' ';
            line += word;
        } else {
            out += line;
            out += '\n';
            line = word;
        }
    }
    out += line;
    out += '\n';
    return out;
}

}  // namespace

std::string ChessGame::to_pgn(const Dict& headers, const std::vector<std::string>& notes) const {
    std::vector<std::pair<std::string, std::string>> tags = {
        {"Event", "Casual game"}, {"Site", "Torvane"}, {"Date", Clock::local_date_pgn()},    {"Round", "-"},
        {"White", "White"},       {"Black", "Black"},  {"Result", is_over() ? result : "*"},
    };
    if (headers.is_object()) {
        // The position tags are the game's own (below), never a caller's.
        for (const auto& [name, value] : headers.items())
            if (name != "SetUp" && name != "FEN")
                set_tag(tags, name, value.is_string() ? value.get<std::string>() : value.dump());
    }
    if (start_fen != Chess::START_FEN) {
        set_tag(tags, "SetUp", "1");
        set_tag(tags, "FEN", start_fen);
    }

    std::string out;
    for (const auto& [name, value] : tags) out += "[" + name + " \"" + tag_value(value) + "\"]\n";
    out += '\n';

    const std::optional<ChessPosition> start = ChessPosition::from_fen(start_fen);
    int color = start ? start->side : Chess::WHITE;
    int number = start ? start->fullmove : 1;
    std::string text;
    bool noted = false;
    for (size_t i = 0; i < san.size(); ++i) {
        if (color == Chess::BLACK && (i == 0 || noted)) {
            text += std::to_string(number) + "... ";
        } else if (color == Chess::WHITE) {
            text += std::to_string(number) + ". ";
        }
        text += san[i] + ' ';
        noted = i < notes.size() && !notes[i].empty();
        if (noted) text += notes[i] + ' ';
        if (color == Chess::BLACK) ++number;
        color ^= 1;
    }
    text += is_over() ? result : "*";
    return out + wrap(text);
}

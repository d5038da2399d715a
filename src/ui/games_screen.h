// The archive of finished games, newest first, a page at a time: per game the
// opponent, the result, how it ended, the number of moves, the date and the opening.
// A game opens into a dialog to review it, copy its PGN or delete it (after a
// confirmation).
#pragma once

#include <string>
#include <vector>

#include "common/dict.h"
#include "ui/screen.h"

class Button;
class Label;
class ScrollContainer;
class VBoxContainer;

class GamesScreen : public Screen {
public:
    static constexpr float MAX_WIDTH = 680.0f;
    // Rows per page: a page lays out and scrolls at the cost of a short screen,
    // whatever the size of the archive.
    static constexpr size_t PAGE = 50;
    static constexpr float ROW_H = 96.0f;

    // The row's two lines for an archive entry.
    static std::string row_title(const Dict& entry);
    static std::string row_details(const Dict& entry);

    explicit GamesScreen(Navigator& nav);

    void build() override;
    void resized(Vec2 visible_size) override;
    bool go_back() override;

    // ---- State (tests, the tour, the benchmark) ----
    size_t page() const { return _page; }
    void show_page(size_t page);
    // The ids of the rows shown, top down.
    const std::vector<std::string>& shown_ids() const { return _ids; }
    // Opens the dialog of the shown row `i`.
    void open_row(size_t i);
    void review(const std::string& id);
    void copy_pgn(const std::string& id);
    void delete_game(const std::string& id);

private:
    void _refresh();

    size_t _page = 0;
    std::vector<std::string> _ids;
    Label* _subtitle = nullptr;
    ScrollContainer* _scroll = nullptr;
    VBoxContainer* _list = nullptr;
    Button* _newer = nullptr;
    Button* _older = nullptr;
};

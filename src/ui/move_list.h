// The scrolling record of a game's moves in numbered pairs: move number, White's
// move, Black's move, with the newest move in gold, under the name of the opening
// reached. Rebuilt from scratch on every show_moves; after a rebuild it scrolls to
// the newest move once laid out.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chess.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_label.h"

class MoveList : public ScrollContainer {
public:
    static constexpr float NUMBER_SIZE = 28.0f;
    static constexpr float MOVE_SIZE = 30.0f;
    static constexpr float COLUMN_GAP = 18.0f;
    static constexpr float ROW_GAP = 2.0f;

    explicit MoveList(std::string name = "");
    const char* type_name() const override { return "MoveList"; }

    // `sans`: the game's moves in SAN, in order; `start_fen`: the game's starting
    // position, which gives the first move number and the side that moved first
    // (an unreadable FEN counts as the standard start).
    void show_moves(const std::vector<std::string>& sans, std::string_view start_fen = Chess::START_FEN);
    // The line above the moves ("C60 Ruy Lopez"); hidden while empty.
    void set_opening(const std::string& text);
    // Shows move `index` (0: the first) in gold instead of the newest; -1 none.
    void set_current(int index);
    // The colour of move `index` while it is not the current one (until the next
    // show_moves).
    void set_move_color(int index, Color color);
    // Called with a move's index when it is tapped; the moves take taps only while set.
    std::function<void(int index)> on_move_pressed;
    // Whether a rebuild scrolls to the newest move (the game) or keeps its place.
    bool follow_newest = true;

    // ---- What is shown ----
    GridContainer* grid() const { return _grid; }
    // The cells' texts row by row (number, White's move, Black's move).
    std::vector<std::array<std::string, 3>> rows() const;
    // The label of the newest move (in gold), or null when the list is empty.
    Label* newest() const { return _newest; }
    Label* opening() const { return _opening; }

    static constexpr float OPENING_SIZE = 24.0f;

    // A new size (the window turned or resized) keeps the newest move in view.
    void layout_children() override;

private:
    Vec2 _laid_out_size{-1.0f, -1.0f};
    Label* _opening = nullptr;
    GridContainer* _grid = nullptr;
    std::vector<Label*> _cells;  // the moves' labels in order
    std::vector<Color> _colors;  // their colours when not current
    int _current = -1;
    Label* _newest = nullptr;
};

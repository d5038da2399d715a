// Move list: numbered rows of White's and Black's moves in a three-column grid.
#include "ui/move_list.h"

#include <cstdint>

#include "core/position.h"
#include "platform/ui/ui_root.h"
#include "ui/ui_theme.h"

// Shows a game's moves as labels in a three-column grid and keeps two parallel lists, the played
// moves' labels and their colours, so that one index means the same move in both. show_moves
// empties and refills the grid and the lists; set_move_color and set_current then recolour by
// index without a rebuild. _newest is the gold label, and layout_children scrolls again on a new
// size only while there is one. The constructor makes the opening line, hidden until it has text,
// and the empty grid.
MoveList::MoveList(std::string name) : ScrollContainer(std::move(name)) {
    auto* column = add<VBoxContainer>("Column", ROW_GAP * 3);
    column->h_flags = SizeFlags::EXPAND_FILL;
    _opening = column->add<Label>("", "Opening");
    _opening->add_font_size_override("font_size", OPENING_SIZE);
    _opening->add_color_override("font_color", UiTheme::GOLD_LIGHT);
    _opening->autowrap = true;
    _opening->set_visible(false);
    _grid = column->add<GridContainer>("Moves", 3);
    _grid->h_separation = COLUMN_GAP;
    _grid->v_separation = ROW_GAP;
    _grid->h_flags = SizeFlags::EXPAND_FILL;
}

void MoveList::show_moves(const std::vector<std::string>& sans, std::string_view start_fen) {
    _grid->clear_children();
    // These point to labels of the grid just cleared, so they are reset before anything can use
    // them. _colors goes with _cells because both share one index.
    _newest = nullptr;
    _cells.clear();
    _colors.clear();
    _current = -1;

    int64_t n = 1;
    bool black_first = false;
    if (auto pos = ChessPosition::from_fen(start_fen)) {
        n = pos->fullmove;
        black_first = pos->side == Chess::BLACK;
    }

    auto number = [&](int64_t num) {
        auto* l = _grid->add<Label>(std::to_string(num) + ".");
        l->add_font_size_override("font_size", NUMBER_SIZE);
        l->add_color_override("font_color", UiTheme::with_alpha(UiTheme::TEXT_ON_DARK, 0.55f));
    };
    auto move = [&](const std::string& text) {
        auto* l = _grid->add<Label>(text);
        l->add_font_size_override("font_size", MOVE_SIZE);
        l->add_color_override("font_color", UiTheme::TEXT_ON_DARK);
        l->h_flags = SizeFlags::EXPAND_FILL;
        return l;
    };
    // A played move's cell: tappable when someone listens.
    auto played = [&](const std::string& text) {
        Label* l = move(text);
        // Taken before the push, so it equals the label's place in _cells and the move's place in
        // sans.
        const int index = static_cast<int>(_cells.size());
        _cells.push_back(l);
        _colors.push_back(UiTheme::TEXT_ON_DARK);
        // The handler is attached only if the callback is already set, so on_move_pressed has to
        // be assigned before show_moves. It is tested again on release because it may have been
        // cleared since.
        if (on_move_pressed) {
            l->mouse_filter = MouseFilter::STOP;
            l->on_gui_input = [this, index](const PointerEvent& e) {
                if (e.kind != PointerEvent::RELEASE) return false;
                if (on_move_pressed) on_move_pressed(index);
                return true;
            };
        }
        return l;
    };

    Label* last_move = nullptr;
    size_t i = 0;
    // With Black to move at move 12 the first row is "12.", "…", sans[0]. The dots are made with
    // move, not played, so they get no index and sans[0] stays move 0.
    if (black_first && !sans.empty()) {
        number(n++);
        move("\u2026");
        last_move = played(sans[0]);
        i = 1;
    }
    // Three moves from the standard start give the rows "1." a b and "2." c "". The empty label
    // fills the last row to three cells, without which rows() and the grid would fall out of step
    // when more followed.
    for (; i < sans.size(); i += 2) {
        number(n++);
        last_move = played(sans[i]);
        if (i + 1 < sans.size())
            last_move = played(sans[i + 1]);
        else
            move("");
    }
    if (last_move) {
        last_move->add_color_override("font_color", UiTheme::GOLD_LIGHT);
        _newest = last_move;
    }

    // Once the next layout has sized the rows, and only if still shown, scroll to the end.
    if (!follow_newest) return;
    // The delayed callback uses this, hence lifetime() goes with it. A list that is in no tree has
    // no timers to wait on and scrolls at once.
    if (UiRoot* r = root()) {
        r->timers().after(0.0, lifetime(), [this] {
            if (is_visible_in_tree()) scroll_to_bottom();
        });
    } else {
        scroll_to_bottom();
    }
}

void MoveList::layout_children() {
    // The size is stored first, so a later layout at the same size leaves the reader's scroll
    // position alone. The initial -1 by -1 makes the first layout count as a change.
    if (size() != _laid_out_size) {
        _laid_out_size = size();
        if (_newest) scroll_to_bottom();
    }
    ScrollContainer::layout_children();
}

// An index outside the list is ignored. The colour of the current move is stored but not shown,
// and appears when set_current moves on.
void MoveList::set_move_color(int index, Color color) {
    if (index < 0 || index >= static_cast<int>(_cells.size())) return;
    _colors[static_cast<size_t>(index)] = color;
    if (index != _current) _cells[static_cast<size_t>(index)]->add_color_override("font_color", color);
}

// An index that matches no move, such as -1, returns every label to its stored colour and leaves
// _newest null, so nothing is scrolled into view.
void MoveList::set_current(int index) {
    _current = index;
    for (size_t i = 0; i < _cells.size(); ++i)
        _cells[i]->add_color_override("font_color",
                                      static_cast<int>(i) == index ? UiTheme::GOLD_LIGHT : _colors[i]);
    _newest =
        index >= 0 && index < static_cast<int>(_cells.size()) ? _cells[static_cast<size_t>(index)] : nullptr;
    // The shown move stays in view as the review steps through a long game.
    if (_newest) ensure_visible(_newest);
}

void MoveList::set_opening(const std::string& text) {
    _opening->set_text(text);
    _opening->set_visible(!text.empty());
}

// Reads the grid back three cells at a time, which relies on show_moves filling each row;
// placeholders come out as "…" or an empty text.
std::vector<std::array<std::string, 3>> MoveList::rows() const {
    std::vector<std::array<std::string, 3>> out;
    const auto& cells = _grid->children();
    for (size_t i = 0; i < cells.size(); i += 3) {
        std::array<std::string, 3> row;
        for (size_t k = 0; k < 3 && i + k < cells.size(); ++k) row[k] = cells[i + k]->text_content();
        out.push_back(row);
    }
    return out;
}

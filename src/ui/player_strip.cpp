// Player strip: the king, name and status on the left, the captured pieces and the
// lead on the right, in a box that glows while the player is to move.
#include "ui/player_strip.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/tween.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_root.h"
#include "ui/piece_icon.h"
#include "ui/ui_theme.h"

namespace {

// Both boxes are built on the first call and then shared by every strip. Changing one through the
// returned pointer would change it in all strips, so callers only swap which of the two they use.
std::shared_ptr<StyleBoxFlat> strip_box(bool active) {
    auto make = [](bool on) {
        auto b = std::make_shared<StyleBoxFlat>();
        b->bg_color = on ? UiTheme::with_alpha(Color::hex(0x2c1b0e), 0.92f)
                         : UiTheme::with_alpha(Color::hex(0x1a100a), 0.82f);
        b->border_color = on ? UiTheme::GOLD_LIGHT : UiTheme::with_alpha(UiTheme::GOLD_DARK, 0.6f);
        b->set_border_width_all(on ? 3.0f : 2.0f);
        b->set_corner_radius_all(14.0f);
        b->set_content_margin_all(12.0f);
        b->shadow_color = on ? UiTheme::with_alpha(UiTheme::GOLD, 0.35f) : Color{0, 0, 0, 0};
        b->shadow_size = on ? 10.0f : 0.0f;
        return b;
    };
    static const auto s_idle = make(false), s_active = make(true);
    return active ? s_active : s_idle;
}

// The clock's span: long enough that one restart per span loses nothing visible.
constexpr double CLOCK_SPAN = 60.0;

}  // namespace

PlayerStrip::PlayerStrip(std::string name) : PanelContainer(std::move(name)) {
    set_min_size({0.0f, MIN_HEIGHT});
    add_stylebox_override("panel", strip_box(false));

    auto* row = add<HBoxContainer>("Row", 12.0f);

    _icon = row->add<PieceIcon>(Chess::make_piece(color, Chess::KING), KING_SIZE, "King");
    _icon->v_flags = SizeFlags::SHRINK_CENTER;

    auto* texts = row->add<VBoxContainer>("Texts", 0.0f);
    texts->h_flags = SizeFlags::EXPAND_FILL;
    texts->alignment = BoxContainer::Alignment::CENTER;
    _name = texts->add<Label>("", "Name");
    _name->theme_type_variation = "HeadingLabel";
    _name->add_font_size_override("font_size", 28.0f);
    _name->ellipsis = true;
    _status = texts->add<Label>("", "Status");
    _status->add_font_size_override("font_size", 24.0f);
    _status->add_color_override("font_color", UiTheme::with_alpha(UiTheme::TEXT_ON_DARK, 0.75f));
    _status->ellipsis = true;

    auto* side = row->add<VBoxContainer>("Material", 0.0f);
    side->v_flags = SizeFlags::SHRINK_CENTER;
    // The negative gap lets neighbouring icons overlap: at 34 units wide, each further icon adds
    // only 26 to the row.
    _captured = side->add<HBoxContainer>("Captured", -8.0f);
    _captured->alignment = BoxContainer::Alignment::END;
    _adv = side->add<Label>("", "Advantage");
    _adv->add_font_size_override("font_size", UiTheme::SMALL_FONT_SIZE);
    _adv->add_color_override("font_color", UiTheme::GOLD_LIGHT);
    _adv->h_align = HAlign::RIGHT;
}

PlayerStrip::~PlayerStrip() = default;

// Only the low bit of `c` picks the king's colour, while `color` keeps the value as given.
void PlayerStrip::setup(int c, const std::string& player_name) {
    color = c;
    _icon->set_piece(Chess::make_piece(c & 1, Chess::KING));
    _name->set_text(player_name);
}

void PlayerStrip::set_active(bool active, const std::string& status) {
    _active = active;
    add_stylebox_override("panel", strip_box(active));
    _status->set_text(status);
}

// Replaces all the icons, so pointers taken earlier from captured_icons() no longer name what is
// shown. The stable sort puts higher piece types first and keeps the given order within a type.
void PlayerStrip::set_captured(const std::vector<int>& pieces, int advantage) {
    _captured->clear_children();
    std::vector<int> sorted = pieces;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](int a, int b) { return Chess::piece_type(a) > Chess::piece_type(b); });
    // Eight pieces still get the 34-unit size; the ninth shrinks them all to 26.
    float size = sorted.size() <= 8 ? CAPTURED_SIZE : CAPTURED_SIZE_SMALL;
    for (int p : sorted) _captured->add<PieceIcon>(p, size)->plate = true;
    std::string lead;
    if (advantage > 0) lead.append("+").append(std::to_string(advantage));
    _adv->set_text(lead);
}

// The cast holds because set_captured() puts nothing but PieceIcon objects into this row.
std::vector<PieceIcon*> PlayerStrip::captured_icons() const {
    std::vector<PieceIcon*> out;
    for (const auto& c : _captured->children()) out.push_back(static_cast<PieceIcon*>(c.get()));
    return out;
}

void PlayerStrip::process(double delta) {
    // Written as a negation so that a NaN delta is turned away along with zero and negative ones.
    if (!thinking || !(delta > 0.0)) return;
    // Wrapping keeps the float small enough to add short frame times precisely. 3000 is a multiple
    // of 3, so the wrap goes from three dots to one, as in any other cycle.
    _dots = float(std::fmod(double(_dots) + DOTS_PER_SECOND * delta, 3000.0));
    _show_dots();
}

void PlayerStrip::_show_dots() {
    // With `_dots` at 4.2 the floor is 4, 4 % 3 is 1, and two dots are shown.
    int n = 1 + int(std::floor(_dots)) % 3;
    _status->set_text("Thinking" + std::string(size_t(n), '.'));
}

// `thinking` is a plain field, so a change to it starts or stops the clock only at the next
// layout. The same test starts a new span after the last one has ended.
void PlayerStrip::layout_children() {
    PanelContainer::layout_children();
    if (thinking && !_clock_running) {
        _start_clock();
        _show_dots();
    } else if (!thinking && _clock_running) {
        // The running tween is bound to the old Lifetime, so replacing that ends it.
        _clock_life = std::make_unique<Lifetime>();
        _clock_running = false;
    }
}

// Runs process() on the UI root's frame clock: a linear tween over CLOCK_SPAN seconds
// gives the time gone at every frame, and starts the next span when it ends.
void PlayerStrip::_start_clock() {
    UiRoot* r = root();
    // The flag stays false without a root, so a later layout tries again.
    if (!r) return;
    _clock_running = true;
    _clock_last = 0.0;
    r->tweens()
        .create(*_clock_life)
        .value<float>(
            [this](float f) {
                // The tween gives a fraction of the span, process() wants the time since the last
                // frame: 0.5 is 30 s, and after a frame at 29.98 s the delta is 0.02.
                double t = double(f) * CLOCK_SPAN;
                process(t - _clock_last);
                _clock_last = t;
            },
            0.0f, 1.0f, CLOCK_SPAN)
        .callback([this] { _clock_running = false; });
}

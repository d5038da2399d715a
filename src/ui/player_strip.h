// The bar for one player of the game screen: a king of the player's colour, the
// name, a status line, the pieces the player has captured and the material lead.
// It glows while its player is to move and animates its status ("Thinking" with
// one to three dots) while `thinking` is set. It only displays what it is given.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/chess.h"
#include "platform/ui/ui_containers.h"
#include "platform/ui/ui_label.h"

class PieceIcon;

class PlayerStrip : public PanelContainer {
public:
    static constexpr float MIN_HEIGHT = 96.0f;
    static constexpr float KING_SIZE = 60.0f;
    static constexpr float CAPTURED_SIZE = 34.0f;        // up to 8 captured pieces
    static constexpr float CAPTURED_SIZE_SMALL = 26.0f;  // more than 8
    static constexpr float DOTS_PER_SECOND = 2.5f;

    explicit PlayerStrip(std::string name = "");
    ~PlayerStrip() override;
    const char* type_name() const override { return "PlayerStrip"; }

    // The colour whose player the strip shows (0 White, 1 Black).
    int color = Chess::WHITE;
    // Set while this strip's player is the computer and it is thinking; while set,
    // every frame the status line reads "Thinking" and one, two or three dots.
    bool thinking = false;

    // Shows colour `c`: the king of that colour and the name `player_name`.
    void setup(int c, const std::string& player_name);
    // The active look (glowing) when `active`, else the idle look; the status line
    // becomes `status`.
    void set_active(bool active, const std::string& status);
    // `pieces`: the piece codes this player has captured (any order); `advantage`:
    // the player's material lead in points, shown as "+N" only when above 0.
    void set_captured(const std::vector<int>& pieces, int advantage);

    // Advances the status animation by `delta` seconds. The strip drives this itself
    // from the UI root's frame clock while `thinking` once it has been laid out inside
    // a root (and only then, so that a resting game asks for no frames); call it
    // directly only for a strip outside a root.
    void process(double delta);

    // ---- What is shown (for the game screen, tests and the page state) ----
    bool active() const { return _active; }
    PieceIcon* king_icon() const { return _icon; }
    Label* name_label() const { return _name; }
    Label* status_label() const { return _status; }
    Label* advantage_label() const { return _adv; }
    // The captured pieces' icons, in the order shown.
    std::vector<PieceIcon*> captured_icons() const;
    float dots() const { return _dots; }

    void layout_children() override;

private:
    void _start_clock();
    void _show_dots();

    PieceIcon* _icon = nullptr;
    Label* _name = nullptr;
    Label* _status = nullptr;
    HBoxContainer* _captured = nullptr;
    Label* _adv = nullptr;
    bool _active = false;
    float _dots = 0.0f;
    bool _clock_running = false;
    std::unique_ptr<Lifetime> _clock_life = std::make_unique<Lifetime>();  // replaced to stop the clock
    double _clock_last = 0.0;
};

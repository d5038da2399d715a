// The page bridge (web_bridge.h).
#include "web_bridge/web_bridge.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

#include "app/app.h"
#include "core/chess.h"
#include "game/game_session.h"
#include "main/main.h"
#include "persist/saved_game.h"
#include "persist/storage.h"
#include "platform/os/os_services.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_root.h"
#include "ui/dialog.h"
#include "view/board_view.h"

namespace {

int64_t rounded(float v) {
    if (!std::isfinite(v)) return 0;
    return int64_t(std::lround(double(v)));
}

// Depth first in interface order: buttons shown (with every container) and enabled,
// each as much of it as shows inside `clip` (the controls that clip their children,
// a scroll container's page for one), none with nothing showing; every dialog
// whether shown or not; and the least font size (UI units) of the text that shows.
void collect(const Control& c, bool shown, Rect2 clip, float scale, Dict& buttons, Dict& dialogs,
             float& least_text) {
    for (const auto& child_ptr : c.children()) {
        const Control& child = *child_ptr;
        // Going, as far as the interface is concerned (a dialog that has closed).
        if (child.is_queued_for_deletion()) continue;
        const bool child_shown = shown && child.visible();
        if (dynamic_cast<const Dialog*>(&child)) dialogs.push_back(child.name());
        if (child_shown && child.modulate.a > 0.0f && !child.text_content().empty()) {
            const Rect2 r = child.rect().intersection(clip);
            if (r.w > 0.0f && r.h > 0.0f) least_text = std::min(least_text, child.theme_font_size());
        }
        if (child_shown) {
            if (auto* b = dynamic_cast<const Button*>(&child); b && !b->disabled()) {
                const Rect2 r = b->rect().intersection(clip);
                const int64_t w = rounded(r.w * scale), h = rounded(r.h * scale);
                if (w > 0 && h > 0)
                    buttons.push_back(
                        Dict{{"name", b->name()},
                             {"text", b->text()},
                             {"pressed", b->is_pressed()},
                             {"rect", Dict::array({rounded(r.x * scale), rounded(r.y * scale), w, h})}});
            }
        }
        const Rect2 inner = child.clip_contents ? clip.intersection(child.rect()) : clip;
        collect(child, child_shown, inner, scale, buttons, dialogs, least_text);
    }
}

}  // namespace

// The statistics' figures are a function of the stored summaries alone; a copy of
// those says whether the figures computed last time still hold.
struct WebBridge::StatsCache {
    Dict games;
    Dict part;
};

WebBridge::WebBridge(Main& main)
    : WebBridge(main.session, *main.board, main.layer, [&main] { return main.screen_name(); }) {
    _main = &main;
}

WebBridge::WebBridge(GameSession& session, BoardView& board, UiRoot& ui,
                     std::function<std::string()> screen_name)
    : _session(session), _board(board), _ui(ui), _screen_name(std::move(screen_name)) {}

WebBridge::~WebBridge() = default;

void WebBridge::start() {
    if (_started) return;
    _started = true;
    _accum = 0.0;
    _run(READY_SCRIPT);
}

void WebBridge::update(double delta) {
    if (!_started) return;
    // Words for a screen reader go out at once, into the page's live region.
    if (Os::announcement_count() != _announced) {
        _announced = Os::announcement_count();
        if (_publishing_enabled())
            _run("window.torvaneAnnounce && torvaneAnnounce(" +
                 Dict(Os::last_announcement()).dump(-1, ' ', false, Dict::error_handler_t::replace) + ");");
    }
    if (std::isfinite(delta) && delta > 0.0) _accum += delta;
    if (_accum < PERIOD) return;
    _accum = 0.0;
    ++_publications;
    if (_publishing_enabled()) _run(state_script());
}

bool WebBridge::_publishing_enabled() const {
#if defined(__EMSCRIPTEN__)
    return true;
#else
    return bool(_sink);
#endif
}

void WebBridge::_run(const std::string& script) {
    if (_sink) {
        _sink(script);
        return;
    }
    Os::run_script(script);
}

std::string WebBridge::state_script() {
    // Text that isn't UTF-8 can't be written as JSON; it is replaced rather than
    // ending the program (a throw aborts in the browser build).
    return "window.torvaneState = " + state().dump(-1, ' ', false, Dict::error_handler_t::replace) + ";";
}

Dict WebBridge::_stats_part() {
    App* app = App::get();
    if (!app) return Dict{{"overall", Dict::object()}, {"local", Dict::object()}, {"games", 0}};
    const Dict& games = app->stats.games;
    if (!_stats_cache || _stats_cache->games != games) {
        auto cache = std::make_unique<StatsCache>();
        cache->games = games;
        cache->part = Dict{{"overall", app->stats.compute("overall")},
                           {"local", app->stats.compute("local")},
                           {"games", games.is_array() ? int64_t(games.size()) : int64_t(0)}};
        _stats_cache = std::move(cache);
    }
    return _stats_cache->part;
}

bool WebBridge::_saved_game_present() {
    // The saved game as the app last wrote or read it: no file is read for it here.
    return SavedGame::exists();
}

Dict WebBridge::state() {
    // Rectangles as the next frame shows them: a change of the window or of the
    // interface since the last frame's layout is laid out first.
    _ui.layout();
    const float scale = _ui.scale();

    Dict squares = Dict::object();
    for (int sq = 0; sq < 64; ++sq) {
        Vec2 p = _board.square_to_screen(sq);
        squares[Chess::square_name(sq)] = Dict::array({rounded(p.x * scale), rounded(p.y * scale)});
    }

    Dict buttons = Dict::array(), dialogs = Dict::array();
    float least_text = std::numeric_limits<float>::infinity();
    collect(_ui.top(), _ui.top().visible(), _ui.top().rect(), scale, buttons, dialogs, least_text);

    const std::string screen = _screen_name ? _screen_name() : std::string();
    const ChessGame& game = _session.game;
    const bool ai = _session.mode == GameSession::MODE_AI;
    // Only a game on the game screen is being played; elsewhere no one is to move.
    const bool playing = screen == "game" && !game.is_over();

    Dict moves = Dict::array();
    for (const std::string& san : game.san) moves.push_back(san);

    App* app = App::get();
    Dict state = Dict::object();
    state["version"] = App::version();
    state["screen"] = screen;
    state["dialogs"] = std::move(dialogs);
    state["buttons"] = std::move(buttons);
    state["fen"] = game.fen();
    state["moves"] = std::move(moves);
    state["result"] = game.result;
    state["reason"] = game.reason;
    state["mode"] = _session.mode;
    state["difficulty"] = ai ? _session.difficulty : std::string();
    state["humanColor"] = ai ? _session.human_color : 0;
    state["humanTurn"] = playing && _session.is_human_turn();
    state["thinking"] = playing && _session.is_computer_thinking();
    state["canUndo"] = _session.can_undo();
    state["window"] = Dict::array({_ui.window_width(), _ui.window_height()});
    // The smallest text that shows, in window pixels to a tenth (0 with none).
    state["smallestText"] =
        std::isfinite(least_text) ? double(std::lround(double(least_text * scale) * 10.0)) / 10.0 : 0.0;
    state["sceneScale"] = _main ? double(_main->scene_scale()) : 1.0;
    state["squares"] = std::move(squares);
    state["settings"] = app ? app->settings.data : Dict::object();
    state["stats"] = _stats_part();
    state["savedGame"] = _saved_game_present();
    return state;
}

#include "main/main.h"

#include <algorithm>

#include "app/app.h"
#include "common/clock.h"
#include "common/log.h"
#include "core/position.h"
#include "persist/saved_game.h"
#include "platform/gl/gl_canvas.h"
#include "platform/os/os_services.h"
#include "platform/scene/renderer.h"
#include "platform/scene/texture.h"
#include "platform/window/app_loop.h"
#include "platform/window/window.h"
#include "ui/dialog.h"
#include "ui/save_notice.h"
#include "ui/screen.h"
#include "ui/ui_theme.h"
#include "view/board_view.h"
#include "web_bridge/web_bridge.h"

namespace {

bool setting_bool(const char* key, bool fallback) {
    const Dict v = App::get()->setting(key);
    return v.is_boolean() ? v.get<bool>() : fallback;
}

std::string setting_text(const char* key, const std::string& fallback) {
    const Dict v = App::get()->setting(key);
    return v.is_string() ? v.get<std::string>() : fallback;
}

}  // namespace

// ---- Start ----

Main::Main(Window& window) : _window(window) {
    // 1. The window's close request and the back request come to handle_event as
    // events; the loop never quits by itself, so both are answered here.

    // 2. The board, showing the starting position, taking no input.
    board = scene.root().add<BoardView>();
    board->name = "Board";
    _set_window_size(window.width(), window.height());
    board->attach(scene, layer.visible_size());
    board->sync(ChessPosition::start());
    board->input_enabled = false;
    _links += layer.unhandled_pointer.connect([this](const PointerEvent& e) { _on_unhandled_pointer(e); });
    // The focused control's label for a screen reader.
    _links += layer.focus_changed.connect([](Control* c) {
        const std::string text = c->text_content();
        Os::announce(text.empty() ? c->name() : text);
    });
    // A screen's own use of the arrows first, while no dialog is open over it.
    layer.key_filter = [this](const InputEvent& e) {
        return screen && !Dialog::topmost(screen) && screen->on_key(e);
    };

    // 3. The session ("Session") exists with Main; no game runs yet.

    // 4. The UI root with the app's theme.
    ui = layer.top().add<Control>("UI");
    ui->set_full_rect();
    ui->mouse_filter = MouseFilter::IGNORE;
    ui->theme = UiTheme::get_theme();
    layer.set_theme(ui->theme);

    // 5. The vignette, when its image exists.
    const std::string vignette_path = UiTheme::asset_path("textures/vignette.png");
    if (auto image = vignette_path.empty() ? nullptr : Texture::load(vignette_path)) {
        auto* v = ui->add<TextureRect>(image, "Vignette");
        v->set_full_rect();
        v->stretch = TextureRect::Stretch::SCALE;
        v->mouse_filter = MouseFilter::IGNORE;
        v->modulate.a = VIGNETTE_OPACITY;
        vignette = v;
    }

    // 6. The dimmer.
    dim = ui->add<ColorRect>(UiTheme::with_alpha(DIM_COLOR, DIM_ALPHA), "Dimmer");
    dim->set_full_rect();
    dim->mouse_filter = MouseFilter::IGNORE;

    // 7. The board follows the view settings.
    _links +=
        App::get()->settings_changed.connect([this](const std::string& key) { _apply_view_settings(key); });
    _apply_view_settings("");

    // Drawing: the GL renderer and canvas when there is a context; headless draws
    // nothing but still builds the UI's draw list.
    _renderer = make_renderer(window);
    if (window.has_gl()) {
        _gl_canvas = std::make_unique<GlCanvas>();
        if (!_gl_canvas->init()) _gl_canvas.reset();
    }

    // 8. The page bridge, in a browser.
#ifdef __EMSCRIPTEN__
    web = std::make_unique<WebBridge>(*this);
    web->start();
#endif

    // 9. The main menu.
    show_screen(ScreenKey::MENU);

    // 10. Over everything: what saving tells the player, and a folder held by another
    // Torvane, where this one only offers to quit.
    save_notice = layer.top().add<SaveNotice>([this] { _save_and_quit(); });
    save_notice->update(0.0);
}

Main::~Main() {
    // Screens and dialogs go before the session and the board they listen to.
    if (ui) ui->clear_children();
    screen = nullptr;
    web.reset();
}

void Main::_set_window_size(int width, int height) {
    // The ratio too: a page's zoom changes it along with the size.
    layer.set_pixel_ratio(_window.pixel_ratio());
    layer.set_window_size(width, height);
    Os::set_window_size(width, height);
    if (board) board->set_viewport_size(layer.visible_size());
    if (board && screen_key() != ScreenKey::GAME) _fit_board_to_window();
}

void Main::_fit_board_to_window() {
    const Vec2 v = layer.visible_size();
    board->fit_to_rect(Rect2(0.0f, 0.0f, v.x, v.y));
}

// ---- View settings ----

void Main::_apply_view_settings(const std::string&) {
    board->set_camera_mode(setting_text("camera", "angled"));
    board->set_show_coordinates(setting_bool("show_coordinates", true));
    board->animations = setting_bool("animations", true);
    board->show_legal_moves = setting_bool("show_legal_moves", true);
    board->show_last_move = setting_bool("show_last_move", true);
    board->set_last_move(screen_key() == ScreenKey::GAME ? session.game.last_move() : 0);
}

// ---- Navigation ----

std::string Main::screen_name() const {
    return _screen_entry ? _screen_entry->text : "";
}

void Main::show_screen(ScreenKey key) {
    // 1. Not a screen: the saved game.
    if (key == ScreenKey::GAME_RESUME) {
        continue_game();
        return;
    }
    const ScreenEntry* entry = screen_entry(key);
    if (!entry) {
        warn("screens", "no screen is registered for key " + std::to_string(int(key)));
        return;
    }
    // 2. Off with the old screen (its own leaving steps run here).
    const bool was_game = screen_key() == ScreenKey::GAME;
    if (screen) {
        screen->leaving();
        std::unique_ptr<Control> old = ui->remove_child(screen);
        screen = nullptr;
        old.reset();
    }
    // 3. Leaving the game for another screen.
    if (was_game && key != ScreenKey::GAME) _leave_game();
    // 4. The main menu is where the settings lead back to by default.
    if (key == ScreenKey::MENU) _settings_return = ScreenKey::MENU;
    // 5. The new screen, on top of the UI root.
    _screen_entry = entry;
    std::unique_ptr<Screen> made = entry->make({*this, session, *board});
    made->set_name(entry->node);
    screen = ui->add_child(std::move(made));
    screen->build();
    // 6. The dimmer: clear over the game, dark elsewhere.
    const float target = key == ScreenKey::GAME ? 0.0f : DIM_ALPHA;
    const uint64_t gen = ++_dim_generation;
    layer.tweens()
        .create(dim->lifetime())
        .value<float>(
            [this, gen](float a) {
                if (gen == _dim_generation) dim->color.a = a;
            },
            dim->color.a, target, DIM_SECONDS);
    // 7. The game screen fits the board itself.
    if (key != ScreenKey::GAME) _fit_board_to_window();
    layer.layout();
}

void Main::show_settings_from_game() {
    SavedGame::save(session);
    // A finished game leaves nothing to resume: the way back then leads to the menu.
    _settings_return = SavedGame::exists() ? ScreenKey::GAME_RESUME : ScreenKey::MENU;
    // Leaving the game screen sets the board up afresh: the game goes back behind
    // the settings, as it was seen.
    const bool white_bottom = board->white_bottom;
    const std::array<int32_t, 64> shown = session.game.pos.board;
    const int32_t last = session.game.last_move();
    show_screen(ScreenKey::SETTINGS);
    board->sync(shown);
    board->set_last_move(last);
    board->set_orientation(white_bottom);
}

void Main::_leave_game() {
    // 1. An unfinished game with its players is kept.
    if (!session.game.is_over() && session.controllers[0] && session.controllers[1]) SavedGame::save(session);
    // 2. No game runs any more.
    session.stop();
    // 3. The board as at start.
    board->input_enabled = false;
    board->set_selection(-1, {});
    board->set_check(-1);
    board->set_last_move(0);
    board->set_orientation(true);
    board->sync(ChessPosition::start());
}

void Main::_confirm_replace(std::function<void()> then) {
    if (SavedGame::exists() && screen) {
        Dialog::confirm(
            screen, "Start a New Game?",
            "Your game in progress will be discarded. Unfinished games don't count in your statistics.",
            "Start New Game", [then = std::move(then)] {
                SavedGame::clear();
                then();
            });
        return;
    }
    then();
}

void Main::start_ai_game(const std::string& level, int color) {
    _confirm_replace([this, level, color] {
        session.start_ai_game(level, color);
        _enter_game();
    });
}

void Main::start_local_game() {
    _confirm_replace([this] {
        session.start_local_game();
        _enter_game();
    });
}

void Main::continue_game() {
    const Dict record = SavedGame::load_data();
    if (record.empty() || !session.restore(record)) {
        SavedGame::clear();
        // The settings' way back led here: from now on it leads to the menu, so the
        // player is never held on the settings screen by a game that can't return.
        if (_settings_return == ScreenKey::GAME_RESUME) _settings_return = ScreenKey::MENU;
        // The main menu offered the game: shown anew, it no longer does.
        if (_screen_entry && screen_key() == ScreenKey::MENU) show_screen(ScreenKey::MENU);
        if (screen)
            Dialog::open(screen, "No Saved Game", "The saved game couldn't be restored.",
                         {{"OK", nullptr, ""}});
        return;
    }
    _enter_game();
}

void Main::_enter_game() {
    _settings_return = ScreenKey::MENU;
    if (App::get()->audio) App::get()->audio->start_music();
    SavedGame::save(session);
    show_screen(ScreenKey::GAME);
}

void Main::_go_back() {
    // The topmost dialog first, as its Cancel (Resume, Close) would; one without
    // such a button stays, and nothing opens over it.
    if (Dialog* top = Dialog::topmost(screen)) {
        top->dismiss();
        return;
    }
    if (screen && screen->go_back()) return;
    if (screen_key() != ScreenKey::MENU) return;
    // On the desktop a stray Escape must not end the program: it asks first. The
    // back request of a phone or a browser page leaves at once, as there it should.
    if (!App::is_web() && !Os::is_mobile()) {
        Dialog::confirm(screen, "Quit " + App::app_name() + "?", "Your settings and statistics are kept.",
                        "Quit", [this] { _save_and_quit(); })
            ->set_name("QuitDialog");
        return;
    }
    _save_and_quit();
}

void Main::_save_now() {
    if (screen_key() != ScreenKey::GAME || session.game.is_over()) return;
    if (!session.controllers[0] || !session.controllers[1]) return;
    SavedGame::save(session);
}

void Main::_save_and_quit() {
    _save_now();
    if (_quit) return;
    _quit = true;
    if (on_quit) on_quit();
}

// ---- Input ----

void Main::handle_event(const InputEvent& event) {
    switch (event.type) {
        case EventType::RESIZED:
            _set_window_size(event.width, event.height);
            break;
        case EventType::CLOSE_REQUEST:
            _save_and_quit();
            break;
        case EventType::BACK_REQUEST:
        case EventType::KEY_ESCAPE:
            _go_back();
            break;
        case EventType::PAUSE:
        case EventType::FOCUS_LOST:
            _save_now();
            session.paused = true;
            break;
        case EventType::RESUME:
        case EventType::FOCUS_GAINED:
            session.paused = false;
            break;
        default:
            if (event.is_pointer() || event.is_key()) layer.feed(event);  // typed text: the game screen
            break;
    }
}

void Main::_on_unhandled_pointer(const PointerEvent& e) {
    switch (e.kind) {
        case PointerEvent::PRESS:
            // A press that neither a control nor a square took starts the music.
            if (!board->pointer_pressed(e.position) && App::get()->audio) App::get()->audio->start_music();
            break;
        case PointerEvent::MOTION:
            board->pointer_moved(e.position);
            break;
        case PointerEvent::RELEASE:
        case PointerEvent::CANCEL:
            board->pointer_released(e.position);
            break;
        case PointerEvent::WHEEL:
            break;
    }
}

// ---- The frame ----

void Main::frame(double delta) {
    process(delta);
    draw();
}

void Main::loop_frame(AppLoop& loop, double delta) {
    if (loop.gl_restored()) _restore_gl();
    if (loop.draw_requested()) request_draw();
    // The time since the last frame began is that frame's cost when it drew: less
    // the computer's thinking in it, which takes a share of slow frames too.
    const bool followed_a_drawn_frame = _drew;
    const double thinking = _session_seconds;
    frame(delta);
    if (!_drew) loop.skip_present();
    if (App::is_web() && _renderer && followed_a_drawn_frame) {
        // Where the page has few buffer pixels per page pixel, not much below one of them.
        _scale.set_lowest(std::clamp(0.7f / std::max(_window.pixel_ratio(), 0.1f), 0.5f, 1.0f));
        _scale.add_frame(delta - thinking);
        _renderer->set_scene_scale(_scale.scale());
    }
}

float Main::scene_scale() const {
    return _renderer ? _renderer->scene_scale() : 1.0f;
}

void Main::_restore_gl() {
    // Every GPU object went with the lost context; the scene and the draw list still
    // hold everything they were made from.
    const bool renderer_ok = !_renderer || _renderer->restore();
    const bool canvas_ok = !_gl_canvas || _gl_canvas->restore();
    if (!renderer_ok || !canvas_ok) {
        warn("GL", "the restored context can't build the shaders");
        // The page then asks for a reload, as when the browser keeps the context.
        Os::run_script("window.torvaneViewLost && torvaneViewLost();");
    }
    request_draw();
}

void Main::process(double delta) {
    // A request to end from outside (SIGTERM, SIGHUP, Ctrl-C) is the close request.
    if (Os::take_quit_signal()) _save_and_quit();
    // The setting holds for a game under way too.
    session.set_computer_moves_at_once(App::get()->setting("computer_moves_at_once") == Dict(true));
    const int64_t session_start = Clock::monotonic_usec();
    session.process(delta);
    _session_seconds = double(Clock::monotonic_usec() - session_start) * 1e-6;
    layer.process(delta);
    scene.process(delta);
    if (screen) screen->process(delta);
    if (save_notice) save_notice->update(delta);
    // The music is streamed: each frame decodes the next blocks ahead.
    if (App::get()->audio) App::get()->audio->process(delta);
    if (web) web->update(delta);
    App::get()->end_of_update();
}

void Main::draw() {
    // 1. The UI's draw list and the scene's fingerprint, cheap to make every frame.
    layer.draw(_canvas);
    const uint64_t scene_now =
        scene.fingerprint() ^ (uint64_t(uint32_t(_window.width())) << 32 | uint32_t(_window.height()));
    // 2. Nothing visible changed: the picture on screen stays.
    _drew = _draw_requested || scene_now != _shown_scene || !_canvas.same_list(_shown);
    _draw_requested = false;
    if (!_drew) return;
    if (_window.gl_lost()) {
        // Nothing to draw into until the browser gives the context back, which asks
        // for the picture anew.
        _drew = false;
        return;
    }
    _shown_scene = scene_now;
    _shown = _canvas;
    // 3. The picture.
    if (_renderer) _renderer->draw(scene, _window.width(), _window.height());
    if (_gl_canvas) _gl_canvas->draw(_canvas);
}

double Main::next_due() {
    constexpr double NOW = 0.0;
    constexpr double SOUND_STEP = 0.05;  // half a block of streamed sound
    if (layer.tweens().count() > 0 || board->is_moving()) return NOW;
    if (screen && screen->working()) return NOW;
    const PlayerController* turn = session.current_controller();
    if (!session.paused && !session.game.is_over() && session.controllers[0] && session.controllers[1] &&
        turn && turn->kind() == "computer")
        return NOW;
    double due = layer.timers().next_due();
    if (App::get()->audio && App::get()->audio->playing()) due = std::min(due, SOUND_STEP);
    if (save_notice) due = std::min(due, save_notice->next_due());
    return due;
}

// The root of the running app, made once after App is up: it owns the 3D board
// view, the one game session and the UI root on which exactly one screen is shown
// at a time, made from its row in the screen table (ui/screens.h). It is the
// screens' Navigator and the only place that switches screens, starts, continues
// and leaves games, answers the back request and Escape, and saves the game in
// progress when the app is paused, loses focus or is closed. It also drives the
// frame: input, process, layout, the 3D scene, the UI.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/signal.h"
#include "game/game_session.h"
#include "platform/canvas/canvas.h"
#include "platform/scene/render_scale.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui_rects.h"
#include "platform/ui/ui_root.h"
#include "platform/window/events.h"
#include "ui/navigator.h"
#include "ui/screens.h"

class AppLoop;
class BoardView;
class GlCanvas;
class Renderer;
class SaveNotice;
class Screen;
class WebBridge;
class Window;

class Main : public Navigator {
public:
    // Alpha of the dimmer over every screen but the game screen.
    static constexpr float DIM_ALPHA = 0.72f;
    static constexpr float DIM_SECONDS = 0.25f;
    static constexpr Color DIM_COLOR{0.04f, 0.025f, 0.015f, 1.0f};
    static constexpr float VIGNETTE_OPACITY = 0.75f;

    // Runs the start sequence: the board (starting position, input off), the
    // session, the UI root with the theme, the vignette and the dimmer, the view
    // settings, the page bridge (web builds), then the main menu. App must be
    // started. `window` gives the size, the GL context (or none, headless) and
    // stays alive as long as Main.
    explicit Main(Window& window);
    ~Main() override;
    Main(const Main&) = delete;
    Main& operator=(const Main&) = delete;

    // ---- Fields (read by the page bridge, the tour and tests) ----
    Scene scene;                        // holds the board; its camera is the board's
    BoardView* board = nullptr;         // "Board": lives as long as Main
    GameSession session;                // "Session": reused by every game
    UiRoot layer;                       // the UI layer over the 3D view: input, units, tweens, timers
    Control* ui = nullptr;              // "UI": the theme's holder; vignette, dimmer, then the screen
    Control* vignette = nullptr;        // null when its image is missing
    ColorRect* dim = nullptr;           // "Dimmer"
    Screen* screen = nullptr;           // the current screen, owned by `ui`
    SaveNotice* save_notice = nullptr;  // "SaveNotice": over the UI, what saving tells the player
    std::unique_ptr<WebBridge> web;     // web builds only

    // The current screen's key text ("menu", "new_game", ...); "" before the first.
    std::string screen_name() const;
    // The current screen's key; MENU before the first.
    ScreenKey screen_key() const { return _screen_entry ? _screen_entry->key : ScreenKey::MENU; }

    // ---- Navigator (what the screens call) ----
    void show_screen(ScreenKey key) override;
    void start_ai_game(const std::string& level, int color) override;
    void start_local_game() override;
    void continue_game() override;
    void show_settings_from_game() override;
    ScreenKey settings_return() const override { return _settings_return; }

    // ---- The frame (AppLoop's on_event and on_frame) ----
    void handle_event(const InputEvent& event);
    // process(delta), then draw().
    void frame(double delta);
    // One frame of `loop`: draws when the loop asks for it or the picture changed,
    // and tells the loop when there is nothing new to show. After a lost GL context
    // was given back it first makes the GPU objects again. In the browser the drawn
    // frames' times choose the 3D view's scale (RenderScale).
    void loop_frame(AppLoop& loop, double delta);
    // The session, the UI's timers and tweens, the board's animations, the audio,
    // the page bridge.
    void process(double delta);
    // Layout and the UI's draw list (which tests and benchmarks read), then, when
    // the picture changed since the last one shown or a draw was requested, the 3D
    // scene and the UI through GL (when there is a context).
    void draw();
    // Whether the last draw() drew a new picture (else the last one still holds).
    bool drew() const { return _drew; }
    // The next draw() draws even if nothing changed (a lost picture, a screenshot).
    void request_draw() { _draw_requested = true; }
    // Seconds until the next frame is needed if nothing arrives: 0 while anything
    // moves (tweens, the board's animations, the computer's turn) or the screen is
    // working (Screen::working), else until the
    // first timer or the next block of sound. The frame loop rests until then.
    double next_due();
    const Canvas& canvas() const { return _canvas; }
    // The share of each side of the window the 3D view is drawn at (1 natively: the
    // browser's slow frames lower it; the interface keeps every pixel).
    float scene_scale() const;

    // ---- Quitting ----
    // Called once by _save_and_quit (the program ends its loop there).
    std::function<void()> on_quit;
    bool quit_requested() const { return _quit; }

    // The window's visible size in UI units.
    Vec2 visible_size() const { return layer.visible_size(); }
    Window& window() { return _window; }

private:
    void _apply_view_settings(const std::string& key);
    void _leave_game();
    void _confirm_replace(std::function<void()> then);
    void _enter_game();
    void _go_back();
    void _save_now();
    void _save_and_quit();
    void _set_window_size(int width, int height);
    void _on_unhandled_pointer(const PointerEvent& event);
    void _fit_board_to_window();
    void _restore_gl();

    Window& _window;
    std::unique_ptr<Renderer> _renderer;
    std::unique_ptr<GlCanvas> _gl_canvas;
    Canvas _canvas;
    Canvas _shown;  // the draw list of the picture on screen
    uint64_t _shown_scene = 0;
    bool _drew = false;
    bool _draw_requested = true;
    RenderScale _scale;             // the browser's: from the drawn frames' times
    double _session_seconds = 0.0;  // the last process()'s time in the session (the computer's thinking)
    Connections _links;
    const ScreenEntry* _screen_entry = nullptr;  // the current screen's row; null before the first
    ScreenKey _settings_return = ScreenKey::MENU;
    uint64_t _dim_generation = 0;  // the dimmer follows only its newest fade
    bool _quit = false;
};

// The 3D board: table, wooden board with frame, gold inlay and coordinates, the
// pieces with their move animations, the square highlights, the lights and the
// camera that fits the board into a screen rectangle and turns pointer input into
// squares. It knows no rules: it shows what it is told and reports squares.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/signal.h"
#include "platform/anim/timer.h"
#include "platform/anim/tween.h"
#include "platform/canvas/canvas.h"
#include "platform/math/camera.h"
#include "platform/math/math3d.h"
#include "platform/scene/material.h"
#include "platform/scene/mesh.h"
#include "platform/scene/scene.h"

class ChessPosition;

// A Group node: add it to the scene's root (or keep it alone in tests) and call
// attach() with the scene so that its camera and environment are used. Scene::process
// advances its animations; tests may call process() themselves.
class BoardView : public Group {
public:
    // ---- Board space ----
    static constexpr float FRAME_W = 0.62f;
    // Centre of a square on the playing surface: a1 (-3.5, 0, 3.5), h8 (3.5, 0, -3.5).
    static Vec3 square_center(int sq);

    // ---- Colours that carry meaning (hex RGB) ----
    static constexpr uint32_t IVORY = 0xd4c4a2;
    static constexpr uint32_t EBONY = 0x2c2420;
    static constexpr uint32_t GOLD = 0xc9a14a;
    static constexpr uint32_t LIGHT_SQ = 0xd9b98a;
    static constexpr uint32_t DARK_SQ = 0x6b4226;
    static constexpr uint32_t FRAME = 0x3a2415;
    static constexpr Color PREMOVE_FROM{0.25f, 0.5f, 0.95f, 0.45f};
    static constexpr Color PREMOVE_TO{0.25f, 0.5f, 0.95f, 0.6f};

    // ---- Lights, as seen from White's side (they turn with the camera) ----
    static constexpr Vec3 KEY_LIGHT_DIR{-0.265f, -0.848f, -0.459f};
    static constexpr Vec3 FILL_LIGHT_DIR{0.280f, -0.574f, 0.770f};

    // ---- Camera constants ----
    static constexpr float PITCH_ANGLED = 54.0f;
    static constexpr float PITCH_TOP = 76.0f;
    // The steepest the angled camera looks to fill a tall rectangle (a phone upright).
    static constexpr float PITCH_TALL_MAX = 72.0f;
    static constexpr float FOV = 32.0f;
    static constexpr float NEAR = 0.5f;
    static constexpr float FAR = 200.0f;
    static constexpr float DRAG_THRESHOLD = 14.0f;
    // How far a castling rook swings out of its rank to pass the king.
    static constexpr float ROOK_ARC = 0.8f;
    // PITCH by camera mode name; -1 for a name that is no mode.
    static float PITCH(const std::string& mode);

    // `asset_dir` holds textures/ and fonts/; empty finds "assets" next to the working
    // directory, at the file system root (browser) or in the source tree.
    explicit BoardView(std::string asset_dir = "");
    ~BoardView() override;

    // ---- Fields read and set by the game screen and the root node ----
    bool animations = true;        // moves, lifts and swings animate; false: at once
    float anim_speed = 1.0f;       // divisor of the move, rook and capture durations
    bool show_last_move = true;    // takes effect at the next highlight refresh
    bool show_legal_moves = true;  // takes effect at the next highlight refresh
    bool input_enabled = true;
    bool drag_enabled = true;
    Camera camera;
    std::string camera_mode = "angled";
    bool white_bottom = true;

    // Labels shown or hidden at once.
    void set_show_coordinates(bool show);
    bool show_coordinates() const { return _show_coordinates; }

    // ---- Events ----
    Signal<> animation_finished;     // a shown move is complete (at once without animation)
    Signal<int> square_pressed;      // a press no UI control took landed on a square
    Signal<int, int> drag_released;  // a dragged piece from, dropped over (-1 off the board)

    // ---- Scene ----
    // Makes the view's camera the scene's camera, sets the environment, remembers
    // the viewport (UI units) and fits once.
    void attach(Scene& scene, Vec2 viewport);
    // The viewport's size changed (UI units): refit.
    void set_viewport_size(Vec2 viewport);
    Vec2 viewport_size() const { return _viewport; }
    // Advances the move animations, lifts and the board's swing.
    void process(double delta) override;

    // ---- Position and moves ----
    void sync(const ChessPosition& pos);
    void sync(const std::array<int32_t, 64>& board);
    // The piece code shown on `sq` once running animations end; 0 for none.
    int piece_at(int sq) const;
    // Shows move `m` of the piece `moving_piece` (its code before the move), taking
    // `captured_piece` (0 for none). Answers the mover's animation time in seconds,
    // 0.0 without animation or when no piece is shown on the origin.
    float animate_move(int32_t m, int captured_piece, int moving_piece);
    bool is_animating() const;
    // Any piece or the camera moving (a move, a lift, a swing): frames are due.
    bool is_moving() const;

    // ---- Highlights ----
    // Selects and raises the piece on `sq` and marks `targets` ([square, is_capture],
    // each square once); set_selection(-1, {}) clears.
    void set_selection(int sq, const std::vector<std::pair<int, bool>>& targets);
    void set_check(int sq);         // -1 clears
    void set_last_move(int32_t m);  // 0 clears
    // Marks a move queued to be played when the turn comes (-1, -1 clears).
    void set_premove(int from, int to);
    std::pair<int, int> premove() const { return _premove; }
    int selected() const { return _selected; }

    // ---- Camera, fitting and picking ----
    void set_camera_mode(const std::string& mode);
    void set_orientation(bool white_at_bottom, bool animate = false);
    // A rectangle 10 units wide or narrower stands for the whole viewport.
    void fit_to_rect(Rect2 rect);
    // On: the angled camera looks more from above (up to PITCH_TALL_MAX) where the
    // board would not fill a tall rectangle's height (the game's upright layout).
    void set_fill_tall(bool on);
    Vec2 square_to_screen(int sq) const;
    int square_at(Vec2 screen) const;
    float yaw() const { return _yaw; }

    // ---- Pointer input (UI units, only what no UI control took) ----
    // Each answers true when the view took the event (nothing else should act on it).
    bool pointer_pressed(Vec2 pos);
    bool pointer_moved(Vec2 pos);
    bool pointer_released(Vec2 pos);
    bool is_dragging() const { return _dragging; }

    // ---- Looking inside (tests, benchmarks, the page bridge) ----
    // The holder node of the piece recorded on `sq`, null for none.
    Node* piece_node(int sq) const;
    // Highlight quads in use, in drawing order: square, kind and colour.
    struct Mark {
        int square;
        int kind;
        Color color;
    };
    const std::vector<Mark>& marks() const { return _marks; }
    int highlight_pool_size() const { return int(_hl_pool.size()); }
    // Materials and meshes this view has made so far (a refresh, sync or move after
    // the first position makes none while the pool and caches suffice).
    int materials_made() const { return _materials_made; }
    int meshes_made() const { return _meshes_made; }
    const std::vector<Label3D*>& coordinate_labels() const { return _coord_labels; }

    // ---- Pure helpers ----
    // The square where the ray meets y = 0, or -1.
    static int plane_square(Vec3 o, Vec3 d);

private:
    // What a move does to the pieces shown, once the maps describe the position after it.
    struct ShownMove {
        Node* mover = nullptr;  // null: no piece was shown on the origin
        Node* victim = nullptr;
        Node* rook = nullptr;
        int from = -1, to = -1, victim_sq = -1, rook_from = -1, rook_to = -1;
        int shown = 0;  // the mover's code on arrival (the promoted piece)
        bool promotes = false;
    };

    // Building.
    std::string _asset(const std::string& rel) const;
    std::shared_ptr<Material> _new_material(std::shared_ptr<Material> m);
    std::shared_ptr<Material> _wood(Color color, const std::string& texture, float uv_scale,
                                    float roughness = 0.6f, float darken = 1.0f);
    std::shared_ptr<Material> _body_material(int color);
    void _build_environment(Scene& scene);
    void _build_lights();
    void _build_board();
    void _build_coordinates();
    void _turn_labels();

    // Pieces.
    Node* _make_piece(int piece, int sq);
    void _set_piece_type(Node* node, int piece);
    void _remove_holder(Node* node);
    void _kill_tweens();
    ShownMove _record_move(int32_t m, int captured_piece, int moving_piece);
    float _tween_move(const ShownMove& mv, int moving_piece);
    void _lift(Node* node, float height);
    void _stop_lift(Node* node);
    void _finish_move();

    // Highlights.
    void _refresh_highlights();
    std::shared_ptr<Material> _hl_material(int kind, Color color);

    // Camera.
    void _place_camera(float distance);
    void _update_camera();
    Rect2 _target_rect() const;
    bool _viewport_ok() const;
    // Ray parameter of the hit with the piece shape drawn by `holder`, or +infinity.
    static float _ray_piece(Vec3 o, Vec3 d, const Node* holder);
    void _end_drag();

    std::string _asset_dir;
    Scene* _scene = nullptr;
    Vec2 _viewport{0.0f, 0.0f};

    std::map<int, Node*> _pieces;
    std::map<int, int> _piece_type;
    int _lifted = -1;
    // Move animations (victim, rook, mover). Every cut ends the move's Lifetime, so
    // the tweens and the late end of an older move do nothing.
    Tweens _move_tweens;
    std::unique_ptr<Lifetime> _move_life = std::make_unique<Lifetime>();
    Connections _move_end;
    Tweens _lift_tweens;
    std::map<Node*, std::unique_ptr<Lifetime>> _lift_lives;  // one per lifting piece
    Tweens _swing_tweens;
    std::unique_ptr<Lifetime> _swing_life = std::make_unique<Lifetime>();
    std::vector<Node*> _victims;  // taken off the maps, removed when their shrink ends

    int _selected = -1;
    std::vector<std::pair<int, bool>> _targets;
    int _check_sq = -1;
    int32_t _last_move = 0;
    std::pair<int, int> _premove{-1, -1};
    std::vector<MeshInstance*> _hl_pool;
    int _hl_used = 0;
    std::vector<Mark> _marks;
    std::vector<std::pair<std::pair<int, std::array<float, 4>>, std::shared_ptr<Material>>> _hl_materials;
    std::shared_ptr<CustomShader> _hl_shader;
    std::shared_ptr<Mesh> _hl_quad;

    std::array<std::shared_ptr<Material>, 2> _mat_body;
    std::shared_ptr<Material> _mat_gold;
    bool _show_coordinates = true;
    Group* _coords = nullptr;
    std::vector<Label3D*> _coord_labels;
    Group* _pieces_root = nullptr;
    Group* _hl_root = nullptr;
    DirectionalLight* _key_light = nullptr;
    DirectionalLight* _fill_light = nullptr;

    float _yaw = 0.0f;
    float _pitch = PITCH_ANGLED;  // degrees: the mode's, or steeper in a tall rectangle
    bool _fill_tall = false;
    Rect2 _fit_rect;
    int _press_sq = -1;
    Vec2 _press_pos;
    bool _press_held = false;  // a press on the selected piece, not announced yet
    bool _dragging = false;
    Node* _drag_node = nullptr;

    int _materials_made = 0;
    int _meshes_made = 0;
};

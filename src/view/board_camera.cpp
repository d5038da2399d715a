// The board view's camera: the two heights, the swing between White's and Black's
// side, fitting the board into a screen rectangle, and picking squares for presses
// and drags. Plain math on the platform camera, so it works without a window.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "view/board_view.h"
#include "view/piece_meshes.h"

namespace {

constexpr Vec3 LOOK_AT{0.0f, 0.25f, 0.0f};
constexpr float SWING_TIME = 0.7f;

float radians(float deg) {
    return deg * std::numbers::pi_v<float> / 180.0f;
}

}  // namespace

float BoardView::PITCH(const std::string& mode) {
    if (mode == "angled") return PITCH_ANGLED;
    if (mode == "top") return PITCH_TOP;
    return -1.0f;
}

// ---- Placement and fitting ----

bool BoardView::_viewport_ok() const {
    // Written so that NaN sizes fail too.
    return _viewport.x >= 2.0f && _viewport.y >= 2.0f && std::isfinite(_viewport.x) &&
           std::isfinite(_viewport.y);
}

void BoardView::_place_camera(float distance) {
    const float pitch = radians(_pitch);
    const float yaw = radians(_yaw);
    Vec3 dir{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    camera.look_at(LOOK_AT + dir * distance, LOOK_AT, {0.0f, 1.0f, 0.0f});
    // The lights turn with the camera, so either side sees the pieces lit alike.
    auto turn = [c = std::cos(yaw), s = std::sin(yaw)](Vec3 v) {
        return Vec3{v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
    };
    if (_key_light) _key_light->direction = turn(KEY_LIGHT_DIR);
    if (_fill_light) _fill_light->direction = turn(FILL_LIGHT_DIR);
}

Rect2 BoardView::_target_rect() const {
    const Rect2& r = _fit_rect;
    const bool finite = std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
    if (finite && r.w > 10.0f && r.h > 0.0f) return r;
    return {0.0f, 0.0f, _viewport.x, _viewport.y};
}

void BoardView::_update_camera() {
    // 1. Not in the running scene yet, or a viewport too small to fit into.
    if (_scene == nullptr || !_viewport_ok()) return;
    // 2-4. The rectangle and the points to keep in it. A portrait rectangle may cut
    // into the frame; a landscape or square one shows all of it.
    const Rect2 rect = _target_rect();
    const float e = rect.w < rect.h ? 4.0f + FRAME_W * 0.62f : 4.0f + FRAME_W;
    const Vec3 pts[8] = {
        {-e, 0, -e},           {e, 0, -e},           {e, 0, e},           {-e, 0, e},
        {-3.6f, 1.25f, -3.5f}, {3.6f, 1.25f, -3.5f}, {3.6f, 1.25f, 3.5f}, {-3.6f, 1.25f, 3.5f}};
    struct Box {
        float x0, y0, x1, y1;
        bool in_front;
    };
    auto bounds = [&]() {
        Box b{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
              std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(), true};
        for (const Vec3& p : pts) {
            if (camera.depth(p) < NEAR) b.in_front = false;
            Vec2 s = camera.project(p, _viewport);
            b.x0 = std::min(b.x0, s.x), b.x1 = std::max(b.x1, s.x);
            b.y0 = std::min(b.y0, s.y), b.y1 = std::max(b.y1, s.y);
        }
        return b;
    };
    // 5-8. The nearest distance at which the points fit, each trial distance judged
    // with the picture already centred in the rectangle. The shifts move the camera
    // (they are no lens shift), which changes the perspective a little: measured
    // before centring, a rectangle far off the viewport's centre would get a board
    // that overflows it.
    const Vec2 centre = rect.center();
    auto place_centred = [&](float distance) {
        camera.h_offset = 0.0f;
        camera.v_offset = 0.0f;
        _place_camera(distance);
        const float wpp = 2.0f * distance * std::tan(radians(FOV) * 0.5f) / _viewport.y;
        for (int i = 0; i < 4; ++i) {
            Box b = bounds();
            Vec2 err = centre - Vec2{(b.x0 + b.x1) * 0.5f, (b.y0 + b.y1) * 0.5f};
            camera.h_offset -= err.x * wpp;
            camera.v_offset += err.y * wpp;
        }
    };
    auto fit = [&]() {
        float lo = 4.0f, hi = 120.0f;
        for (int i = 0; i < 26; ++i) {
            float mid = (lo + hi) * 0.5f;
            place_centred(mid);
            Box b = bounds();
            bool fits = b.in_front && (b.x1 - b.x0) <= rect.w && (b.y1 - b.y0) <= rect.h;
            (fits ? hi : lo) = mid;
        }
        place_centred(hi);
        return bounds();
    };
    const float usual = PITCH(camera_mode) < 0.0f ? PITCH_ANGLED : PITCH(camera_mode);
    _pitch = usual;
    const Box seen = fit();
    // 9. With fill_tall, a tall rectangle (a phone held upright) would leave bands above and below
    // the board seen at the usual angle, its size set by the width alone: the camera
    // looks more from above, up to PITCH_TALL_MAX, until the board also fills the
    // height. The steepest pitch at which the width still sets the size is the
    // largest board.
    if (!_fill_tall || camera_mode != "angled" || seen.y1 - seen.y0 >= 0.97f * rect.h) return;
    auto width_bound = [&](const Box& b) { return b.x1 - b.x0 >= 0.99f * rect.w; };
    _pitch = PITCH_TALL_MAX;
    if (width_bound(fit())) return;
    float lo = usual, hi = PITCH_TALL_MAX;
    for (int i = 0; i < 10; ++i) {
        _pitch = (lo + hi) * 0.5f;
        (width_bound(fit()) ? lo : hi) = _pitch;
    }
    _pitch = lo;
    fit();
}

void BoardView::set_camera_mode(const std::string& mode) {
    camera_mode = PITCH(mode) < 0.0f ? "angled" : mode;
    _turn_labels();
    _update_camera();
}

void BoardView::set_fill_tall(bool on) {
    if (_fill_tall == on) return;
    _fill_tall = on;
    _update_camera();
}

void BoardView::fit_to_rect(Rect2 rect) {
    _fit_rect = rect;
    _update_camera();
}

void BoardView::set_orientation(bool white_at_bottom, bool animate) {
    if (white_at_bottom == white_bottom && !animate) {
        _update_camera();
        _turn_labels();
        return;
    }
    _swing_life = std::make_unique<Lifetime>();
    white_bottom = white_at_bottom;
    _turn_labels();
    const float target = white_at_bottom ? 0.0f : 180.0f;
    if (animate && animations) {
        if (std::fabs(_yaw - target) < 0.01f) return;
        const float from = _yaw;
        _swing_tweens.create(*_swing_life)
            .value<float>(
                [this, from, target](float t) {
                    float p = (1.0f - std::cos(std::numbers::pi_v<float> * t)) * 0.5f;
                    _yaw = from + (target - from) * p;
                    _update_camera();
                },
                0.0f, 1.0f, SWING_TIME);
        return;
    }
    _yaw = target;
    _update_camera();
}

// ---- Projection and picking ----

Vec2 BoardView::square_to_screen(int sq) const {
    return camera.project(square_center(sq), _viewport);
}

int BoardView::plane_square(Vec3 o, Vec3 d) {
    if (std::fabs(d.y) < 0.000001f) return -1;
    const float t = -o.y / d.y;
    if (t < 0.0f) return -1;
    const Vec3 p = o + d * t;
    const int file = int(std::floor(p.x + 4.0f)), rank = int(std::floor(4.0f - p.z));
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return -1;
    return rank * 8 + file;
}

float BoardView::_ray_piece(Vec3 o, Vec3 d, const Node* holder) {
    if (holder == nullptr || holder->children().empty()) return std::numeric_limits<float>::infinity();
    const auto* mi = dynamic_cast<const MeshInstance*>(holder->children().front().get());
    if (mi == nullptr || !mi->mesh) return std::numeric_limits<float>::infinity();
    // Into the mesh's own space; the transform is affine, so t carries over.
    const Mat4 inv = mi->global_transform().inverse();
    const Vec3 lo = inv.transform_point(o);
    const Vec3 ld = inv.transform_point(o + d) - lo;
    return mi->mesh->ray_hit(lo, ld);
}

int BoardView::square_at(Vec2 screen) const {
    if (!_viewport_ok()) return -1;
    const Ray ray = camera.pick_ray(screen, _viewport);
    const int board_sq = plane_square(ray.origin, ray.direction);
    // A selected piece's empty target wins even where a piece in front is drawn
    // over it: the marks show there, and the square's centre must always play.
    if (_selected >= 0 && board_sq >= 0 && !_piece_type.count(board_sq)) {
        for (const auto& [target, capture] : _targets)
            if (target == board_sq) return board_sq;
    }
    // Otherwise what is drawn under the pointer: the nearest piece shape the ray
    // meets (where the piece is drawn, so a moving piece answers for the square it
    // is going to), else the board. A dragged piece follows the pointer and is no
    // answer to where it is dropped.
    float best = std::numeric_limits<float>::infinity();
    int best_sq = -1;
    for (const auto& [sq, node] : _pieces) {
        if (node == _drag_node) continue;
        const float t = _ray_piece(ray.origin, ray.direction, node);
        if (t < best) best = t, best_sq = sq;
    }
    return best_sq >= 0 ? best_sq : board_sq;
}

// ---- Pointer input ----

bool BoardView::pointer_pressed(Vec2 pos) {
    if (!input_enabled) return false;
    _press_sq = square_at(pos);
    _press_pos = pos;
    _dragging = false;
    _drag_node = nullptr;
    _press_held = false;
    if (_press_sq < 0) return false;
    // A press on the piece already selected may start its drag: it is announced at
    // the release (where it deselects) only if no drag began by then.
    if (drag_enabled && _press_sq == _selected && piece_node(_press_sq)) {
        _press_held = true;
        return true;
    }
    square_pressed.emit(_press_sq);
    return true;
}

bool BoardView::pointer_moved(Vec2 pos) {
    if (!input_enabled || _press_sq < 0 || !drag_enabled) return false;
    if (!_dragging) {
        Node* node = piece_node(_press_sq);
        if ((pos - _press_pos).length() > DRAG_THRESHOLD && _press_sq == _selected && node) {
            _dragging = true;
            _drag_node = node;
            _stop_lift(node);
        }
    }
    if (!_dragging || _drag_node == nullptr) return false;
    const Ray ray = camera.pick_ray(pos, _viewport);
    const Vec3 o = ray.origin, d = ray.direction;
    if (std::fabs(d.y) > 0.000001f) {
        const float t = (0.3f - o.y) / d.y;
        const Vec3 p = o + d * t;
        _drag_node->position = {std::clamp(p.x, -4.2f, 4.2f), 0.3f, std::clamp(p.z, -4.2f, 4.2f)};
    }
    return true;
}

void BoardView::_end_drag() {
    if (_drag_node) {
        // Back onto the square it belongs to (the maps may have moved it meanwhile).
        for (const auto& [sq, node] : _pieces) {
            if (node != _drag_node) continue;
            _drag_node->position = square_center(sq);
            _drag_node->position.y = sq == _selected ? 0.12f : 0.0f;
        }
    }
    _dragging = false;
    _drag_node = nullptr;
}

bool BoardView::pointer_released(Vec2 pos) {
    if (!input_enabled) {
        // Input went off mid-gesture: put a dragged piece back, announce nothing.
        _end_drag();
        _press_sq = -1;
        _press_held = false;
        return false;
    }
    const int from = _press_sq;
    const bool held = _press_held;
    _press_sq = -1;
    _press_held = false;
    if (_dragging) {
        const int to = square_at(pos);
        _end_drag();
        drag_released.emit(from, to);
        return true;
    }
    if (held) {
        square_pressed.emit(from);
        return true;
    }
    return false;
}

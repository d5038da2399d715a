// The board scene, pieces, move animation and highlights. The camera, fitting and
// picking half of the class is in board_camera.cpp.
#include "view/board_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "core/chess.h"
#include "core/position.h"
#include "platform/anim/tween.h"
#include "platform/scene/texture.h"
#include "view/highlight_shader.h"
#include "view/piece_meshes.h"

namespace {

// _end_drag in board_camera.cpp puts a selected piece back at this same height with its own
// literal 0.12, so the two must change together.
constexpr float LIFT_HEIGHT = 0.12f;
constexpr float LIFT_TIME = 0.1f;

// Alpha is left alone, so darkening a colour does not make it see-through.
Color mul(Color c, float s) {
    return {c.r * s, c.g * s, c.b * s, c.a};
}

// Eases in and out: 0 and 1 map to themselves with zero slope, and 0.25 gives about 0.156, so a
// piece starts and stops gently.
float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// A box whose faces carry texture coordinates taken from the world position along
// the face's plane, so wood grain runs continuously across neighbouring boxes.
void add_box(MeshBuilder& mb, Vec3 c, Vec3 size, float uv_per_unit) {
    const Vec3 h = size * 0.5f;
    const float sq[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Two faces per axis, one on each side. The corner order is the same for both, so which way a
    // triangle winds is left to add_triangle_facing and the normal n.
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            Vertex v[4];
            Vec3 n{axis == 0 ? side : 0.0f, axis == 1 ? side : 0.0f, axis == 2 ? side : 0.0f};
            for (int k = 0; k < 4; ++k) {
                Vec3 p;
                if (axis == 0) p = {side * h.x, sq[k][0] * h.y, sq[k][1] * h.z};
                if (axis == 1) p = {sq[k][0] * h.x, side * h.y, sq[k][1] * h.z};
                if (axis == 2) p = {sq[k][0] * h.x, sq[k][1] * h.y, side * h.z};
                // The centre is added before the texture coordinates are taken; otherwise each box
                // would start the grain afresh instead of continuing its neighbour's.
                p += c;
                Vec2 uv = axis == 0 ? Vec2{p.z, p.y} : axis == 1 ? Vec2{p.x, p.z} : Vec2{p.x, p.y};
                v[k] = {p, n, uv * uv_per_unit};
            }
            mb.add_triangle_facing(v[0], v[1], v[2]);
            mb.add_triangle_facing(v[0], v[2], v[3]);
        }
    }
}

}  // namespace

// ---- Board space ----

Vec3 BoardView::square_center(int sq) {
    // Square 0 is a1 and files run along +x, while ranks run towards -z, so White sits at +z.
    // Square 28 (e4) has file 4 and rank index 3 and lands at x 0.5, z 0.5. plane_square in
    // board_camera.cpp is the inverse, so both must agree.
    return {float(sq & 7) - 3.5f, 0.0f, 3.5f - float(sq >> 3)};
}

// ---- Construction ----

BoardView::BoardView(std::string asset_dir) : _asset_dir(std::move(asset_dir)) {
    name = "BoardView";
    camera.fov_y_deg = FOV;
    camera.near_z = NEAR;
    camera.far_z = FAR;
    _build_lights();
    _build_board();
    _build_coordinates();
    // Pieces and highlights have their own parents, so pieces can be destroyed and marks pooled
    // without touching the board's nodes.
    _pieces_root = add<Group>();
    _pieces_root->name = "Pieces";
    _hl_root = add<Group>();
    _hl_root->name = "Highlights";
    _hl_shader = CustomShader::from_source(HIGHLIGHT_SHADER_SOURCE, "view/highlight");
    MeshBuilder mb;
    mb.begin_surface();
    const Vec3 up{0.0f, 1.0f, 0.0f};
    // One flat unit square centred on the origin. All highlight marks share this mesh and cover a
    // board square once moved to its centre.
    Vertex q[4] = {{{-0.5f, 0.0f, 0.5f}, up, {0.0f, 1.0f}},
                   {{0.5f, 0.0f, 0.5f}, up, {1.0f, 1.0f}},
                   {{0.5f, 0.0f, -0.5f}, up, {1.0f, 0.0f}},
                   {{-0.5f, 0.0f, -0.5f}, up, {0.0f, 0.0f}}};
    mb.add_triangle_facing(q[0], q[1], q[2]);
    mb.add_triangle_facing(q[0], q[2], q[3]);
    _hl_quad = mb.build();
    ++_meshes_made;
}

BoardView::~BoardView() = default;

// A non-empty _asset_dir is the sole folder searched; otherwise the first root that has the file
// wins. An empty result means not found, and the error code keeps a missing folder from throwing.
std::string BoardView::_asset(const std::string& rel) const {
    std::vector<std::string> roots;
    if (!_asset_dir.empty()) {
        roots.push_back(_asset_dir);
    } else {
        roots = {"assets", "/assets", std::string(TORVANE_SOURCE_DIR) + "/assets"};
    }
    std::error_code ec;
    for (const auto& r : roots) {
        std::string p = r + "/" + rel;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return "";
}

// Hands the material straight back, so a creation can be wrapped in this call and still be
// counted.
std::shared_ptr<Material> BoardView::_new_material(std::shared_ptr<Material> m) {
    ++_materials_made;
    return m;
}

// A missing or unloadable texture leaves plain coloured wood, so the board can be drawn without
// its images.
std::shared_ptr<Material> BoardView::_wood(Color color, const std::string& texture, float uv_scale,
                                           float roughness, float darken) {
    std::string path = _asset("textures/" + texture + ".png");
    std::shared_ptr<Texture> tex = path.empty() ? nullptr : Texture::load(path);
    auto m = _new_material(Material::pbr(color));
    if (tex) {
        // The texture carries the grain and its own colour; a light tint keeps the
        // hue of the wood without muddying it.
        m->albedo = mul(color.lerp(Color{1.0f, 1.0f, 1.0f, 1.0f}, 0.55f), darken);
        m->albedo_texture = tex;
        m->uv_scale = {uv_scale, uv_scale};
    } else {
        m->albedo = mul(color, darken);
    }
    m->roughness = roughness;
    return m;
}

// One material per side, made on first use and shared by all its pieces, so changing it changes
// the whole army. The mask keeps the index at 0 (white) or 1 (black).
std::shared_ptr<Material> BoardView::_body_material(int color) {
    auto& slot = _mat_body[color & 1];
    if (!slot) {
        bool white = (color & 1) == 0;
        slot = _new_material(Material::pbr(Color::hex(white ? IVORY : EBONY)));
        slot->roughness = white ? 0.38f : 0.3f;
        slot->metallic = white ? 0.0f : 0.15f;
        slot->specular = white ? 0.55f : 0.6f;
        slot->rim = 0.12f;
        slot->rim_tint = 0.7f;
    }
    return slot;
}

// Overwrites these settings on the scene passed to attach, so a caller wanting other values has to
// set them after attaching.
void BoardView::_build_environment(Scene& scene) {
    Environment& env = scene.environment;
    env.background = Color::hex(0x140d09);
    env.sky_reflections = true;
    env.sky.top = Color::hex(0x4a3a2c);
    env.sky.horizon = Color::hex(0xa07a50);
    env.sky.ground_bottom = Color::hex(0x1a120c);
    env.sky.ground_horizon = Color::hex(0x6a4a30);
    env.ambient = Color::hex(0x8a6c50);
    env.ambient_energy = 0.3f;
    env.tone_mapping = ToneMapping::FILMIC;
    env.exposure = 0.95f;
}

void BoardView::_build_lights() {
    _key_light = add<DirectionalLight>();
    _key_light->name = "KeyLight";
    _key_light->color = Color::hex(0xffe0b4);
    _key_light->energy = 0.85f;
    // This is the direction for a yaw of 0. _place_camera recomputes both lights from the same
    // constants at every camera placement, so a direction set here by hand would not last.
    _key_light->direction = KEY_LIGHT_DIR;
    _key_light->shadows = true;
    _key_light->shadow_reach = 30.0f;
    _key_light->shadow_bias = 0.03f;
    _key_light->shadow_blur = 1.5f;
    _fill_light = add<DirectionalLight>();
    _fill_light->name = "FillLight";
    _fill_light->color = Color::hex(0x9aa8c8);
    _fill_light->energy = 0.28f;
    _fill_light->direction = FILL_LIGHT_DIR;
    _fill_light->shadows = false;
}

void BoardView::_build_board() {
    // Table: a large plane under the board.
    {
        MeshBuilder mb;
        mb.begin_surface();
        const Vec3 up{0.0f, 1.0f, 0.0f};
        // The table lies exactly at the underside of the board's body, whose centre is at -0.28
        // and half height 0.2, so the board rests on it without a gap.
        const float y = -0.48f, s = 30.0f;
        Vertex v[4] = {{{-s, y, s}, up, {0, 0}},
                       {{s, y, s}, up, {1, 0}},
                       {{s, y, -s}, up, {1, 1}},
                       {{-s, y, -s}, up, {0, 1}}};
        mb.add_triangle_facing(v[0], v[1], v[2]);
        mb.add_triangle_facing(v[0], v[2], v[3]);
        auto table = add<MeshInstance>(mb.build());
        ++_meshes_made;
        table->name = "Table";
        table->set_surface_material(0, _wood(Color::hex(0x2a1a10), "wood_dark", 6.0f, 0.7f, 0.65f));
    }
    // Frame: the four rails and the board's body, one surface of frame wood.
    {
        MeshBuilder mb;
        mb.begin_surface();
        const float uv = 0.18f;
        // Each rail runs from 4.0, the edge of the squares, to 4.62, and its top is at 0.04,
        // slightly above the squares at 0. The rails overlap at the corners; texture coordinates
        // taken from the position give both the same grain there.
        add_box(mb, {0.0f, -0.02f, 4.31f}, {9.24f, 0.12f, 0.62f}, uv);
        add_box(mb, {0.0f, -0.02f, -4.31f}, {9.24f, 0.12f, 0.62f}, uv);
        add_box(mb, {4.31f, -0.02f, 0.0f}, {0.62f, 0.12f, 9.24f}, uv);
        add_box(mb, {-4.31f, -0.02f, 0.0f}, {0.62f, 0.12f, 9.24f}, uv);
        // The body's top is at -0.08, where the rails end, so no gap shows from the side.
        add_box(mb, {0.0f, -0.28f, 0.0f}, {9.24f, 0.4f, 9.24f}, uv);
        auto frame = add<MeshInstance>(mb.build());
        ++_meshes_made;
        frame->name = "Frame";
        frame->set_surface_material(0, _wood(Color::hex(FRAME), "wood_dark", 1.0f, 0.45f));
    }
    // Inlay: a thin gold line just outside the squares.
    _mat_gold = _new_material(Material::pbr(Color::hex(GOLD)));
    _mat_gold->metallic = 0.85f;
    _mat_gold->roughness = 0.32f;
    {
        MeshBuilder mb;
        mb.begin_surface();
        // The strip spans 4.01 to 4.06 outwards and 0.025 to 0.045 in height, so it stands 0.005
        // proud of the rail it is sunk into. Its length of 8.12 reaches the outer corner at 4.06.
        add_box(mb, {0.0f, 0.035f, 4.035f}, {8.12f, 0.02f, 0.05f}, 1.0f);
        add_box(mb, {0.0f, 0.035f, -4.035f}, {8.12f, 0.02f, 0.05f}, 1.0f);
        add_box(mb, {4.035f, 0.035f, 0.0f}, {0.05f, 0.02f, 8.12f}, 1.0f);
        add_box(mb, {-4.035f, 0.035f, 0.0f}, {0.05f, 0.02f, 8.12f}, 1.0f);
        auto inlay = add<MeshInstance>(mb.build());
        ++_meshes_made;
        inlay->name = "Inlay";
        inlay->set_surface_material(0, _mat_gold);
    }
    // Squares: light ones in surface 0, dark ones in surface 1, each showing its own
    // window of the repeating wood, half of them with the grain turned.
    {
        MeshBuilder mb;
        const Vec3 up{0.0f, 1.0f, 0.0f};
        // The loop value is also the surface index, so the two materials below have to be set in
        // the same order, light and then dark.
        for (int dark = 0; dark < 2; ++dark) {
            mb.begin_surface();
            for (int r = 0; r < 8; ++r) {
                for (int f = 0; f < 8; ++f) {
                    // An even sum of file and rank is a dark square, as a1 (0 + 0) is; each pass
                    // skips the other colour.
                    if (((f + r) % 2 == 0) != (dark == 1)) continue;
                    const float ff = float(f), rr = float(r);
                    Vec3 c[4] = {
                        {ff - 4, 0, 3 - rr}, {ff - 3, 0, 3 - rr}, {ff - 3, 0, 4 - rr}, {ff - 4, 0, 4 - rr}};
                    Vec2 plain[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                    Vec2 turned[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
                    // Within one colour the sum rises in steps of two, so the grain alternates
                    // from diagonal to diagonal: dark sums 0 and 4 are turned, 2 and 6 plain.
                    const Vec2* base = (f + r) % 4 < 2 ? turned : plain;
                    Vertex v[4];
                    // Each square shows half a texture repeat, shifted by file and rank: file 2,
                    // rank index 1 starts at (0.74, 0.61). Coordinates go well beyond 1, so the
                    // texture has to repeat.
                    for (int k = 0; k < 4; ++k)
                        v[k] = {c[k], up, base[k] * 0.5f + Vec2{0.37f * ff, 0.61f * rr}};
                    mb.add_triangle_facing(v[0], v[1], v[2]);
                    mb.add_triangle_facing(v[0], v[2], v[3]);
                }
            }
        }
        auto squares = add<MeshInstance>(mb.build());
        ++_meshes_made;
        squares->name = "Squares";
        squares->cast_shadows = false;
        squares->set_surface_material(0, _wood(Color::hex(LIGHT_SQ), "square_light", 1.0f, 0.5f));
        squares->set_surface_material(1, _wood(Color::hex(DARK_SQ), "square_dark", 1.0f, 0.5f));
    }
}

void BoardView::_build_coordinates() {
    _coords = add<Group>();
    _coords->name = "Coordinates";
    const std::string font = _asset("fonts/Cinzel.ttf");
    // The two labels with the same text also get the same name, so a name does not single out one
    // label.
    auto make = [&](const std::string& text, Vec3 pos) {
        auto* l = _coords->add<Label3D>();
        l->name = "Coord_" + text;
        l->text = text;
        l->font_path = font;
        l->font_size = 64;
        l->pixel_size = 0.0045f;
        l->color = Color::hex(0xe3c27a);
        l->flat = true;
        l->double_sided = false;
        l->position = pos;
        _coord_labels.push_back(l);
    };
    for (int i = 0; i < 8; ++i) {
        // Both edges are labelled, letters along z and digits along x, 32 labels in all. Their
        // height of 0.045 is just above the rail's top at 0.04, so they are not hidden in the
        // wood.
        for (float e : {-1.0f, 1.0f}) {
            make(std::string(1, Chess::FILES[i]), {float(i) - 3.5f, 0.045f, 4.31f * e});
            make(std::to_string(i + 1), {4.31f * e, 0.045f, 3.5f - float(i)});
        }
    }
    // Gives the new labels the turn and visibility that fit the current side and camera mode.
    _turn_labels();
}

void BoardView::_turn_labels() {
    // From the angled camera the far edge's letters lie behind the back rank's
    // pieces: they show from above only (the near edge has the same letters).
    const bool top = camera_mode == "top";
    for (auto* l : _coord_labels) {
        // The labels flip at once when the side changes, while the camera may still be swinging
        // round.
        l->rotation_y = white_bottom ? 0.0f : std::numbers::pi_v<float>;
        // Letters are told from digits by the first character of the text, so a new kind of label
        // would need its own test here.
        const bool file = std::isalpha(static_cast<unsigned char>(l->text[0])) != 0;
        const bool far = white_bottom ? l->position.z < 0.0f : l->position.z > 0.0f;
        l->visible = top || !file || !far;
    }
}

void BoardView::set_show_coordinates(bool show) {
    _show_coordinates = show;
    // Hides the whole group. Each label's own visibility still belongs to _turn_labels, so
    // switching coordinates back on keeps the far letters hidden where they should be.
    _coords->visible = show;
}

void BoardView::attach(Scene& scene, Vec2 viewport) {
    // Set before the camera update, which does nothing while _scene is null. The scene is also
    // given the address of this view's own camera, so the view has to stay in place for as long as
    // the scene uses it.
    _scene = &scene;
    _build_environment(scene);
    scene.set_camera(&camera);
    _viewport = viewport;
    _update_camera();
}

void BoardView::set_viewport_size(Vec2 viewport) {
    _viewport = viewport;
    _update_camera();
}

// ---- Animation ----

void BoardView::process(double delta) {
    if (!(delta >= 0.0)) delta = 0.0;  // negative or NaN: no time passes
    _move_tweens.process(delta);
    _lift_tweens.process(delta);
    _swing_tweens.process(delta);
}

// ---- Pieces ----

Node* BoardView::_make_piece(int piece, int sq) {
    // The holder takes the position and scale of the animations, while its mesh child takes the
    // turn of the piece, so neither disturbs the other. The child must exist before
    // _set_piece_type, which takes the holder's first child to be the mesh.
    auto* holder = _pieces_root->add<Group>();
    holder->name = "Piece_" + Chess::square_name(sq);
    holder->position = square_center(sq);
    holder->add<MeshInstance>();
    _set_piece_type(holder, piece);
    return holder;
}

void BoardView::_set_piece_type(Node* node, int piece) {
    auto* mi = static_cast<MeshInstance*>(node->children().front().get());
    // The low three bits are the type and the bits above them the colour: code 11 is type 3 of
    // colour 1.
    const int type = piece & 7, color = piece >> 3;
    mi->mesh = PieceMeshes::get_mesh(type);
    mi->set_surface_material(0, _body_material(color));
    mi->set_surface_material(1, _mat_gold);
    mi->cast_shadows = true;
    // Knights look toward their owner's left, turned 25 degrees toward the opponent;
    // kings and bishops turn their cross and mitre cut to face across the board.
    float deg = 0.0f;
    // Black's angle is White's plus 180 degrees, so both sides' knights look alike to their
    // owners.
    if (type == Chess::KNIGHT) deg = color == Chess::WHITE ? -115.0f : 65.0f;
    if (type == Chess::KING || type == Chess::BISHOP) deg = color == Chess::WHITE ? 0.0f : 180.0f;
    mi->rotation_y = deg * std::numbers::pi_v<float> / 180.0f;
}

// The lift is stopped and the drag forgotten before the node is destroyed, since both hold a bare
// pointer to it. The maps are not touched: the caller has to drop its own entry.
void BoardView::_remove_holder(Node* node) {
    _stop_lift(node);
    if (_drag_node == node) {
        _drag_node = nullptr;
        _dragging = false;
    }
    _pieces_root->destroy_child(node);
}

void BoardView::sync(const ChessPosition& pos) {
    sync(pos.board);
}

void BoardView::sync(const std::array<int32_t, 64>& board) {
    // This comes first because captured pieces still shrinking are no longer in the maps, so the
    // loop below would miss them.
    _kill_tweens();
    for (auto& [sq, node] : _pieces) _remove_holder(node);
    _pieces.clear();
    _piece_type.clear();
    // Forgets the lifted square but not _selected: the selection's mark is drawn again below,
    // while the new pieces all stand on the board.
    _lifted = -1;
    for (int sq = 0; sq < 64; ++sq) {
        int code = board[sq];
        if (code == 0) continue;
        _pieces[sq] = _make_piece(code, sq);
        _piece_type[sq] = code;
    }
    _refresh_highlights();
}

int BoardView::piece_at(int sq) const {
    // Answers from the maps, which already describe the position after a move while its animation
    // is still running. 0 means empty, the code sync skips as well.
    auto it = _piece_type.find(sq);
    return it == _piece_type.end() ? 0 : it->second;
}

Node* BoardView::piece_node(int sq) const {
    auto it = _pieces.find(sq);
    return it == _pieces.end() ? nullptr : it->second;
}

bool BoardView::is_animating() const {
    // Counts the tweens of a move, including a captured piece still shrinking; lifts and camera
    // swings count in is_moving alone.
    return _move_tweens.count() > 0;
}

bool BoardView::is_moving() const {
    return _move_tweens.count() > 0 || _lift_tweens.count() > 0 || _swing_tweens.count() > 0;
}

// Jumps to the end state of a running move. Replacing the lifetime ends its tweens and clearing
// _move_end drops their finish handlers, so a move cut short does not emit animation_finished.
void BoardView::_kill_tweens() {
    _move_life = std::make_unique<Lifetime>();
    _move_end.clear();
    for (Node* v : _victims) _remove_holder(v);
    _victims.clear();
    for (auto& [sq, node] : _pieces) {
        // Pieces may have been stopped in mid-air or mid-pop. The type is set again because a
        // promoting pawn keeps its pawn mesh until the pop starts, though the map already holds
        // the new piece.
        node->position = square_center(sq);
        node->scale = {1.0f, 1.0f, 1.0f};
        _set_piece_type(node, _piece_type[sq]);
    }
}

void BoardView::_finish_move() {
    // The marks are rebuilt before the signal, so a listener that changes the selection or starts
    // another move works on finished state.
    _refresh_highlights();
    animation_finished.emit();
}

// Returns how long the move takes, in seconds. With animations off it places everything, emits
// animation_finished before returning, and answers 0. When the start square is empty it also
// answers 0, but emits nothing.
float BoardView::animate_move(int32_t m, int captured_piece, int moving_piece) {
    _kill_tweens();
    const ShownMove mv = _record_move(m, captured_piece, moving_piece);
    if (!mv.mover) return 0.0f;
    // The piece has left the selected square. Without this the next set_selection would try to
    // lower whatever stands there by then.
    _lifted = -1;
    // A lift writes the piece's height on each step and would fight the flight, which sets the
    // whole position.
    _stop_lift(mv.mover);

    if (!animations) {
        mv.mover->position = square_center(mv.to);
        if (mv.victim) _remove_holder(mv.victim);
        if (mv.rook) mv.rook->position = square_center(mv.rook_to);
        if (mv.promotes) _set_piece_type(mv.mover, mv.shown);
        _finish_move();
        return 0.0f;
    }
    return _tween_move(mv, moving_piece);
}

// The maps first: from here on they describe the position after the move. The
// holders keep their places until the tweens (or the caller) move them.
BoardView::ShownMove BoardView::_record_move(int32_t m, int captured_piece, int moving_piece) {
    ShownMove mv;
    mv.from = Chess::move_from(m);
    mv.to = Chess::move_to(m);
    const int promo = Chess::move_promo(m);
    const int color = Chess::piece_color(moving_piece);
    // En passant is the one capture whose victim is not on the target square: a white pawn landing
    // on d6 takes the pawn on d5.
    mv.victim_sq = (m & Chess::FLAG_EP) ? Chess::en_passant_victim(mv.to, color) : mv.to;
    auto mover_it = _pieces.find(mv.from);
    // Leaves with a null mover and the maps unchanged; animate_move tests for that.
    if (mover_it == _pieces.end()) return mv;

    mv.mover = mover_it->second;
    _pieces.erase(mv.from);
    _piece_type.erase(mv.from);
    // The victim leaves the maps here but its holder lives on, so it can still be animated. The
    // range test covers a victim square that is off the board.
    if (captured_piece != 0 && mv.victim_sq >= 0 && mv.victim_sq < 64) {
        auto it = _pieces.find(mv.victim_sq);
        if (it != _pieces.end()) {
            mv.victim = it->second;
            _pieces.erase(mv.victim_sq);
            _piece_type.erase(mv.victim_sq);
        }
    }
    // A capture on `to` the caller didn't tell about: the mover must not land on top
    // of a holder that the maps would then lose track of.
    if (auto it = _pieces.find(mv.to); it != _pieces.end() && it->second != mv.victim) {
        _remove_holder(it->second);
        _pieces.erase(it);
        _piece_type.erase(mv.to);
    }
    mv.promotes = promo != 0;
    mv.shown = mv.promotes ? Chess::make_piece(color, promo) : moving_piece;
    // For a promotion the map takes the new piece at once, though the mesh remains a pawn until
    // later.
    _pieces[mv.to] = mv.mover;
    _piece_type[mv.to] = mv.shown;
    mv.mover->name = "Piece_" + Chess::square_name(mv.to);

    if (m & Chess::FLAG_CASTLE) {
        const auto rook = Chess::castling_rook(mv.to);
        auto it = rook.from >= 0 ? _pieces.find(rook.from) : _pieces.end();
        // The rook moves along only if it stands on its corner and its target is free, so no
        // holder already in the maps is overwritten.
        if (it != _pieces.end() && _pieces.find(rook.to) == _pieces.end()) {
            mv.rook = it->second;
            mv.rook_from = rook.from;
            mv.rook_to = rook.to;
            _pieces[rook.to] = mv.rook;
            // The code is copied before the old entry is erased two lines below.
            _piece_type[rook.to] = _piece_type[rook.from];
            _pieces.erase(rook.from);
            _piece_type.erase(rook.from);
            mv.rook->name = "Piece_" + Chess::square_name(rook.to);
        }
    }
    return mv;
}

// The tweens of a recorded move; answers the mover's time. The victim's and the
// rook's tweens are made first, so that in the frame where the move ends they have
// been stepped before its end is announced.
float BoardView::_tween_move(const ShownMove& mv, int moving_piece) {
    // The floor keeps the divisions below finite when the speed is 0 or negative.
    const float speed = std::max(anim_speed, 0.01f);
    const Vec3 a = square_center(mv.from), b = square_center(mv.to);
    const float dist = (b - a).length();
    // One square gives 0.195 and is raised to 0.2 seconds, seven squares give 0.405, and a
    // corner-to-corner diagonal is cut to 0.42. Speed is applied after the limits, so speed 2
    // halves all of them.
    const float dur = std::clamp(0.16f + 0.035f * dist, 0.2f, 0.42f) / speed;
    // Knights get a fixed high hop, as they pass over other pieces; a seven-square slide rises
    // 0.225.
    const float hop = Chess::piece_type(moving_piece) == Chess::KNIGHT ? 0.35f : 0.12f + 0.015f * dist;
    // All tweens of this move are tied to this lifetime, which is how _kill_tweens stops them
    // together.
    const Lifetime& life = *_move_life;

    if (Node* victim = mv.victim) {
        // The holder is in neither map by now, so this list is what lets _kill_tweens remove it if
        // the move is cut short.
        _victims.push_back(victim);
        const Vec3 vc = square_center(mv.victim_sq);
        Tween& vt = _move_tweens.create(life);
        vt.value<float>(
              [victim, vc](float t) {
                  // Back ease-in: swells a little before it collapses.
                  float p = t * t * (2.70158f * t - 1.70158f);
                  // Halfway through, p is about -0.088 and the scale about 1.08; at the end p is 1
                  // and the scale 0.05.
                  float s = 1.0f + (0.05f - 1.0f) * p;
                  victim->scale = {s, s, s};
                  victim->position = vc + Vec3{0.0f, -0.15f * t, 0.0f};
              },
              0.0f, 1.0f, 0.22f / speed)
            .delay(dur * 0.55f);
        // The victim outlasts the mover: with dur 0.3 at speed 1 it starts at 0.165 and ends at
        // 0.385. A plain capture can therefore announce its end while the victim is still
        // shrinking.
        _move_end += vt.finished.connect([this, victim] {
            auto it = std::find(_victims.begin(), _victims.end(), victim);
            if (it == _victims.end()) return;
            _victims.erase(it);
            _remove_holder(victim);
        });
    }
    // Castling: the rook waits for the king to land, then goes round it on the
    // outside of its rank (never through it) with a small lift.
    Tween* rook_tween = nullptr;
    float rook_dur = 0.0f;
    if (Node* rook = mv.rook) {
        const Vec3 ra = square_center(mv.rook_from), rb = square_center(mv.rook_to);
        rook_dur = std::clamp(0.16f + 0.035f * (rb - ra).length(), 0.2f, 0.42f) / speed;
        // White's home rank has positive z and Black's negative, so the rook swings out past the
        // board's edge on either side.
        const float out = ra.z > 0.0f ? ROOK_ARC : -ROOK_ARC;
        rook_tween = &_move_tweens.create(life);
        rook_tween
            ->value<float>(
                [rook, ra, rb, out](float t) {
                    // The arc is 0 at both ends and 1 in the middle, so the rook leaves and lands
                    // exactly on its squares.
                    const float arc = std::sin(std::numbers::pi_v<float> * t);
                    rook->position = lerp(ra, rb, smooth(t)) + Vec3{0.0f, arc * 0.18f, arc * out};
                },
                0.0f, 1.0f, rook_dur)
            .delay(dur);
    }

    Node* mover = mv.mover;
    Tween& flight = _move_tweens.create(life);
    flight.value<float>(
        [mover, a, b, hop](float t) {
            mover->position =
                lerp(a, b, smooth(t)) + Vec3{0.0f, std::sin(std::numbers::pi_v<float> * t) * hop, 0.0f};
        },
        0.0f, 1.0f, dur);
    // One tween announces the end of the move, the one that finishes its main action: the rook for
    // castling, the pop for a promotion, otherwise the flight. The returned time matches that
    // tween.
    if (rook_tween) {
        _move_end += rook_tween->finished.connect([this] { _finish_move(); });
        return dur + rook_dur;
    }
    if (!mv.promotes) {
        _move_end += flight.finished.connect([this] { _finish_move(); });
        return dur;
    }
    // The pop is timed from the move's start (it waits out the mover), so no frame's
    // overshoot is lost between the arrival and the pop and the end comes at the
    // returned time.
    Tween& pop = _move_tweens.create(life);
    pop.value<float>(
           [this, mover, shown = mv.shown, changed = false](float t) mutable {
               // The flag lives inside the lambda, so the mesh is swapped on the first step and
               // not again on each frame.
               if (!changed) {
                   _set_piece_type(mover, shown);
                   changed = true;
               }
               const float tau = 0.22f * t;  // 0.1 growing to 1.15, then 0.12 back to 1
               // At t = 0.25 tau is 0.055 and the scale about 1.08; the peak of 1.15 comes at tau
               // 0.1.
               float s = tau < 0.1f ? 1.0f + 0.15f * (tau / 0.1f) : 1.15f - 0.15f * ((tau - 0.1f) / 0.12f);
               // Ends on exactly 1, free of rounding left over from the division.
               if (t >= 1.0f) s = 1.0f;
               mover->scale = {s, s, s};
           },
           0.0f, 1.0f, 0.22)
        .delay(dur);
    _move_end += pop.finished.connect([this] { _finish_move(); });
    // The pop keeps its 0.22 seconds at any anim_speed; dur alone is scaled.
    return dur + 0.22f;
}

// ---- Selection and lifts ----

void BoardView::_stop_lift(Node* node) {
    // Dropping the lifetime ends the lift and leaves the piece at the height it had reached. A
    // node without a lift is no error.
    _lift_lives.erase(node);
}

void BoardView::_lift(Node* node, float height) {
    _stop_lift(node);
    if (!animations) {
        node->position.y = height;
        return;
    }
    // Starting from the present height lets a piece that was half raised turn back without a jump.
    const float y0 = node->position.y;
    auto& life = _lift_lives[node];
    // The lifetime must exist before the tween is created on it; it stays in the map until the
    // next lift or the removal of the node.
    life = std::make_unique<Lifetime>();
    _lift_tweens.create(*life).value<float>(
        [node, y0, height](float t) { node->position.y = y0 + (height - y0) * t; }, 0.0f, 1.0f, LIFT_TIME);
}

void BoardView::set_selection(int sq, const std::vector<std::pair<int, bool>>& targets) {
    // Choosing the same square again skips the lowering, so the piece stays up. A sq of -1 lowers
    // the old piece and clears the selection.
    if (_lifted >= 0 && _lifted != sq) {
        if (Node* n = piece_node(_lifted)) _lift(n, 0.0f);
    }
    _selected = sq;
    _lifted = sq;
    _targets = targets;
    if (sq >= 0) {
        if (Node* n = piece_node(sq)) _lift(n, LIFT_HEIGHT);
    }
    _refresh_highlights();
}

void BoardView::set_check(int sq) {
    // A square outside 0 to 63, such as -1, clears the mark, as _refresh_highlights skips it.
    _check_sq = sq;
    _refresh_highlights();
}

void BoardView::set_last_move(int32_t m) {
    // 0 stands for no last move.
    _last_move = m;
    _refresh_highlights();
}

void BoardView::set_premove(int from, int to) {
    _premove = {from, to};
    _refresh_highlights();
}

// ---- Highlights ----

std::shared_ptr<Material> BoardView::_hl_material(int kind, Color color) {
    const std::array<float, 4> key{color.r, color.g, color.b, color.a};
    // Materials are shared by kind and exact colour, so rebuilding the marks makes no new ones for
    // combinations already seen. A colour that changed every frame would add a material each time.
    for (auto& [k, mat] : _hl_materials)
        if (k.first == kind && k.second == key) return mat;
    auto mat = _new_material(Material::custom(_hl_shader));
    mat->transparent = true;
    mat->sort_order = kind;
    mat->receive_shadows = false;
    mat->set_param("color", color);
    mat->set_param("kind", kind);
    _hl_materials.push_back({{kind, key}, mat});
    return mat;
}

void BoardView::_refresh_highlights() {
    // The marks are always rebuilt in full from the current state, so a setter has just to store
    // its value and call this.
    _marks.clear();
    auto valid = [](int sq) { return sq >= 0 && sq < 64; };
    if (show_last_move && _last_move != 0) {
        // The low six bits of a move are its start square and the next six its target: e2 to e4 is
        // 12 + 28 * 64 = 1804.
        _marks.push_back({_last_move & 63, 0, {0.95f, 0.72f, 0.25f, 0.3f}});
        _marks.push_back({(_last_move >> 6) & 63, 0, {0.95f, 0.72f, 0.25f, 0.4f}});
    }
    if (valid(_check_sq)) _marks.push_back({_check_sq, 3, {0.85f, 0.12f, 0.08f, 0.85f}});
    // A queued move in blue, apart from every other mark.
    if (valid(_premove.first) && valid(_premove.second)) {
        _marks.push_back({_premove.first, 0, PREMOVE_FROM});
        _marks.push_back({_premove.second, 0, PREMOVE_TO});
    }
    if (valid(_selected)) _marks.push_back({_selected, 0, {1.0f, 0.86f, 0.45f, 0.55f}});
    if (show_legal_moves) {
        for (const auto& [sq, capture] : _targets) {
            if (!valid(sq)) continue;
            if (capture)
                _marks.push_back({sq, 2, {0.98f, 0.82f, 0.38f, 0.85f}});
            else
                _marks.push_back({sq, 1, {0.16f, 0.1f, 0.05f, 0.45f}});
        }
    }
    // Quads are reused from the pool in order: after five marks, a refresh with three uses the
    // first three and hides the other two.
    _hl_used = 0;
    for (const Mark& mk : _marks) {
        if (_hl_used == int(_hl_pool.size())) {
            // The quad belongs to _hl_root; the pool keeps a bare pointer, which holds because
            // quads are hidden and not destroyed.
            auto* q = _hl_root->add<MeshInstance>(_hl_quad);
            q->cast_shadows = false;
            _hl_pool.push_back(q);
        }
        MeshInstance* q = _hl_pool[_hl_used++];
        q->name = "Highlight_" + std::to_string(mk.kind) + "_" + Chess::square_name(mk.square);
        // Marks float just above the squares so the surfaces do not flicker through each other.
        // Each kind has its own height, from 0.004 for kind 0 to 0.007 for kind 3.
        q->position = square_center(mk.square) + Vec3{0.0f, 0.004f + 0.001f * float(mk.kind), 0.0f};
        q->set_surface_material(0, _hl_material(mk.kind, mk.color));
        q->visible = true;
    }
    for (size_t i = _hl_used; i < _hl_pool.size(); ++i) _hl_pool[i]->visible = false;
}

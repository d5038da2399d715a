// The board-like demo scene (demo_scene.h).
#include "demo_scene.h"

#include <cmath>

#include "platform/math/polygon.h"
#include "platform/scene/mesh.h"

namespace {
// Generates a lit, chequered board with turned pieces, marks and labels from numbers in the code;
// only the wood textures are read from disk. build_demo_scene hangs the parts on the scene's root,
// refilling one MeshBuilder for the board, table and highlight quad, while lathe_mesh makes the
// pieces. The parts share one layout: squares are one unit wide with their surface at y = 0, file
// 0 lies at negative x and rank 0 at positive z. Resizing one part therefore means moving its
// neighbours.
constexpr float PI = 3.14159265358979323846f;

std::shared_ptr<Material> wood(Color c, const std::string& tex, float uv, float rough) {
    auto m = Material::pbr(c);
    m->roughness = rough;
    m->albedo_texture = Texture::load(tex);
    // With a texture the tint moves 55% of the way to white, so that it darkens the image less: a
    // channel of 0.2 becomes 0.2 + 0.8 * 0.55 = 0.64.
    if (m->albedo_texture) m->albedo = c.lerp(Color(1, 1, 1), 0.55f);
    m->uv_scale = {uv, uv};
    return m;
}

// r is the distance from the quad's centre, 0.5 at the middle of an edge. Kind 1 is a disc fading
// out around r = 0.15, kind 2 a ring from about 0.39 to 0.48; any other kind fills the quad.
const char* const HIGHLIGHT_SHADER = R"glsl(
uniform vec4 color;
uniform int kind;
vec4 shade() {
    vec2 d = v_uv - vec2(0.5);
    float r = length(d);
    if (kind == 1) return vec4(color.rgb, color.a * (1.0 - smoothstep(0.14, 0.16, r)));
    if (kind == 2) return vec4(color.rgb, color.a * smoothstep(0.38, 0.40, r) * (1.0 - smoothstep(0.47, 0.49, r)));
    return color;
}
)glsl";
}  // namespace

// Sweeps each profile segment into a band of `slices` quads. The profile has to run from the
// bottom up, because the outward side is derived from its direction.
std::shared_ptr<Mesh> lathe_mesh(const std::vector<Vec2>& prof, int slices) {
    MeshBuilder b;
    b.begin_surface();
    for (size_t i = 0; i + 1 < prof.size(); ++i) {
        Vec2 p0 = prof[i], p1 = prof[i + 1];
        Vec2 d = p1 - p0;
        // Coinciding points give no direction to normalize, so their segment is dropped.
        if (d.length() < 1e-5f) continue;
        // A quarter turn clockwise: the wall from (0.3, 0) to (0.3, 0.05) gets (1, 0), away from
        // the axis, and the base from (0, 0) to (0.3, 0) gets (0, -1), downward.
        Vec2 n = normalized(Vec2{d.y, -d.x});
        for (int s = 0; s < slices; ++s) {
            float t0 = 2 * PI * float(s) / float(slices), t1 = 2 * PI * float(s + 1) / float(slices);
            auto at = [](Vec2 p, float t) { return Vec3{p.x * std::cos(t), p.y, p.x * std::sin(t)}; };
            auto nt = [&](float t) { return normalized(Vec3{n.x * std::cos(t), n.y, n.x * std::sin(t)}); };
            Vec3 a = at(p0, t0), bb = at(p0, t1), c = at(p1, t1), e = at(p1, t0);
            // Where a segment touches the axis two corners coincide, so one of the two triangles
            // has no area and the other closes the cap.
            b.add_triangle_facing(a, nt(t0), c, nt(t1), e, nt(t0));
            b.add_triangle_facing(a, nt(t0), bb, nt(t1), c, nt(t1));
        }
    }
    return b.build();
}

// `dir` has length 1, so `distance` is exact, measured from a point 0.25 above the squares. The
// values 54, 0, 19 put the camera at about (0, 15.6, 11.2).
void place_demo_camera(DemoScene& demo, float pitch_deg, float yaw_deg, float distance) {
    float p = pitch_deg * PI / 180.0f, y = yaw_deg * PI / 180.0f;
    Vec3 target{0, 0.25f, 0};
    Vec3 dir{std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)};
    demo.camera.look_at(target + dir * distance, target);
}

void build_demo_scene(DemoScene& demo, const std::string& tex_dir, bool with_pieces) {
    Scene& sc = demo.scene;
    Environment& env = sc.environment;
    env.background = Color::hex(0x140d09);
    env.ambient = Color::hex(0x8a6c50);
    env.ambient_energy = 0.3f;
    env.tone_mapping = ToneMapping::FILMIC;
    env.exposure = 0.95f;

    demo.camera.fov_y_deg = 32.0f;
    demo.camera.near_z = 0.5f;
    demo.camera.far_z = 200.0f;
    place_demo_camera(demo, 54.0f, 0.0f, 19.0f);
    // The scene gets the address of demo.camera, so later place_demo_camera calls need no new
    // set_camera, but `demo` has to stay where it is in memory.
    sc.set_camera(&demo.camera);

    demo.key = sc.root().add<DirectionalLight>();
    demo.key->color = Color::hex(0xffe0b4);
    demo.key->energy = 0.85f;
    demo.key->direction = {-0.265f, -0.848f, -0.459f};
    demo.key->shadows = true;
    demo.key->shadow_reach = 30.0f;
    demo.key->shadow_bias = 0.03f;
    demo.key->shadow_blur = 1.5f;
    demo.fill = sc.root().add<DirectionalLight>();
    demo.fill->color = Color::hex(0x9aa8c8);
    demo.fill->energy = 0.28f;
    demo.fill->direction = {0.280f, -0.574f, 0.770f};

    // Squares: surface 0 light, surface 1 dark.
    MeshBuilder b;
    for (int dark = 0; dark < 2; ++dark) {
        b.begin_surface();
        for (int r = 0; r < 8; ++r) {
            for (int f = 0; f < 8; ++f) {
                // An even f + r is a dark square, which makes the near left corner (file 0, rank
                // 0) dark.
                if (((f + r) % 2 == 0) != bool(dark)) continue;
                float x0 = float(f) - 4, z0 = 3.0f - float(r);
                Vec3 up{0, 1, 0};
                Vertex c[4] = {{{x0, 0, z0}, up, {0, 0}},
                               {{x0 + 1, 0, z0}, up, {1, 0}},
                               {{x0 + 1, 0, z0 + 1}, up, {1, 1}},
                               {{x0, 0, z0 + 1}, up, {0, 1}}};
                // A square shows half the texture's width and height, shifted by file and rank so
                // that neighbours differ in grain. Offsets pass 1 (file 7 starts at 2.59), which
                // counts on the texture repeating.
                for (Vertex& v : c) v.uv = v.uv * 0.5f + Vec2{0.37f * float(f), 0.61f * float(r)};
                b.add_triangle_facing(c[0], c[1], c[2]);
                b.add_triangle_facing(c[0], c[2], c[3]);
            }
        }
    }
    auto squares = sc.root().add<MeshInstance>(b.build());
    squares->cast_shadows = false;
    squares->set_surface_material(0, wood(Color::hex(0xd9b98a), tex_dir + "/square_light.png", 1.0f, 0.5f));
    squares->set_surface_material(1, wood(Color::hex(0x6b4226), tex_dir + "/square_dark.png", 1.0f, 0.5f));
    demo.triangles += squares->mesh->triangle_count();

    // Frame: four rails and the body.
    b.begin_surface();
    // The rails start where the squares end: 4.31 - 0.31 = 4, and reach 4.62, half of 9.24. Their
    // tops are at 0.04, and their undersides meet the body at -0.08.
    for (int e : {-1, 1}) {
        b.add_box({0, -0.02f, 4.31f * float(e)}, {9.24f, 0.12f, 0.62f});
        b.add_box({4.31f * float(e), -0.02f, 0}, {0.62f, 0.12f, 9.24f});
    }
    b.add_box({0, -0.28f, 0}, {9.24f, 0.4f, 9.24f});
    auto frame = sc.root().add<MeshInstance>(b.build());
    frame->set_surface_material(0, wood(Color::hex(0x3a2415), tex_dir + "/wood_dark.png", 1.0f, 0.45f));
    demo.triangles += frame->mesh->triangle_count();

    // Table.
    b.begin_surface();
    // -0.48 is the underside of the body (-0.28 - 0.2), so the board rests on the table.
    b.add_quad({-30, -0.48f, -30}, {30, -0.48f, -30}, {30, -0.48f, 30}, {-30, -0.48f, 30}, {0, 1, 0});
    auto table = sc.root().add<MeshInstance>(b.build());
    table->cast_shadows = false;
    auto table_mat = wood(Color::hex(0x2a1a10), tex_dir + "/wood_dark.png", 6.0f, 0.7f);
    table_mat->albedo = {table_mat->albedo.r * 0.65f, table_mat->albedo.g * 0.65f,
                         table_mat->albedo.b * 0.65f};
    table->set_surface_material(0, table_mat);

    // Pieces: one turned shape, 28 slices, two colours.
    demo.pieces = sc.root().add<Group>();
    if (with_pieces) {
        auto mesh = lathe_mesh({{0, 0},
                                {0.3f, 0},
                                {0.3f, 0.05f},
                                {0.24f, 0.1f},
                                {0.15f, 0.2f},
                                {0.11f, 0.5f},
                                {0.17f, 0.55f},
                                {0.12f, 0.6f},
                                {0.16f, 0.72f},
                                {0.1f, 0.82f},
                                {0, 0.86f}},
                               28);
        auto ivory = Material::pbr(Color::hex(0xd4c4a2));
        ivory->roughness = 0.38f;
        ivory->specular = 0.55f;
        ivory->rim = 0.12f;
        ivory->rim_tint = 0.7f;
        auto ebony = Material::pbr(Color::hex(0x2c2420));
        ebony->roughness = 0.3f;
        ebony->metallic = 0.15f;
        ebony->specular = 0.6f;
        ebony->rim = 0.12f;
        ebony->rim_tint = 0.7f;
        for (int sq = 0; sq < 64; ++sq) {
            // Squares count along the ranks from the near left: 51 is rank 6, file 3, centred at x
            // = -0.5, z = -2.5.
            int rank = sq >> 3;
            if (rank > 1 && rank < 6) continue;
            auto* holder = demo.pieces->add<Group>();
            holder->position = {float(sq & 7) - 3.5f, 0, 3.5f - float(rank)};
            auto* piece = holder->add<MeshInstance>(mesh);
            piece->set_surface_material(0, rank < 2 ? ivory : ebony);
            demo.triangles += mesh->triangle_count();
        }
    }

    // Highlights: quads drawn with a custom shader, later kinds over earlier ones.
    auto shader = CustomShader::from_source(HIGHLIGHT_SHADER, "demo highlight");
    b.begin_surface();
    Vec3 up{0, 1, 0};
    b.add_triangle_facing({{-0.5f, 0, -0.5f}, up, {0, 0}}, {{0.5f, 0, -0.5f}, up, {1, 0}},
                          {{0.5f, 0, 0.5f}, up, {1, 1}});
    b.add_triangle_facing({{-0.5f, 0, -0.5f}, up, {0, 0}}, {{0.5f, 0, 0.5f}, up, {1, 1}},
                          {{-0.5f, 0, 0.5f}, up, {0, 1}});
    auto quad = b.build();
    struct Mark {
        int sq, kind;
        Color color;
    };
    for (const Mark& mk :
         {Mark{12, 0, {0.95f, 0.72f, 0.25f, 0.4f}}, Mark{28, 1, {0.16f, 0.1f, 0.05f, 0.45f}},
          Mark{20, 1, {0.16f, 0.1f, 0.05f, 0.45f}}, Mark{51, 2, {0.98f, 0.82f, 0.38f, 0.85f}}}) {
        // Colour and kind are set on the material, so the marks need one each, while the shader
        // and quad are shared.
        auto m = Material::custom(shader);
        m->transparent = true;
        m->sort_order = mk.kind;
        m->set_param("color", mk.color);
        m->set_param("kind", mk.kind);
        auto* q = sc.root().add<MeshInstance>(quad);
        q->cast_shadows = false;
        // The lift keeps the marks from sharing a plane with the squares at y = 0, and kinds 0, 1
        // and 2 sit at 0.004, 0.005 and 0.006, in step with their sort order.
        q->position = {float(mk.sq & 7) - 3.5f, 0.004f + 0.001f * float(mk.kind), 3.5f - float(mk.sq >> 3)};
        q->set_surface_material(0, m);
    }

    // Coordinates on the near and far rails.
    for (int i = 0; i < 8; ++i) {
        for (int e : {-1, 1}) {
            auto* l = sc.root().add<Label3D>();
            l->text = std::string(1, char('a' + i));
            l->font_size = 64;
            l->pixel_size = 0.0045f;
            l->color = Color::hex(0xe3c27a);
            // 0.005 above the rail's top, so the text does not sink into the wood.
            l->position = {float(i) - 3.5f, 0.045f, 4.31f * float(e)};
            auto* d = sc.root().add<Label3D>();
            d->text = std::string(1, char('1' + i));
            d->font_size = 64;
            d->pixel_size = 0.0045f;
            d->color = Color::hex(0xe3c27a);
            d->position = {4.31f * float(e), 0.045f, 3.5f - float(i)};
        }
    }
}

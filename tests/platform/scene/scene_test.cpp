// The scene model: transforms compose scale, turn, position down the tree;
// ownership moves with remove/add; visibility and per-frame processing reach every node.
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/scene/material.h"
#include "platform/scene/mesh.h"

namespace {

// A quarter turn in radians. The rounded float leaves sine and cosine a hair off 1 and 0, so
// results that use it are compared with a tolerance.
constexpr float HALF_PI = 1.57079632679f;

// Compares axis by axis with an absolute tolerance of 1e-5. A failure is reported at the lines in
// here, so the label tells which call it came from.
void expect_near(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}

// The first check fixes the direction of the turn; the second, +x going to -z, shows that it is a
// rotation and not a swap or mirroring of the two axes.
TEST(SceneTest, TurnAboutTheVerticalTakesPlusZTowardPlusX) {
    Node n;
    n.rotation_y = HALF_PI;
    expect_near(n.local_transform().transform_point({0, 0, 1}), {1, 0, 0}, "+z");
    expect_near(n.local_transform().transform_point({1, 0, 0}), {0, 0, -1}, "+x");
}

TEST(SceneTest, ChildTransformsComposeScaleTurnThenPosition) {
    Scene scene;
    auto* holder = scene.root().add<Group>();
    holder->position = {1, 2, 3};
    holder->scale = {2, 2, 2};
    auto* child = holder->add<Node>();
    child->position = {0, 0, 1};
    child->rotation_y = HALF_PI;
    // The holder doubles (0, 0, 1) to (0, 0, 2) and adds (1, 2, 3), which gives (1, 2, 5). The
    // child's own turn leaves its origin where it is.
    expect_near(child->global_position(), {1, 2, 5}, "child origin");
    // A point 1 along the child's +z: turned to +x, scaled by the holder, moved.
    expect_near(child->global_transform().transform_point({0, 0, 1}), {3, 2, 5}, "child point");
}

TEST(SceneTest, RemovingHandsOwnershipBackAndAddingReparents) {
    Group a, b;
    Node* n = a.add<Node>();
    // Gives n a child of its own, so that the count after the move shows the subtree travelling
    // with its top node.
    n->add<Node>();
    EXPECT_EQ(n->parent(), &a);
    // remove_child returns the owner and add_child takes it in the same expression. The node
    // itself stays at its address, so the raw pointer n can still be used below.
    b.add_child(a.remove_child(n));
    EXPECT_TRUE(a.children().empty());
    ASSERT_EQ(b.children().size(), 1u);
    EXPECT_EQ(n->parent(), &b);
    EXPECT_EQ(n->children().size(), 1u);
    // Adding a node that already has a parent moves it.
    std::unique_ptr<Node> own = b.remove_child(n);
    // Taken before the move, because own is null once it has been handed to add_child.
    Node* raw = own.get();
    a.add_child(std::move(own));
    EXPECT_EQ(raw->parent(), &a);
    // Asking the wrong parent yields null, or false from destroy_child, and leaves the node where
    // it is; that is why a can still destroy it next. After that raw dangles, and just a's child
    // list is checked.
    EXPECT_EQ(b.remove_child(raw), nullptr);  // not b's child any more
    EXPECT_FALSE(b.destroy_child(raw));
    EXPECT_TRUE(a.destroy_child(raw));
    EXPECT_TRUE(a.children().empty());
}

TEST(SceneTest, HiddenAncestorHidesTheSubtree) {
    Group root;
    auto* g = root.add<Group>();
    auto* leaf = g->add<Label3D>();
    EXPECT_TRUE(leaf->is_visible_in_tree());
    // Changes the middle node, not the leaf: the leaf's answer has to come from walking up through
    // its ancestors, since its own flag stays true.
    g->visible = false;
    EXPECT_FALSE(leaf->is_visible_in_tree());
    EXPECT_EQ(leaf->kind(), NodeKind::LABEL);
}

// A node that counts its own visits. The pointers are borrowed, and the nodes of a test share the
// same two locals, so the sums cover the whole tree.
struct Counter : Node {
    int* hits;
    double* total;
    Counter(int* h, double* t) : hits(h), total(t) {}
    void process(double delta) override {
        ++*hits;
        *total += delta;
    }
};

TEST(SceneTest, ProcessReachesEveryNodeEvenHiddenOnes) {
    Scene scene;
    int hits = 0;
    double total = 0;
    auto* a = scene.root().add<Counter>(&hits, &total);
    // One counter sits below another and is hidden, and the next one is a sibling of its parent,
    // so the walk has to go down as well as across.
    a->add<Counter>(&hits, &total)->visible = false;
    scene.root().add<Counter>(&hits, &total);
    scene.process(0.25);
    EXPECT_EQ(hits, 3);
    // Three visits of 0.25 each; these values are exact in binary.
    EXPECT_DOUBLE_EQ(total, 0.75);
}

TEST(SceneTest, MeshInstanceMaterialsPerSurface) {
    // No mesh is given: material slots can be filled before there are surfaces. Setting slot 1
    // leaves slot 0 null, and indices out of range read as null, negative ones included.
    MeshInstance mi;
    auto gold = Material::pbr(Color::hex(0xc9a14a));
    mi.set_surface_material(1, gold);
    EXPECT_EQ(mi.material(0), nullptr);
    EXPECT_EQ(mi.material(1), gold);
    EXPECT_EQ(mi.material(7), nullptr);
    EXPECT_EQ(mi.material(-1), nullptr);
    // There is nothing to assert here; the call with a negative index just has to return without
    // harm.
    mi.set_surface_material(-3, gold);  // ignored
}

TEST(MaterialTest, ParametersAreSetByNameAndReplaced) {
    auto shader = CustomShader::from_source("uniform vec4 color; vec4 shade() { return color; }", "test");
    auto m = Material::custom(shader);
    EXPECT_EQ(m->mode, ShadingMode::CUSTOM);
    m->set_param("kind", 2);
    m->set_param("color", Color(1, 0, 0, 0.5f));
    m->set_param("kind", 3);
    // Three calls but two names: the second "kind" replaces the first value instead of adding an
    // entry.
    ASSERT_EQ(m->params().size(), 2u);
    ASSERT_NE(m->param("kind"), nullptr);
    // std::get throws if the variant holds another type, so this also checks that an int is kept
    // as an int.
    EXPECT_EQ(std::get<int>(*m->param("kind")), 3);
    EXPECT_EQ(m->param("missing"), nullptr);
    EXPECT_EQ(Material::unlit(Color::hex(0xe3c27a))->mode, ShadingMode::UNLIT);
    EXPECT_EQ(CustomShader::load("/nonexistent/highlight.glsl"), nullptr);
}

TEST(ColorTest, HexCodes) {
    // Two hex digits for each channel, red first: ff is 255, 80 is 128 and 00 is 0. The code
    // carries no alpha, which comes out as 1.
    Color c = Color::hex(0xff8000);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_NEAR(c.g, 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

// ---- Fingerprint: every change drawing would show, and only those ----

TEST(SceneFingerprint, ChangesWithEverythingDrawnAndNothingElse) {
    // A small scene with one of each thing the cases alter. The raw pointers refer to nodes owned
    // by the scene's tree, while the camera is a member that the scene merely points to, so a
    // Fixture must not be copied or moved.
    struct Fixture {
        Scene scene;
        Camera camera;
        MeshInstance* mesh = nullptr;
        Label3D* label = nullptr;
        DirectionalLight* light = nullptr;
        Group* hidden = nullptr;
        std::shared_ptr<Material> material = Material::pbr(Color(0.5f, 0.4f, 0.3f));
        Fixture() {
            scene.set_camera(&camera);
            camera.look_at({0, 5, 5}, {0, 0, 0});
            MeshBuilder mb;
            mb.add_box({0, 0, 0}, {1, 1, 1});
            mesh = scene.root().add<MeshInstance>(mb.build());
            mesh->set_surface_material(0, material);
            label = scene.root().add<Label3D>();
            label->text = std::string("a");  // (a plain "a" makes GCC 12 warn wrongly)
            light = scene.root().add<DirectionalLight>();
            hidden = scene.root().add<Group>();
            hidden->visible = false;
            // Gives the last case a node to move underneath the hidden group.
            hidden->add<Group>();
        }
    };
    // One edit to a new Fixture, and whether the fingerprint has to differ afterwards.
    struct Case {
        const char* what;
        std::function<void(Fixture&)> change;
        bool shows;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Fixture&) {}, false},
        {"a node moves", [](Fixture& f) { f.mesh->position.x += 0.01f; }, true},
        {"a node turns", [](Fixture& f) { f.mesh->rotation_y = 0.5f; }, true},
        {"a node is hidden", [](Fixture& f) { f.label->visible = false; }, true},
        {"a node is added", [](Fixture& f) { f.scene.root().add<Group>(); }, true},
        {"a material's colour", [](Fixture& f) { f.material->albedo.g = 0.41f; }, true},
        {"a material's parameter", [](Fixture& f) { f.material->set_param("glow", 0.2f); }, true},
        {"another material", [](Fixture& f) { f.mesh->set_surface_material(0, Material::unlit(Color())); },
         true},
        {"a label's text", [](Fixture& f) { f.label->text = std::string("b"); }, true},
        {"a light's energy", [](Fixture& f) { f.light->energy = 0.9f; }, true},
        {"the camera",
         [](Fixture& f) {
             f.camera.look_at({0, 5, 6}, {0, 0, 0});
         },
         true},
        {"the lens shift", [](Fixture& f) { f.camera.h_offset = 0.1f; }, true},
        {"the exposure", [](Fixture& f) { f.scene.environment.exposure = 1.1f; }, true},
        {"under a hidden node", [](Fixture& f) { f.hidden->children()[0]->position.y = 3.0f; }, false},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that edits don't pile up.
        Fixture f;
        const uint64_t before = f.scene.fingerprint();
        // If the value varied by itself, the cases that expect a difference would pass for the
        // wrong reason.
        EXPECT_EQ(f.scene.fingerprint(), before) << c.what << ": the same scene twice";
        c.change(f);
        EXPECT_EQ(f.scene.fingerprint() != before, c.shows) << c.what;
    }
}

}  // namespace

// The scene model: transforms compose scale, turn, position down the tree;
// ownership moves with remove/add; visibility and per-frame processing reach every node.
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/material.h"

namespace {

constexpr float HALF_PI = 1.57079632679f;

void expect_near(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}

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
    expect_near(child->global_position(), {1, 2, 5}, "child origin");
    // A point 1 along the child's +z: turned to +x, scaled by the holder, moved.
    expect_near(child->global_transform().transform_point({0, 0, 1}), {3, 2, 5}, "child point");
}

TEST(SceneTest, RemovingHandsOwnershipBackAndAddingReparents) {
    Group a, b;
    Node* n = a.add<Node>();
    n->add<Node>();
    EXPECT_EQ(n->parent(), &a);
    b.add_child(a.remove_child(n));
    EXPECT_TRUE(a.children().empty());
    ASSERT_EQ(b.children().size(), 1u);
    EXPECT_EQ(n->parent(), &b);
    EXPECT_EQ(n->children().size(), 1u);
    // Adding a node that already has a parent moves it.
    std::unique_ptr<Node> own = b.remove_child(n);
    Node* raw = own.get();
    a.add_child(std::move(own));
    EXPECT_EQ(raw->parent(), &a);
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
    g->visible = false;
    EXPECT_FALSE(leaf->is_visible_in_tree());
    EXPECT_EQ(leaf->kind(), NodeKind::LABEL);
}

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
    a->add<Counter>(&hits, &total)->visible = false;
    scene.root().add<Counter>(&hits, &total);
    scene.process(0.25);
    EXPECT_EQ(hits, 3);
    EXPECT_DOUBLE_EQ(total, 0.75);
}

TEST(SceneTest, MeshInstanceMaterialsPerSurface) {
    MeshInstance mi;
    auto gold = Material::pbr(Color::hex(0xc9a14a));
    mi.set_surface_material(1, gold);
    EXPECT_EQ(mi.material(0), nullptr);
    EXPECT_EQ(mi.material(1), gold);
    EXPECT_EQ(mi.material(7), nullptr);
    EXPECT_EQ(mi.material(-1), nullptr);
    mi.set_surface_material(-3, gold);  // ignored
}

TEST(MaterialTest, ParametersAreSetByNameAndReplaced) {
    auto shader = CustomShader::from_source("uniform vec4 color; vec4 shade() { return color; }", "test");
    auto m = Material::custom(shader);
    EXPECT_EQ(m->mode, ShadingMode::CUSTOM);
    m->set_param("kind", 2);
    m->set_param("color", Color(1, 0, 0, 0.5f));
    m->set_param("kind", 3);
    ASSERT_EQ(m->params().size(), 2u);
    ASSERT_NE(m->param("kind"), nullptr);
    EXPECT_EQ(std::get<int>(*m->param("kind")), 3);
    EXPECT_EQ(m->param("missing"), nullptr);
    EXPECT_EQ(Material::unlit(Color::hex(0xe3c27a))->mode, ShadingMode::UNLIT);
    EXPECT_EQ(CustomShader::load("/nonexistent/highlight.glsl"), nullptr);
}

TEST(ColorTest, HexCodes) {
    Color c = Color::hex(0xff8000);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_NEAR(c.g, 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

}  // namespace

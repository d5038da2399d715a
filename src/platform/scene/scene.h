// The 3D scene model: a tree of nodes (groups, mesh instances, text labels,
// directional lights), the environment and the active camera. A model only: it
// never touches GL, so the whole tree works headless; the renderer draws it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/math/camera.h"
#include "platform/math/math3d.h"
#include "platform/scene/material.h"
#include "platform/scene/mesh.h"

enum class NodeKind { GROUP, MESH, LABEL, LIGHT };

// A node owns its children; destroying it destroys them. Transform: scale, then
// the turn about the vertical, then the position, all relative to the parent.
class Node {
public:
    Node() = default;
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::string name;
    Vec3 position;
    float rotation_y = 0.0f;  // radians; a positive turn takes +z toward +x
    Vec3 scale{1.0f, 1.0f, 1.0f};
    bool visible = true;  // false hides the node and everything under it

    virtual NodeKind kind() const { return NodeKind::GROUP; }
    // Called by Scene::process on every node, parents before children, once a frame.
    virtual void process(double /*delta*/) {}

    // ---- Tree ----
    // Creates a child of type T and answers it; the node keeps ownership.
    template <class T, class... Args>
    T* add(Args&&... args) {
        auto child = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = child.get();
        add_child(std::move(child));
        return raw;
    }
    Node* add_child(std::unique_ptr<Node> child);
    // Detaches `child` and hands it back; null when it isn't a child of this node.
    std::unique_ptr<Node> remove_child(Node* child);
    // Detaches and destroys `child`; false when it isn't a child.
    bool destroy_child(Node* child);
    void clear_children();
    Node* parent() const { return _parent; }
    const std::vector<std::unique_ptr<Node>>& children() const { return _children; }

    // ---- Transforms ----
    Mat4 local_transform() const;
    Mat4 global_transform() const;
    Vec3 global_position() const { return global_transform().transform_point({}); }
    // Visible itself and every ancestor visible.
    bool is_visible_in_tree() const;

private:
    Node* _parent = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
};

// A node that only holds others.
class Group : public Node {};

// Draws a mesh; surface i uses material(i), falling back to a plain grey.
class MeshInstance : public Node {
public:
    MeshInstance() = default;
    explicit MeshInstance(std::shared_ptr<Mesh> m) : mesh(std::move(m)) {}
    NodeKind kind() const override { return NodeKind::MESH; }

    std::shared_ptr<Mesh> mesh;
    bool cast_shadows = true;

    void set_surface_material(int surface, std::shared_ptr<Material> material);
    const std::shared_ptr<Material>& material(int surface) const;  // may be null

private:
    std::vector<std::shared_ptr<Material>> _materials;
};

// Unlit text in the scene. It lies in the node's XZ plane facing +y (flat), the
// text running along +x with the tops of the letters toward -z, centred on the
// node's origin; with `flat` false it stands in the XY plane facing +z instead.
// Single-sided unless double_sided. Drawn with the platform's font module.
class Label3D : public Node {
public:
    NodeKind kind() const override { return NodeKind::LABEL; }

    std::string text;
    std::string font_path;     // a TrueType file; empty or missing: the default font
    int font_size = 32;        // pixels at which the glyphs are rasterised
    float pixel_size = 0.01f;  // world units per glyph pixel
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    bool flat = true;
    bool double_sided = false;
    // Renderer-private: the laid-out glyph quads, rebuilt when text or font change.
    struct GpuData;
    std::shared_ptr<GpuData> gpu;
};

// Parallel light travelling along `direction`. At most four lights are used.
class DirectionalLight : public Node {
public:
    NodeKind kind() const override { return NodeKind::LIGHT; }

    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float energy = 1.0f;
    Vec3 direction{0.0f, -1.0f, 0.0f};  // of travel, in world space (the node's turn is ignored); any length
    bool shadows = false;               // only the first visible light with shadows gets a shadow map
    float shadow_reach = 30.0f;         // casters farther than this from the eye cast nothing
    float shadow_bias = 0.03f;          // world units the receiver is moved toward the light
    float shadow_blur = 1.0f;           // radius of the shadow's soft edge, in shadow-map texels
};

// ---- Environment ----
enum class ToneMapping { LINEAR, FILMIC };

// A gradient sky used only as the source of reflections (never drawn as background).
struct Sky {
    Color top = Color::hex(0x4a3a2c);
    Color horizon = Color::hex(0xa07a50);
    Color ground_bottom = Color::hex(0x1a120c);
    Color ground_horizon = Color::hex(0x6a4a30);
};

struct Environment {
    Color background = Color::hex(0x202020);  // drawn as it is, where nothing else is
    bool sky_reflections = true;
    Sky sky;
    Color ambient = Color::hex(0x808080);
    float ambient_energy = 0.3f;
    ToneMapping tone_mapping = ToneMapping::FILMIC;
    float exposure = 1.0f;
};

// ---- Scene ----
class Scene {
public:
    Node& root() { return _root; }
    const Node& root() const { return _root; }
    Environment environment;

    // The camera the scene is seen through; not owned. Null: nothing 3D is drawn.
    void set_camera(Camera* camera) { _camera = camera; }
    Camera* camera() const { return _camera; }

    // Runs Node::process on every node of the tree, parents first.
    void process(double delta);

    // A hash of everything drawing the scene reads: the tree with every node's
    // transform, visibility, mesh, materials (with their parameters), text and light,
    // the environment and the camera (meshes and textures by identity: one shown is
    // never changed in place). Equal fingerprints draw the same picture, so a
    // frame whose fingerprint didn't change needn't be drawn again.
    uint64_t fingerprint() const;

private:
    Group _root;
    Camera* _camera = nullptr;
};

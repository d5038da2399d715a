// Node tree and transforms of the scene model (scene.h).
#include "platform/scene/scene.h"

#include <algorithm>
#include <type_traits>
#include <variant>

Node::~Node() = default;

Node* Node::add_child(std::unique_ptr<Node> child) {
    if (!child) return nullptr;
    if (child->_parent) child = child->_parent->remove_child(child.get());
    child->_parent = this;
    _children.push_back(std::move(child));
    // This addresses the node itself, not its slot in the vector, so it stays valid when more
    // children are added.
    return _children.back().get();
}

// Looks among direct children only, by address; the remaining children keep their order.
std::unique_ptr<Node> Node::remove_child(Node* child) {
    auto it = std::find_if(_children.begin(), _children.end(), [&](auto& c) { return c.get() == child; });
    if (it == _children.end()) return nullptr;
    // Ownership moves out before the erase, which would otherwise destroy the node.
    std::unique_ptr<Node> out = std::move(*it);
    _children.erase(it);
    // Without this, transform and visibility walks from the detached node would still climb into
    // its old parent.
    out->_parent = nullptr;
    return out;
}

bool Node::destroy_child(Node* child) {
    // The returned owner is a temporary, so the child and its subtree are destroyed when this
    // statement ends.
    return remove_child(child) != nullptr;
}

void Node::clear_children() {
    _children.clear();
}

Mat4 Node::local_transform() const {
    // The rightmost factor applies first: with scale 2, no turn and position x = 10, a local x of
    // 1 becomes 12.
    return Mat4::translation(position) * Mat4::rotation_y(rotation_y) * Mat4::scaling(scale);
}

Mat4 Node::global_transform() const {
    Mat4 t = local_transform();
    // Each ancestor multiplies on the left, nearest first, so the root's transform applies last.
    // Nothing is cached; every call walks the whole chain.
    for (const Node* p = _parent; p; p = p->_parent) t = p->local_transform() * t;
    return t;
}

bool Node::is_visible_in_tree() const {
    for (const Node* n = this; n; n = n->_parent)
        if (!n->visible) return false;
    return true;
}

void MeshInstance::set_surface_material(int surface, std::shared_ptr<Material> material) {
    if (surface < 0) return;
    // Gaps fill with null: setting surface 2 on an empty list makes three entries, the first two
    // null.
    if (size_t(surface) >= _materials.size()) _materials.resize(size_t(surface) + 1);
    _materials[size_t(surface)] = std::move(material);
}

const std::shared_ptr<Material>& MeshInstance::material(int surface) const {
    // A lasting null pointer lets an index out of range return a reference too.
    static const std::shared_ptr<Material> none;
    if (surface < 0 || size_t(surface) >= _materials.size()) return none;
    return _materials[size_t(surface)];
}

namespace {
// Index-based so that a node may add children (or hide itself) while processed;
// children added during the walk are processed in the same frame.
void process_tree(Node& node, double delta) {
    node.process(delta);
    // The size and the child are read afresh on each pass, as process() may have grown the vector.
    for (size_t i = 0; i < node.children().size(); ++i) process_tree(*node.children()[i], delta);
}
}  // namespace

void Scene::process(double delta) {
    process_tree(_root, delta);
}

// ---- Fingerprint ----

namespace {

// FNV-1a over the bytes of plain values.
struct Hasher {
    uint64_t h = 14695981039346656037ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        // Hashes the raw bytes, so T must have no padding, whose contents could differ between
        // equal values. Vec3, Color and strings therefore have their own overloads, and pointers
        // count by address.
        bytes(&v, sizeof v);
    }
    void add(const std::string& s) {
        // The length goes first so that neighbouring strings can't run together: "ab", "c" and
        // "a", "bc" hash differently.
        add(s.size());
        bytes(s.data(), s.size());
    }
    void add(Vec3 v) { add(v.x), add(v.y), add(v.z); }
    void add(Color c) { add(c.r), add(c.g), add(c.b), add(c.a); }
};

void hash_material(Hasher& h, const Material* m) {
    // The address alone isn't enough: a shared material can be edited in place, so its fields
    // follow.
    h.add(static_cast<const void*>(m));
    if (!m) return;
    h.add(int(m->mode));
    h.add(m->albedo);
    h.add(static_cast<const void*>(m->albedo_texture.get()));
    h.add(m->uv_scale.x), h.add(m->uv_scale.y);
    h.add(m->roughness), h.add(m->metallic), h.add(m->specular), h.add(m->rim), h.add(m->rim_tint);
    h.add(m->transparent), h.add(m->sort_order), h.add(m->double_sided), h.add(m->receive_shadows);
    h.add(static_cast<const void*>(m->shader.get()));
    // Parameters count in the order they were first set; the same values set in another order give
    // another hash.
    for (const auto& [name, value] : m->params()) {
        h.add(name);
        // The type index tells apart values with equal bytes, such as int 0 and float 0.0.
        h.add(value.index());
        std::visit(
            [&h](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, Vec2>)
                    h.add(v.x), h.add(v.y);
                else
                    h.add(v);
            },
            value);
    }
}

void hash_node(Hasher& h, const Node& n) {
    h.add(int(n.kind()));
    h.add(n.visible);
    if (!n.visible) return;  // nothing under a hidden node is drawn
    h.add(n.position), h.add(n.rotation_y), h.add(n.scale);
    switch (n.kind()) {
        case NodeKind::MESH: {
            const auto& mi = static_cast<const MeshInstance&>(n);
            h.add(static_cast<const void*>(mi.mesh.get()));
            h.add(mi.cast_shadows);
            // Materials set beyond the mesh's surfaces are left out, and without a mesh none are
            // hashed.
            const int surfaces = mi.mesh ? mi.mesh->surface_count() : 0;
            for (int s = 0; s < surfaces; ++s) hash_material(h, mi.material(s).get());
            break;
        }
        case NodeKind::LABEL: {
            const auto& l = static_cast<const Label3D&>(n);
            h.add(l.text), h.add(l.font_path), h.add(l.font_size), h.add(l.pixel_size);
            h.add(l.color), h.add(l.flat), h.add(l.double_sided);
            break;
        }
        case NodeKind::LIGHT: {
            const auto& d = static_cast<const DirectionalLight&>(n);
            h.add(d.color), h.add(d.energy), h.add(d.direction), h.add(d.shadows);
            h.add(d.shadow_reach), h.add(d.shadow_bias), h.add(d.shadow_blur);
            break;
        }
        case NodeKind::GROUP:
            break;
    }
    // The child count marks where each level ends, so a nested node and a sibling don't feed the
    // hash the same bytes.
    h.add(n.children().size());
    for (const auto& c : n.children()) hash_node(h, *c);
}

}  // namespace

// A new field that affects drawing must be added here or in the helpers above, or changing it
// leaves the fingerprint as it was.
uint64_t Scene::fingerprint() const {
    Hasher h;
    const Environment& e = environment;
    h.add(e.background), h.add(e.sky_reflections);
    h.add(e.sky.top), h.add(e.sky.horizon), h.add(e.sky.ground_bottom), h.add(e.sky.ground_horizon);
    h.add(e.ambient), h.add(e.ambient_energy), h.add(int(e.tone_mapping)), h.add(e.exposure);
    h.add(static_cast<const void*>(_camera));
    if (_camera) {
        const Camera& c = *_camera;
        h.add(c.fov_y_deg), h.add(c.near_z), h.add(c.far_z), h.add(c.h_offset), h.add(c.v_offset);
        h.add(c.position()), h.add(c.right()), h.add(c.up()), h.add(c.forward());
    }
    hash_node(h, _root);
    return h.h;
}

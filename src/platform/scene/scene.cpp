// Node tree and transforms of the scene model (scene.h).
#include "platform/scene/scene.h"

#include <algorithm>

Node::~Node() = default;

Node* Node::add_child(std::unique_ptr<Node> child) {
    if (!child) return nullptr;
    if (child->_parent) child = child->_parent->remove_child(child.get());
    child->_parent = this;
    _children.push_back(std::move(child));
    return _children.back().get();
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    auto it = std::find_if(_children.begin(), _children.end(), [&](auto& c) { return c.get() == child; });
    if (it == _children.end()) return nullptr;
    std::unique_ptr<Node> out = std::move(*it);
    _children.erase(it);
    out->_parent = nullptr;
    return out;
}

bool Node::destroy_child(Node* child) {
    return remove_child(child) != nullptr;
}

void Node::clear_children() {
    _children.clear();
}

Mat4 Node::local_transform() const {
    return Mat4::translation(position) * Mat4::rotation_y(rotation_y) * Mat4::scaling(scale);
}

Mat4 Node::global_transform() const {
    Mat4 t = local_transform();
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
    if (size_t(surface) >= _materials.size()) _materials.resize(size_t(surface) + 1);
    _materials[size_t(surface)] = std::move(material);
}

const std::shared_ptr<Material>& MeshInstance::material(int surface) const {
    static const std::shared_ptr<Material> none;
    if (surface < 0 || size_t(surface) >= _materials.size()) return none;
    return _materials[size_t(surface)];
}

namespace {
// Index-based so that a node may add children (or hide itself) while processed;
// children added during the walk are processed in the same frame.
void process_tree(Node& node, double delta) {
    node.process(delta);
    for (size_t i = 0; i < node.children().size(); ++i) process_tree(*node.children()[i], delta);
}
}  // namespace

void Scene::process(double delta) {
    process_tree(_root, delta);
}

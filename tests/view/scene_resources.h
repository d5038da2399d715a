// Every mesh (with its GPU data) and every material a scene draws with: how the
// rendering test and the frame benchmark see that nothing new is made per move.
#pragma once

#include <map>
#include <set>

#include "platform/scene/scene.h"

struct SceneResources {
    std::map<const Mesh*, const void*> meshes;
    std::set<const Material*> materials;
};

inline void collect_scene_resources(const Node& n, SceneResources& out) {
    if (n.kind() == NodeKind::MESH) {
        const auto& mi = static_cast<const MeshInstance&>(n);
        if (mi.mesh) out.meshes[mi.mesh.get()] = mi.mesh->gpu.get();
        for (int s = 0; mi.mesh && s < mi.mesh->surface_count(); ++s)
            if (mi.material(s)) out.materials.insert(mi.material(s).get());
    }
    for (const auto& c : n.children()) collect_scene_resources(*c, out);
}

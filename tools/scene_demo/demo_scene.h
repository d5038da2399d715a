// A board-like test scene for the platform's renderer: a checkered board with a
// frame on a table, 32 turned pieces of 28 slices, two directional lights (one
// with shadows), a few highlight quads with a custom shader and flat labels.
// Shared by the demo, the frame benchmark and the rendering test.
#pragma once

#include <memory>
#include <string>

#include "platform/scene/scene.h"

struct DemoScene {
    Scene scene;
    Camera camera;
    DirectionalLight* key = nullptr;
    DirectionalLight* fill = nullptr;
    Node* pieces = nullptr;
    int triangles = 0;  // in the meshes placed in the scene
};

// Builds the scene into `demo` (textures looked up under `texture_dir`, missing
// ones give plain colours). With `pieces` false the board is empty.
void build_demo_scene(DemoScene& demo, const std::string& texture_dir, bool pieces = true);

// Places the camera `distance` from the board's centre, `pitch_deg` above the
// horizontal and turned `yaw_deg` about the vertical (0: from +z).
void place_demo_camera(DemoScene& demo, float pitch_deg, float yaw_deg, float distance);

// A turned solid from a profile of (radius, height) points starting and ending on
// the axis, `slices` around; smooth normals around the axis, flat along the profile.
std::shared_ptr<Mesh> lathe_mesh(const std::vector<Vec2>& profile, int slices);

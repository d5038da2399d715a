// Frame time of a board-like scene at 1280x720 (a board, 32 turned pieces of 28
// slices, two lights, one shadow map): one iteration is one whole frame, drawn and
// finished on the GPU. Reports the median and the 99th percentile as counters.
#include <benchmark/benchmark.h>

#define GLFW_INCLUDE_NONE
#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "demo_scene.h"
#include "platform/scene/renderer.h"
#include "platform/window/window.h"

namespace {

void BM_BoardFrame(benchmark::State& state) {
    WindowConfig cfg;
    cfg.width = 1280;
    cfg.height = 720;
    cfg.vsync = false;
    auto window = open_glfw_window(cfg);
    if (!window) {
        state.SkipWithError("no GL window (run under xvfb-run)");
        return;
    }
    auto renderer = make_renderer(*window);
    if (!renderer) {
        state.SkipWithError("renderer failed to start");
        return;
    }
    DemoScene demo;
    build_demo_scene(demo, std::string(TORVANE_SOURCE_DIR) + "/assets/textures");
    // The first frame uploads meshes and textures and compiles shaders: not measured.
    renderer->draw(demo.scene, window->width(), window->height());
    glFinish();
    window->swap_buffers();

    std::vector<double> ms;
    float yaw = 0.0f;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        place_demo_camera(demo, 54.0f, yaw += 0.5f, 19.0f);
        renderer->draw(demo.scene, window->width(), window->height());
        glFinish();
        window->swap_buffers();
        double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(dt);
        ms.push_back(dt * 1e3);
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
        state.counters["triangles"] = double(demo.triangles);
    }
}

BENCHMARK(BM_BoardFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();

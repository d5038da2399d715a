// scene_demo: opens a window and draws the board-like demo scene, the camera
// slowly circling. For tests and measurements:
//   --frames=N --screenshot=PATH    draw N frames, write the last as PNG, exit
//   --bench-frames=N                draw N frames without vsync, print frame times
//   --size=WxH  --textures=DIR  --no-pieces  --still  --camera=PITCH,YAW,DISTANCE  --samples=N
//   --log-events                    print every event on stdout
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/clock.h"
#include "demo_scene.h"
#include "platform/scene/renderer.h"
#include "platform/window/app_loop.h"
#include "platform/window/window.h"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GLFW_INCLUDE_NONE
#include <GLES3/gl3.h>
#endif

namespace {
// Sets up and runs the demo from an argument list that take() empties option by option: it accepts
// a bare flag or prefix=value, erases the first match and returns the value, empty for a bare
// flag. main() fills the loop and window settings first, then makes the window, the renderer from
// it, and the scene. AppLoop then takes control, and its event and frame callbacks work on main's
// locals by reference, so those must outlive the loop. Frame times gathered on the way are summed
// up once it returns.
bool take(std::vector<std::string>& args, const std::string& prefix, std::string& value) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == prefix || args[i].rfind(prefix + "=", 0) == 0) {
            value = args[i].size() > prefix.size() ? args[i].substr(prefix.size() + 1) : "";
            args.erase(args.begin() + long(i));
            return true;
        }
    }
    return false;
}
}  // namespace

// Returns 2 for a bad option, 1 when the window, renderer or requested screenshot fails, and
// otherwise the loop's own code.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    LoopOptions options;
    // Has to come before the --bench-frames branch, which overwrites max_frames and so wins over
    // --frames.
    if (!parse_loop_args(args, options)) {
        std::fprintf(stderr, "scene_demo: bad --frames, --screenshot or --fixed-delta\n");
        return 2;
    }
    std::string value;
    WindowConfig config;
    int bench_frames = 0;
    bool still = take(args, "--still", value);
    bool log_events = take(args, "--log-events", value);
    bool pieces = !take(args, "--no-pieces", value);
    std::string textures = std::string(TORVANE_SOURCE_DIR) + "/assets/textures";
    if (take(args, "--textures", value)) textures = value;
    if (take(args, "--size", value) &&
        std::sscanf(value.c_str(), "%dx%d", &config.width, &config.height) != 2) {
        std::fprintf(stderr, "scene_demo: --size=WxH\n");
        return 2;
    }
    // Sizes out of range are adjusted, not refused: 10x9000 becomes 16x8192.
    config.width = std::clamp(config.width, 16, 8192);
    config.height = std::clamp(config.height, 16, 8192);
    if (take(args, "--bench-frames", value)) {
        bench_frames = std::atoi(value.c_str());
        // atoi gives 0 for text that is not a number, so this check refuses that too.
        if (bench_frames <= 0 || bench_frames > 100000) {
            std::fprintf(stderr, "scene_demo: --bench-frames=N (1..100000)\n");
            return 2;
        }
        config.vsync = false;
        options.max_frames = bench_frames;
        // A fixed camera gives the measured frames the same view, so their times can be compared.
        still = true;
    }
    float pitch = 54.0f, yaw = 0.0f, dist = 19.0f;
    if (take(args, "--camera", value) && std::sscanf(value.c_str(), "%f,%f,%f", &pitch, &yaw, &dist) != 3) {
        std::fprintf(stderr, "scene_demo: --camera=PITCH,YAW,DISTANCE\n");
        return 2;
    }
    if (take(args, "--samples", value)) config.samples = std::clamp(std::atoi(value.c_str()), 0, 16);
    config.title = "Torvane scene demo";

    auto window = open_glfw_window(config);
    if (!window) return 1;
    auto renderer = make_renderer(*window);
    if (!renderer) return 1;

    // Declared after the window and renderer, so it is destroyed before them.
    DemoScene demo;
    build_demo_scene(demo, textures, pieces);
    place_demo_camera(demo, pitch, yaw, dist);
    double t = 0.0;
    std::vector<double> frame_ms;
    // -1 marks that no frame has finished yet.
    int64_t last = -1;

    AppLoop loop(*window, options);
    loop.on_event = [&](const InputEvent& e) {
        if (log_events) {
            // Indexed by the event type's number, so the names must keep the order of EventType
            // and cover all its values.
            static const char* const NAMES[] = {"press",        "release", "motion", "wheel",
                                                "escape",       "back",    "close",  "focus-lost",
                                                "focus-gained", "resized", "pause",  "resume"};
            std::printf("event %s %.0f %.0f %d %d\n", NAMES[int(e.type)], e.x, e.y, e.width, e.height);
            std::fflush(stdout);
        }
        if (e.type == EventType::CLOSE_REQUEST || e.type == EventType::KEY_ESCAPE) loop.quit();
    };
    loop.on_frame = [&](double dt) {
        t += dt;
        // Ten degrees for each unit of `t`, starting from the --camera yaw; a full turn takes 36
        // units.
        if (!still) place_demo_camera(demo, pitch, yaw + float(t * 10.0), dist);
        renderer->draw(demo.scene, window->width(), window->height());
        if (bench_frames > 0) {
            glFinish();  // count the GPU's work in the frame, not only the submission
            int64_t now = Clock::monotonic_usec();
            // Measures from the end of one frame to the end of the next, so work between callbacks
            // counts too. The first frame only sets `last`: 100 frames give 99 times, and a single
            // frame gives no report.
            if (last >= 0) frame_ms.push_back(double(now - last) * 1e-3);
            last = now;
        }
    };
    int code = loop.run();
    if (bench_frames > 0 && !frame_ms.empty()) {
        std::sort(frame_ms.begin(), frame_ms.end());
        // Needs the sorted list. With 99 times the median is index 49 (49.5 cut down) and p99
        // index 98, the last; the min() keeps the index inside the list for p up to 1.
        auto pct = [&](double p) {
            return frame_ms[std::min(frame_ms.size() - 1, size_t(p * double(frame_ms.size())))];
        };
        RenderStats s = renderer->stats();
        std::printf("frames %zu  size %dx%d  triangles %d (drawn %d, %d draw calls)\n", frame_ms.size(),
                    window->width(), window->height(), demo.triangles, s.triangles, s.draw_calls);
        std::printf("frame time ms: median %.1f  p99 %.1f  min %.1f  max %.1f\n", pct(0.5), pct(0.99),
                    frame_ms.front(), frame_ms.back());
    }
    if (!options.screenshot_path.empty() && !loop.screenshot_written()) {
        std::fprintf(stderr, "scene_demo: screenshot not written\n");
        return 1;
    }
    return code;
}

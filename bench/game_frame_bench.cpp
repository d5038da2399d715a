// The frame's own work while the computer thinks, at each level: the real root node
// headless on the game screen (1280 x 720, so the move list is always shown), a
// game against the computer in which the person's moves are played at once and
// every frame of the computer's turns is timed. A frame is Main::process (the
// session with its search slice, the interface's timers and tweens, the board's
// animations) and Main::draw (layout, the interface's draw list), plus the scene's
// submission as the GL renderer prepares it (the walk of the scene with its
// transforms, the draw lists of opaque and transparent items, their sorting and
// their per-item matrices), without GL and without rasterising. Counters: p50,
// p99 and max per frame in ms, of process and draw apart, of the thinking frames
// and of the frames in which the computer's move is played, and what one save of
// the game costs on its own (the game screen saves in the move's frame); frames and
// moves.
//
// Run: bench/game_frame_bench [--benchmark_filter=hard] (TORVANE_BENCH_MOVES=n
// sets the computer moves per level, 12 by default). TORVANE_BENCH_GL=1 under
// xvfb-run draws through the real GL renderer and canvas instead, timing their
// calls but not the GPU's finishing (with a software rasteriser some of its work
// still lands in the calls). Target: p99 <= 12 ms and max <= 16 ms.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "common/rng.h"
#include "main/main.h"
#include "persist/saved_game.h"
#include "platform/scene/scene.h"
#include "platform/window/headless_window.h"
#include "platform/window/window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double FRAME = 1.0 / 60.0;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// What the GL renderer does on the CPU before its GL calls: collect draw items
// with their model matrices and eye distances, sort them, and make each item's
// model-view-projection and normal matrix (twice for casters: shadow and main pass).
struct Submission {
    struct Item {
        const Mesh* mesh;
        int surface;
        Mat4 model;
        float distance;
        bool transparent;
    };
    std::vector<Item> opaque, transparent;
    float checksum = 0.0f;

    void collect(const Node& n, const Mat4& parent, Vec3 eye) {
        if (!n.visible) return;
        Mat4 model = parent * n.local_transform();
        if (n.kind() == NodeKind::MESH) {
            const auto& mi = static_cast<const MeshInstance&>(n);
            if (mi.mesh) {
                Vec3 c = model.transform_point((mi.mesh->bounds_min() + mi.mesh->bounds_max()) * 0.5f);
                float d = (c - eye).length();
                for (int s = 0; s < mi.mesh->surface_count(); ++s) {
                    if (mi.mesh->surfaces[size_t(s)].vertices.empty()) continue;
                    const Material* m = mi.material(s).get();
                    bool tr = m && m->transparent;
                    (tr ? transparent : opaque).push_back({mi.mesh.get(), s, model, d, tr});
                }
            }
        } else if (n.kind() == NodeKind::LABEL) {
            transparent.push_back({nullptr, 0, model, (model.transform_point({}) - eye).length(), true});
        }
        for (const auto& c : n.children()) collect(*c, model, eye);
    }

    void run(const Scene& scene, float aspect) {
        opaque.clear();
        transparent.clear();
        const Camera* cam = scene.camera();
        if (!cam) return;
        Vec3 eye = cam->eye();
        Mat4 vp = cam->projection_matrix(aspect) * cam->view_matrix();
        collect(scene.root(), Mat4::identity(), eye);
        std::sort(opaque.begin(), opaque.end(),
                  [](const Item& a, const Item& b) { return a.distance < b.distance; });
        std::stable_sort(transparent.begin(), transparent.end(),
                         [](const Item& a, const Item& b) { return a.distance > b.distance; });
        for (int pass = 0; pass < 2; ++pass)
            for (const Item& it : opaque) {
                Mat4 mvp = vp * it.model;
                Mat4 inv = it.model.inverse();
                checksum += mvp.m[0] + inv.m[5];
            }
        for (const Item& it : transparent) checksum += (vp * it.model).m[0] + it.model.inverse().m[5];
    }
};

struct Figures {
    std::vector<double> total, process, draw;
    std::vector<double> thinking, moving;  // totals of frames without and with the computer's move
    std::vector<double> saves;             // one more save of the game after each such frame, alone
    int computer_moves = 0;

    void add(const Figures& o) {
        for (auto [to, from] : {std::pair{&total, &o.total},
                                {&process, &o.process},
                                {&draw, &o.draw},
                                {&thinking, &o.thinking},
                                {&moving, &o.moving},
                                {&saves, &o.saves}})
            to->insert(to->end(), from->begin(), from->end());
        computer_moves += o.computer_moves;
    }
};

double max_of(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
}

bool use_gl() {
    const char* v = std::getenv("TORVANE_BENCH_GL");
    return v && std::string(v) == "1";
}

// Games at `level`: frames of the computer's turns until it has played `moves` moves.
Figures play(const std::string& level, int moves, uint64_t seed) {
    Figures f;
    std::string dir = (std::filesystem::temp_directory_path() / "torvane-frame-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) return f;
    {
        App::set_make_audio(false);
        App app;
        app.start({"--data-dir=" + dir});
        // With TORVANE_BENCH_GL=1 (under xvfb-run): a real window, the GL renderer and
        // canvas in the frame; the GPU's (rasteriser's) finishing is left out of it.
        std::unique_ptr<Window> owned;
        if (use_gl()) {
            WindowConfig cfg;
            cfg.width = 1280;
            cfg.height = 720;
            cfg.vsync = false;
            owned = open_glfw_window(cfg);
            if (!owned) return f;
        } else {
            owned = std::make_unique<HeadlessWindow>(1280, 720, 1.0f);
        }
        Window& window = *owned;
        Main main(window);
        main.frame(FRAME);
        main.start_ai_game(level, Chess::WHITE);
        main.frame(FRAME);
        Submission sub;
        Rng rng(seed);
        GameSession& s = main.session;
        const float aspect = float(window.width()) / float(window.height());
        int guard = 0;
        while (f.computer_moves < moves && guard++ < 200000) {
            if (s.game.is_over()) {  // the person lost quickly: the next game
                main.show_screen(ScreenKey::MENU);
                main.start_ai_game(level, Chess::WHITE);
                main.frame(FRAME);
                continue;
            }
            if (main.screen_name() != "game") break;  // nothing to measure off the game screen
            if (s.is_human_turn()) {
                auto legal = s.game.legal_moves();
                s.submit_human_move(legal[size_t(rng.range(0, int64_t(legal.size()) - 1))]);
                main.frame(FRAME);
                continue;
            }
            const size_t plies = s.game.moves.size();
            auto t0 = Clock::now();
            main.process(FRAME);
            double t_process = ms_since(t0);
            auto t1 = Clock::now();
            main.draw();
            if (!window.has_gl()) sub.run(main.scene, aspect);
            double t_draw = ms_since(t1);
            if (window.has_gl()) {
                glFinish();
                window.swap_buffers();
            }
            const bool moved = s.game.moves.size() > plies;
            f.total.push_back(t_process + t_draw);
            f.process.push_back(t_process);
            f.draw.push_back(t_draw);
            (moved ? f.moving : f.thinking).push_back(t_process + t_draw);
            if (moved) {
                ++f.computer_moves;
                // What the game screen's save after the move cost, measured apart:
                // the same document written once more (outside the frame's time).
                auto t2 = Clock::now();
                SavedGame::save(s);
                f.saves.push_back(ms_since(t2));
            }
        }
        benchmark::DoNotOptimize(sub.checksum);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return f;
}

void BM_ComputerTurnFrame(benchmark::State& state, const std::string& level) {
    const char* env = std::getenv("TORVANE_BENCH_MOVES");
    const int moves = env ? std::max(1, std::atoi(env)) : 12;
    Figures all;
    for (auto _ : state) {
        auto t0 = Clock::now();
        all.add(play(level, moves, 7 + uint64_t(state.iterations())));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    if (all.total.empty()) {
        state.SkipWithError(use_gl() ? "no GL window (run under xvfb-run)"
                                     : "no frame of the computer's turn was measured");
        return;
    }
    state.counters["frames"] = double(all.total.size());
    state.counters["computer_moves"] = double(all.computer_moves);
    state.counters["p50_ms"] = percentile(all.total, 0.5);
    state.counters["p99_ms"] = percentile(all.total, 0.99);
    state.counters["max_ms"] = max_of(all.total);
    state.counters["process_p99_ms"] = percentile(all.process, 0.99);
    state.counters["draw_p99_ms"] = percentile(all.draw, 0.99);
    state.counters["draw_max_ms"] = max_of(all.draw);
    // Frames of thinking alone, and the frames in which the computer's move is played
    // (with the move's animation start, sound, saving and the refresh of strips and list).
    state.counters["think_p99_ms"] = percentile(all.thinking, 0.99);
    state.counters["think_max_ms"] = max_of(all.thinking);
    state.counters["move_p50_ms"] = percentile(all.moving, 0.5);
    state.counters["move_max_ms"] = max_of(all.moving);
    state.counters["save_p50_ms"] = percentile(all.saves, 0.5);
    state.counters["save_max_ms"] = max_of(all.saves);
}

BENCHMARK_CAPTURE(BM_ComputerTurnFrame, easy, std::string("easy"))
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ComputerTurnFrame, medium, std::string("medium"))
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ComputerTurnFrame, hard, std::string("hard"))
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

// Board view benchmarks: the mesh build of all six piece types, and one frame of the
// whole board scene at 1280x720 (median and 99th percentile of single frames), with
// a check that showing new positions and moves makes no new GPU buffers or materials.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "../tests/view/scene_resources.h"
#include "common/clock.h"
#include "core/chess.h"
#include "core/position.h"
#include "platform/scene/renderer.h"
#include "platform/window/window.h"
#include "view/board_view.h"
#include "view/piece_meshes.h"

namespace {

void BM_BuildAllPieceMeshes(benchmark::State& state) {
    int tris = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter shows the triangles of one set of six pieces, however
        // many iterations ran.
        tris = 0;
        for (int t = 1; t <= 6; ++t) {
            auto m = PieceMeshes::build(t);
            tris += m->triangle_count();
            benchmark::DoNotOptimize(m);
        }
    }
    state.counters["triangles"] = tris;
}
BENCHMARK(BM_BuildAllPieceMeshes)->Unit(benchmark::kMillisecond);

void BM_SyncAndAnimateHeadless(benchmark::State& state) {
    Scene scene;
    BoardView view;
    view.attach(scene, {720, 1280});
    ChessPosition start = ChessPosition::start();
    // Squares count from a1 = 0 along each rank, so e2 is 1 * 8 + 4 = 12 and e4 is 3 * 8 + 4 = 28.
    const int32_t e2e4 = Chess::encode_move(12, 28, 0, Chess::FLAG_DOUBLE);
    for (auto _ : state) {
        // The move is only animated, never made on `start`, so this call brings the view back to
        // the same position for each iteration. The 30 steps below then stand for half a second of
        // animation.
        view.sync(start);
        view.set_selection(12, {{20, false}, {28, false}});
        view.animate_move(e2e4, 0, Chess::W_PAWN);
        for (int i = 0; i < 30; ++i) view.process(1.0 / 60.0);
    }
}
BENCHMARK(BM_SyncAndAnimateHeadless)->Unit(benchmark::kMicrosecond);

// One frame of the board scene: a middlegame with a selection, targets, the last
// move and a check, a move animating now and then. Skipped without a display.
void BM_BoardFrame(benchmark::State& state) {
    WindowConfig wc;
    wc.width = 1280;
    wc.height = 720;
    // With vsync on, swap_buffers would wait for the display and the times would show its refresh
    // rate, not the work.
    wc.vsync = false;
    auto window = open_glfw_window(wc);
    if (!window) {
        state.SkipWithError("no display");
        return;
    }
    auto renderer = make_renderer(*window);
    Scene scene;
    auto* view = scene.root().add<BoardView>();
    view->attach(scene, {float(window->width()), float(window->height())});
    auto pos =
        *ChessPosition::from_fen("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    // Sets every mark anew. The last move is b8 (57) to c6 (42), and the selected bishop on c4
    // (26) may go to d3 (19), b5 (33) or f7 (53), the last flagged true because a black pawn
    // stands there. The check mark on e8 (60) is set directly, not worked out from the position.
    auto show = [&] {
        view->sync(pos);
        view->set_last_move(Chess::encode_move(57, 42));
        view->set_check(60);
        view->set_selection(26, {{19, false}, {33, false}, {53, true}});
    };
    show();
    // Drawn before the snapshot, so that what the first frames create counts as already there.
    for (int i = 0; i < 3; ++i) {
        renderer->draw(scene, window->width(), window->height());
        window->swap_buffers();
    }
    SceneResources first;
    collect_scene_resources(scene.root(), first);
    const int materials0 = view->materials_made(), meshes0 = view->meshes_made();

    std::vector<double> ms;
    int frame = 0;
    for (auto _ : state) {
        // In 200 frames this runs at 0, 40, 80, 120 and 160. show() puts the king back on e1
        // before it castles again, and both calls come before t0, so `ms` leaves them out.
        if (frame % 40 == 0) {
            show();
            view->animate_move(pos.move_from_uci("e1g1"), 0, Chess::W_KING);
        }
        const int64_t t0 = Clock::monotonic_usec();
        scene.process(1.0 / 60.0);
        renderer->draw(scene, window->width(), window->height());
        window->swap_buffers();
        ms.push_back(double(Clock::monotonic_usec() - t0) / 1000.0);
        ++frame;
    }
    SceneResources later;
    collect_scene_resources(scene.root(), later);
    int new_gpu = 0;
    // A mesh counts as new if the snapshot lacks it, or if it is known but its GPU side was
    // replaced.
    for (const auto& [mesh, gpu] : later.meshes)
        if (!first.meshes.count(mesh) || first.meshes.at(mesh) != gpu) ++new_gpu;
    int new_materials = 0;
    for (const Material* m : later.materials) new_materials += first.materials.count(m) ? 0 : 1;
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["median_ms"] = ms[ms.size() / 2];
        // With 200 frames the median is index 100 and this is index 198, the second slowest.
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
    state.counters["triangles"] = renderer->stats().triangles;
    state.counters["draw_calls"] = renderer->stats().draw_calls;
    state.counters["new_gpu_meshes"] = new_gpu;
    // Adds two views of the same thing, materials found in the scene and materials the view made,
    // so one material can count twice. Read it as a test for zero.
    state.counters["new_materials"] = new_materials + (view->materials_made() - materials0);
    state.counters["new_view_meshes"] = view->meshes_made() - meshes0;
}
BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();

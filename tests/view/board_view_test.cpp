// The board scene without a window: pieces and maps, move animations at chosen
// times, cutting them short, highlights and their pooling, coordinate labels.
#include "view/board_view.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "core/chess.h"
#include "support/chess.h"
#include "view/piece_meshes.h"

namespace {

using C = Chess;

// A board from a list of (square, piece) pairs.
std::array<int32_t, 64> board_of(std::initializer_list<std::pair<int, int>> pieces) {
    // Value-initialised to 0, the empty square, so a test lists just the pieces it needs. A square
    // listed twice keeps the later piece.
    std::array<int32_t, 64> b{};
    for (auto [sq, p] : pieces) b[sq] = p;
    return b;
}

// Squares count from a1 = 0 along the ranks, so rank 2 starts at 8, rank 7 at 48 and rank 8 at 56.
std::array<int32_t, 64> start_board() {
    std::array<int32_t, 64> b{};
    const int back[8] = {C::ROOK, C::KNIGHT, C::BISHOP, C::QUEEN, C::KING, C::BISHOP, C::KNIGHT, C::ROOK};
    for (int f = 0; f < 8; ++f) {
        b[f] = back[f];
        b[8 + f] = C::W_PAWN;
        b[48 + f] = C::B_PAWN;
        // Bit 8 marks Black: the bare type is White's code, and QUEEN | 8 is the B_QUEEN the first
        // test expects on d8.
        b[56 + f] = back[f] | 8;
    }
    return b;
}

// Each test gets a fresh view, attached to a scene with a portrait viewport and driven by hand
// through process(). Members are destroyed in reverse order, so the connection goes first, then
// the view, then the scene.
struct ViewFixture : ::testing::Test {
    Scene scene;
    BoardView view;
    // Counts the end events over a whole test. Neither sync nor a new move resets it, so a test
    // that checks one case at a time sets it back to 0 itself.
    int finished = 0;
    Connection c;
    void SetUp() override {
        view.attach(scene, {720.0f, 1280.0f});
        c = view.animation_finished.connect([this] { ++finished; });
    }
    // Runs frames of `dt` until `seconds` have passed.
    void run(double seconds, double dt = 1.0 / 120.0) {
        // The last frame is cut to what is left, so the frames add up to `seconds`: run(0.005) is
        // one frame of 0.005, not of 1/120. The 1e-9 keeps rounding from adding a sliver of a
        // frame at the end.
        for (double t = 0.0; t < seconds - 1e-9; t += dt) view.process(std::min(dt, seconds - t));
    }
    // The square must be occupied: piece_node gives nullptr for an empty one, and this
    // dereferences it unchecked.
    Vec3 pos(int s) { return view.piece_node(s)->position; }
    float scale(Node* n) { return n->scale.x; }
};

}  // namespace

TEST_F(ViewFixture, SyncShowsThePositionAndPiecesShareMeshesAndMaterials) {
    view.sync(start_board());
    EXPECT_EQ(view.piece_at(sq("e1")), C::W_KING);
    EXPECT_EQ(view.piece_at(sq("d8")), C::B_QUEEN);
    EXPECT_EQ(view.piece_at(sq("e4")), 0);
    int holders = 0;
    for (int s = 0; s < 64; ++s) holders += view.piece_node(s) != nullptr;
    EXPECT_EQ(holders, 32);
    // A piece is a holder node with its mesh as first child. Moves, hops and scaling act on the
    // holder, while the facing is a rotation of the child, so the two don't disturb each other.
    auto* wp = static_cast<MeshInstance*>(view.piece_node(sq("a2"))->children()[0].get());
    auto* bp = static_cast<MeshInstance*>(view.piece_node(sq("a7"))->children()[0].get());
    EXPECT_EQ(wp->mesh.get(), bp->mesh.get()) << "one mesh per type, both colours";
    // Material 0 is the body and differs by colour. Material 1 is the accent, shared by both
    // sides.
    EXPECT_NE(wp->material(0).get(), bp->material(0).get());
    EXPECT_EQ(wp->material(1).get(), bp->material(1).get()) << "one gold";
    // Facings: knights look to their owner's left, turned toward the opponent.
    auto facing = [&](const char* s) {
        return static_cast<MeshInstance*>(view.piece_node(sq(s))->children()[0].get())->rotation_y * 180.0f /
               3.14159265f;
    };
    // The two knights' angles differ by half a turn: -115 + 180 = 65.
    EXPECT_NEAR(facing("b1"), -115.0f, 1e-3f);
    EXPECT_NEAR(facing("g8"), 65.0f, 1e-3f);
    // Black's king and bishop are turned by half a turn against White's, while the queen on d8
    // stays at 0.
    EXPECT_NEAR(facing("e8"), 180.0f, 1e-3f);
    EXPECT_NEAR(facing("c8"), 180.0f, 1e-3f);
    EXPECT_NEAR(facing("d8"), 0.0f, 1e-3f);
    EXPECT_NEAR(facing("e1"), 0.0f, 1e-3f);
}

TEST_F(ViewFixture, MoveDurationsAndArcs) {
    struct Case {
        const char* what;
        std::array<int32_t, 64> board;
        int32_t move;
        int moving;
        // Seconds at speed 1: 0.16 + 0.035 per square of straight-line distance, held between 0.2
        // and 0.42 in these cases. One square would give 0.195 and is raised to 0.2; the long
        // diagonal of 9.9 squares would give 0.506 and is cut to 0.42.
        float dur;
        // Height at the top of the arc: 0.12 + 0.015 per square of distance, so 0.135 for one
        // square and 0.225 for seven. The knight has its own 0.35, whatever the distance.
        float hop;
    } cases[] = {
        {"one square", board_of({{sq("e2"), C::W_PAWN}}), C::encode_move(sq("e2"), sq("e3")), C::W_PAWN, 0.2f,
         0.135f},
        {"knight", board_of({{sq("g1"), C::W_KNIGHT}}), C::encode_move(sq("g1"), sq("f3")), C::W_KNIGHT,
         0.16f + 0.035f * std::sqrt(5.0f), 0.35f},
        {"rook along a rank", board_of({{sq("a1"), C::W_ROOK}}), C::encode_move(sq("a1"), sq("h1")),
         C::W_ROOK, 0.405f, 0.12f + 0.015f * 7},
        {"long diagonal", board_of({{sq("a1"), C::W_BISHOP}}), C::encode_move(sq("a1"), sq("h8")),
         C::W_BISHOP, 0.42f, 0.12f + 0.015f * 7 * std::sqrt(2.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.sync(c.board);
        // A move packs its origin in the low six bits and its destination in the next six.
        const int from = c.move & 63, to = (c.move >> 6) & 63;
        float dur = view.animate_move(c.move, 0, c.moving);
        EXPECT_NEAR(dur, c.dur, 1e-5f);
        EXPECT_EQ(view.piece_at(to), c.moving) << "the maps hold the new position at once";
        EXPECT_EQ(view.piece_at(from), 0);
        // Half way in time: half way along (smoothstep of 0.5) at the top of the arc.
        run(dur * 0.5);
        Vec3 mid = (BoardView::square_center(from) + BoardView::square_center(to)) * 0.5f;
        EXPECT_NEAR(pos(to).x, mid.x, 1e-3f);
        EXPECT_NEAR(pos(to).z, mid.z, 1e-3f);
        EXPECT_NEAR(pos(to).y, c.hop, 1e-3f);
        EXPECT_TRUE(view.is_animating());
        // The extra 0.01 carries the clock past the end, so rounding in the summed frames can't
        // leave the move unfinished.
        run(dur * 0.5 + 0.01);
        EXPECT_FALSE(view.is_animating());
        EXPECT_NEAR(pos(to).y, 0.0f, 1e-5f);
        EXPECT_NEAR(pos(to).x, BoardView::square_center(to).x, 1e-5f);
    }
    // One event for each of the four moves; the sync before each case adds none.
    EXPECT_EQ(finished, 4);

    // A slower speed divides the durations.
    view.anim_speed = 0.5f;
    view.sync(board_of({{sq("e2"), C::W_PAWN}}));
    // 0.2 / 0.5 = 0.4: the limits on the duration apply before the speed does.
    EXPECT_NEAR(view.animate_move(C::encode_move(sq("e2"), sq("e3")), 0, C::W_PAWN), 0.4f, 1e-5f);
    view.anim_speed = 1.0f;
    // The last move was never run and the maps already hold the pawn on e3, so sync has to put it
    // back on e2.
    view.sync(board_of({{sq("e2"), C::W_PAWN}}));
    float d = view.animate_move(C::encode_move(sq("e2"), sq("e3")), 0, C::W_PAWN);
    run(d * 0.25);  // a quarter in time: smoothstep(0.25) = 0.15625 of the way
    // Squares are one unit wide and z falls as the rank rises: e2 is centred at 2.5 and e3 at 1.5,
    // so the pawn should be at 2.34375.
    EXPECT_NEAR(pos(sq("e3")).z, 2.5f - 0.15625f, 1e-3f);
}

TEST_F(ViewFixture, CaptureShrinksTheVictimAfterTheMoverArrivesPartWay) {
    view.sync(board_of({{sq("e4"), C::W_PAWN}, {sq("d5"), C::B_KNIGHT}}));
    // Taken before the move, because afterwards the map gives the capturing pawn for d5 and the
    // victim can't be reached through it.
    Node* victim = view.piece_node(sq("d5"));
    float dur =
        view.animate_move(C::encode_move(sq("e4"), sq("d5"), 0, C::FLAG_CAPTURE), C::B_KNIGHT, C::W_PAWN);
    // The returned time is the mover's flight only, about 0.21. The victim waits 0.55 of that,
    // then shrinks for 0.22, so it is gone at about 0.335.
    EXPECT_NEAR(dur, 0.16f + 0.035f * std::sqrt(2.0f), 1e-5f);
    EXPECT_EQ(view.piece_at(sq("d5")), C::W_PAWN);
    EXPECT_NE(view.piece_node(sq("d5")), victim);
    run(dur * 0.55 - 0.005);
    EXPECT_FLOAT_EQ(scale(victim), 1.0f) << "still waiting";
    // Back ease-in: at a fifth of the shrink it has swollen above 1.
    run(0.005 + 0.22 * 0.2);
    EXPECT_GT(scale(victim), 1.0f);
    run(0.22 * 0.7);  // t = 0.9: progress 0.59 of the way down to 0.05
    EXPECT_NEAR(scale(victim), 1.0f - 0.95f * 0.81f * (2.70158f * 0.9f - 1.70158f), 0.01f);
    // The victim sinks as it shrinks: 0.135 is nine tenths of 0.15, as an even sink gives at t =
    // 0.9.
    EXPECT_NEAR(victim->position.y, -0.135f, 0.005f);
    // About 0.31 has passed, beyond the flight of 0.21 but short of 0.335. The event belongs to
    // the mover, while is_animating also covers the victim.
    EXPECT_EQ(finished, 1) << "the mover arrived before the victim is gone";
    EXPECT_TRUE(view.is_animating());
    run(0.22 * 0.1 + 0.02);
    EXPECT_FALSE(view.is_animating());
    int holders = 0;
    for (int s = 0; s < 64; ++s) holders += view.piece_node(s) != nullptr;
    EXPECT_EQ(holders, 1);
}

namespace {

// The four castlings: the king's and the rook's squares.
struct Castle {
    const char *king_from, *king_to, *rook_from, *rook_to;
    int king, rook;
};
const Castle CASTLES[] = {{"e1", "g1", "h1", "f1", Chess::W_KING, Chess::W_ROOK},
                          {"e1", "c1", "a1", "d1", Chess::W_KING, Chess::W_ROOK},
                          {"e8", "g8", "h8", "f8", Chess::B_KING, Chess::B_ROOK},
                          {"e8", "c8", "a8", "d8", Chess::B_KING, Chess::B_ROOK}};

}  // namespace

TEST_F(ViewFixture, EnPassantAndCastlingUpdateTheMaps) {
    // White takes en passant e5xd6: the pawn on d5 goes, d6 gets the mover.
    view.animations = false;
    // With animations off, animate_move goes straight to the end state, so the maps and positions
    // can be read without running a frame.
    view.sync(board_of({{sq("e5"), C::W_PAWN}, {sq("d5"), C::B_PAWN}}));
    // The captured pawn isn't on the destination: it shares the mover's starting rank and the
    // destination's file. For White that is the destination minus 8, here d6 = 43 and d5 = 35.
    view.animate_move(C::encode_move(sq("e5"), sq("d6"), 0, C::FLAG_EP), C::B_PAWN, C::W_PAWN);
    EXPECT_EQ(view.piece_at(sq("d6")), C::W_PAWN);
    EXPECT_EQ(view.piece_at(sq("d5")), 0);
    EXPECT_EQ(view.piece_node(sq("d5")), nullptr);
    // Black takes en passant d4xe3: the pawn on e4 goes.
    view.sync(board_of({{sq("d4"), C::B_PAWN}, {sq("e4"), C::W_PAWN}}));
    // For Black the pawn lies on the other side, at the destination plus 8: e3 = 20 and e4 = 28.
    view.animate_move(C::encode_move(sq("d4"), sq("e3"), 0, C::FLAG_EP), C::W_PAWN, C::B_PAWN);
    EXPECT_EQ(view.piece_at(sq("e3")), C::B_PAWN);
    EXPECT_EQ(view.piece_at(sq("e4")), 0);

    for (const auto& c : CASTLES) {
        SCOPED_TRACE(c.king_to);
        view.sync(board_of({{sq(c.king_from), c.king}, {sq(c.rook_from), c.rook}}));
        // The move names just the king's squares. The view works out the rook's from the castling
        // flag and the destination.
        view.animate_move(C::encode_move(sq(c.king_from), sq(c.king_to), 0, C::FLAG_CASTLE), 0, c.king);
        EXPECT_EQ(view.piece_at(sq(c.king_to)), c.king);
        EXPECT_EQ(view.piece_at(sq(c.rook_to)), c.rook);
        EXPECT_EQ(view.piece_at(sq(c.rook_from)), 0);
        EXPECT_NEAR(view.piece_node(sq(c.rook_to))->position.x, BoardView::square_center(sq(c.rook_to)).x,
                    1e-6f);
    }
    // The rook missing from the view: the king moves alone.
    view.sync(board_of({{sq("e1"), C::W_KING}}));
    view.animate_move(C::encode_move(sq("e1"), sq("g1"), 0, C::FLAG_CASTLE), 0, C::W_KING);
    EXPECT_EQ(view.piece_at(sq("g1")), C::W_KING);
    // The rook's target stays empty too: no rook is made up from the flag alone.
    EXPECT_EQ(view.piece_at(sq("f1")), 0);
}

TEST_F(ViewFixture, CastlingRookGoesRoundTheKingAfterItLands) {
    for (const auto& c : CASTLES) {
        SCOPED_TRACE(c.king_to);
        // The four castlings share one fixture, so the count starts afresh for each.
        finished = 0;
        view.sync(board_of({{sq(c.king_from), c.king}, {sq(c.rook_from), c.rook}}));
        const float dur =
            view.animate_move(C::encode_move(sq(c.king_from), sq(c.king_to), 0, C::FLAG_CASTLE), 0, c.king);
        // Both nodes are looked up on their final squares, which the maps hold as soon as
        // animate_move returns, though the pieces still stand on their old ones.
        Node* king = view.piece_node(sq(c.king_to));
        Node* rook = view.piece_node(sq(c.rook_to));
        // The bases (king 0.33, rook 0.3 across) never overlap on the way.
        float closest = 1e9f;
        for (float t = 0.0f; t < dur + 0.1f; t += 0.005f) {
            run(0.005);
            const Vec3 d = king->position - rook->position;
            // Distance over the board only, without the height, so lifting the rook over the king
            // would count as an overlap.
            closest = std::min(closest, std::sqrt(d.x * d.x + d.z * d.z));
            // The event must not come before the rook is home. The last 0.01 is left out, since
            // the end may fall a frame either side of the computed time.
            if (t + 0.005f < dur - 0.01f) {
                EXPECT_EQ(finished, 0) << "at " << t;
            }
        }
        // The radii add up to 0.33 + 0.3 = 0.63; the limit keeps another 0.01 of air between the
        // bases.
        EXPECT_GT(closest, 0.64f);
        EXPECT_EQ(finished, 1) << "announced once the rook is home";
        EXPECT_FALSE(view.is_animating());
        EXPECT_NEAR(rook->position.x, BoardView::square_center(sq(c.rook_to)).x, 1e-5f);
        EXPECT_NEAR(rook->position.z, BoardView::square_center(sq(c.rook_to)).z, 1e-5f);
        EXPECT_NEAR(rook->position.y, 0.0f, 1e-5f);
    }
}

TEST_F(ViewFixture, WithoutAnimationsTheMoveIsShownAtOnceAndAnnounced) {
    view.animations = false;
    view.sync(board_of({{sq("e7"), C::W_PAWN}, {sq("d8"), C::B_ROOK}}));
    // Starts at -1, which is no piece code, so a listener that never ran can't be taken for one
    // that saw an empty square.
    int seen_during = -1;
    Connection c2 = view.animation_finished.connect([&] { seen_during = view.piece_at(sq("d8")); });
    float d = view.animate_move(C::encode_move(sq("e7"), sq("d8"), C::QUEEN, C::FLAG_CAPTURE), C::B_ROOK,
                                C::W_PAWN);
    EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(finished, 1) << "announced before animate_move returns";
    // The maps are updated before the event goes out, and the promoted piece takes the mover's
    // colour: a white pawn with QUEEN in the move gives W_QUEEN.
    EXPECT_EQ(seen_during, C::W_QUEEN);
    auto* mi = static_cast<MeshInstance*>(view.piece_node(sq("d8"))->children()[0].get());
    // Comparing pointers is enough, because get_mesh returns the same cached mesh for a type.
    EXPECT_EQ(mi->mesh.get(), PieceMeshes::get_mesh(C::QUEEN).get());
    EXPECT_FALSE(view.is_animating());
}

TEST_F(ViewFixture, NoPieceOnTheOriginChangesNothing) {
    view.sync(board_of({{sq("a1"), C::W_ROOK}}));
    view.set_last_move(C::encode_move(sq("a2"), sq("a3")));
    const auto marks = view.marks().size();
    // The return value of 0 alone doesn't tell whether a move was shown: with animations off it is
    // 0 as well, but then the event is raised. Here there is no event, so a caller waiting for one
    // would wait on.
    EXPECT_EQ(view.animate_move(C::encode_move(sq("e2"), sq("e4")), 0, C::W_PAWN), 0.0f);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(view.piece_at(sq("a1")), C::W_ROOK);
    EXPECT_EQ(view.marks().size(), marks);
}

TEST_F(ViewFixture, PromotionPopsAndCanBeCutShort) {
    view.sync(board_of({{sq("b7"), C::W_PAWN}, {sq("a8"), C::B_ROOK}, {sq("h2"), C::W_KING}}));
    const int32_t promo = C::encode_move(sq("b7"), sq("a8"), C::KNIGHT, C::FLAG_CAPTURE);
    float dur = view.animate_move(promo, C::B_ROOK, C::W_PAWN);
    const float base = 0.16f + 0.035f * std::sqrt(2.0f);
    // A promotion adds the pop to the flight: about 0.21 + 0.22 = 0.43.
    EXPECT_NEAR(dur, base + 0.22f, 1e-5f);
    // The map has the knight from the start, while the mesh changes only on arrival. Code that
    // asks what stands on a square should use piece_at, not the mesh.
    EXPECT_EQ(view.piece_at(sq("a8")), C::W_KNIGHT);
    Node* mover = view.piece_node(sq("a8"));
    auto* mi = static_cast<MeshInstance*>(mover->children()[0].get());
    EXPECT_EQ(mi->mesh.get(), PieceMeshes::get_mesh(C::PAWN).get()) << "a pawn until it arrives";
    run(base + 0.1);
    EXPECT_EQ(mi->mesh.get(), PieceMeshes::get_mesh(C::KNIGHT).get());
    // 0.1 into a pop of 0.22 the piece is near its largest size.
    EXPECT_NEAR(mover->scale.x, 1.15f, 0.02f);
    EXPECT_EQ(finished, 0);
    run(0.13);
    EXPECT_EQ(finished, 1);
    EXPECT_NEAR(mover->scale.x, 1.0f, 1e-5f);

    // Cut short in flight: the next move completes the promotion and removes the victim.
    view.sync(board_of({{sq("b7"), C::W_PAWN}, {sq("a8"), C::B_ROOK}, {sq("h2"), C::W_KING}}));
    Node* victim = view.piece_node(sq("a8"));
    (void)victim;
    view.animate_move(promo, C::B_ROOK, C::W_PAWN);
    // At 0.6 of the flight the victim's wait of 0.55 is over, so the cut meets both a pawn in the
    // air and a rook that has begun to shrink.
    run(base * 0.6);
    view.animate_move(C::encode_move(sq("h2"), sq("h3")), 0, C::W_KING);
    mover = view.piece_node(sq("a8"));
    mi = static_cast<MeshInstance*>(mover->children()[0].get());
    EXPECT_EQ(mi->mesh.get(), PieceMeshes::get_mesh(C::KNIGHT).get());
    EXPECT_FLOAT_EQ(mover->scale.x, 1.0f);
    EXPECT_EQ(mover->position, BoardView::square_center(sq("a8")));
    int holders = 0;
    // Counts the nodes in the scene rather than asking the maps: a victim leaves the maps at once,
    // so a forgotten one would show up only here. The two left are the knight and the king.
    for (auto& ch : view.piece_node(sq("h3"))->parent()->children()) holders += ch != nullptr;
    EXPECT_EQ(holders, 2) << "the victim is gone from the scene";
    run(1.0);
    EXPECT_EQ(finished, 2) << "only the last move announces its end";

    // Cut short mid-pop (the scale step): the mover comes back to scale 1.
    view.sync(board_of({{sq("b7"), C::W_PAWN}, {sq("h2"), C::W_KING}}));
    view.animate_move(C::encode_move(sq("b7"), sq("b8"), C::QUEEN), 0, C::W_PAWN);
    // The one-square flight takes 0.2, so this stops 0.05 into the pop.
    run(0.2 + 0.05);
    view.sync(board_of({{sq("b8"), C::W_QUEEN}, {sq("h2"), C::W_KING}}));
    EXPECT_FLOAT_EQ(view.piece_node(sq("b8"))->scale.x, 1.0f);
    run(1.0);
    // Still 2: a move ended by sync raises no event, neither at once nor later.
    EXPECT_EQ(finished, 2);
}

TEST_F(ViewFixture, PromotionEndsAtTheReturnedTimeWhateverTheFrameRate) {
    // The pop follows the arrival without losing the time a frame overshoots by, so
    // the end is announced within one frame of the returned duration.
    for (double dt : {1.0 / 60.0, 0.045, 0.07}) {
        SCOPED_TRACE(dt);
        finished = 0;
        view.sync(board_of({{sq("b7"), C::W_PAWN}, {sq("h2"), C::W_KING}}));
        const float dur = view.animate_move(C::encode_move(sq("b7"), sq("b8"), C::QUEEN), 0, C::W_PAWN);
        double t = 0.0;
        // The limit on t ends the loop if the event never comes; the checks below then fail
        // instead of the test hanging.
        while (finished == 0 && t < 1.0) {
            // Calls process directly, since run() would shorten its last frame and hide the
            // overshoot. With dt = 0.045 the pawn arrives within the fifth frame, 0.025 before its
            // end. That rest counts toward the pop, and the end at 0.42 is seen in the tenth
            // frame, at 0.45.
            view.process(dt);
            t += dt;
        }
        EXPECT_EQ(finished, 1);
        EXPECT_GE(t, dur - 1e-6);
        EXPECT_LT(t, dur + dt + 1e-6);
        EXPECT_FLOAT_EQ(view.piece_node(sq("b8"))->scale.x, 1.0f);
    }
}

TEST_F(ViewFixture, ListenerStartingTheNextMoveFromTheEvent) {
    // The finish event may start another move synchronously (the game screen does).
    view.sync(board_of({{sq("e2"), C::W_PAWN}, {sq("e7"), C::B_PAWN}, {sq("d3"), C::B_KNIGHT}}));
    bool chained = false;
    Connection c2 = view.animation_finished.connect([&] {
        // The second move raises the same event, so without this flag the listener would try to
        // start another move from inside it.
        if (chained) return;
        chained = true;
        // Runs inside process(), while the captured knight is still shrinking. The new move ends
        // that first, so the view must cope with its list of animations changing during the event.
        view.animate_move(C::encode_move(sq("e7"), sq("e5"), 0, C::FLAG_DOUBLE), 0, C::B_PAWN);
    });
    view.animate_move(C::encode_move(sq("e2"), sq("d3"), 0, C::FLAG_CAPTURE), C::B_KNIGHT, C::W_PAWN);
    run(1.0);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(view.piece_at(sq("e5")), C::B_PAWN);
    EXPECT_EQ(view.piece_at(sq("d3")), C::W_PAWN);
    EXPECT_FALSE(view.is_animating());
}

TEST_F(ViewFixture, SelectionLiftsAndHighlightsInOrder) {
    view.sync(start_board());
    view.set_last_move(C::encode_move(sq("g8"), sq("f6")));
    view.set_check(sq("e1"));
    // Each target pairs a square with a flag: false gives a mark of kind 1, true one of kind 2.
    view.set_selection(sq("e2"), {{sq("e3"), false}, {sq("d3"), true}});
    ASSERT_EQ(view.marks().size(), 6u);
    // The order is last move (origin, destination), check, selected square, then the targets as
    // given. Last move and selection share kind 0, so the order isn't by kind.
    const int kinds[6] = {0, 0, 3, 0, 1, 2};
    const char* squares[6] = {"g8", "f6", "e1", "e2", "e3", "d3"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(view.marks()[i].kind, kinds[i]) << i;
        EXPECT_EQ(view.marks()[i].square, sq(squares[i])) << i;
    }
    EXPECT_FLOAT_EQ(view.marks()[1].color.a, 0.4f);
    // The lift is animated as well, and 0.15 is long enough for it to reach its full 0.12.
    run(0.15);
    EXPECT_NEAR(pos(sq("e2")).y, 0.12f, 1e-5f);

    // sync keeps selection, check and last move.
    view.sync(start_board());
    EXPECT_EQ(view.marks().size(), 6u);

    // Clearing lowers the piece and keeps last move and check.
    view.set_selection(sq("e2"), {});
    run(0.15);
    view.set_selection(-1, {});
    run(0.15);
    EXPECT_NEAR(pos(sq("e2")).y, 0.0f, 1e-5f);
    ASSERT_EQ(view.marks().size(), 3u);
    EXPECT_EQ(view.marks()[2].kind, 3);

    // Switches take effect at the next refresh only.
    view.set_selection(sq("d2"), {{sq("d3"), false}});
    view.show_legal_moves = false;
    view.show_last_move = false;
    EXPECT_EQ(view.marks().size(), 5u);
    view.set_check(-1);
    ASSERT_EQ(view.marks().size(), 1u);
    EXPECT_EQ(view.marks()[0].square, sq("d2"));

    // Highlight quads sit on their squares, higher kinds higher.
    view.show_legal_moves = true;
    view.set_selection(sq("d2"), {{sq("d3"), false}, {sq("c3"), true}});
    int shown = 0;
    for (int i = 0; i < view.highlight_pool_size(); ++i) {
        // The highlight quads hang under the view's last child, so this lookup depends on the
        // order in which the view adds its children.
        auto* q = static_cast<MeshInstance*>(view.children().back()->children()[i].get());
        // Quads not in use are hidden and kept for later, not removed, so the pool may hold more
        // than the three shown.
        if (!q->visible) continue;
        ++shown;
        EXPECT_FALSE(q->cast_shadows);
        const auto* kind = q->material(0)->param("kind");
        ASSERT_NE(kind, nullptr);
        // Kinds 0, 1 and 2 lie at 0.004, 0.005 and 0.006, so quads of different kinds on one
        // square don't share a plane. The sort order follows the same sequence.
        EXPECT_NEAR(q->position.y, 0.004f + 0.001f * float(std::get<int>(*kind)), 1e-6f);
        EXPECT_TRUE(q->material(0)->transparent);
        EXPECT_EQ(q->material(0)->sort_order, std::get<int>(*kind));
    }
    EXPECT_EQ(shown, 3);
}

TEST_F(ViewFixture, NothingNewIsMadeAfterTheFirstPosition) {
    view.sync(start_board());
    view.set_last_move(C::encode_move(sq("e2"), sq("e4")));
    view.set_check(sq("e1"));
    view.set_selection(sq("b1"), {{sq("c3"), false}, {sq("d2"), true}, {sq("a3"), false}});
    // Counted after seven marks were shown: two for the last move, check, selection and three
    // targets. The loop never needs more, so a rise in any count means something was made anew
    // instead of reused.
    const int materials = view.materials_made(), meshes = view.meshes_made(),
              pool = view.highlight_pool_size();
    for (int i = 0; i < 5; ++i) {
        // Puts the knight back on g1. Otherwise the second pass would find no piece on the origin
        // and test nothing.
        view.sync(start_board());
        view.set_selection(sq("g1"), {{sq("f3"), false}, {sq("h3"), true}});
        view.animate_move(C::encode_move(sq("g1"), sq("f3")), 0, C::W_KNIGHT);
        run(0.5);
        view.set_last_move(C::encode_move(sq("g1"), sq("f3")));
        view.set_check(sq("e1"));
        view.set_selection(sq("b1"), {{sq("c3"), false}, {sq("d2"), true}, {sq("a3"), false}});
    }
    EXPECT_EQ(view.materials_made(), materials);
    EXPECT_EQ(view.meshes_made(), meshes);
    EXPECT_EQ(view.highlight_pool_size(), pool) << "the pool grows only to the most marks ever shown";
}

TEST_F(ViewFixture, CoordinateLabelsTurnWithTheBoard) {
    const auto& labels = view.coordinate_labels();
    ASSERT_EQ(labels.size(), 32u);
    // Each text appears twice, on opposite rails, so one coordinate cancels and the other doubles:
    // "a" has x = -3.5 twice, giving -7, and "1" has z = 3.5 twice, giving 7.
    const std::pair<const char*, float> sums[] = {{"a", -7.0f}, {"h", 7.0f}, {"1", 7.0f}, {"8", -7.0f}};
    for (auto [t, sum] : sums) {
        int n = 0;
        float zsum = 0, xsum = 0;
        for (auto* l : labels)
            if (l->text == t) ++n, zsum += l->position.z, xsum += l->position.x;
        EXPECT_EQ(n, 2) << t;
        EXPECT_NEAR(zsum + xsum, sum, 1e-4f) << t << ": one on each opposite rail";
    }
    for (auto* l : labels) {
        EXPECT_FLOAT_EQ(l->rotation_y, 0.0f);
        EXPECT_TRUE(l->flat);
        EXPECT_NEAR(l->position.y, 0.045f, 1e-6f);
    }
    view.set_orientation(false);
    for (auto* l : labels) EXPECT_NEAR(l->rotation_y, 3.14159265f, 1e-5f);
    // The same side again, without animation: labels are turned to match once more.
    labels[5]->rotation_y = 1.0f;
    view.set_orientation(false);
    EXPECT_NEAR(labels[5]->rotation_y, 3.14159265f, 1e-5f);
    EXPECT_FLOAT_EQ(view.yaw(), 180.0f);
    // The far edge's letters hide behind the back rank from the angled camera: they
    // are shown from the top only; the numbers and the near letters always.
    for (bool white : {true, false}) {
        for (const char* mode : {"angled", "top"}) {
            SCOPED_TRACE(std::string(mode) + (white ? ", White below" : ", Black below"));
            view.set_orientation(white);
            view.set_camera_mode(mode);
            int shown_far = 0, shown = 0;
            for (auto* l : labels) {
                // Far letters are those on the rail away from the viewer: negative z with White
                // below, positive with Black below. There are eight, so the angled view shows 32 -
                // 8 = 24.
                const bool far = std::isalpha(l->text[0]) && (white ? l->position.z < 0 : l->position.z > 0);
                shown += l->visible;
                shown_far += far && l->visible;
            }
            EXPECT_EQ(shown_far, std::string(mode) == "top" ? 8 : 0);
            EXPECT_EQ(shown, std::string(mode) == "top" ? 32 : 24);
        }
    }
    view.set_camera_mode("angled");
    view.set_orientation(false);
    view.set_show_coordinates(false);
    // Asks through the parents, because the label's own `visible` flag serves the camera rule
    // above; the two settings must not overwrite each other.
    EXPECT_FALSE(labels[0]->is_visible_in_tree());
    view.set_show_coordinates(true);
    EXPECT_TRUE(labels[0]->is_visible_in_tree());
}

TEST_F(ViewFixture, BothSidesSeeTheLightsAlike) {
    Scene scene;
    view.attach(scene, {1280, 720});
    const DirectionalLight* key = nullptr;
    const DirectionalLight* fill = nullptr;
    for (const auto& ch : view.children()) {
        if (ch->name == "KeyLight") key = static_cast<const DirectionalLight*>(ch.get());
        if (ch->name == "FillLight") fill = static_cast<const DirectionalLight*>(ch.get());
    }
    ASSERT_TRUE(key && fill);
    // Each light's direction in the camera's own axes.
    auto seen = [&](const DirectionalLight* l) {
        // Builds the camera's right and up axes from its forward direction. That needs a view that
        // isn't straight down, where the cross product with world up would be zero.
        const Vec3 f = view.camera.forward(), up{0, 1, 0};
        const Vec3 r = normalized(cross(f, up));
        return Vec3{dot(l->direction, r), dot(l->direction, cross(r, f)), dot(l->direction, f)};
    };
    const Vec3 key_white = seen(key), fill_white = seen(fill);
    // Turns the board with animation. The lights have to turn with the camera to keep the same
    // components in its axes.
    view.set_orientation(false, true);
    view.process(0.3);  // mid-swing too
    view.process(1.0);
    for (auto [now, then] : {std::pair{seen(key), key_white}, std::pair{seen(fill), fill_white}}) {
        EXPECT_NEAR(now.x, then.x, 1e-4f);
        EXPECT_NEAR(now.y, then.y, 1e-4f);
        EXPECT_NEAR(now.z, then.z, 1e-4f);
    }
}

TEST_F(ViewFixture, OutOfRangeInputsChangeNothingHarmful) {
    view.sync(board_of({{sq("e2"), C::W_PAWN}, {sq("e4"), C::B_QUEEN}}));
    // Squares beyond the board mark nothing.
    view.set_selection(99, {{-5, false}, {64, true}, {sq("e3"), false}});
    view.set_check(200);
    // Only e3 is marked: 99, -5, 64 and 200 lie outside 0 to 63 and are dropped one by one,
    // without losing the valid target beside them.
    EXPECT_EQ(view.marks().size(), 1u);
    view.set_selection(-1, {});
    view.set_check(-1);
    // A "quiet" move onto an occupied square: the piece there doesn't linger unseen.
    view.animations = false;
    view.animate_move(C::encode_move(sq("e2"), sq("e4")), 0, C::W_PAWN);
    EXPECT_EQ(view.piece_at(sq("e4")), C::W_PAWN);
    int holders = 0;
    // Counts scene nodes, since the map would show one piece on e4 even if the queen's node were
    // left behind.
    for (auto& ch : view.piece_node(sq("e4"))->parent()->children()) holders += ch != nullptr;
    EXPECT_EQ(holders, 1);
    // Odd codes and promotion fields: shown with some shape, never a crash.
    view.animations = true;
    view.animate_move(C::encode_move(sq("e4"), sq("e8"), 7), 0, 31);
    run(1.0);
    // The map keeps the moving code as given: the promotion field of 7 doesn't replace it.
    EXPECT_EQ(view.piece_at(sq("e8")), 31);
    view.anim_speed = 0.0f;  // no division by zero: the slowest speed is bounded
    float d = view.animate_move(C::encode_move(sq("e8"), sq("e7")), 0, C::W_KING);
    EXPECT_TRUE(std::isfinite(d));
    view.process(-1.0);  // a negative frame time is no frame
    // Had the negative time been applied or the bounded speed ended the move at once, it would not
    // still be under way here.
    EXPECT_TRUE(view.is_animating());
}

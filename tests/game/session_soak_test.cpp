// Soak: hundreds of whole games through GameSession, driven by frame steps, with a
// second computer playing the person's side and random undo, resignation, and
// save-and-restore (through JSON text, into a fresh session) in mid-game. Every game
// must end exactly once with a well-formed summary, and every restored game must go
// on from the same position, side, clock and identifier.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "ai/ai_player.h"
#include "ai/difficulty.h"
#include "common/rng.h"
#include "game/game_session.h"
#include "persist/stats_store.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int DEFAULT_GAMES = 30;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int DEFAULT_GAMES = 30;
#else
constexpr int DEFAULT_GAMES = 300;
#endif
#else
constexpr int DEFAULT_GAMES = 300;
#endif

int games_to_play() {
    if (const char* env = std::getenv("TORVANE_SOAK_GAMES")) return std::max(1, std::atoi(env));
    return DEFAULT_GAMES;
}

// Tiny levels so that a game takes milliseconds.
const char* TINY_LEVELS = R"({"levels": {
  "easy":   {"max_depth": 1, "time_ms": 2, "blunder_chance": 0.2},
  "medium": {"max_depth": 2, "time_ms": 2, "eval_noise": 30},
  "hard":   {"max_depth": 2, "time_ms": 3}}})";

struct Tally {
    int ended = 0;
    Dict summary;
    Connection link;
    void watch(GameSession& s) {
        link = s.game_ended.connect([this](const Dict& d) {
            ++ended;
            summary = d;
        });
    }
};

void expect_well_formed(const Dict& d, const std::string& level, int human) {
    ASSERT_TRUE(d.is_object());
    EXPECT_EQ(d["category"], level);
    EXPECT_EQ(d["mode"], "ai");
    EXPECT_EQ(d["color"], human == Chess::WHITE ? "white" : "black");
    const std::string outcome = d["outcome"];
    EXPECT_TRUE(outcome == "win" || outcome == "loss" || outcome == "draw") << outcome;
    const std::string result = d["result"];
    EXPECT_TRUE(result == "1-0" || result == "0-1" || result == "1/2-1/2") << result;
    EXPECT_EQ(outcome == "draw", result == "1/2-1/2");
    EXPECT_FALSE(d["reason"].get<std::string>().empty());
    EXPECT_GE(d["seconds"].get<int64_t>(), 0);
    EXPECT_EQ(d["moves"].get<int64_t>(), (d["plies"].get<int64_t>() + 1) / 2);
}

}  // namespace

TEST(SessionSoak, GamesEndOnceAndRestoredGamesContinueUnchanged) {
    ASSERT_TRUE(Difficulty::load_from_text(TINY_LEVELS));
    Rng rng(20261230);
    const int games = games_to_play();
    std::set<std::string> ids;
    StatsStore stats;
    int restores = 0, undos = 0, resignations = 0;

    for (int g = 0; g < games; ++g) {
        SCOPED_TRACE("game " + std::to_string(g));
        const std::string level = Difficulty::LEVELS[rng.range(0, 2)];
        const int human = static_cast<int>(rng.range(0, 1));
        auto session = std::make_unique<GameSession>();
        Tally tally;
        tally.watch(*session);
        session->start_ai_game(level, human, g);

        ChessAI person("easy", 1000 + g);
        person.set_config({{"max_depth", 1}, {"time_ms", 2}, {"blunder_chance", 0.1}});

        int frames = 0;
        while (!session->game.is_over() && frames < 20000) {
            ++frames;
            const double r = rng.next_real();
            if (r < 0.01) {
                // Save, quit and come back: a new session from the stored text.
                const Dict record = parse_dict(session->to_dict().dump());
                const std::string fen = session->game.fen();
                const double seconds = session->play_seconds;
                const std::string id = session->game_id;
                session = std::make_unique<GameSession>();
                tally.watch(*session);
                ASSERT_TRUE(session->restore(record));
                ASSERT_EQ(session->game.fen(), fen);
                ASSERT_EQ(session->play_seconds, seconds);
                ASSERT_EQ(session->game_id, id);
                ASSERT_EQ(session->human_color, human);
                ++restores;
                continue;
            }
            if (!session->is_human_turn()) {
                session->process(0.4);  // one slice; the computer may announce
                continue;
            }
            if (r < 0.02 && session->can_undo()) {
                ASSERT_GT(session->undo(), 0);
                ++undos;
            } else if (r < 0.022 || session->game.moves.size() > 400) {
                session->resign();
                ++resignations;
            } else {
                const int32_t m = person.choose(session->game);
                ASSERT_NE(m, 0);
                ASSERT_TRUE(session->submit_human_move(m));
            }
        }
        ASSERT_TRUE(session->game.is_over()) << session->game.fen();
        // A few more frames and calls after the end change nothing.
        session->process(0.4);
        session->resign();
        EXPECT_EQ(tally.ended, 1);
        expect_well_formed(tally.summary, level, human);
        EXPECT_TRUE(ids.insert(tally.summary["id"].get<std::string>()).second);
        EXPECT_TRUE(stats.record(tally.summary));
        EXPECT_FALSE(stats.record(tally.summary)) << "a game is recorded once";
    }
    EXPECT_EQ(stats.compute("overall")["games"], games);
    std::printf("soak: %d games, %d restores, %d undos, %d resignations\n", games, restores, undos,
                resignations);
    EXPECT_GT(restores, 0);
    EXPECT_GT(undos, 0);
}

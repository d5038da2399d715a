// A game is never lost, not even when the app is killed outright. The real root
// node runs headless in a child process, on a fast frame loop, playing a two-player
// game move by move with taps on the board; the parent kills it (SIGKILL) at a
// random moment, a few hundred times. Each new child is a fresh app on the same
// data directory: its main menu must offer "Continue Game", and Continue must bring
// back the same game as of the last move played or the one before it, never the
// "No Saved Game" dialog and never another game. A game that has just ended leaves
// nothing to continue; the child then starts the next one.
//
// The child reports what it sees and does on a pipe, one line each:
//   MENU <0|1>               the main menu offers Continue (1) or not (0)
//   GAME <id> <uci>...       Continue brought back game <id> with these moves
//   NOGAME                   Continue ended anywhere but on the game screen
//   STARTING                 about to start a new game
//   NEW <id>                 a new game began
//   MOVE <id> <ply> <uci>    about to play this move (written before the first tap)
//   PLAYED <ply> <taps>      the move is on the board; taps 1 when played by taps
//   END                      the game is over
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/rng.h"
#include "core/chess.h"
#include "core/game.h"
#include "main/main.h"
#include "platform/window/headless_window.h"
#include "support/main_harness.h"
#include "view/board_view.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- the child

class Player {
public:
    Player(MainHarness& h, int fd, uint64_t seed) : _h(h), _fd(fd), _rng(seed) {}

    [[noreturn]] void run() {
        _h.start();  // a fresh App and Main on the data directory, one frame stepped
        Main& main = _h.main();
        _h.step();

        bool offered = _h.has("Continue");
        say("MENU " + std::to_string(offered ? 1 : 0));
        if (offered) {
            _h.tap("Continue");
            if (main.screen_name() == "game") {
                std::string line = "GAME " + main.session.game_id;
                for (const auto& u : main.session.game.uci_moves()) line += " " + u;
                say(line);
            } else {
                say("NOGAME");
                _exit(3);
            }
        } else {
            new_game();
        }

        for (;;) {
            GameSession& s = main.session;
            if (s.game.is_over()) {
                say("END");
                _h.step(3);
                main.show_screen(ScreenKey::MENU);
                new_game();
                continue;
            }
            auto legal = s.game.legal_moves();
            if (legal.empty()) _exit(4);
            int32_t m = legal[size_t(_rng.range(0, int64_t(legal.size()) - 1))];
            size_t ply = s.game.moves.size();
            say("MOVE " + s.game_id + " " + std::to_string(ply) + " " + Chess::move_to_uci(m));
            bool by_taps = play_by_taps(m, ply);
            if (s.game.moves.size() == ply && !s.submit_human_move(m)) _exit(5);
            say("PLAYED " + std::to_string(ply) + " " + std::to_string(by_taps ? 1 : 0));
            _h.step(int(_rng.range(1, 3)));
        }
    }

private:
    void say(const std::string& line) {
        std::string l = line + "\n";
        const char* p = l.data();
        size_t left = l.size();
        while (left > 0) {
            ssize_t n = ::write(_fd, p, left);
            if (n <= 0) _exit(6);
            p += n, left -= size_t(n);
        }
    }

    void new_game() {
        say("STARTING");
        _h.main().start_local_game();
        _h.step();
        if (_h.screen() != "game") _exit(7);
        say("NEW " + _h.main().session.game_id);
    }

    // A point of the screen that picks `sq`: its centre, or a point toward a
    // neighbour when a taller piece in front hides the centre.
    bool square_point(int sq, Vec2& out) {
        BoardView& b = *_h.main().board;
        Vec2 c = b.square_to_screen(sq);
        if (b.square_at(c) == sq) return out = c, true;
        for (int d : {8, -8, 1, -1}) {
            int n = sq + d;
            if (n < 0 || n > 63 || (d == 1 && sq % 8 == 7) || (d == -1 && sq % 8 == 0)) continue;
            Vec2 o = b.square_to_screen(n);
            for (float f : {0.2f, 0.35f, 0.45f}) {
                Vec2 p = c + (o - c) * f;
                if (b.square_at(p) == sq) return out = p, true;
            }
        }
        return false;
    }

    // Plays `m` as a player would: a tap on the piece, a tap on its target and, for
    // a promotion, a tap on the piece in the chooser. False when the screen didn't
    // take the taps (the move is then still unplayed, or played all the same).
    bool play_by_taps(int32_t m, size_t ply) {
        Vec2 from, to;
        if (!square_point(Chess::move_from(m), from) || !square_point(Chess::move_to(m), to)) return false;
        _h.tap_ui(from);
        if (_h.main().board->selected() != Chess::move_from(m)) return false;
        _h.tap_ui(to);
        if (int promo = Chess::move_promo(m)) {
            static const char* const names[7] = {"", "", "PromoteN", "PromoteB", "PromoteR", "PromoteQ", ""};
            if (!_h.tap(names[promo])) return false;
        }
        const ChessGame& g = _h.main().session.game;
        return g.moves.size() == ply + 1 && g.last_move() == m;
    }

    MainHarness& _h;
    int _fd;
    Rng _rng;
};

// ---------------------------------------------------------------- the parent

struct Child {
    pid_t pid = -1;
    int fd = -1;
};

Child spawn(MainHarness& h, uint64_t seed) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Player(h, fds[1], seed).run();
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Reads what the child writes until `deadline`, then kills it and reads the rest.
// `ready_ms` becomes the time from `spawned` until the child plays (its game came
// back or a new one began; -1: not seen).
std::string kill_at(const Child& c, std::chrono::steady_clock::time_point spawned,
                    std::chrono::steady_clock::time_point deadline, bool& exited_early, double& ready_ms) {
    std::string out;
    ready_ms = -1.0;
    char buf[4096];
    exited_early = false;
    ::fcntl(c.fd, F_SETFL, O_NONBLOCK);
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        int ms = int(std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count() / 1000);
        pollfd p{c.fd, POLLIN, 0};
        ::poll(&p, 1, std::max(0, std::min(ms, 5)));
        ssize_t n = ::read(c.fd, buf, sizeof buf);
        if (n > 0) out.append(buf, size_t(n));
        if (ready_ms < 0.0 &&
            (out.find("\nGAME ") != std::string::npos || out.find("\nNEW ") != std::string::npos))
            ready_ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - spawned).count();
        if (n == 0) {  // the child ended by itself
            exited_early = true;
            break;
        }
    }
    ::kill(c.pid, SIGKILL);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    ::fcntl(c.fd, F_SETFL, 0);
    for (ssize_t n; (n = ::read(c.fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    ::close(c.fd);
    return out;
}

// What the parent knows of the game on disk, from the child's reports.
struct Expected {
    std::string id;                  // "" before the first game
    std::vector<std::string> moves;  // including a move announced but maybe not played
    bool announced = false;          // the last move was announced; maybe not played or saved
    bool over = false;               // the child saw the game end
    bool played = false;             // the announced move was reported played
    bool starting = false;           // a new game was being started: maybe saved, its id unknown
};

bool game_over_after(const std::vector<std::string>& moves) {
    ChessGame g;
    for (const auto& u : moves)
        if (!g.play_uci(u)) return false;
    return g.is_over();
}

struct Tally {
    int rounds = 0, kills = 0;
    int at_last = 0, at_one_before = 0;  // restored as of the last move played, or the one before
    int ended = 0;                       // the last move ended the game: nothing to continue, rightly
    int unchecked = 0;                   // killed before its menu was shown
    int nothing_to_continue = 0;         // rightly no Continue: no game yet, or a new one not yet saved
    int during_continue = 0;             // killed after the menu, before the game came back
    int one_before_after_played = 0;     // ... of which the move had been reported played
    int mid_save = 0;                    // killed with a save under way (a temporary file left)
    int main_missing = 0;                // ... or between its renames (only the backup there)
    int moves = 0, by_taps = 0;
    int early_exits = 0;
    std::vector<std::string> faults;
};

void fault(Tally& t, int round, const std::string& what) {
    if (t.faults.size() < 20) t.faults.push_back("round " + std::to_string(round) + ": " + what);
}

std::string last_line(const std::string& out) {
    std::string s = out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    size_t at = s.rfind('\n');
    return at == std::string::npos ? s : s.substr(at + 1);
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

// Checks one child's reports against what was known before it started, and
// advances the knowledge.
void check_round(const std::string& out, int round, Expected& exp, Tally& t) {
    std::istringstream in(out);
    std::string line;
    bool checked = false, outcome = false;
    bool in_progress = !exp.id.empty() && !exp.over;
    while (std::getline(in, line)) {
        if (in.eof() && !out.empty() && out.back() != '\n') break;  // cut off by the kill
        std::istringstream w(line);
        std::string kind;
        w >> kind;
        if (kind == "MENU") {
            int offered = 0;
            w >> offered;
            checked = true;
            bool may_have_ended = exp.announced && game_over_after(exp.moves);
            if (exp.starting) {
                // The new game was saved, or not yet: either way is sound.
                if (!offered) ++t.nothing_to_continue, outcome = true;
            } else if (!in_progress) {
                if (offered) fault(t, round, "Continue offered with no game in progress");
                ++t.nothing_to_continue, outcome = true;
            } else if (!offered) {
                outcome = true;
                if (may_have_ended)
                    ++t.ended, exp.over = true;
                else
                    fault(t, round,
                          "no Continue for game " + exp.id + " at ply " + std::to_string(exp.moves.size()));
            }
        } else if (kind == "GAME") {
            std::string id, u;
            w >> id;
            std::vector<std::string> got;
            while (w >> u) got.push_back(u);
            outcome = true;
            if (exp.starting && got.empty()) {
                ++t.at_last;  // the new game, saved as it was entered
            } else if (id != exp.id) {
                fault(t, round, "continued game " + id + " instead of " + exp.id);
            } else if (got == exp.moves) {
                ++t.at_last;
            } else if (exp.announced && got.size() + 1 == exp.moves.size() &&
                       std::equal(got.begin(), got.end(), exp.moves.begin())) {
                ++t.at_one_before;
                if (exp.played) ++t.one_before_after_played;
            } else {
                fault(t, round,
                      "game " + id + " came back as [" + joined(got) + "], expected [" + joined(exp.moves) +
                          "]");
            }
            exp.id = id, exp.moves = got, exp.announced = false, exp.over = false, exp.starting = false;
        } else if (kind == "NOGAME") {
            outcome = true;
            fault(t, round, "Continue didn't lead to the game (No Saved Game?)");
        } else if (kind == "STARTING") {
            exp = {"", {}, false, false, false, true};
        } else if (kind == "NEW") {
            std::string id;
            w >> id;
            exp = {id, {}, false, false, false, false};
        } else if (kind == "MOVE") {
            std::string id, u;
            size_t ply = 0;
            w >> id >> ply >> u;
            if (id != exp.id || ply != exp.moves.size()) fault(t, round, "report out of step: " + line);
            exp.moves.push_back(u);
            exp.announced = true;
            exp.played = false;
        } else if (kind == "PLAYED") {
            size_t ply = 0;
            int taps = 0;
            w >> ply >> taps;
            exp.played = true;
            ++t.moves;
            t.by_taps += taps;
        } else if (kind == "END") {
            exp.over = true, exp.announced = false;
        }
    }
    if (!checked)
        ++t.unchecked;
    else if (!outcome)
        ++t.during_continue;
}

}  // namespace

TEST(KillSoak, AGameIsNeverLost) {
    // 300 rounds, or as many as 50 s allow on a slow machine (a sanitizer build).
    const int rounds =
        std::getenv("TORVANE_KILL_ROUNDS") ? std::atoi(std::getenv("TORVANE_KILL_ROUNDS")) : 300;
    const double budget_s = 50.0;
    // One run of the app here makes what every child would build first (theme,
    // fonts, piece meshes); the forks inherit it. No app runs in this process while
    // the children do.
    MainHarness h;
    h.stop();

    // Kills land anywhere from the child's start to 100 ms (some ten moves) or more
    // after it begins to play, half of them or more while it plays, whatever the
    // machine's speed. How long a child takes to begin is followed as it goes; a
    // round killed before that says it takes at least as long.
    Rng rng(20261230);
    Expected exp;
    Tally t;
    double ready_ms = 50.0;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > budget_s) break;
        auto spawned = std::chrono::steady_clock::now();
        Child c = spawn(h, rng.next_u64());
        ASSERT_GT(c.pid, 0) << "fork failed";
        double ms = rng.range_real(0.0, ready_ms + std::max(100.0, ready_ms));
        bool early = false;
        double seen_ready = -1.0;
        std::string out =
            kill_at(c, spawned, spawned + std::chrono::microseconds(int64_t(ms * 1000)), early, seen_ready);
        if (seen_ready > 0.0)
            ready_ms = 0.8 * ready_ms + 0.2 * seen_ready;
        else
            ready_ms = std::max(ready_ms, ms);
        ++t.rounds;
        const std::string doc = h.path("active_game.json");
        if (fs::exists(doc + ".tmp"))
            ++t.mid_save;
        else if (!fs::exists(doc) && fs::exists(doc + ".bak"))
            ++t.main_missing;
        if (early)
            ++t.early_exits, fault(t, r, "the child ended by itself after: " + last_line(out));
        else
            ++t.kills;
        check_round(out, r, exp, t);
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "kills %d of %d rounds in %.1f s: restored at the last move %d, at the one before %d, "
        "rightly nothing after the game ended %d, rightly nothing to continue %d, killed before the menu %d, "
        "killed during Continue %d; %d moves played (%d by taps)\n"
        "  restored at the one before although reported played: %d; killed with a save under way: %d, "
        "between its renames: %d\n",
        t.kills, t.rounds, secs, t.at_last, t.at_one_before, t.ended, t.nothing_to_continue, t.unchecked,
        t.during_continue, t.moves, t.by_taps, t.one_before_after_played, t.mid_save, t.main_missing);
    for (const auto& f : t.faults) ADD_FAILURE() << f;
    EXPECT_TRUE(t.faults.empty());
    EXPECT_GE(t.rounds, std::min(rounds, 50)) << "too few rounds in the time";
    EXPECT_GT(t.at_last + t.at_one_before, t.rounds / 4)
        << "too few rounds reached a restore to mean anything";
}

// The soak's rarest moment, made certain: a game that ends has its saved game
// deleted, and a kill in the middle of that deletion must not leave an older
// backup standing alone, which the next start would read in place of the missing
// document and offer as a game to continue (the finished game, two moves before
// its end). The files' events during the mating move show the order.
TEST(KillSoak, AnEndedGameLeavesNoOlderBackupBehind) {
    MainHarness h;
    h.main().start_local_game();
    h.step();
    ASSERT_EQ(h.screen(), "game");
    GameSession& s = h.main().session;
    for (const char* uci : {"f2f3", "e7e5", "g2g4"}) {
        int32_t m = 0;
        for (int32_t c : s.game.legal_moves())
            if (Chess::move_to_uci(c) == uci) m = c;
        ASSERT_TRUE(m != 0 && s.submit_human_move(m)) << uci;
        h.step();
    }
    ASSERT_TRUE(h.file_exists("active_game.json"));
    ASSERT_TRUE(h.file_exists("active_game.json.bak"));

    int fd = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_GE(
        inotify_add_watch(fd, h.data_dir().c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE), 0);
    int32_t mate = 0;
    for (int32_t c : s.game.legal_moves())
        if (Chess::move_to_uci(c) == "d8h4") mate = c;
    ASSERT_TRUE(mate != 0 && s.submit_human_move(mate));
    h.step();
    ASSERT_TRUE(s.game.is_over());

    // Replays the events on what exists: the backup may never outlive the document.
    bool main_there = true, bak_there = true;
    std::vector<std::string> seen;
    alignas(inotify_event) char buf[8192];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        for (char* p = buf; p < buf + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            std::string name = e->len ? e->name : "";
            bool gone = e->mask & (IN_DELETE | IN_MOVED_FROM);
            seen.push_back(std::string(gone ? "-" : "+") + name);
            if (name == "active_game.json") main_there = !gone;
            if (name == "active_game.json.bak") bak_there = !gone;
            EXPECT_FALSE(!main_there && bak_there)
                << "only the older backup was left standing after: " << joined(seen);
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(fd);
    EXPECT_FALSE(main_there);
    EXPECT_FALSE(bak_there);
    h.restart();
    EXPECT_FALSE(h.has("Continue"));
}

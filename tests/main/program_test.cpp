// The torvane program from the outside: its arguments, and what it does without a
// display (one clear line, a non-zero exit, no library error dump). With
// TORVANE_GL_RUN set (the gl-labelled run under Xvfb) it also starts for real,
// draws the menu, writes a screenshot and reports its start-up.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb/stb_image.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

struct Outcome {
    int code = -1;
    std::string out;  // stdout and stderr together
};

// Runs the program with `args` under the environment prefix `env` (a shell fragment).
Outcome run(const std::string& env, const std::string& args) {
    const std::string cmd = env + " " + TORVANE_PROGRAM + " " + args + " 2>&1";
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

int lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

}  // namespace

TEST(Program, HelpListsTheArgumentsAndExitsCleanly) {
    const Outcome r = run("env -u DISPLAY -u WAYLAND_DISPLAY", "--help");
    EXPECT_EQ(r.code, 0);
    for (const char* arg :
         {"--data-dir=", "--ui-tour", "--ui-tour-out=", "--size=", "--help", "--startup-report"})
        EXPECT_NE(r.out.find(arg), std::string::npos) << arg;
}

TEST(Program, WithoutADisplayOneClearLineAndAFailure) {
    struct Case {
        const char* env;
        const char* args;
        int lines;  // the warning about an unknown argument comes first
    };
    for (const Case c :
         {Case{"env -u DISPLAY -u WAYLAND_DISPLAY", "", 1}, Case{"env -u WAYLAND_DISPLAY DISPLAY=:97", "", 1},
          Case{"env -u DISPLAY -u WAYLAND_DISPLAY", "--no-such-flag", 2}}) {
        SCOPED_TRACE(std::string(c.env) + " " + c.args);
        const Outcome r = run(c.env, c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_EQ(lines(r.out), c.lines) << r.out;
        EXPECT_NE(r.out.find("xvfb-run"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("scripts/run.sh --web"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("GLFW"), std::string::npos) << r.out;
        if (*c.args) {
            EXPECT_NE(r.out.find("'--no-such-flag'"), std::string::npos) << r.out;
        }
    }
    // A huge argument is named, cut, rather than poured into the terminal.
    const Outcome r = run("env -u DISPLAY -u WAYLAND_DISPLAY", "--" + std::string(5000, 'x'));
    EXPECT_EQ(lines(r.out), 2) << r.out;
    EXPECT_LT(r.out.size(), 600u) << r.out;
    EXPECT_NE(r.out.find("'--xxxx"), std::string::npos) << r.out;
}

TEST(Program, DrawsTheMenuUnderADisplay) {
    if (!std::getenv("TORVANE_GL_RUN")) GTEST_SKIP() << "needs a display (run with the gl label)";
    const std::string dir = temp_dir("torvane-prog-");
    const std::string shot = dir + "/menu.png";
    const Outcome r = run("ALSOFT_DRIVERS=null", "--data-dir=" + dir + " --frames=5 --screenshot=" + shot +
                                                     " --startup-report --unknown-one");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("startup: first menu frame drawn"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("'--unknown-one'"), std::string::npos) << r.out;
    std::printf("%s", r.out.c_str());
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << shot;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // The title's light gold letters stand out in the upper middle of the dark menu.
    int bright = 0;
    for (int y = h / 5; y < h / 2; ++y)
        for (int x = w / 3; x < 2 * w / 3; ++x) {
            const unsigned char* p = px + (size_t(y) * w + x) * 3;
            bright += p[0] > 200 && p[1] > 170 && p[2] > 100;
        }
    stbi_image_free(px);
    EXPECT_GT(bright, 500);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(Program, TheWindowFitsTheScreenInItsOrientationUnderADisplay) {
    if (!std::getenv("TORVANE_GL_RUN")) GTEST_SKIP() << "needs a display (run with the gl label)";
    struct Case {
        const char* screen;
        const char* args;
        int w, h;
    } cases[] = {
        {"720x1280", "", 720, 1280},               // portrait: turned
        {"600x1000", "", 562, 1000},               // and scaled down into the screen
        {"1024x600", "", 1024, 576},               // a small landscape screen
        {"720x1280", "--size=500x300", 500, 300},  // a size asked for is kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.args);
        const std::string dir = temp_dir("torvane-prog-");
        const std::string shot = dir + "/shot.png";
        const Outcome r =
            run(std::string("ALSOFT_DRIVERS=null xvfb-run -a -n 240 -s '-screen 0 ") + c.screen + "x24'",
                std::string("--data-dir=") + dir + " --frames=3 --screenshot=" + shot + " " + c.args);
        EXPECT_EQ(r.code, 0) << r.out;
        int w = 0, h = 0, n = 0;
        ASSERT_TRUE(stbi_info(shot.c_str(), &w, &h, &n)) << r.out;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

// Under a display: a second torvane on the folder of a running one tells why it
// saves nothing and leaves every file as it was; SIGTERM ends the first one as the
// close request does; a screenshot that can't be written says why.
TEST(Program, SecondAppAndSignalsUnderADisplay) {
    if (!std::getenv("TORVANE_GL_RUN")) GTEST_SKIP() << "needs a display (run with the gl label)";
    const std::string dir = temp_dir("torvane-prog-");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t first = fork();
    if (first == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        setenv("ALSOFT_DRIVERS", "null", 1);
        const std::string arg = "--data-dir=" + dir;
        execl(TORVANE_PROGRAM, TORVANE_PROGRAM, arg.c_str(), "--startup-report", (char*)nullptr);
        _exit(127);
    }
    close(out[1]);
    // Running once its first frame is drawn.
    std::string said;
    char buf[512];
    for (ssize_t n; said.find("startup:") == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0;)
        said.append(buf, size_t(n));
    ASSERT_NE(said.find("startup:"), std::string::npos) << said;
    const auto listing = [&] {
        std::string l;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            l += e.path().filename().string() + " " + std::to_string(e.file_size()) + "\n";
        return l;
    };
    const std::string before = listing();

    const Outcome second =
        run("ALSOFT_DRIVERS=null", "--data-dir=" + dir + " --frames=3 --screenshot=" + dir + "/../second-" +
                                       std::to_string(getpid()) + ".png");
    EXPECT_EQ(second.code, 0) << second.out;
    EXPECT_EQ(lines(second.out), 1) << second.out;
    EXPECT_NE(second.out.find("is in use by another Torvane"), std::string::npos) << second.out;
    EXPECT_EQ(listing(), before);
    std::filesystem::remove(dir + "/../second-" + std::to_string(getpid()) + ".png");

    kill(first, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(first, &status, WNOHANG) == 0; ++i) usleep(50000);
    if (waitpid(first, &status, WNOHANG) == 0) {
        kill(first, SIGKILL);
        waitpid(first, &status, 0);
        ADD_FAILURE() << "SIGTERM didn't end the app within 5 s";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(out[0]);

    const Outcome unwritable =
        run("ALSOFT_DRIVERS=null", "--data-dir=" + dir + " --frames=1 --screenshot=/nonexistent/dir/x.png");
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_NE(
        unwritable.out.find("can't write the screenshot /nonexistent/dir/x.png: No such file or directory"),
        std::string::npos)
        << unwritable.out;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

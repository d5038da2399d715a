// The torvane program from the outside: its arguments, and what it does without a
// display (one clear line, a non-zero exit, no library error dump). With
// TORVANE_GL_RUN set (the gl-labelled run under Xvfb) it also starts for real,
// draws the menu, writes a screenshot and reports its start-up.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stdlib.h>
#include <sys/wait.h>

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
    for (const char* arg : {"--data-dir=", "--ui-tour", "--help", "--startup-report"})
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

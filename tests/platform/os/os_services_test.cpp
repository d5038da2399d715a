// The OS services' own rules: which arguments reach the app, and the display
// defaults before the window backend has reported anything.
#include "platform/os/os_services.h"

#include <gtest/gtest.h>

#include "platform/os/data_dir.h"

namespace {

TEST(OsServices, UserArgumentsLeaveTheProgramNameOut) {
    const char* argv[] = {"/usr/bin/torvane", "--data-dir=/x", "--ui-tour"};
    Os::set_user_args(3, argv);
    EXPECT_EQ(Os::user_args(), (std::vector<std::string>{"--data-dir=/x", "--ui-tour"}));
    Os::set_user_args(1, argv);
    EXPECT_TRUE(Os::user_args().empty());
}

TEST(OsServices, SafeAreaIsTheWholeScreenUnlessReported) {
    Os::set_window_size(800, 600);
#if !defined(__EMSCRIPTEN__)
    Os::Size screen = Os::screen_size();
    EXPECT_EQ(screen.width, 800);  // the screen is at least known to hold the window
    EXPECT_EQ(screen.height, 600);
#endif
    Os::set_screen_size(1920, 1080);
    Os::Rect safe = Os::safe_area();
    EXPECT_EQ(safe.x, 0);
    EXPECT_EQ(safe.y, 0);
    EXPECT_EQ(safe.width, 1920);
    EXPECT_EQ(safe.height, 1080);
    Os::set_safe_area({0, 44, 1920, 1000});
    EXPECT_EQ(Os::safe_area().y, 44);
}

TEST(OsServices, ClipboardKeepsTheLastText) {
    Os::set_clipboard("1. e4 e5 *");  // no window system needed
    EXPECT_EQ(Os::last_clipboard_text(), "1. e4 e5 *");
}

}  // namespace

namespace {

// Natively, and under node where there is no IndexedDB, the directory is ready at
// once; in a page the callback comes after the stored files are loaded.
TEST(DataDir, PrepareCallsReadyOnce) {
    int ready = 0;
    DataDir::prepare([&] { ++ready; });
    EXPECT_EQ(ready, 1);
    DataDir::flush();  // nothing to write back here; must not fail
}

}  // namespace

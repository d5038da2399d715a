// Operating-system queries and services: what kind of device this is, the user's
// command-line arguments, haptic vibration, the clipboard, the display's safe area
// and sizes, and running a line of script in the hosting page (browser only).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Os {

// ---- The device ----
bool is_mobile();           // a phone or a tablet running the app natively
bool is_web();              // a web build running in a browser
bool is_android_browser();  // a browser on an Android device (from its user agent)

// ---- Command line ----
// The arguments meant for the app (the program name left out).
void set_user_args(const std::vector<std::string>& args);
void set_user_args(int argc, const char* const* argv);  // skips argv[0]
const std::vector<std::string>& user_args();

// ---- Services ----
// A short vibration of the device: navigator.vibrate in a browser, nothing where
// the device has no vibrator (a desktop).
void vibrate(int ms);
// Puts text on the system clipboard (GLFW natively, which needs glfwInit first;
// the asynchronous clipboard API in a browser, which needs a user gesture and a
// secure context, then the page's copy command). `done`, when given, is called
// once with whether the text is on the clipboard: at once natively (GLFW reports no
// failure), in a later frame in a browser. When the browser refused every way, the
// page shows the text selected with a Copy button, and `done` gets false.
void set_clipboard(const std::string& text, std::function<void(bool copied)> done = nullptr);
// The last text put on the clipboard by this process.
const std::string& last_clipboard_text();
// In a browser, downloads `url` (beside the page) into the file `path` of the
// program's file system, then calls `done` with whether it arrived, in a later
// frame. Natively and without a page: `done(false)` at once.
void fetch_file(const std::string& url, const std::string& path, std::function<void(bool ok)> done);
// Runs one line of script in the hosting page's global scope; nothing natively.
void run_script(const std::string& script);

// ---- Display ----
// In screen pixels. The safe area is the part of the screen not covered by
// notches, rounded corners or system bars; the whole screen where the system
// reports none.
struct Size {
    int width = 0;
    int height = 0;
};
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
Size screen_size();
Size window_size();
Rect safe_area();
// The window backend reports what it learns from the system; until it does, the
// screen is as large as the window and the safe area is the whole screen.
void set_window_size(int width, int height);
void set_screen_size(int width, int height);
void set_safe_area(const Rect& area);

// ---- Tests ----
// Pretends to be another kind of device; and counts the vibrations asked for.
struct DeviceFacts {
    bool mobile = false;
    bool web = false;
    bool android_browser = false;
};
void override_device_for_test(const DeviceFacts& facts);
void clear_device_override();
int vibrations_requested();

}  // namespace Os

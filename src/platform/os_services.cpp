/*
 * Answers device questions from compile-time platform macros unless a test override is set, and
 * keeps the user arguments, the override and the vibration count in globals shared by the whole
 * process.
 */
#include "platform/os_services.h"

#include <optional>

namespace Os {
namespace {
std::vector<std::string> g_args;
std::optional<DeviceFacts> g_override;
int g_vibrations = 0;

DeviceFacts native_facts() {
    DeviceFacts f;
#if defined(__EMSCRIPTEN__)
    f.web = true;
#endif
#if defined(__ANDROID__) || (defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE)
    f.mobile = true;
#endif
    return f;
}

// The override replaces all three facts together: one with only web set reports mobile as false
// even in a phone build.
DeviceFacts facts() { return g_override ? *g_override : native_facts(); }
}  // namespace

bool is_mobile() { return facts().mobile; }
bool is_web() { return facts().web; }
bool is_android_browser() { return facts().android_browser; }

void set_user_args(const std::vector<std::string>& args) { g_args = args; }
const std::vector<std::string>& user_args() { return g_args; }

void vibrate(int ms) {
    // Zero and negative lengths return before the counter moves.
    if (ms <= 0) return;
    ++g_vibrations;
    // A desktop has no vibrator; phone and browser backends hook in here.
}

void override_device_for_test(const DeviceFacts& f) { g_override = f; }
void clear_device_override() { g_override.reset(); }
int vibrations_requested() { return g_vibrations; }

}  // namespace Os

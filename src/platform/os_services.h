// Operating-system queries and services: what kind of device this is, the
// user's command-line arguments, haptic vibration, the clipboard, the safe area.
// One implementation per system behind these free functions.
#pragma once

#include <string>
#include <vector>

namespace Os {

// ---- The device ----
bool is_mobile();           // a phone or a tablet
bool is_web();              // a web build running in a browser
bool is_android_browser();  // a browser on an Android device

// ---- Command line ----
// The arguments meant for the app (the program name left out).
void set_user_args(const std::vector<std::string>& args);
const std::vector<std::string>& user_args();

// ---- Services ----
// A short vibration of the device; nothing where the device has no vibrator.
void vibrate(int ms);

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

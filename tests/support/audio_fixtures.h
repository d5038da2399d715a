// Test fixtures: the small sound files in tests/support/sounds, and throw-away asset
// folders (<root>/audio/...) built from them for the audio manager.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/audio/sound.h"

inline std::string fixture(const std::string& name) {
    return TORVANE_SOURCE_DIR "/tests/support/sounds/" + name;
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Removes the scratch folders once every test has run (also under node, where
// static destructors never run).
struct ScratchFolders : testing::Environment {
    std::vector<std::filesystem::path> made;
    void TearDown() override {
        std::error_code ec;
        for (const auto& dir : made) std::filesystem::remove_all(dir, ec);
    }
};
inline ScratchFolders* const SCRATCH_FOLDERS =
    static_cast<ScratchFolders*>(testing::AddGlobalTestEnvironment(new ScratchFolders));

// A folder of its own under the test temp dir for this process, so that builds
// running their tests at the same time do not share files.
inline std::filesystem::path scratch_dir(const std::string& tag) {
    // The browser build's pid is always the same: a random part keeps runs apart.
    static const std::string run = std::to_string(static_cast<long long>(getpid())) + "_" +
                                   std::to_string(std::random_device{}() & 0xffffff);
    std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / ("torvane_audio_" + tag + "_" + run);
    SCRATCH_FOLDERS->made.push_back(dir);
    return dir;
}

// A fresh assets root named after `tag` whose audio/ holds each fixture `from`
// copied under the name `as`; answers the root.
inline std::string make_assets(const std::string& tag,
                               const std::vector<std::pair<std::string, std::string>>& files) {
    namespace fs = std::filesystem;
    fs::path root = scratch_dir(tag);
    fs::remove_all(root);
    fs::create_directories(root / "audio");
    for (const auto& [from, as] : files) fs::copy_file(fixture(from), root / "audio" / as);
    return root.string();
}

// ---- The music fixture ----
// 0.5 s of stereo tones at 44100 Hz that fit the loop exactly (442 and 1306 Hz left,
// 662 and 2002 Hz right, oggenc -q 3), so any gap, repeat or skip at a join or between
// two blocks of a stream shows as a difference against the file decoded whole.
inline const std::string MUSIC_FIXTURE = "loop_stereo_44100.ogg";

// The music fixture decoded whole (null when it can't be read).
inline SoundData music_fixture() {
    return load_sound_file(fixture(MUSIC_FIXTURE));
}

// A fresh assets root named after `tag` whose only sound is the theme
// (audio/music_theme.ogg), the music fixture.
inline std::string make_music_assets(const std::string& tag) {
    return make_assets(tag, {{MUSIC_FIXTURE, "music_theme.ogg"}});
}

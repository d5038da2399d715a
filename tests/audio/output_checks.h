// Checks of what a device wrote, for streamed music: the output with its silent
// stretches cut out, and how closely the rest is a sound played over and over.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/audio/sound.h"

// OpenAL Soft dithers its 16-bit output: silence comes out as +-1.
constexpr int QUIET = 2;

// The stereo output with every silent stretch (both channels at the dither's level
// for 32 frames or more) cut out, and the frames cut: in all, and between two
// sounding parts (a gap, not the start or the end).
struct Sounding {
    std::vector<int16_t> samples;
    int64_t cut_frames = 0;
    int64_t gap_frames = 0;
};
inline Sounding cut_silence(const std::vector<int16_t>& out) {
    Sounding s;
    const int64_t frames = static_cast<int64_t>(out.size() / 2);
    auto quiet = [&](int64_t f) {
        return std::abs(out[f * 2]) <= QUIET && std::abs(out[f * 2 + 1]) <= QUIET;
    };
    for (int64_t f = 0; f < frames;) {
        int64_t run = 0;
        while (f + run < frames && quiet(f + run)) ++run;
        if (run >= 32) {
            s.cut_frames += run;
            if (!s.samples.empty() && f + run < frames) s.gap_frames += run;
            f += run;
            continue;
        }
        for (int64_t i = 0; i < std::max<int64_t>(run, 1) && f < frames; ++i, ++f) {
            s.samples.push_back(out[f * 2]);
            s.samples.push_back(out[f * 2 + 1]);
        }
    }
    return s;
}

// How closely `out` (stereo) is `expected` (stereo) at `gain`, played over and over
// from its first frame: the largest difference of any sample, and where.
struct Match {
    int max_error = 0;
    int64_t worst_frame = 0;
    int64_t frames = 0;
};
inline Match compare_looped(const std::vector<int16_t>& out, const Sound& expected, double gain) {
    Match m;
    m.frames = static_cast<int64_t>(out.size() / 2);
    for (int64_t f = 0; f < m.frames; ++f) {
        const int64_t e = f % expected.frames;
        for (int c = 0; c < 2; ++c) {
            double want = gain * expected.samples[static_cast<size_t>(e * 2 + c)];
            int err = static_cast<int>(std::lround(std::abs(out[static_cast<size_t>(f * 2 + c)] - want)));
            if (err > m.max_error) {
                m.max_error = err;
                m.worst_frame = f;
            }
        }
    }
    return m;
}

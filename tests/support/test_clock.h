// A hand-stepped microsecond clock for the silent backend, so that "still playing"
// and "finished" are exact in tests instead of depending on the wall clock.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/silent_backend.h"

struct TestClock {
    std::shared_ptr<int64_t> now = std::make_shared<int64_t>(0);

    void advance_ms(double ms) { *now += static_cast<int64_t>(ms * 1000.0); }
    SilentBackend::ClockFn fn() const {
        return [now = now] { return *now; };
    }
};

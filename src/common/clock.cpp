/*
 * Elapsed time comes from the steady clock, while the timestamp and the date follow the system
 * clock and so can jump when that clock is adjusted.
 */
#include "common/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace Clock {

int64_t monotonic_usec() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t unix_time() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string local_date_pgn() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char buf[32];
    // tm counts years from 1900 and months from 0, so tm_year 124, tm_mon 0, tm_mday 5 prints as
    // 2024.01.05.
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return buf;
}

}  // namespace Clock

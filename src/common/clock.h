// Time sources: a monotonic microsecond clock for time budgets, and the wall
// clock (Unix seconds, local date) for records.
#pragma once

#include <cstdint>
#include <string>

namespace Clock {

// Microseconds from an arbitrary fixed start; never goes backwards.
int64_t monotonic_usec();
// Seconds since 1970-01-01 UTC.
int64_t unix_time();
// The local date as "YYYY.MM.DD" (the PGN date form).
std::string local_date_pgn();

}  // namespace Clock

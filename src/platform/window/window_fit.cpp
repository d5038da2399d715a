// Fitting a window's first size to the screen it opens on (window.h).
#include <algorithm>
#include <cmath>

#include "platform/window/window.h"

WindowSize fit_window(WindowSize want, WindowSize area, bool follow_orientation) {
    if (want.width <= 0 || want.height <= 0 || area.width <= 0 || area.height <= 0) return want;
    // A square has no orientation, so neither a square window nor a square area causes a turn.
    if (follow_orientation && (want.width > want.height) != (area.width > area.height) &&
        want.width != want.height && area.width != area.height)
        std::swap(want.width, want.height);
    // The 1.0 prevents enlarging: 1280x720 on 1024x768 gives k = 0.8, so 1024x576.
    const double k = std::min({1.0, double(area.width) / want.width, double(area.height) / want.height});
    // Rounding down stays inside the area; a very thin window keeps one unit.
    return {std::max(1, int(std::floor(want.width * k))), std::max(1, int(std::floor(want.height * k)))};
}

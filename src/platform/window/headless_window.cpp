// The headless window: a size and an event queue filled by tests (headless_window.h).
#include "platform/window/headless_window.h"

HeadlessWindow::HeadlessWindow(int width, int height, float pixel_ratio)
    : _width(width), _height(height), _pixel_ratio(pixel_ratio) {}

void HeadlessWindow::set_size(int width, int height) {
    _width = width;
    _height = height;
    _queue.push_back(InputEvent::resized(width, height));
}

void HeadlessWindow::inject(const InputEvent& event) {
    _queue.push_back(event);
}

void HeadlessWindow::tap(float x, float y) {
    inject(InputEvent::press(x, y));
    inject(InputEvent::release(x, y));
}

void HeadlessWindow::type_text(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // Continuation bytes the lead byte calls for; -1 for a byte that can't start a character.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        // Also drops a sequence cut off by the end, which keeps the inner loop within the text.
        if (extra < 0 || i + size_t(extra) >= text.size()) {
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits: for 0xC3 0xA9, 0xC3 & 0x1f = 3, then 3 << 6
        // | 0x29 = 0xE9.
        uint32_t cp = extra == 0 ? b : b & (0x3f >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto c = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((c >> 6) != 2) ok = false;
            cp = (cp << 6) | (c & 0x3f);
        }
        if (ok) inject(InputEvent::text(cp));
        // A broken sequence costs only its lead byte, so a valid character right behind it is
        // still read.
        i += ok ? size_t(extra) + 1 : 1;
    }
}

void HeadlessWindow::poll_events(std::vector<InputEvent>& out) {
    out.insert(out.end(), _queue.begin(), _queue.end());
    _queue.clear();
}

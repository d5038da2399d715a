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

void HeadlessWindow::poll_events(std::vector<InputEvent>& out) {
    out.insert(out.end(), _queue.begin(), _queue.end());
    _queue.clear();
}

/*
 * Keeps one-shot timers on a clock that moves only when process() is called. after() stores a due
 * time on that clock with a weak token of the owner. process() drops timers whose owner is gone,
 * then runs the due ones earliest first, while next_due() and pending() skip dead owners not yet
 * swept.
 */
#include "platform/anim/timer.h"

#include <algorithm>
#include <limits>

TimerId Timers::after(double seconds, const Lifetime& owner, std::function<void()> fn) {
    TimerId id = _next_id++;
    _timers.push_back({id, _now + std::max(0.0, seconds), owner.token(), std::move(fn)});
    return id;
}

bool Timers::cancel(TimerId id) {
    auto it = std::find_if(_timers.begin(), _timers.end(), [&](const Entry& e) { return e.id == id; });
    if (it == _timers.end()) return false;
    _timers.erase(it);
    return true;
}

void Timers::process(double delta) {
    _now += std::max(0.0, delta);
    std::erase_if(_timers, [](const Entry& e) { return e.owner.expired(); });
    TimerId newest = _next_id;  // timers made by callbacks wait for the next call
    for (;;) {
        // Searched afresh after each callback, which may have cancelled a timer or destroyed an
        // owner. From time 0, process(1.0) runs timers due at 0.4 and 0.2 as 0.2, then 0.4.
        auto best = _timers.end();
        for (auto it = _timers.begin(); it != _timers.end(); ++it) {
            if (it->id >= newest || it->due > _now || it->owner.expired()) continue;
            if (best == _timers.end() || it->due < best->due || (it->due == best->due && it->id < best->id))
                best = it;
        }
        if (best == _timers.end()) break;
        std::function<void()> fn = std::move(best->fn);
        // Removed before it runs, so a callback cancelling its own id gets false.
        _timers.erase(best);
        fn();  // may add or cancel timers: iterators are not kept across it
    }
}

double Timers::next_due() const {
    double first = std::numeric_limits<double>::infinity();
    for (const Entry& e : _timers)
        if (!e.owner.expired()) first = std::min(first, e.due - _now);
    return std::max(0.0, first);
}

size_t Timers::pending() const {
    return size_t(
        std::count_if(_timers.begin(), _timers.end(), [](const Entry& e) { return !e.owner.expired(); }));
}

/*
 * Plays a list of step groups: the groups run one after another, the steps inside a group
 * together. The building calls append steps through _push(), which decides whether a step opens a
 * new group. step() then moves the time within the current group, applies eased values or runs
 * callbacks, and goes on to the next group. Since user code called from step() may kill or free
 * the tween, its state is checked again after each such call. Tweens owns the tweens, steps them
 * and discards the ended ones.
 */
#include "platform/anim/tween.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float PI = 3.14159265358979f;
constexpr float BACK = 1.70158f;  // the usual overshoot, about 10%
}  // namespace

float ease(Ease curve, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (curve) {
        case Ease::LINEAR:
            return t;
        case Ease::SINE_IN:
            return 1.0f - std::cos(t * PI * 0.5f);
        case Ease::SINE_OUT:
            return std::sin(t * PI * 0.5f);
        case Ease::SINE_IN_OUT:
            return 0.5f - 0.5f * std::cos(t * PI);
        case Ease::QUAD_IN:
            return t * t;
        case Ease::QUAD_OUT:
            return 1.0f - (1.0f - t) * (1.0f - t);
        case Ease::QUAD_IN_OUT:
            return t < 0.5f ? 2 * t * t : 1.0f - 2 * (1.0f - t) * (1.0f - t);
        case Ease::CUBIC_IN:
            return t * t * t;
        case Ease::CUBIC_OUT: {
            float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::CUBIC_IN_OUT:
            return t < 0.5f ? 4 * t * t * t : 1.0f - 4 * (1.0f - t) * (1.0f - t) * (1.0f - t);
        case Ease::BACK_IN:
            // Negative while t is below BACK / (BACK + 1), about 0.63: at t = 0.5 it gives 0.25 *
            // (1.351 - 1.702), about -0.088.
            return t * t * ((BACK + 1) * t - BACK);
        case Ease::BACK_OUT: {
            float u = t - 1.0f;
            return 1.0f + u * u * ((BACK + 1) * u + BACK);
        }
        case Ease::BACK_IN_OUT: {
            // Each half is a back curve at half size with this larger overshoot; both halves give
            // 0.5 at t = 0.5, so they join without a jump.
            float s = BACK * 1.525f;
            if (t < 0.5f) {
                float u = 2 * t;
                return 0.5f * u * u * ((s + 1) * u - s);
            }
            float u = 2 * t - 2;
            return 0.5f * (u * u * ((s + 1) * u + s) + 2);
        }
    }
    return t;
}

// ---------------------------------------------------------------- Tween

double Tween::Group::length() const {
    double len = 0.0;
    for (auto& s : steps) len = std::max(len, s.delay + s.seconds);
    return len;
}

Tween::Step& Tween::_push(Step s) {
    // parallel() counts for one step only: the flag is cleared below, and the step after that
    // opens a new group again.
    if (_groups.empty() || !_next_parallel) _groups.emplace_back();
    _next_parallel = false;
    _groups.back().steps.push_back(std::move(s));
    return _groups.back().steps.back();
}

Tween& Tween::_add_value(std::function<void(float)> apply, double seconds, Ease curve) {
    Step s;
    s.apply = std::move(apply);
    s.seconds = std::max(0.0, seconds);
    s.curve = curve;
    _push(std::move(s));
    return *this;
}

Tween& Tween::interval(double seconds) {
    Step s;
    s.seconds = std::max(0.0, seconds);
    _push(std::move(s));
    return *this;
}

Tween& Tween::callback(std::function<void()> fn) {
    Step s;
    s.call = std::move(fn);
    _push(std::move(s));
    return *this;
}

Tween& Tween::parallel() {
    // Before the first step there is nothing to run beside, so the call has no effect.
    _next_parallel = !_groups.empty();
    return *this;
}

Tween& Tween::delay(double seconds) {
    if (!_groups.empty() && !_groups.back().steps.empty())
        _groups.back().steps.back().delay = std::max(0.0, seconds);
    return *this;
}

double Tween::duration() const {
    double total = 0.0;
    for (auto& g : _groups) total += g.length();
    return total;
}

// A step reached within a frame first gets its start value, then the value for the
// time reached; time left over when a group ends flows into the next group, so a
// sequence lasts exactly the sum of its parts whatever the frame rate.
bool Tween::step(double delta) {
    if (!running()) return false;
    if (_owner_gone()) {
        _killed = true;
        return false;
    }
    // Watches this tween's own Lifetime: once it has expired, no member may be touched, not even
    // _killed, which is why it is tested first below.
    std::weak_ptr<void> alive = _life.token();
    double left = std::max(0.0, delta);
    while (_group < _groups.size()) {
        _time += left;
        double len = _groups[_group].length();
        for (size_t i = 0; i < _groups[_group].steps.size(); ++i) {
            Step& s = _groups[_group].steps[i];  // re-read: a callback may add steps
            if (s.ended || _time < s.delay) continue;
            // A step without length is complete as soon as it is reached, which also avoids
            // dividing by zero.
            float t = s.seconds > 0.0 ? float(std::min(1.0, (_time - s.delay) / s.seconds)) : 1.0f;
            if (s.call) {
                // Marked before the call, so a callback runs once even if it steps this tween
                // again.
                s.ended = true;
                // A copy, since the callback may add steps, which can move the stored ones, or
                // free the tween while the function still runs.
                auto fn = s.call;
                fn();
                // The callback may have killed the tween, ended its owner or freed it.
                if (alive.expired() || _killed || _owner_gone()) return false;
                continue;
            }
            if (s.apply) s.apply(ease(s.curve, t));
            if (alive.expired() || _killed || _owner_gone()) return false;
            if (t >= 1.0f) s.ended = true;
        }
        if (_time < len) return true;
        // After an interval of 0.3 s, step(0.4) leaves 0.1 s, so a following 0.5 s value step is
        // already at t = 0.2 in this call.
        left = _time - len;
        _time = 0.0;
        ++_group;
    }
    // Set before the signal, so listeners see running() as false; nothing of the tween is touched
    // after it.
    _done = true;
    finished.emit();  // a listener may clear the tweens, this one included
    return false;
}

// ---------------------------------------------------------------- Tweens

Tween& Tweens::create(const Lifetime& owner) {
    auto t = std::make_unique<Tween>();
    t->_owner = owner.token();
    // An empty weak pointer reads as expired, so this flag tells a tween without an owner from one
    // whose owner is gone.
    t->_has_owner = true;
    _tweens.push_back(std::move(t));
    return *_tweens.back();
}

void Tweens::process(double delta) {
    size_t n = _tweens.size();
    // The second test covers a callback that clears the list, the first leaves new tweens for the
    // next call.
    for (size_t i = 0; i < n && i < _tweens.size(); ++i) {
        // Creating tweens may move the vector's storage but not the tweens, which are allocated
        // one by one.
        Tween* t = _tweens[i].get();
        if (t->running()) t->step(delta);
    }
    std::erase_if(_tweens, [](const std::unique_ptr<Tween>& t) { return !t->running() || t->_owner_gone(); });
}

size_t Tweens::count() const {
    return size_t(std::count_if(_tweens.begin(), _tweens.end(), [](const std::unique_ptr<Tween>& t) {
        return t->running() && !t->_owner_gone();
    }));
}

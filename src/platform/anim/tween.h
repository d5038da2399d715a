// Animation of values over time: steps that run one after another, or together
// after parallel(), each with an easing curve and an optional delay, plus
// callbacks and pauses. A tween belongs to a Lifetime and dies with its owner.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "common/signal.h"
#include "platform/anim/timer.h"
#include "platform/math/math3d.h"

// ---- Easing ----
enum class Ease {
    LINEAR,
    SINE_IN,
    SINE_OUT,
    SINE_IN_OUT,
    QUAD_IN,
    QUAD_OUT,
    QUAD_IN_OUT,
    CUBIC_IN,
    CUBIC_OUT,
    CUBIC_IN_OUT,
    BACK_IN,   // pulls back a little before going (overshoots below 0)
    BACK_OUT,  // overshoots past 1, then settles
    BACK_IN_OUT,
};
// The eased fraction for a time fraction t, clamped to 0..1; 0 at 0 and 1 at 1.
float ease(Ease curve, float t);

// Interpolation of the animatable value types.
inline float tween_lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Vec2 tween_lerp(Vec2 a, Vec2 b, float t) {
    return a + (b - a) * t;
}
inline Vec3 tween_lerp(Vec3 a, Vec3 b, float t) {
    return lerp(a, b, t);
}
inline Color tween_lerp(Color a, Color b, float t) {
    return a.lerp(b, t);
}

class Tween {
public:
    // ---- Building (each returns the tween, for chaining) ----
    // Calls `set` every frame with the value between `from` and `to`, over `seconds`.
    template <class T>
    Tween& value(std::function<void(T)> set, T from, T to, double seconds, Ease curve = Ease::LINEAR) {
        return _add_value([set = std::move(set), from, to](float e) { set(tween_lerp(from, to, e)); },
                          seconds, curve);
    }
    // The same for a value reached through a pointer (the pointee must outlive the
    // tween: give the tween the pointee's owner as its Lifetime).
    template <class T>
    Tween& value(T* target, T from, T to, double seconds, Ease curve = Ease::LINEAR) {
        return value<T>([target](T v) { *target = v; }, from, to, seconds, curve);
    }
    Tween& interval(double seconds);            // a pause
    Tween& callback(std::function<void()> fn);  // runs once when reached
    // The next step starts together with the previous one instead of after it.
    Tween& parallel();
    // The most recently added step waits `seconds` after its start before running.
    Tween& delay(double seconds);

    // ---- Control ----
    // Stops at once; nothing more is set or called and `finished` is not announced.
    void kill() { _killed = true; }
    bool running() const { return !_killed && !_done; }
    // Announced once, after the last step.
    Signal<> finished;

    // Advances by `delta` seconds; false once the tween has ended (done or killed).
    // Used by Tweens; steps a free-standing tween in tests.
    bool step(double delta);
    // The whole length in seconds (every sequential group's longest step, added up).
    double duration() const;

private:
    friend class Tweens;
    struct Step {
        std::function<void(float)> apply;  // value steps
        std::function<void()> call;        // callback steps
        double delay = 0.0, seconds = 0.0;
        Ease curve = Ease::LINEAR;
        bool started = false, ended = false;
    };
    struct Group {
        std::vector<Step> steps;
        double length() const;
    };
    Tween& _add_value(std::function<void(float)> apply, double seconds, Ease curve);
    Step& _push(Step s);

    std::vector<Group> _groups;
    bool _next_parallel = false;
    size_t _group = 0;
    double _time = 0.0;  // within the current group
    bool _killed = false, _done = false;
    bool _owner_gone() const { return _has_owner && _owner.expired(); }
    std::weak_ptr<void> _owner;
    bool _has_owner = false;  // free-standing tweens (tests) have none
    Lifetime _life;           // lets step() notice that a callback freed the tween
};

// The running tweens of one clock (the UI root keeps one; tests make their own).
class Tweens {
public:
    // A new, empty tween that starts with the next process() and is discarded when
    // it ends, is killed, or `owner` is destroyed. The reference stays valid until then.
    Tween& create(const Lifetime& owner);
    // Steps every tween; tweens created during the call start with the next one.
    void process(double delta);
    size_t count() const;
    void clear() { _tweens.clear(); }

private:
    std::vector<std::unique_ptr<Tween>> _tweens;
};

// One-shot timers and the owner token that bounds their life (and that of tweens):
// a timer belongs to a Lifetime, and when the owner holding that Lifetime is
// destroyed its timers are gone without running. Driven by the frame clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// ---- Owner tokens ----
// Held by value in an object (a control, a screen); every timer, tween or guarded
// pointer tied to it ends when the object, and so the Lifetime, is destroyed.
class Lifetime {
public:
    Lifetime() : _alive(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    std::weak_ptr<void> token() const { return _alive; }

private:
    std::shared_ptr<char> _alive;
};

// A pointer that reads as null once its target's Lifetime has ended.
template <class T>
class Guarded {
public:
    Guarded() = default;
    Guarded(T* target, const Lifetime& life) : _ptr(target), _alive(life.token()) {}
    T* get() const { return _ptr && !_alive.expired() ? _ptr : nullptr; }
    void reset() { *this = Guarded(); }

private:
    T* _ptr = nullptr;
    std::weak_ptr<void> _alive;
};

// ---- Timers ----
using TimerId = uint64_t;

class Timers {
public:
    // Runs `fn` once, `seconds` from now on this clock (at the first process() whose
    // accumulated time reaches it; 0 means the next process()), unless `owner` is gone
    // or the timer was cancelled. Timers due in the same call run in order of due time,
    // then of creation. Returns an id for cancel().
    TimerId after(double seconds, const Lifetime& owner, std::function<void()> fn);
    // False when the timer already ran or was cancelled.
    bool cancel(TimerId id);

    // Advances the clock by `delta` seconds and runs what fell due. A callback may
    // create or cancel timers; new ones never run within the same call.
    void process(double delta);
    // Timers waiting whose owners are alive.
    size_t pending() const;
    // Seconds of this clock until the first of them falls due: 0 when one is overdue,
    // infinity when none waits. The frame loop may rest until then.
    double next_due() const;
    void clear() { _timers.clear(); }

private:
    struct Entry {
        TimerId id;
        double due;
        std::weak_ptr<void> owner;
        std::function<void()> fn;
    };
    std::vector<Entry> _timers;
    double _now = 0.0;
    TimerId _next_id = 1;
};

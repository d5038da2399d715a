/*
 * Exercises subscriptions whose lifetime is tied to a Connection object: listeners run in
 * connection order until their connection is destroyed or disconnected. The later tests change the
 * listener set, or destroy the signal itself, while emit() is still running.
 */
#include "common/signal.h"

#include <gtest/gtest.h>

#include <memory>

TEST(Signal, ListenersRunInOrderAndStopWhenTheirConnectionEnds) {
    Signal<int> s;
    std::vector<int> seen;
    Connection a = s.connect([&](int v) { seen.push_back(v); });
    {
        Connection b = s.connect([&](int v) { seen.push_back(v * 10); });
        s.emit(1);
    }
    s.emit(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 2}));
    EXPECT_EQ(s.listener_count(), 1u);
}

TEST(Signal, ListenerMayDisconnectAnotherDuringEmit) {
    Signal<> s;
    int calls = 0;
    // Declared empty so the first listener can capture it by reference before it is assigned.
    Connection second;
    Connection first = s.connect([&] {
        ++calls;
        second.disconnect();
    });
    second = s.connect([&] { calls += 100; });
    s.emit();
    EXPECT_EQ(calls, 1);
}

TEST(Signal, MovedConnectionKeepsTheSubscription) {
    Signal<> s;
    int calls = 0;
    Connection outer;
    {
        Connection inner = s.connect([&] { ++calls; });
        // Destroying the moved-from connection at the end of this scope must not unsubscribe the
        // listener.
        outer = std::move(inner);
    }
    s.emit();
    EXPECT_EQ(calls, 1);
}

TEST(Signal, ListenerMayDestroyTheSignalsOwner) {
    struct Owner {
        Signal<> pressed;
    };
    auto owner = std::make_unique<Owner>();
    int later = 0;
    // Both connections outlive the signal, so their destructors must cope with its absence too.
    Connection a = owner->pressed.connect([&] { owner.reset(); });
    Connection b = owner->pressed.connect([&] { ++later; });
    owner->pressed.emit();  // must not touch the destroyed signal (ASan checks)
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(later, 0);
}

// Events with scoped connections. A listener's Connection ends the subscription
// when it is destroyed, so an event announced late never reaches a dead object.
// Listeners run synchronously, in the order they connected.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Owns one subscription. Move-only; disconnects on destruction or disconnect().
class Connection {
public:
    Connection() = default;
    explicit Connection(std::shared_ptr<bool> alive) : _alive(std::move(alive)) {}
    Connection(Connection&&) noexcept = default;
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            disconnect();
            _alive = std::move(other._alive);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void disconnect() {
        if (_alive) *_alive = false;
        _alive.reset();
    }
    bool connected() const { return _alive && *_alive; }

private:
    std::shared_ptr<bool> _alive;
};

// Keeps several connections for one owner (a screen, a controller).
class Connections {
public:
    void add(Connection c) { _list.push_back(std::move(c)); }
    Connections& operator+=(Connection c) {
        add(std::move(c));
        return *this;
    }
    void clear() { _list.clear(); }

private:
    std::vector<Connection> _list;
};

template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() { *_alive = false; }

    // The returned Connection must be kept for as long as the listener lives.
    [[nodiscard]] Connection connect(Slot slot) {
        auto alive = std::make_shared<bool>(true);
        _slots.push_back({alive, std::move(slot)});
        return Connection(alive);
    }

    // Calls every connected listener. Listeners may connect or disconnect
    // others (or themselves) while it runs; new listeners wait for the next emit.
    // A listener may even destroy the signal's owner: the remaining listeners are
    // then skipped and the signal is not touched again.
    void emit(Args... args) {
        const auto alive = _alive;
        const auto snapshot = _slots;
        for (const auto& entry : snapshot) {
            if (*entry.alive) entry.slot(args...);
            if (!*alive) return;
        }
        std::erase_if(_slots, [](const Entry& e) { return !*e.alive; });
    }

    size_t listener_count() const {
        size_t n = 0;
        for (auto& e : _slots) n += *e.alive ? 1 : 0;
        return n;
    }

private:
    struct Entry {
        std::shared_ptr<bool> alive;
        Slot slot;
    };
    std::vector<Entry> _slots;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// A fixed-size array of plain values that starts out all zero bytes. It comes from
// calloc, so a large one is fresh zero pages from the system that are only touched
// as they are used: a big table of which a short search uses a corner costs little
// to make. Movable, not copyable.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

template <typename T>
class ZeroedBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "a zeroed buffer holds plain values");

public:
    ZeroedBuffer() = default;
    // Throws std::bad_alloc when the memory is not there.
    explicit ZeroedBuffer(size_t count)
        : _data(count > 0 ? static_cast<T*>(std::calloc(count, sizeof(T))) : nullptr), _size(count) {
        if (count > 0 && !_data) throw std::bad_alloc();
    }

    bool empty() const { return _size == 0; }
    size_t size() const { return _size; }
    T* data() { return _data.get(); }
    const T* data() const { return _data.get(); }
    T& operator[](size_t i) { return _data.get()[i]; }
    const T& operator[](size_t i) const { return _data.get()[i]; }
    T* begin() { return data(); }
    T* end() { return data() + _size; }
    // All bytes back to zero.
    void clear() {
        if (_size > 0) std::memset(static_cast<void*>(_data.get()), 0, _size * sizeof(T));
    }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> _data;
    size_t _size = 0;
};

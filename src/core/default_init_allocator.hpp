#pragma once

// DefaultInitAllocator: std::allocator, except that an element made without
// a value is default-initialised, which leaves a number uninitialised instead
// of zeroing it. The model's large arrays are written in full by
// construction, several threads at once: zeroing them first would cost a pass
// over the memory on the calling thread alone.

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace zyrt {

template <typename T>
class DefaultInitAllocator : public std::allocator<T> {
public:
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };

    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    template <typename U>
    void construct(U* at) noexcept(noexcept(U())) {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// A vector whose new elements of a number type start unset until written.
template <typename T>
using UnsetVector = std::vector<T, DefaultInitAllocator<T>>;

}  // namespace zyrt

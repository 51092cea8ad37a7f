#pragma once

// DefaultInitAllocator: std::allocator, except that an element made without
// a value is default-initialised, which leaves a number uninitialised instead
// of zeroing it. The model's large arrays are written in full by
// construction, several threads at once: zeroing them first would cost a pass
// over the memory on the calling thread alone.
//
// An array of several megabytes is placed on 2 MiB boundaries and offered to
// the kernel for huge pages, where it has them (Linux's transparent huge
// pages, in "madvise" mode by default on many systems): construction and
// detection read these arrays at random, and with 4 KiB pages nearly every
// such read also misses the address translation cache.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zyrt {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Arrays from this size on get huge pages: a smaller one would round up to
// a huge page's worth of memory more than it holds.
constexpr std::size_t kHugePageThreshold = 4 * kHugePageBytes;

inline void* allocate_array(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kHugePageThreshold) {
        void* at = nullptr;
        if (posix_memalign(&at, kHugePageBytes, bytes) != 0) throw std::bad_alloc();
        // Advice only: where the kernel has no huge pages to give, the
        // array keeps small ones.
        madvise(at, bytes, MADV_HUGEPAGE);
        return at;
    }
#endif
    return ::operator new(bytes);
}

inline void free_array(void* at, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kHugePageThreshold) {
        std::free(at);
        return;
    }
#endif
    ::operator delete(at);
}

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

    T* allocate(std::size_t count) {
        if (count > std::allocator_traits<std::allocator<T>>::max_size(*this)) throw std::bad_array_new_length();
        return static_cast<T*>(allocate_array(count * sizeof(T)));
    }
    void deallocate(T* at, std::size_t count) noexcept { free_array(at, count * sizeof(T)); }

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

#pragma once

// Requests memory that will be read soon, so that the wait for it overlaps
// other work. Changes nothing that a program can observe.

#include <cstddef>

namespace zyrt {

#if defined(__GNUC__)
// Always inlined: GCC judges a function whose only statement is a prefetch to
// have no effect and drops the calls to it.
#define ZYRT_PREFETCH_INLINE inline __attribute__((always_inline))
#else
#define ZYRT_PREFETCH_INLINE inline
#endif

constexpr std::size_t kCacheLine = 64;

// Every cache line of [begin, end).
template <typename T>
ZYRT_PREFETCH_INLINE void prefetch_range(const T* begin, const T* end) {
#if defined(__GNUC__)
    const char* const stop = reinterpret_cast<const char*>(end);
    for (const char* at = reinterpret_cast<const char*>(begin); at < stop; at += kCacheLine) __builtin_prefetch(at);
#else
    (void)begin;
    (void)end;
#endif
}

// The first few cache lines of [begin, end): enough for a short list, and
// the start of a long one, which the hardware's own prefetching follows.
constexpr std::size_t kHeadLines = 8;

template <typename T>
ZYRT_PREFETCH_INLINE void prefetch_head(const T* begin, const T* end) {
    const char* const start = reinterpret_cast<const char*>(begin);
    const auto bytes = static_cast<std::size_t>(reinterpret_cast<const char*>(end) - start);
    prefetch_range(start, start + (bytes < kHeadLines * kCacheLine ? bytes : kHeadLines * kCacheLine));
}

template <typename T>
ZYRT_PREFETCH_INLINE void prefetch_object(const T& object) {
    prefetch_range(&object, &object + 1);
}

// The cache line of a place about to be written (a prefetch never faults, so
// the place may be an array's end).
template <typename T>
ZYRT_PREFETCH_INLINE void prefetch_for_writing(const T* place) {
#if defined(__GNUC__)
    __builtin_prefetch(place, 1);
#else
    (void)place;
#endif
}

}  // namespace zyrt

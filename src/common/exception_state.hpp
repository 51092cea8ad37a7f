#pragma once

// The C++ runtime allocates a thread's exception state on the first throw in
// that thread, and ends the process ("cannot allocate memory for thread-local
// data") when that allocation fails, as it does when the throw is bad_alloc.
// Asking for the state allocates it: done on entry, before the large
// allocations, an exhausted memory ends in an exception instead.

#include <exception>

namespace zyrt {

inline void prepare_exception_state() noexcept {
    // The volatile keeps the call: the library declares it pure.
    volatile const int in_flight = std::uncaught_exceptions();
    static_cast<void>(in_flight);
}

}  // namespace zyrt

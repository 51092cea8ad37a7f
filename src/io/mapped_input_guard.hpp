#pragma once

// MappedInputGuard: reading a memory-mapped file that shrinks meanwhile
// without the process ending.
//
// The pages of a mapping past its file's new end have nothing behind them:
// reading one raises SIGBUS, whose default action ends the process, on
// whichever thread read it. While a guard lives, a SIGBUS at an address in
// its range is answered by putting zero pages over the rest of the range,
// and noted: the reading thread goes on, reading zeros, and the guard's
// owner, once the readers are done, learns from changed() that what they
// read is not the file, and throws it away. A SIGBUS anywhere else goes to
// the handler there was before, or ends the process as it would have.
//
// The handler is installed on the first guard (and again, should another be
// installed over it later), and stays: it only reads the guards' ranges,
// held in a fixed table of atomics, as a signal handler may. Where a mapped
// file cannot shrink (Windows refuses to), no handler is needed, and a
// guard never reports a change (see platform.hpp).

#include <cstddef>

namespace zyrt::io {

class MappedInputGuard {
public:
    // The mapping [begin, begin + size), starting at a page. Throws
    // std::runtime_error when too many guards live at once.
    MappedInputGuard(const void* begin, std::size_t size);
    ~MappedInputGuard();
    MappedInputGuard(const MappedInputGuard&) = delete;
    MappedInputGuard& operator=(const MappedInputGuard&) = delete;

    // Whether a read of the range found no file behind it: the range then
    // reads as zeros from that page on.
    bool changed() const;

private:
    std::size_t slot_;
};

}  // namespace zyrt::io

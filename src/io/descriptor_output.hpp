#pragma once

// Writing bytes to a file descriptor in full, whatever kind of file it is.

#include <functional>
#include <string_view>

namespace zyrt::io {

// Writes all of bytes to the descriptor. Waits where the descriptor is
// non-blocking and full, and goes on after a write that a signal
// interrupted, once interrupted() has returned (it may throw, to stop).
// Throws std::system_error with the errno of any other failure.
void write_all(int descriptor, std::string_view bytes, const std::function<void()>& interrupted);

}  // namespace zyrt::io

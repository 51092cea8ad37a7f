/*
 * Writes a byte string to a file descriptor in full: it loops over partial writes, waits while a
 * non-blocking descriptor is full, and calls interrupted() before retrying a write that a signal
 * cut short.
 */
#include "descriptor_output.hpp"

#include <cerrno>
#include <system_error>

#include "platform.hpp"

namespace zyrt::io {

void write_all(int descriptor, std::string_view bytes, const std::function<void()>& interrupted) {
    while (!bytes.empty()) {
        const long written = platform::write_some(descriptor, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (errno == EINTR) {
            // If interrupted() throws, the write stops; otherwise the same remaining bytes are
            // tried again.
            interrupted();
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            platform::wait_writable(descriptor);
        } else {
            throw std::system_error(errno, std::generic_category());
        }
    }
}

}  // namespace zyrt::io

// Writing to a descriptor in full, as the host's file writers and the recorder's pipes need.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace host {

// Writes all `size` bytes, going on after a signal; false (with errno set) when the descriptor
// takes no more. `written` counts what went out either way.
inline bool write_all(int descriptor, const void* bytes, size_t size, size_t* written = nullptr) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    bool whole = true;
    while (done < size) {
        const ssize_t wrote = ::write(descriptor, at + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (wrote == 0) errno = ENOSPC;
            whole = false;
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    if (written != nullptr) *written = done;
    return whole;
}

}  // namespace host

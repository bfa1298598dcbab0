// The host's system layer where files are POSIX descriptors, on Linux and in the browser
// (emscripten's file system takes the same calls): the errors as std::error_code, and writing
// all of a buffer. Only the system/ files include it.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace host::descriptors {

inline std::error_code last_error() { return {errno, std::generic_category()}; }

[[noreturn]] inline void fail(int error, const std::string& what) { throw std::system_error(error, std::generic_category(), what); }

// Writes all `size` bytes through `write_some(at, left, offset)`, going on after a signal; a
// call that writes nothing is a full disk.
template <typename WriteSome>
std::error_code write_fully(const void* bytes, size_t size, size_t* written, WriteSome write_some) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    std::error_code error;
    while (done < size) {
        const ssize_t wrote = write_some(at + done, size - done, done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            error = wrote == 0 ? std::make_error_code(std::errc::no_space_on_device) : last_error();
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    if (written != nullptr) *written = done;
    return error;
}

}  // namespace host::descriptors

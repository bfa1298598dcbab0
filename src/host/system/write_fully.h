// Writing a whole buffer through a system's write call, for both system layers: a call may write
// less than it was given, so the next goes on from there, and one that writes nothing is a full
// disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <system_error>

namespace host {

// `write_some(at, left, done)` writes some of the `left` bytes at `at` (`done` have gone out
// before them) and returns how many, or -1; then `failure()` gives the error, or nothing when
// the call is to be made again (a signal came). `written` counts what went out either way.
template <typename WriteSome, typename Failure>
std::error_code write_fully(const void* bytes, size_t size, size_t* written, WriteSome write_some, Failure failure) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    std::error_code error;
    while (done < size) {
        const long long wrote = write_some(at + done, size - done, done);
        if (wrote < 0) {
            const std::optional<std::error_code> failed = failure();
            if (!failed) continue;
            error = *failed;
            break;
        }
        if (wrote == 0) {
            error = std::make_error_code(std::errc::no_space_on_device);
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    if (written != nullptr) *written = done;
    return error;
}

}  // namespace host

// The host's system layer where files are POSIX descriptors, on Linux and in the browser
// (emscripten's file system takes the same calls): their errors as std::error_code. Only the
// system/ files include it.
#pragma once

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

namespace host::descriptors {

inline std::error_code last_error() { return {errno, std::generic_category()}; }

[[noreturn]] inline void fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Why a write call failed, for write_fully; nothing when a signal cut it short, and it is to be
// made again.
inline std::optional<std::error_code> write_failure() {
    if (errno == EINTR) return std::nullopt;
    return last_error();
}

}  // namespace host::descriptors

// Files written in place and temporary folders, through POSIX descriptors: the Linux build's
// and the browser's, whose file system (emscripten's, in memory) takes the same calls.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/system/descriptors.h"
#include "host/system/system.h"
#include "host/system/write_fully.h"

namespace host {

using descriptors::fail;
using descriptors::last_error;
using descriptors::write_failure;

// ---- Files

struct File::Handle {
    // -1 once closed; reads and writes then fail in the system call, and the destructor leaves it
    // alone.
    int descriptor = -1;
};

File::File(const std::filesystem::path& path, Mode mode) : handle_(std::make_unique<Handle>()) {
    // Closes the descriptor in any program started by exec, so that none holds the file open.
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Replace: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        case Mode::Create: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
        case Mode::Write: flags |= O_WRONLY; break;
        case Mode::Mend: flags |= O_RDWR; break;
    }
    // 0666 counts only when the file is made, and the process's umask narrows it.
    handle_->descriptor = open(path.c_str(), flags, 0666);
    if (handle_->descriptor < 0) fail(errno, "cannot open " + path.string());
}

File::~File() {
    if (handle_->descriptor >= 0) ::close(handle_->descriptor);
}

std::error_code File::write(const void* bytes, size_t size, size_t* written) {
    const int descriptor = handle_->descriptor;
    // write() moves the file's position itself, so the count of bytes already out goes unused
    // here.
    return write_fully(
        bytes, size, written, [&](const uint8_t* at, size_t left, size_t) { return ::write(descriptor, at, left); },
        write_failure);
}

std::error_code File::write_at(uint64_t offset, const void* bytes, size_t size, size_t* written) {
    const int descriptor = handle_->descriptor;
    return write_fully(
        bytes, size, written,
        [&](const uint8_t* at, size_t left, size_t done) {
            // pwrite leaves the position alone, so each round adds what is done: from offset 100
            // with 40 bytes out, it goes on at 140.
            return pwrite(descriptor, at, left, static_cast<off_t>(offset + done));
        },
        write_failure);
}

size_t File::read_at(uint64_t offset, void* bytes, size_t size) const {
    auto* at = static_cast<uint8_t*>(bytes);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(handle_->descriptor, at + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        // The end of the file and an error both end the loop, so a short count does not tell
        // which: 100 bytes asked at 950 of a 1000-byte file return 50. Only Mode::Mend opens for
        // reading; in the other modes this returns 0.
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

uint64_t File::size() const {
    struct stat status {};
    // A failure looks the same as an empty file.
    if (fstat(handle_->descriptor, &status) != 0) return 0;
    return static_cast<uint64_t>(status.st_size);
}

std::error_code File::cut(uint64_t size) {
    if (ftruncate(handle_->descriptor, static_cast<off_t>(size)) != 0) return last_error();
    return {};
}

std::error_code File::close() {
    const int descriptor = handle_->descriptor;
    if (descriptor < 0) return {};
    // Forgotten before the call, even if that fails, so that the destructor cannot close a number
    // the system may have given to another file.
    handle_->descriptor = -1;
    if (::close(descriptor) != 0) return last_error();
    return {};
}

// ---- Places

std::filesystem::path make_temporary_folder(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    // mkdtemp writes the unique ending over the six X's in place, so `pattern` is the folder's
    // real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) fail(errno, "cannot make a folder from " + pattern);
    return pattern;
}

}  // namespace host

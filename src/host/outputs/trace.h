// The per-frame trace: one JSON line per frame, written at the hand-over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/system/system.h"
#include "pc/machine.h"

namespace host {

// CRC-32 as zip and PNG use it (reflected polynomial 0xEDB88320).
uint32_t crc32_of(const void* bytes, size_t size);
// The picture's CRC over its pixels as 32-bit little-endian words; 0 when there is no picture.
uint32_t picture_crc32(const pc::Frame& frame);

// {"frame":N,"time_us":T,"mode":...,"watch":{...}} without the line end.
std::string trace_line(const pc::Frame& frame, const std::vector<pc::Machine::Watch>& watches);

class TraceWriter {
public:
    explicit TraceWriter(const std::string& path);  // throws std::runtime_error
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // One whole line; throws std::runtime_error when the file takes no more (a full disk): it
    // then ends with the last whole line and takes no further writes.
    void write(const pc::Frame& frame, const std::vector<pc::Machine::Watch>& watches);
    void close();  // throws when the file could not be closed

private:
    std::string path_;
    std::optional<File> file_;
    uint64_t whole_bytes_ = 0;
};

}  // namespace host

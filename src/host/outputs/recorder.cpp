#include "host/outputs/recorder.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace host {

namespace {

// ---- The stream to the encoder: live Matroska, whose segment and clusters may be of unknown
// size, so that it is written as it comes. Each block gets a cluster of its own, which carries
// its time: blocks then need no time of their own, and the two tracks no ordering beyond ours.

constexpr uint64_t kMicrosecond = 1000;  // the stream's time unit, in nanoseconds
constexpr uint8_t kPictureTrack = 1;
constexpr uint8_t kSoundTrack = 2;

void put_id(std::string& out, uint32_t id) {  // an element id carries its own length
    for (int shift = 24; shift >= 0; shift -= 8) {
        if ((id >> shift) != 0) out += static_cast<char>(id >> shift);
    }
}

void put_size(std::string& out, uint64_t size) {  // 8 bytes, as large as any block of ours
    out += static_cast<char>(0x01);
    for (int shift = 48; shift >= 0; shift -= 8) out += static_cast<char>(size >> shift);
}

std::string element(uint32_t id, const std::string& payload) {
    std::string out;
    put_id(out, id);
    put_size(out, payload.size());
    return out + payload;
}

std::string unsigned_element(uint32_t id, uint64_t value) {
    std::string bytes;
    for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
    return element(id, bytes);
}

std::string float_element(uint32_t id, double value) {
    // memcpy, not std::bit_cast: the browser build's C++ library has no bit_cast yet.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return unsigned_element(id, bits);
}

std::string stream_header() {
    const std::string ebml = element(0x1A45DFA3, unsigned_element(0x4286, 1) + unsigned_element(0x42F7, 1) +
                                                     unsigned_element(0x42F2, 4) + unsigned_element(0x42F3, 8) +
                                                     element(0x4282, "matroska") + unsigned_element(0x4287, 4) +
                                                     unsigned_element(0x4285, 2));
    std::string segment;
    put_id(segment, 0x18538067);
    segment += std::string("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);  // of unknown size
    const std::string info = element(0x1549A966, unsigned_element(0x2AD7B1, kMicrosecond) +
                                                     element(0x4D80, "zobravine") + element(0x5741, "zobravine"));
    // The pictures' bytes in memory, 0x00RRGGBB words, by their four-character code.
    const char* layout = std::endian::native == std::endian::little ? "BGRA" : "ARGB";
    const std::string picture =
        element(0xAE, unsigned_element(0xD7, kPictureTrack) + unsigned_element(0x73C5, kPictureTrack) +
                          unsigned_element(0x83, 1) + element(0x86, "V_UNCOMPRESSED") +
                          element(0xE0, unsigned_element(0xB0, Recorder::kWidth) +
                                            unsigned_element(0xBA, Recorder::kHeight) + element(0x2EB524, layout)));
    const std::string sound =
        element(0xAE, unsigned_element(0xD7, kSoundTrack) + unsigned_element(0x73C5, kSoundTrack) +
                          unsigned_element(0x83, 2) + element(0x86, "A_PCM/INT/LIT") +
                          element(0xE1, float_element(0xB5, pc::kOplSampleRate) + unsigned_element(0x9F, 1) +
                                            unsigned_element(0x6264, 16)));
    return ebml + segment + info + element(0x1654AE6B, picture + sound);
}

// A cluster at `time` (microseconds) holding one block of `size` bytes of `track`, up to the
// block's bytes.
std::string block_header(uint8_t track, uint64_t time, size_t size) {
    std::string out;
    put_id(out, 0x1F43B675);
    out += std::string("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    out += unsigned_element(0xE7, time);
    put_id(out, 0xA3);  // SimpleBlock: the track, a time of 0 from the cluster's, a key frame
    put_size(out, size + 4);
    out += static_cast<char>(0x80 | track);
    out += std::string("\x00\x00\x80", 3);
    return out;
}

std::vector<std::string> encoder_arguments(const std::string& path) {
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostats", "-y", "-f", "matroska", "-i", "pipe:0",
            "-map", "0:v", "-map", "0:a",
            "-r", std::to_string(Recorder::kFramesPerSecond),
            "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
            "-c:a", "aac", "-b:a", "192k", "-ar", "48000",
            // Fragments of half a second, each written out whole as soon as it is complete.
            "-movflags", "+empty_moov+default_base_moof", "-frag_duration", "500000", "-flush_packets", "1",
            "-f", "mp4", path};
}

uint64_t big_endian(const uint8_t* at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | at[i];
    return value;
}

}  // namespace

Recorder::Recorder(const std::string& path) : path_(path), current_(kWidth, kHeight) {
    // ffmpeg opens the file itself; find out now that it can be written, and whether it is ours
    // to remove should the encoder not start.
    bool created = true;
    try {
        try {
            File probe(path, File::Mode::Create);
        } catch (const std::system_error& error) {
            if (error.code() != std::errc::file_exists) throw;
            created = false;
            File probe(path, File::Mode::Write);
        }
    } catch (const std::system_error& error) {
        throw std::runtime_error("cannot write " + path + ": " + error.code().message());
    }

    ProcessSetup encoder;
    encoder.arguments = encoder_arguments(path);
    encoder.input = Stream::Pipe;
    encoder.error = Stream::Capture;
    // Ctrl+C in the terminal reaches only us, and we end the encoder in order after the last
    // frame.
    encoder.own_group = true;
    try {
        encoder_ = std::make_unique<Process>(encoder);
    } catch (const std::system_error& error) {
        std::error_code ignored;
        if (created) std::filesystem::remove(path, ignored);
        if (error.code() == std::errc::no_such_file_or_directory) {
            throw std::runtime_error("cannot record " + path + ": there is no ffmpeg program on PATH");
        }
        throw std::runtime_error("cannot record " + path + ": cannot run ffmpeg: " + error.code().message());
    }
    const std::string header = stream_header();
    send(header.data(), header.size());
}

Recorder::~Recorder() {
    if (!encoder_) return;
    // Nothing to keep when no picture ever came.
    if (emitted_ == 0) encoder_->kill();
    if (end_encoder()) keep_whole_fragments(path_);
}

std::optional<std::string> Recorder::end_encoder() {
    encoder_->close_input();
    const ProcessEnd end = encoder_->wait();
    const std::string errors = encoder_->captured_error();
    encoder_.reset();
    if (end.exit_status == 0) return std::nullopt;
    if (!end.killed_by.empty()) return "ffmpeg was killed by " + end.killed_by;
    // Its first line is the cause; the ones after it follow from it.
    const std::string line = errors.substr(0, std::min(errors.find('\n'), size_t{511}));
    if (!line.empty()) return "ffmpeg: " + line;
    return "ffmpeg ended with status " + std::to_string(end.exit_status.value_or(-1));
}

void Recorder::send(const void* bytes, size_t size) {
    if (!encoder_ || encoder_->write_input(bytes, size)) return;
    // The encoder is gone: what it wrote is kept, to its last whole fragment.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(emitted_) / kFramesPerSecond);
    const std::string why = end_encoder().value_or("ffmpeg stopped taking frames");
    keep_whole_fragments(path_);
    throw std::runtime_error("the recording " + path_ + " stopped at " + seconds + " s: " + why);
}

void Recorder::send_block(uint8_t track, uint64_t time, const void* bytes, size_t size) {
    const std::string header = block_header(track, time, size);
    send(header.data(), header.size());
    send(bytes, size);
}

void Recorder::emit_until(pc::Nanos time) {
    // Grid frame k is shown at k / 60 s; it is due once a later picture arrives.
    while (static_cast<__int128>(emitted_) * pc::kSecond < static_cast<__int128>(time - origin_) * kFramesPerSecond) {
        send_block(kPictureTrack, emitted_ * pc::kSecond / kMicrosecond / kFramesPerSecond, current_.pixels.data(),
                   current_.pixels.size() * sizeof(uint32_t));
        ++emitted_;
    }
}

void Recorder::add_frame(const pc::Frame& frame) {
    emit_until(frame.time);
    if (frame.pixels == nullptr) return;
    // Text mode's 720 x 400 fills the same 4:3 screen as 640 x 480.
    blit_scaled(current_, 0, 0, kWidth, kHeight, frame.pixels, frame.width, frame.height);
}

void Recorder::add_audio(const std::vector<int16_t>& samples) {
    if (samples.empty()) return;
    sound_bytes_.resize(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        sound_bytes_[2 * i] = static_cast<uint8_t>(samples[i]);
        sound_bytes_[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
    }
    send_block(kSoundTrack, samples_sent_ * pc::kSecond / kMicrosecond / pc::kOplSampleRate, sound_bytes_.data(),
               sound_bytes_.size());
    samples_sent_ += samples.size();
}

void Recorder::finish(pc::Nanos end) {
    if (!encoder_) return;
    emit_until(std::max(end, origin_));
    if (emitted_ == 0) {
        send_block(kPictureTrack, 0, current_.pixels.data(), current_.pixels.size() * sizeof(uint32_t));
        ++emitted_;
    }
    // The last picture runs up to 1/60 s past the end: the sound is made as long with silence,
    // which also keeps a run that ended before its first frame from an empty sound track (that
    // ffmpeg would leave out of the file).
    const uint64_t picture_samples = emitted_ * pc::kOplSampleRate / kFramesPerSecond;
    if (samples_sent_ < picture_samples) add_audio(std::vector<int16_t>(picture_samples - samples_sent_, 0));
    if (const std::optional<std::string> why = end_encoder()) {
        keep_whole_fragments(path_);
        throw std::runtime_error("the recording " + path_ + " was not finished: " + *why);
    }
}

void keep_whole_fragments(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return;
    std::optional<File> file;
    try {
        file.emplace(path, File::Mode::Mend);
    } catch (const std::system_error&) {
        return;
    }
    const uint64_t size = file->size();
    // Top-level boxes: ftyp, moov (the header), then a moof and its mdat for each fragment.
    uint64_t at = 0, whole = 0;
    bool header = false;
    while (at + 8 <= size) {
        uint8_t head[16] = {};
        if (file->read_at(at, head, sizeof head) < 8) break;
        uint64_t box = big_endian(head, 4);
        if (box == 1) {
            if (at + 16 > size) break;
            box = big_endian(head + 8, 8);
        } else if (box == 0) {
            box = size - at;  // runs to the end of the file
        }
        if (box < 8 || box > size - at) break;
        at += box;
        if (std::memcmp(head + 4, "moov", 4) == 0) header = true;
        if (std::memcmp(head + 4, "moof", 4) != 0) whole = at;
    }
    if (!header) {
        file.reset();
        std::filesystem::remove(path, error);
        return;
    }
    if (whole < size) {
        if (const std::error_code cut = file->cut(whole)) {
            std::fprintf(stderr, "zobravine: cannot cut %s back to its whole fragments: %s\n", path.c_str(),
                         cut.message().c_str());
        }
    }
}

}  // namespace host

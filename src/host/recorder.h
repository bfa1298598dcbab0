// Recording to MP4 through the ffmpeg program: the pictures go as raw frames down a pipe into
// an H.264 encoder, on a fixed 60 fps grid of virtual time (each grid point shows the last frame
// handed over by then, so text mode at 70 Hz and mode X at 59.7 Hz both stay in step with the
// sound); the sound goes to a WAV file beside it, and the two are muxed with AAC at the end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/canvas.h"
#include "host/wav_writer.h"
#include "pc/machine.h"

namespace host {

class Recorder {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr int kFramesPerSecond = 60;

    explicit Recorder(const std::string& path);  // starts the encoder; throws std::runtime_error
    ~Recorder();                                  // abandons an unfinished recording
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The recording begins at virtual time `origin` (0 unless told): the hand-over before the
    // first frame it gets, whose sound begins there.
    void set_origin(pc::Nanos origin) { origin_ = origin; }
    void add_frame(const pc::Frame& frame);
    void add_audio(const std::vector<int16_t>& samples) { sound_->write(samples); }
    // Fills the picture up to `end` (virtual time), ends the encoder and muxes; throws on failure.
    void finish(pc::Nanos end);

private:
    void emit_until(pc::Nanos time);
    void write_to_encoder(const void* bytes, size_t size);
    int end_encoder();  // the encoder's exit status

    std::string path_;
    std::filesystem::path work_dir_;
    std::unique_ptr<WavWriter> sound_;
    pid_t encoder_ = -1;
    int pipe_ = -1;
    pc::Nanos origin_ = 0;
    uint64_t emitted_ = 0;  // grid frames written
    Image current_;         // the picture shown now, kWidth x kHeight
};

}  // namespace host

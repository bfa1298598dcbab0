// Recording to MP4 through the ffmpeg program. The pictures (on a fixed 60 fps grid of virtual
// time: each grid point shows the last frame handed over by then, so text mode at 70 Hz and mode
// X at 59.7 Hz both stay in step with the sound) and the samples go down one pipe as they come,
// as a live Matroska stream of raw blocks, and ffmpeg encodes them (H.264 and AAC) into a
// fragmented MP4: a fragment every half second, each playable once written. So the file is the
// user's recording at any moment: a run that ends by a signal, or whose ffmpeg is killed or
// runs out of disk, leaves a file that plays up to its last whole fragment.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/study/canvas.h"
#include "host/system/system.h"
#include "pc/machine.h"

namespace host {

class Recorder {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr int kFramesPerSecond = 60;

    // Starts the encoder; throws std::runtime_error (with no file left behind).
    explicit Recorder(const std::string& path);
    // Without finish(), ends the encoder on what it has: the file keeps what came so far (none
    // at all when no picture came).
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The recording begins at virtual time `origin` (0 unless told): the hand-over before the
    // first frame it gets, whose sound begins there.
    void set_origin(pc::Nanos origin) { origin_ = origin; }
    // These two and finish() throw std::runtime_error, with the one line to show, when the
    // encoder has stopped; the recording is over then, its file cut back to whole fragments,
    // and they do nothing from there on.
    void add_frame(const pc::Frame& frame);
    void add_audio(const std::vector<int16_t>& samples);
    // Fills the picture up to `end` (virtual time), the sound as long, and ends the encoder.
    void finish(pc::Nanos end);

private:
    void emit_until(pc::Nanos time);
    void send(const void* bytes, size_t size);
    // One block of the stream: `track`'s bytes at `time` (microseconds from the origin).
    void send_block(uint8_t track, uint64_t time, const void* bytes, size_t size);
    // Ends the encoder's input, waits for it and lets it go; why it failed, or nothing when it
    // ended well.
    std::optional<std::string> end_encoder();

    std::string path_;
    std::unique_ptr<Process> encoder_;  // its standard error kept, the reason it gives when it fails
    pc::Nanos origin_ = 0;
    uint64_t emitted_ = 0;        // grid frames written
    uint64_t samples_sent_ = 0;
    std::vector<uint8_t> sound_bytes_;
    Image current_;  // the picture shown now, kWidth x kHeight
};

// Cuts a fragmented MP4 that its writer left unfinished back to its last whole fragment, so that
// it plays to the end; removes it when not even the header is whole. A file that is whole, or
// anything but a regular file, is left as it is.
void keep_whole_fragments(const std::string& path);

}  // namespace host

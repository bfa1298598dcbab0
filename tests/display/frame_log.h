// Records what the machine hands over at each vertical retrace, as the host's trace sees it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/machine.h"

struct FrameRecord {
    uint64_t number = 0;
    pc::Nanos time = 0;
    bool graphics = false;
    uint16_t start = 0;
    uint8_t pan = 0;
    std::array<uint8_t, 768> dac{};
    int width = 0;
    std::vector<uint32_t> pixels;  // only while pictures are kept
};

class FrameLog {
public:
    explicit FrameLog(pc::Machine& machine) : machine_(machine) {
        machine_.set_frame_listener([this](const pc::Frame& frame) {
            FrameRecord record;
            record.number = frame.number;
            record.time = frame.time;
            record.graphics = frame.graphics;
            record.start = frame.start;
            record.pan = frame.pan;
            std::copy(frame.dac, frame.dac + 768, record.dac.begin());
            record.width = frame.width;
            if (keep_pictures && frame.pixels != nullptr) {
                record.pixels.assign(frame.pixels, frame.pixels + frame.width * frame.height);
            }
            frames.push_back(std::move(record));
            if (after_each) after_each(frame);
        });
    }
    ~FrameLog() { machine_.set_frame_listener(nullptr); }
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    const FrameRecord& last() const { return frames.back(); }
    // A monitor pixel of a kept picture, 0x00RRGGBB.
    uint32_t pixel(const FrameRecord& frame, int x, int y) const {
        return frame.pixels.at(static_cast<size_t>(y) * frame.width + x);
    }

    bool keep_pictures = false;
    // Also run at every hand-over, after the frame is recorded (the machine has one listener).
    std::function<void(const pc::Frame&)> after_each;
    std::vector<FrameRecord> frames;

private:
    pc::Machine& machine_;
};

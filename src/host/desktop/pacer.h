// Real-time pacing for the window: virtual time is tied to the wall clock at frame hand-overs.
#pragma once

#include <chrono>

#include "pc/machine.h"

namespace host {

class Pacer {
public:
    using Clock = std::chrono::steady_clock;
    // Further behind than this (a long load, the window dragged, a slow host) and the clocks are
    // tied anew instead of racing through the missed frames.
    static constexpr std::chrono::milliseconds kMaxLag{250};

    // The wall time at which the frame at virtual time `frame_time` is due, given that it is
    // `now`; the caller sleeps until then when it lies ahead.
    Clock::time_point due(pc::Nanos frame_time, Clock::time_point now);
    // Whether the frame due() last looked at came later than one refresh (the time from the
    // frame before it) after it was due, so that the display showed the frame before once more
    // (a frame dropped). The frame the clocks are tied at was due when it came.
    bool late() const { return late_; }

private:
    bool tied_ = false;
    bool late_ = false;
    pc::Nanos last_frame_time_ = 0;
    Clock::time_point wall_base_;
    pc::Nanos virtual_base_ = 0;
};

}  // namespace host

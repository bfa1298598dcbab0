/*
 * Turns virtual frame times into wall-clock deadlines, counted from a pair of base times.
 */
#include "host/desktop/pacer.h"

namespace host {

Pacer::Clock::time_point Pacer::due(pc::Nanos frame_time, Clock::time_point now) {
    const Clock::time_point target =
        wall_base_ + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(frame_time - virtual_base_));
    // Must precede the update of last_frame_time_, or the interval would be zero.
    late_ = tied_ && now - target > std::chrono::nanoseconds(frame_time - last_frame_time_);
    last_frame_time_ = frame_time;
    // A lag of exactly 250 ms still keeps the old tie.
    if (!tied_ || now - target > kMaxLag) {
        tied_ = true;
        wall_base_ = now;
        virtual_base_ = frame_time;
        return now;
    }
    return target;
}

}  // namespace host

// The sound core behind the AdLib card: one of libadplug's OPL emulators, fed register writes
// that each carry the first sample to hear them, rendering kOplSampleRate mono samples per
// second of virtual time. It renders where it is asked to (in the caller's thread), or, for a
// core whose sound does not depend on how its samples are cut into calls (Nuked), on a thread
// of its own that renders ahead as far as virtual time has come, so that the machine and the
// core share the work of a run that goes as fast as the host can. Either way the samples are
// the same: the core hears the same writes at the same samples.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "machine.h"

class Copl;

namespace pc {

// Samples due by time t: sample n covers n / kOplSampleRate s, so floor(t * kOplSampleRate / 1 s).
int64_t samples_due(Nanos t);

class OplSynth {
public:
    // `own_thread` is a wish: a core whose sound depends on where its calls are cut renders in
    // the caller's thread regardless.
    OplSynth(OplCore core, bool own_thread);
    bool has_own_thread() const { return own_thread_; }
    ~OplSynth();
    OplSynth(const OplSynth&) = delete;
    OplSynth& operator=(const OplSynth&) = delete;

    // A register write that sample `sample` is the first to hear; never earlier than a sample
    // already handed out, nor than the samples due by the last time_passes().
    void write(int64_t sample, uint8_t index, uint8_t value);
    // Virtual time has come to `time`: every write from now on is heard from samples_due(time)
    // on, so a synth on its own thread may render up to there.
    void time_passes(Nanos time) {
        if (own_thread_ && time > published_) {
            published_ = time;
            horizon_.store(time, std::memory_order_release);
        }
    }
    // Appends the samples from the last call up to `time` (samples_due(time) in all).
    void render_until(Nanos time, std::vector<int16_t>& out);
    int64_t samples_handed_out() const { return handed_out_; }

private:
    struct Write {
        int64_t sample;
        uint8_t index;
        uint8_t value;
    };

    // Renders through the core up to `due` samples in all, with the writes heard on the way.
    void render(int64_t due, std::vector<int16_t>& out);
    void render_samples(int64_t count, std::vector<int16_t>& out);
    void run_thread();
    // Looks for `done` again and again for a while; false if it never came.
    template <class Done>
    static bool look_for(Done&& done);
    // The thread has nothing to render: it looks again for a while, then sleeps until woken.
    void wait_for_time();

    std::unique_ptr<Copl> core_;
    int frame_shorts_;  // shorts per sample frame the core writes: 2 for the stereo Nuked core
    std::vector<short> scratch_;
    std::deque<Write> writes_;  // not yet heard, in order (the rendering thread's)
    int64_t rendered_ = 0;      // samples the core has made (the rendering thread's)

    // The caller's side.
    const bool own_thread_;
    Nanos published_ = 0;
    int64_t handed_out_ = 0;

    // Shared with the rendering thread.
    std::atomic<Nanos> horizon_{0};
    std::mutex mutex_;
    std::condition_variable wake_;   // the thread: time has come, or stop
    std::condition_variable ready_;  // the caller: more samples are made
    std::vector<Write> incoming_;    // writes for the thread to take
    std::vector<int16_t> made_;      // rendered and not yet handed out
    std::atomic<int64_t> made_until_{0};  // samples rendered in all, as the caller may see them
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pc

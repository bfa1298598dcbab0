#include "opl_synth.h"

#include <adplug/emuopl.h>
#include <adplug/nemuopl.h>
#include <adplug/wemuopl.h>
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace pc {

namespace {

// Samples rendered per call into the core, to keep the scratch buffer small; on its own thread
// the synth also hands out what it made after this many, so the caller never waits for long.
constexpr int64_t kRenderChunk = 1024;
// Either side that finds the other not yet there looks again for this long before it sleeps:
// time and sound move on in small steps, and being woken costs more than the wait.
constexpr auto kLookAgainFor = std::chrono::microseconds(500);

std::unique_ptr<Copl> make_core(OplCore core) {
    // The MAME and Woody cores draw their noise from the C library's rand(): seeded as a
    // process starts, every card powered on sounds as the first one in the process did (going
    // back to a scene replays the demo on a new machine).
    std::srand(1);
    switch (core) {
    case OplCore::Mame: return std::make_unique<CEmuopl>(kOplSampleRate, true, false);
    case OplCore::Woody: return std::make_unique<CWemuopl>(kOplSampleRate, true, false);
    case OplCore::Nuked: break;
    }
    return std::make_unique<CNemuopl>(kOplSampleRate);
}

// Only the Nuked core renders each sample from the state after the one before, whatever calls
// the samples come in; the MAME and Woody cores keep some of their state per call, so their
// sound depends on where the calls are cut, and they render where they are asked.
bool renders_alike_however_split(OplCore core) { return core == OplCore::Nuked; }

}  // namespace

int64_t samples_due(Nanos t) {
    if (t <= 0) return 0;
    return static_cast<int64_t>(static_cast<__int128>(t) * kOplSampleRate / kSecond);
}

OplSynth::OplSynth(OplCore core, bool own_thread)
    : core_(make_core(core)),
      frame_shorts_(core == OplCore::Nuked ? 2 : 1),
      scratch_(static_cast<size_t>(kRenderChunk * 2)),
      own_thread_(own_thread && renders_alike_however_split(core)) {
    core_->init();
    if (own_thread_) thread_ = std::thread([this] { run_thread(); });
}

OplSynth::~OplSynth() {
    if (!own_thread_) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void OplSynth::write(int64_t sample, uint8_t index, uint8_t value) {
    if (!own_thread_) {
        writes_.push_back({sample, index, value});
        return;
    }
    std::lock_guard lock(mutex_);
    incoming_.push_back({sample, index, value});
}

void OplSynth::render_until(Nanos time, std::vector<int16_t>& out) {
    const int64_t due = samples_due(time);
    if (!own_thread_) {
        render(due, out);
        handed_out_ = std::max(handed_out_, due);
        return;
    }
    if (due <= handed_out_) return;
    time_passes(time);
    // The thread is mostly at work when it is waited for: the wait is a fraction of a frame's
    // sound, shorter than the time a sleeping thread takes to be woken.
    if (!look_for([&] { return made_until_.load(std::memory_order_acquire) >= due; })) {
        std::unique_lock lock(mutex_);
        wake_.notify_one();
        ready_.wait(lock, [&] { return made_until_.load(std::memory_order_relaxed) >= due; });
    }
    std::lock_guard lock(mutex_);
    const auto count = static_cast<ptrdiff_t>(due - handed_out_);
    out.insert(out.end(), made_.begin(), made_.begin() + count);
    made_.erase(made_.begin(), made_.begin() + count);
    handed_out_ = due;
}

void OplSynth::render(int64_t due, std::vector<int16_t>& out) {
    while (!writes_.empty() && writes_.front().sample <= due) {
        const Write write = writes_.front();
        writes_.pop_front();
        render_samples(write.sample - rendered_, out);
        core_->write(write.index, write.value);
    }
    render_samples(due - rendered_, out);
}

void OplSynth::render_samples(int64_t count, std::vector<int16_t>& out) {
    while (count > 0) {
        const int64_t chunk = std::min(count, kRenderChunk);
        core_->update(scratch_.data(), static_cast<int>(chunk));
        // The stereo core gives left and right alike for an OPL2 program: keep the left.
        const size_t start = out.size();
        out.resize(start + static_cast<size_t>(chunk));
        for (int64_t i = 0; i < chunk; ++i) out[start + static_cast<size_t>(i)] = scratch_[static_cast<size_t>(i * frame_shorts_)];
        rendered_ += chunk;
        count -= chunk;
    }
}

void OplSynth::run_thread() {
    std::vector<int16_t> made;
    while (true) {
        const int64_t due = samples_due(horizon_.load(std::memory_order_acquire));
        if (due <= rendered_) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
            }
            wait_for_time();
            continue;
        }
        // Every write the machine made before it let time come this far is in by now.
        {
            std::lock_guard lock(mutex_);
            writes_.insert(writes_.end(), incoming_.begin(), incoming_.end());
            incoming_.clear();
        }
        made.clear();
        render(std::min(due, rendered_ + kRenderChunk), made);
        {
            std::lock_guard lock(mutex_);
            made_.insert(made_.end(), made.begin(), made.end());
            made_until_.store(rendered_, std::memory_order_release);
        }
        ready_.notify_one();
    }
}

template <class Done>
bool OplSynth::look_for(Done&& done) {
    const auto since = std::chrono::steady_clock::now();
    for (int look = 1;; ++look) {
        if (done()) return true;
        _mm_pause();
        if (look % 64 == 0 && std::chrono::steady_clock::now() - since > kLookAgainFor) return false;
    }
}

void OplSynth::wait_for_time() {
    if (look_for([&] { return samples_due(horizon_.load(std::memory_order_acquire)) > rendered_; })) return;
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || samples_due(horizon_.load(std::memory_order_acquire)) > rendered_; });
}

}  // namespace pc

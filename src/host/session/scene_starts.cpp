/*
 * Follows the frames in order and records a start when the part shown changes to a scene; the
 * targets of the keys are then looked up in that list.
 */
#include "host/session/scene_starts.h"

#include "host/study/scene_names.h"

namespace host {

void SceneStarts::note(uint64_t frame, uint16_t state, uint16_t timer) {
    if (!sequencing_) {
        // Timers 900 then 0 begin it, given a nonzero state; the first frame has no timer before
        // it and cannot.
        sequencing_ = state != 0 && timer_ && timer < *timer_;
        timer_ = timer;
        if (!sequencing_) return;
    }
    const int part = sequence_part(state);
    if (part != part_ && part >= 0 && part < kSceneCount) starts_.push_back({frame, part});
    part_ = part;
}

std::optional<SceneStarts::Start> SceneStarts::latest() const {
    if (starts_.empty()) return std::nullopt;
    return starts_.back();
}

SceneStarts::Start SceneStarts::before_current() const {
    const bool in_a_scene = part_ >= 0 && part_ < kSceneCount;
    // In a scene the last start is its own and is skipped.
    const size_t current = in_a_scene ? 1 : 0;  // the restart shows no scene
    if (part_ < 0 || starts_.size() <= current) return {0, -1};
    return starts_[starts_.size() - 1 - current];
}

SceneTarget SceneStarts::go_to(int scene) const {
    if (part_ >= 0 && scene <= part_) {
        // Newest first, since an earlier pass may have started the same scene.
        for (auto start = starts_.rbegin(); start != starts_.rend(); ++start) {
            if (start->scene == scene) return {start->frame, -1};
        }
    }
    return {std::nullopt, scene};
}

}  // namespace host

// Where each scene began in this run from power-on, and so where the window's keys that go to a
// scene take the machine: ahead to the next start (F8, and F5 for a scene not yet reached), or
// back by a replay from power-on to a start already shown (F7, F5).
//
// A scene begins at the first frame that shows its loader or its runner in scene_state (a
// loader seldom presents, so mostly its runner's first frame), once the sequencer runs. Before
// it, the intro's closing steps count scene_state up through states of their own while its
// scene_timer runs on; the sequencer begins where the entry point has set scene_timer back to
// 0 for the first scene, the first frame whose scene_timer is less than the frame's before.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace host {

// Where a key that goes to a scene takes the machine.
struct SceneTarget {
    std::optional<uint64_t> replay_to;  // a frame already shown: replayed from power-on to it
    int forward_to = -1;                // else the next start of this scene, ahead
};

class SceneStarts {
public:
    struct Start {
        uint64_t frame;
        int scene;  // -1: power-on
    };
    // Frame `frame` was handed over with scene_state `state` and scene_timer `timer`; frames
    // come in order, from 0.
    void note(uint64_t frame, uint16_t state, uint16_t timer);
    // The latest start, if a scene has begun.
    std::optional<Start> latest() const;
    // The start of the scene before the one on screen (F7): power-on from the first scene, and
    // from the intro.
    Start before_current() const;
    // Scene `scene` (F5): back to its start in this pass of the sequence when the scene on
    // screen is it or a later one, else ahead to its next start.
    SceneTarget go_to(int scene) const;

private:
    std::vector<Start> starts_;
    bool sequencing_ = false;  // the sequencer runs
    std::optional<uint16_t> timer_;  // the last frame's scene_timer, before the sequencer runs
    int part_ = -1;            // what the last frame showed (see sequence_part)
};

}  // namespace host

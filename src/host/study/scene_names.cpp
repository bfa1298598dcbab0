/*
 * Names a scene_state value through sequence_part, settling the intro, the restart and negative
 * parts before kSceneNames is indexed.
 */
#include "host/study/scene_names.h"

namespace host {

std::string scene_state_meaning(uint16_t state) {
    const int part = sequence_part(state);
    if (part == -1) return "intro";
    if (part == kSceneCount) return "restart";
    if (part < 0) return "";
    const std::string name(kSceneNames[part]);
    return is_loader_state(state) ? name + " loader" : name;
}

}  // namespace host

#include "host/study/scene_names.h"

#include "driver/driver.h"

namespace host {

static_assert(kScenes == kSceneCount, "one name for every scene of the sequencer");

std::string scene_state_meaning(uint16_t state) {
    if (state == 0) return "intro";
    if (state == kRestartState) return "restart";
    if (state > 2 * kScenes) return "";
    const std::string name(kSceneNames[(state - 1) / 2]);
    return is_loader_state(state) ? name + " loader" : name;
}

}  // namespace host

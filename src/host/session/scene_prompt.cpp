/*
 * Builds the number digit by digit and settles it as early as it can.
 */
#include "host/session/scene_prompt.h"

#include "host/study/scene_names.h"

namespace host {

ScenePrompt::Outcome ScenePrompt::type(PcKey key) {
    constexpr uint8_t kEnter = 13, kEscape = 27;
    if (key.ascii == kEscape) return Outcome::Left;
    if (key.ascii == kEnter) return number_ ? Outcome::Chosen : Outcome::Open;
    if (key.ascii < '0' || key.ascii > '9') return Outcome::Open;
    const int number = number_.value_or(0) * 10 + (key.ascii - '0');
    // A digit that overshoots is dropped and the number kept: 1 then 7 stays 1.
    if (number >= kSceneCount) return Outcome::Open;
    number_ = number;
    // 2 goes at once, as 20 is past the last scene.
    return number == 0 || number * 10 >= kSceneCount ? Outcome::Chosen : Outcome::Open;
}

}  // namespace host

// F5's prompt for a scene by its number, typed in digits: a number that no further digit can
// make another scene's (0, 2 to 9, 10 to 13) goes at once, 1 waits for a second digit or Enter;
// Escape leaves it.
#pragma once

#include <optional>
#include <string>

#include "host/desktop/keys.h"

namespace host {

class ScenePrompt {
public:
    enum class Outcome { Open, Chosen, Left };
    // A key typed while the prompt is open; keys it has no use for change nothing.
    Outcome type(PcKey key);
    // The scene, once chosen.
    int chosen() const { return number_.value_or(0); }
    // The digits so far, for the window to show.
    std::string typed() const { return number_ ? std::to_string(*number_) : std::string(); }

private:
    std::optional<int> number_;
};

}  // namespace host

#pragma once

#include <QString>

#include <optional>
#include <string>

namespace sg::app {

// The input the user last picked in the window, kept per user in
// $XDG_CONFIG_HOME/songguo-mic/input.ini (~/.config/songguo-mic/ by default).
struct RememberedInput {
    std::string id;          // what the system names it by
    std::string description; // what the menu showed, for when it is absent
};

[[nodiscard]] QString inputSettingsPath();
[[nodiscard]] std::optional<RememberedInput> loadRememberedInput();
void rememberInput(const RememberedInput& input);
// Back to the server's default input: nothing is remembered any more.
void forgetRememberedInput();

} // namespace sg::app

#pragma once

namespace sg::entry {

// Replaces this process by the window's program, installed beside this one,
// with the same arguments; returns an exit code only when it cannot, after
// one line on stderr.
[[nodiscard]] int becomeWindow(char* argv[]);

// Replaces this process by the terminal commands' program in the same way.
[[nodiscard]] int becomeCommands(char* argv[]);

} // namespace sg::entry

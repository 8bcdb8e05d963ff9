#pragma once

#include <thread>

namespace sg::audio {
class EarlyStreams;
} // namespace sg::audio

namespace sg::entry {

// What the window's program does before any thread exists and before it
// loads the toolkit (nothing here needs Qt): holds the stop signals until
// the window takes them (one that comes while it starts is not lost), and
// picks the display platform for the session (Wayland natively in a Wayland
// session, xcb in an X one).
void prepareWindowStart();

// Begins, on a thread of its own, what the window's first frame must not wait
// for while the toolkit loads and builds the window: the sound server's
// library loads, its connection starts and the following of its inputs with
// it, then the level monitor's stream opens on the default input, for
// monitoring's first start to take over and start (EarlyStreams). The first
// frame waits for none of it (a server that never answers costs it nothing);
// the returned thread joins when it goes, before `input` may. After
// prepareWindowStart, so that the thread keeps the stop signals held.
[[nodiscard]] std::jthread beginServerConnection(audio::EarlyStreams& input);

} // namespace sg::entry

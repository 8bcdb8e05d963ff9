#pragma once

namespace sg::ui {

// Tells Qt's accessibility (AT-SPI on Linux: screen readers, test tools)
// what the form's own widgets are: the form window a frame named by its
// title, a canvas a picture, a link a link that its press action follows.
// Once per process; before the first of those widgets is asked about.
void installAccessibility();

} // namespace sg::ui

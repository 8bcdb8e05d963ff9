#pragma once

#include "monitor/InputDiagnosis.h"
#include "platform/ui/ChoiceMenu.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace sg::app {

class RecorderWindow;

// Why the input may be silent, as the window sees it: the sound server's
// state of the input in use, as its events last told (no wait), and the
// level of the last second (none while nothing was heard) with the loudness
// and room tone of the last ten.
[[nodiscard]] std::vector<monitor::Cause> inputCauses(RecorderWindow& window,
                                                      const std::optional<monitor::LevelFigures>& lastSecond,
                                                      const std::optional<monitor::SoundFigures>& sound);

// The tooltip's lines for `causes`: "原因：…" each.
[[nodiscard]] QString causeLines(const std::vector<monitor::Cause>& causes);

// The mends the menu on 画板1 offers above the inputs, one entry per cause
// that has one, while it holds.
class MendEntries {
public:
    explicit MendEntries(RecorderWindow& window);

    [[nodiscard]] std::vector<ui::MenuEntry> entries() const;
    [[nodiscard]] int count() const { return static_cast<int>(mends_.size()); }

    enum class Outcome { applied, followDefault, pickInput, failed };
    // Applies the mend of entry `index` (below count()). `followDefault`: the
    // server's default input became a real one, and a window that was on a
    // picked monitor should follow it. `pickInput`: nothing was applied; the
    // window should pick inputToPick(index) itself.
    Outcome apply(RecorderWindow& window, int index) const;
    // The input (its server name) that entry `index` asks the window to pick.
    [[nodiscard]] std::optional<std::string> inputToPick(int index) const;

private:
    std::vector<monitor::Cause> mends_;
};

} // namespace sg::app

#pragma once

#include <QString>

namespace sg::app {

// The take counter lives in Record.ini in the user's own temporary folder,
// section and key "config": the number of the last saved recording as
// decimal text. A Record.ini of another user, or one that is not a regular
// file, is neither read nor written.
// Recordings are saved as n.wav in the folder Record on the desktop.

// Record.ini: the user's temporary folder followed by "Record.ini".
[[nodiscard]] QString takeCounterFile();
// The stored value exactly as written, "" when the file or the key is
// missing or the file is not the user's own.
[[nodiscard]] QString readTakeCounterText();
// The stored value as a number: its leading numeric part ("3.9" gives 3),
// 0 when there is none.
[[nodiscard]] int readTakeCounter();
// Stores `value` as decimal text; false with the cause in `error` when the
// file cannot be written or is not the user's own.
bool writeTakeCounter(int value, QString* error = nullptr);

// The recordings folder: the desktop folder followed by "Record".
[[nodiscard]] QString recordingsFolder();
// The file of a take: the recordings folder, '/', `name`, ".wav". The name
// is used as given, so "05" names 05.wav and "" names .wav.
[[nodiscard]] QString takeFile(const QString& name);
[[nodiscard]] QString takeFile(int number);
} // namespace sg::app

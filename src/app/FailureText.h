#pragma once

#include "platform/audio/WaveInPort.h"
#include "record/TakeFailure.h"

#include <QString>

// The window says every cause in Chinese; these are its words for the
// failures the engines and the audio layer report as data.
namespace sg::app {

// Why the input device failed ("无法连接音频服务器", ...).
[[nodiscard]] QString portErrorText(audio::PortError error);
// A failed file call by its errno value ("磁盘已满", ...).
[[nodiscard]] QString systemErrorText(int code);
// A take's failure: the cause, and the file where one is concerned.
[[nodiscard]] QString failureText(const record::TakeFailure& failure);

} // namespace sg::app

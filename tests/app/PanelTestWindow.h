#pragma once

// A recorder window for the panel's tests: simulated input, a sound player
// that plays nothing, and HOME, the XDG folders and TMPDIR in a temporary
// folder of its own. The window is built but not shown, so the created
// event (monitoring) does not run unless a test asks for it.

#include "RecordingSoundPlayer.h"
#include "TestWav.h"
#include "app/RecorderWindow.h"
#include "platform/audio/SimulatedWaveIn.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sg::test {

// A 2-channel 44100 Hz 16-bit WAV file of a 1 kHz tone.
inline bool writeToneWav(const QString& path, double seconds)
{
    const audio::PcmFormat format{2, 44100, 16};
    writeBytes(path.toStdString(), wavFile(format, sineFrames(format, 1000, seconds)));
    return QFile::exists(path);
}

// What the window system delivers for a double-click: press, release,
// double-click, release.
inline void doubleClick(QWidget& widget, QPoint at)
{
    QTest::mouseClick(&widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(&widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, at);
}

class PanelTestWindow {
public:
    PanelTestWindow()
    {
        const QString config = home_.filePath(".config");
        const QString desktop = home_.filePath("Desktop");
        const QString data = home_.filePath(".local/share");
        const QString temp = home_.filePath("tmp");
        for (const QString& folder : {config, desktop, data, temp})
            QDir().mkpath(folder);
        QFile dirs(config + "/user-dirs.dirs");
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
        dirs.close();
        setEnv("HOME", home_.path().toUtf8());
        setEnv("XDG_CONFIG_HOME", config.toUtf8());
        setEnv("XDG_DATA_HOME", data.toUtf8());
        setEnv("TMPDIR", temp.toUtf8());
        window_ = std::make_unique<app::RecorderWindow>(input_, sounds_);
    }

    ~PanelTestWindow()
    {
        window_.reset();
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    PanelTestWindow(const PanelTestWindow&) = delete;
    PanelTestWindow& operator=(const PanelTestWindow&) = delete;

    [[nodiscard]] app::RecorderWindow& window() { return *window_; }
    [[nodiscard]] audio::SimulatedWaveIn& input() { return input_; }
    [[nodiscard]] const QDir home() const { return QDir(home_.path()); }

private:
    void setEnv(const char* name, const QByteArray& value)
    {
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }

    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_; // restored on destruction
    QTemporaryDir home_;
    audio::SimulatedWaveIn input_;
    audio::RecordingSoundPlayer sounds_;
    std::unique_ptr<app::RecorderWindow> window_; // last: goes before the input
};

} // namespace sg::test

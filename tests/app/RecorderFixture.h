// The recorder window on a simulated input, offscreen, in a home of its own:
// HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME and TMPDIR point into a temporary
// folder, so the desktop is <home>/Desktop and Record.ini is <home>/tmp/Record.ini.
// Message boxes and the file manager are caught by the shell's test hooks.
#pragma once

#include "RecordingSoundPlayer.h"
#include "app/RecorderWindow.h"
#include "app/TakeCounter.h"
#include "platform/audio/SimulatedWaveIn.h"
#include "platform/shell/MessageBox.h"
#include "platform/shell/OpenFolder.h"
#include "platform/shell/SpecialFolders.h"
#include "platform/ui/Form.h"
#include "record/WaveRecord.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace sg::test {

// A sound player that also lets the test look at the window when it is
// told to stop.
class ObservingSoundPlayer : public audio::RecordingSoundPlayer {
public:
    void stopAll() override
    {
        if (onStop)
            onStop();
        RecordingSoundPlayer::stopAll();
    }
    std::function<void()> onStop;
};

class RecorderFixture {
public:
    // The window listens to `system` when given, else to `input`.
    explicit RecorderFixture(audio::WaveInSystem* system = nullptr) : input(audio::SignalSource::sine(1000.0, 0.5))
    {
        for (const char* name : kEnvironment)
            savedEnvironment.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        const QByteArray root = home.path().toUtf8();
        qputenv("HOME", root);
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_STATE_HOME", root + "/state"); // the take spools there
        qputenv("TMPDIR", root + "/tmp");
        QDir().mkpath(home.path() + "/tmp");
        previousBoxHook = shell::setMessageBoxHook(
            [this](const shell::MessageBoxRequest& request) { messages.append(request.text); });
        previousFolderHook = shell::setOpenFolderHook([this](const QString& folder) {
            openedFolders.append(folder);
            return true;
        });
        window = std::make_unique<app::RecorderWindow>(system ? *system : input, sounds);
        window->show();
        form().setPeriod(QStringLiteral("时钟4"), 0); // only the ticks a test fires count
    }
    ~RecorderFixture()
    {
        window.reset();
        shell::setMessageBoxHook(previousBoxHook);
        shell::setOpenFolderHook(previousFolderHook);
        for (int i = 0; i < savedEnvironment.size(); ++i) {
            if (savedEnvironment[i])
                qputenv(kEnvironment[i], *savedEnvironment[i]);
            else
                qunsetenv(kEnvironment[i]);
        }
    }
    RecorderFixture(const RecorderFixture&) = delete;
    RecorderFixture& operator=(const RecorderFixture&) = delete;

    ui::Form& form() { return window->form(); }
    record::WaveRecord& recorder() { return window->recorder(); }

    QString desktop() const { return home.path() + QStringLiteral("/Desktop/"); }
    QString recordFolder() const { return desktop() + QStringLiteral("Record"); }
    QString iniPath() const { return home.path() + QStringLiteral("/tmp/Record.ini"); }

    void click(const QString& button)
    {
        auto* widget = qobject_cast<QAbstractButton*>(form().widget(button));
        widget->click();
    }
    QString caption(const QString& name) { return form().caption(name); }
    bool enabled(const QString& name) { return form().widget(name)->isEnabled(); }

    // Feeds the signal in 10 ms steps, so the recorder queues its next
    // buffer between steps, as a real device would.
    void feed(std::chrono::milliseconds duration)
    {
        for (std::chrono::milliseconds done{0}; done < duration; done += std::chrono::milliseconds{10})
            input.advance(std::chrono::milliseconds{10});
    }

    void writeIni(const QString& content)
    {
        QFile file(iniPath());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content.toUtf8());
    }
    QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList recordings() const { return QDir(recordFolder()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir home;
    audio::SimulatedWaveIn input;
    ObservingSoundPlayer sounds;
    std::unique_ptr<app::RecorderWindow> window;
    QStringList messages;
    QStringList openedFolders;

private:
    static constexpr const char* kEnvironment[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                                   "TMPDIR"};
    QList<std::optional<QByteArray>> savedEnvironment;
    shell::MessageBoxHook previousBoxHook;
    shell::OpenFolderHook previousFolderHook;
};

// The fields of a 44-byte PCM WAV header.
struct WavHeader {
    bool valid = false;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::uint32_t dataBytes = 0;
};

inline WavHeader parseWavHeader(const QByteArray& file)
{
    auto u16 = [&](int at) {
        return static_cast<int>(static_cast<std::uint8_t>(file[at]) | static_cast<std::uint8_t>(file[at + 1]) << 8);
    };
    auto u32 = [&](int at) {
        return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    };
    WavHeader header;
    if (file.size() < 44 || file.mid(0, 4) != "RIFF" || file.mid(8, 4) != "WAVE" || file.mid(12, 4) != "fmt " ||
        file.mid(36, 4) != "data" || u16(20) != 1)
        return header;
    header.channels = u16(22);
    header.rate = static_cast<int>(u32(24));
    header.bits = u16(34);
    header.dataBytes = u32(40);
    header.valid = u32(4) == static_cast<std::uint32_t>(file.size() - 8) &&
                   header.dataBytes == static_cast<std::uint32_t>(file.size() - 44) &&
                   u32(28) == static_cast<std::uint32_t>(header.rate * header.channels * header.bits / 8) &&
                   u16(32) == header.channels * header.bits / 8;
    return header;
}

} // namespace sg::test

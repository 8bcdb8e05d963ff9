// The recorder window for the window's tests: a simulated input, a sound
// player that plays nothing, message boxes and the file manager caught by
// the shell's test hooks, and (unless told otherwise) a home of its own:
// HOME, the XDG folders and TMPDIR in a temporary folder, so the desktop is
// <home>/Desktop and Record.ini is <home>/tmp/Record.ini.
#pragma once

#include "RecordingSoundPlayer.h"
#include "TempDir.h"
#include "app/RecorderWindow.h"
#include "platform/audio/SimulatedWaveIn.h"
#include "platform/shell/MessageBox.h"
#include "platform/shell/OpenFolder.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "record/WaveRecord.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <chrono>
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

struct WindowOptions {
    // Shown at once (monitoring starts), with 时钟4 stopped so that only the
    // restart ticks a test fires count. Else built but not shown.
    bool show = true;
    unsigned devices = 1;
    // The window listens to this system when given, else to the simulated input.
    audio::WaveInSystem* system = nullptr;
    // False when the test keeps a home of its own for several windows.
    bool ownHome = true;
};

class WindowFixture {
public:
    explicit WindowFixture(WindowOptions options = {}) : input(audio::SignalSource::sine(1000.0, 0.5))
    {
        if (options.ownHome)
            home.emplace();
        input.setDeviceCount(options.devices);
        previousBoxHook = shell::setMessageBoxHook(
            [this](const shell::MessageBoxRequest& request) { messages.append(request.text); });
        previousFolderHook = shell::setOpenFolderHook([this](const QString& folder) {
            openedFolders.append(folder);
            return true;
        });
        window = std::make_unique<app::RecorderWindow>(options.system ? *options.system : input, sounds);
        if (options.show) {
            window->show();
            form().setPeriod(QStringLiteral("时钟4"), 0);
        }
    }
    ~WindowFixture()
    {
        window.reset();
        shell::setMessageBoxHook(previousBoxHook);
        shell::setOpenFolderHook(previousFolderHook);
    }
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    ui::Form& form() { return window->form(); }
    record::WaveRecord& recorder() { return window->recorder(); }
    ui::Canvas& canvas(const QString& name) { return *form().canvas(name); }

    // The home folder, and the files the window keeps in it.
    QString homePath() const { return QDir::homePath(); }
    QString homeFile(const QString& name) const { return homePath() + '/' + name; }
    QString desktop() const { return homePath() + QStringLiteral("/Desktop/"); }
    QString recordFolder() const { return desktop() + QStringLiteral("Record"); }
    QString iniPath() const { return homePath() + QStringLiteral("/tmp/Record.ini"); }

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
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList recordings() const { return QDir(recordFolder()).entryList(QDir::Files | QDir::Hidden); }

    std::optional<ScopedTestHome> home; // first: set before the window reads it, restored after it goes
    audio::SimulatedWaveIn input;
    ObservingSoundPlayer sounds;
    std::unique_ptr<app::RecorderWindow> window; // goes before the input and the player
    QStringList messages;
    QStringList openedFolders;

private:
    shell::MessageBoxHook previousBoxHook;
    shell::OpenFolderHook previousFolderHook;
};

} // namespace sg::test

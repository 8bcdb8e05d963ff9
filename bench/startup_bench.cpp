// Start-up to the first painted frame, whole process: the program's main
// window (all 50 controls, until the canvas across the top has painted)
// beside an empty Qt window of the same size shown the same way. Each
// iteration starts this binary again as a child (`--child form|empty`), so
// the figure holds process start, Qt's set-up, the window and its first
// paint. Needs a display (DISPLAY); without one the children run offscreen.
#include "app/Layout.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace {

std::string selfPath;

// Quits the event loop once the watched widget has finished its first paint.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit); // after the paint reached the screen
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

int runChild(int argc, char* argv[], const char* what)
{
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    FirstPaint firstPaint;
    if (std::strcmp(what, "form") == 0) {
        const std::unique_ptr<sg::ui::Form> form = sg::app::createMainForm();
        form->widget(QStringLiteral("画板1"))->installEventFilter(&firstPaint);
        form->show();
        return app.exec();
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("empty"));
    window.setFixedSize(495, 253);
    window.installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}

// Starts this binary as a child and waits for it; false when it failed.
bool runOnce(const char* what)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char child[] = "--child";
    std::string kind = what;
    char* arguments[] = {selfPath.data(), child, kind.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, selfPath.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void startup(benchmark::State& state, const char* what)
{
    for (auto _ : state) {
        if (!runOnce(what)) {
            state.SkipWithError("the child process failed");
            break;
        }
    }
}

void BM_StartupToFirstPaint_MainWindow(benchmark::State& state)
{
    startup(state, "form");
}

void BM_StartupToFirstPaint_EmptyQtWindow(benchmark::State& state)
{
    startup(state, "empty");
}

BENCHMARK(BM_StartupToFirstPaint_MainWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_StartupToFirstPaint_EmptyQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, argv[2]);
    selfPath = argv[0];
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

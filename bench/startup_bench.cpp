// Start-up of the whole program, as a user meets it: from the exec of the
// songguo-mic binary to the map of its window, and to the first painted
// waveform (green bars on the screen), beside two Qt windows started the same
// way: an empty one, and one with the program's title, size, one Chinese
// button and a stand-in for the waveform that paints green in its first frame.
// The runs are interleaved (program, Chinese, empty, program, ...) so that the
// machine's load falls on all three alike; the table gives min, median and
// max in milliseconds, then the program's medians over the Chinese window's.
//
// It watches the X server itself: a MapNotify on the root window marks the
// map, and the window's pixels are read until green appears. Run it under
// scripts/test-servers.sh (a display, and an audio server for the program).
// While it runs, a tone plays into the default output when one can be played,
// so that the program's first frame from the microphone shows bars; the runs
// start once the default input hears it.
//
// A fourth row bounds the first waveform from below: parec, exec'd the same
// way with 20 ms fragments, until it has read as much input as the waveform
// shows (490 samples of 11025 Hz, 44 ms of sound). No window can paint a
// whole waveform of input sooner than a capture client that has nothing else
// to do can read it.
//
// With an audio server, pavumeter (a peer: a level meter on the same server)
// is timed to its map too, when it is installed. STARTUP_BENCH_OTHER=PATH adds
// another build of songguo-mic to the interleaved runs, so that a change is
// measured before and after in the same run.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 495;
constexpr int kHeight = 253;
constexpr auto kGiveUp = std::chrono::seconds(10);

// --- the reference windows (run as children of this binary) ---

QPixmap waveformStandIn()
{
    QPixmap picture(490, 152);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.fillRect(100, 40, 290, 72, QColor(0, 255, 0));
    return picture;
}

int runReference(int argc, char* argv[], const std::string& kind)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(kWidth, kHeight);
    if (kind == "chinese") {
        window.setWindowTitle(QStringLiteral("松果麦克风测试 录音机"));
        auto* layout = new QVBoxLayout(&window);
        auto* waveform = new QLabel(&window);
        waveform->setPixmap(waveformStandIn());
        layout->addWidget(waveform);
        layout->addWidget(new QPushButton(QStringLiteral("开始录音"), &window));
    } else {
        window.setWindowTitle(QStringLiteral("empty"));
    }
    window.show();
    return app.exec();
}

// --- watching the X server ---

class Screen {
public:
    Screen()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        ok_ = true;
    }
    ~Screen() { xcb_disconnect(connection_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }

    // A top-level window mapped since the last call, if any.
    std::optional<xcb_window_t> mappedWindow()
    {
        std::optional<xcb_window_t> mapped;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !mapped)
                mapped = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            std::free(event);
        }
        return mapped;
    }

    // True when pure green (the waveform's pen) shows on at least two rows
    // of the window: more than a centre line, a picture of the input.
    bool showsWaveform(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!geometry)
            return false;
        const int width = geometry->width;
        const int height = geometry->height;
        std::free(geometry);
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0U),
            nullptr);
        if (!image)
            return false;
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
        const int count = xcb_get_image_data_length(image) / 4;
        int greenRows = 0;
        for (int row = 0; row < height && greenRows < 2; ++row) {
            const std::uint32_t* line = pixels + static_cast<std::ptrdiff_t>(row) * width;
            if (static_cast<std::ptrdiff_t>(row + 1) * width > count)
                break;
            if (std::any_of(line, line + width, [](std::uint32_t p) { return (p & 0xffffff) == 0x00ff00; }))
                ++greenRows;
        }
        std::free(image);
        return greenRows >= 2;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool ok_ = false;
};

// Starts `words` with its standard error on /dev/null and its standard output
// there too, or on `outputFd` when one is given.
pid_t spawn(const std::vector<std::string>& words, int outputFd = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copies = words;
    std::vector<char*> arguments;
    for (std::string& word : copies)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

void endChild(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

struct Times {
    double mapMs = -1;
    double waveformMs = -1;
};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Times runOnce(Screen& screen, const std::vector<std::string>& command, bool waveform)
{
    (void)screen.mappedWindow(); // forget what came before
    Times times;
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn(command);
    if (pid < 0)
        return times;
    std::optional<xcb_window_t> window;
    while (Clock::now() - start < kGiveUp) {
        if (!window) {
            window = screen.mappedWindow();
            if (window)
                times.mapMs = millisecondsSince(start);
            if (window && !waveform)
                break;
        }
        if (window && screen.showsWaveform(*window)) {
            times.waveformMs = millisecondsSince(start);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    endChild(pid);
    return times;
}

// The waveform's columns: as many samples of the level monitor's format.
constexpr int kShownSamples = 490;
constexpr int kShownRate = 11025;

// Exec of parec to the moment it has written as many samples as the waveform
// shows; -1 when it never did.
double captureOnce()
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn({"parec", "--raw", "--format=s16le", "--channels=1", "--rate=" + std::to_string(kShownRate),
                             "--latency-msec=20"},
                            pipeFds[1]);
    close(pipeFds[1]);
    double ms = -1;
    if (pid > 0) {
        char buffer[4096];
        std::size_t bytes = 0;
        ssize_t got = 0;
        while (bytes < 2 * kShownSamples && (got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            bytes += static_cast<std::size_t>(got);
        if (bytes >= 2 * kShownSamples)
            ms = millisecondsSince(start);
        endChild(pid);
    }
    close(pipeFds[0]);
    return ms;
}

struct Row {
    std::string name;
    std::vector<std::string> command;
    bool paintsWaveform = true; // green bars; else timed to its map only
    std::vector<double> map;
    std::vector<double> waveform;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printFigures(const char* what, const std::vector<double>& values)
{
    if (values.empty()) {
        std::printf("  %-9s  no run reached it\n", what);
        return;
    }
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("  %-9s  min %6.1f  median %6.1f  max %6.1f ms  (%zu runs)\n", what, *low, median(values), *high,
                values.size());
}

// A tone into the default output for the whole run, so that the program's
// monitoring hears something above the bars' threshold (-34 dBFS). It is
// played with 10 ms of latency, as a microphone delivers: a null sink renders
// in blocks of the latency its streams ask for, and with sox's own stream (2 s)
// a stream that joins first hears it at the sink's next block, at a time set
// by when the run before ended rather than by the program timed. pacat
// replaces the shell, and sox ends at its next write once pacat has gone.
pid_t startTone()
{
    if (!std::getenv("PULSE_SERVER"))
        return -1;
    return spawn({"bash", "-c",
                  "exec pacat --playback --raw --latency-msec=10 --format=s16le --rate=44100 --channels=2 "
                  "< <(exec sox -q -n -t raw -r 44100 -c 2 -b 16 -e signed-integer - synth 600 sine 300 vol 0.5)"});
}

// True once the default input hears the tone: 0.3 s captured by parec hold a
// sample above -12 dBFS. sox's stream takes over a second to reach the
// sink, and a window started before that would wait for the tone, not for
// its own start.
bool toneHeard()
{
    FILE* capture = popen("timeout 0.3 parec --raw --format=s16le --channels=1 --rate=8000 --latency-msec=20 "
                          "2>/dev/null",
                          "r");
    if (!capture)
        return false;
    int peak = 0;
    unsigned char sample[2];
    while (std::fread(sample, 1, 2, capture) == 2)
        peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(sample[0] | (sample[1] << 8)))));
    pclose(capture);
    return peak > 8192;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return runReference(argc, argv, argv[2]);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fputs("startup_bench: needs an X display (run it under scripts/test-servers.sh)\n", stderr);
        return 0;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int runs = 9;
    if (const char* asked = std::getenv("STARTUP_BENCH_RUNS"))
        runs = std::max(1, std::atoi(asked));

    Screen screen;
    if (!screen.ok()) {
        std::fputs("startup_bench: cannot connect to the display\n", stderr);
        return 1;
    }
    const pid_t tone = startTone();
    if (tone > 0) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        bool heard = false;
        while (!heard && Clock::now() < deadline)
            heard = toneHeard();
    }

    std::vector<Row> rows = {
        {"songguo-mic", {SONGGUO_MIC_BINARY}, true, {}, {}},
        {"Qt window, Chinese text", {argv[0], "--child", "chinese"}, true, {}, {}},
        {"Qt window, empty", {argv[0], "--child", "empty"}, true, {}, {}},
    };
    const bool audioServer = std::getenv("PULSE_SERVER") != nullptr;
    const bool pavumeter = audioServer && std::system("command -v pavumeter >/dev/null 2>&1") == 0;
    if (pavumeter)
        rows.push_back({"pavumeter", {"pavumeter"}, false, {}, {}});
    if (const char* other = std::getenv("STARTUP_BENCH_OTHER"); other && *other)
        rows.push_back({std::string("songguo-mic at ") + other, {other}, true, {}, {}});
    std::vector<double> capture;
    for (int run = 0; run < runs; ++run) {
        for (Row& row : rows) {
            const Times times = runOnce(screen, row.command, row.paintsWaveform);
            if (times.mapMs >= 0)
                row.map.push_back(times.mapMs);
            if (times.waveformMs >= 0)
                row.waveform.push_back(times.waveformMs);
        }
        if (audioServer)
            if (const double ms = captureOnce(); ms >= 0)
                capture.push_back(ms);
    }
    if (tone > 0)
        endChild(tone);

    std::printf("Start-up from exec, %d interleaved runs each (DISPLAY=%s)\n", runs, display);
    for (const Row& row : rows) {
        std::printf("%s\n", row.name.c_str());
        printFigures("map", row.map);
        if (row.paintsWaveform)
            printFigures("waveform", row.waveform);
    }
    if (!pavumeter && audioServer)
        std::printf("pavumeter is not installed: no row of it\n");
    std::printf("parec, 20 ms fragments, to %d samples of %d Hz\n", kShownSamples, kShownRate);
    printFigures("input", capture);
    const double chineseMap = median(rows[1].map);
    const double emptyMap = median(rows[2].map);
    const double chineseWave = median(rows[1].waveform);
    if (chineseMap > 0 && emptyMap > 0 && chineseWave > 0) {
        std::printf("songguo-mic / Chinese-text window: map %.2fx, first painted waveform %.2fx\n",
                    median(rows[0].map) / chineseMap, median(rows[0].waveform) / chineseWave);
        std::printf("songguo-mic / empty window:        map %.2fx\n", median(rows[0].map) / emptyMap);
    }
    if (chineseWave > 0 && !capture.empty())
        std::printf("parec's input / Chinese-text window's first waveform: %.2fx (the least any window of input "
                    "could reach)\n",
                    median(capture) / chineseWave);
    // Each songguo-mic row against the references of the same run.
    const double pavumeterMap = pavumeter ? median(rows[3].map) : -1;
    for (const Row& row : rows) {
        if (row.name.rfind("songguo-mic", 0) != 0)
            continue;
        std::printf("%s:", row.name.c_str());
        if (!capture.empty() && !row.waveform.empty())
            std::printf(" first bars / parec's input %.2fx;", median(row.waveform) / median(capture));
        if (chineseMap > 0 && !row.map.empty())
            std::printf(" map / Chinese-text window %.2fx;", median(row.map) / chineseMap);
        if (pavumeterMap > 0 && !row.map.empty())
            std::printf(" map / pavumeter %.2fx", median(row.map) / pavumeterMap);
        std::printf("\n");
    }
    return 0;
}

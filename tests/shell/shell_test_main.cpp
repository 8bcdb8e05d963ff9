#include <QApplication>

#include <gtest/gtest.h>

// Qt Multimedia's PulseAudio device service and GStreamer's pulsesink keep
// libpulse objects until exit. These tests make no libpulse objects of their
// own apart from the tone capture, which frees what it makes; the sound
// player's own tests run without this suppression.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpulse.so.0\n";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen"); // also when listing the tests at build time
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

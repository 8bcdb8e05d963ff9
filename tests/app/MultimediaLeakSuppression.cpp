// Qt Multimedia's PulseAudio device service and GStreamer's pulsesink keep
// libpulse objects until exit; the binary of the panel tests, which open
// media files, links this (once per binary: the sanitizer reads one such
// function) so the leak report under the address sanitizer stays about our code.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpulse.so.0\n";
}

// On the X display, Qt's platform plugin talks to the session bus through
// libdbus, which keeps a buffer until exit; the test binaries whose tests run
// on the display link this (once per binary: the sanitizer reads one such
// function) so the leak report under the address sanitizer stays about our code.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so.3\n";
}

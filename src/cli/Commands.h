#pragma once

#include "Arguments.h"

namespace sg::cli {

// Each runs one terminal command and returns its exit code (ExitCodes.h).
// Errors are one line on stderr starting with "songguo-mic: ".
int runDevices(const CommandLine& line);
int runCheck(const CommandLine& line);
int runCheckFile(const CommandLine& line); // check FILE.wav, from runCheck
int runRecord(const CommandLine& line);
int runListen(const CommandLine& line);
// devices --levels
int runLevels(const CommandLine& line);

// Prints "songguo-mic: TEXT" on stderr, TEXT as one printable line.
void printError(const std::string& text);

} // namespace sg::cli

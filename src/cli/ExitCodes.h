#pragma once

namespace sg::cli {

// Exit codes of the program: of the terminal commands and of the window;
// 64 and above follow <sysexits.h>. --help lists them per command from the
// command table (CommandTable.cpp): a new code, or a command that gives one
// more, goes there too.
enum ExitCode : int {
    kExitOk = 0,
    kExitSilent = 1,        // check: below -60 dBFS RMS
    kExitRefused = 1,       // listen: a feedback loop, or streams the server refused
    kExitClipping = 2,      // check: full-scale runs heard
    kExitNoDisplay = 2,     // the window: no display to open it on
    kExitNoDevice = 3,      // check: no input device to listen to
    kExitMendable = 4,      // check: silent, with a cause that --fix can mend
    kExitUsage = 64,        // the command line is wrong
    kExitDataError = 65,    // check FILE.wav: not a WAV file check reads
    kExitNoInput = 66,      // check FILE.wav: the file cannot be read
    kExitUnavailable = 69,  // devices, listen, record: no audio server or input device; record, listen:
                            // the input was lost (record: or gave no sound)
    kExitInternal = 70,     // an internal error (an exception no one caught)
    kExitCannotCreate = 73, // record: the output file cannot be created or written
};

} // namespace sg::cli

#!/usr/bin/env python3
"""Checks that every #include "..." under a source root points in an allowed
direction between folders, that PulseAudio's headers are included by the audio
platform only and Qt's by none of the folders that build without Qt.
Usage: include_directions.py SRC_ROOT

Each folder may include its own files and the folders listed here, nothing
else; a folder missing from the table, or an include that names no file, is
an error too.

  folder          may include
  main            app, cli, monitor, platform/ui, platform/audio, platform/paths
                  (the program entry: starts a front end)
  app             platform/ui, platform/shell, record, monitor, platform/audio
  cli             record, monitor, platform/audio, platform/paths
  record          platform/audio, platform/files
  monitor         platform/audio
  platform/ui     (nothing: the toolkit knows no audio and no window of ours)
  platform/shell  platform/paths
  platform/audio  platform/paths   (to find the sound server's module)
  platform/paths  platform/files   (standard C++ only, shared by both front ends)
  platform/files  (nothing: durable files in standard C++ and POSIX)

<pulse/...> is included in platform/audio only. Qt's headers (<QWidget>,
<QtCore/...>) are included nowhere in the Qt-free places below: the engines,
the audio platform, the paths, the durable files, the terminal commands and the terminal's
program (main/main.cpp, main/WindowProgram.*), the window's program before
it loads the window's module (main/WindowMain.cpp, main/WindowStart.*,
main/WindowModule.h) and the toolkit's start that it calls
(platform/ui/StopSignals.*, platform/ui/DisplayPlatform.*); none links Qt.
"""
import pathlib
import re
import sys

ALLOWED = {
    "main": {"app", "cli", "monitor", "platform/ui", "platform/audio", "platform/paths"},
    "app": {"platform/ui", "platform/shell", "record", "monitor", "platform/audio", "platform/paths"},
    "cli": {"record", "monitor", "platform/audio", "platform/paths"},
    "record": {"platform/audio", "platform/files"},
    "monitor": {"platform/audio"},
    "platform/ui": set(),
    "platform/shell": {"platform/paths"},
    "platform/audio": {"platform/paths"},
    "platform/paths": {"platform/files"},
    "platform/files": set(),
}
PULSE_ALLOWED = {"platform/audio"}
QT_FREE = ["record", "monitor", "platform/audio", "platform/paths", "platform/files", "cli", "main/main.cpp",
           "main/WindowProgram.h", "main/WindowProgram.cpp", "main/WindowMain.cpp", "main/WindowStart.h",
           "main/WindowStart.cpp", "main/WindowModule.h", "platform/ui/StopSignals.h", "platform/ui/StopSignals.cpp",
           "platform/ui/DisplayPlatform.h", "platform/ui/DisplayPlatform.cpp"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.MULTILINE)
QT_HEADER = re.compile(r'^(Q[A-Z]\w*|Qt\w*/.*|Qt\w*)$')
SOURCES = {".h", ".hpp", ".cpp", ".cc"}


def folder_of(root: pathlib.Path, path: pathlib.Path):
    """The table's folder that holds `path`, or None."""
    relative = path.resolve().relative_to(root.resolve()).as_posix()
    for folder in sorted(ALLOWED, key=len, reverse=True):
        if relative == folder or relative.startswith(folder + "/"):
            return folder
    return None


def is_under(relative: str, places) -> bool:
    return any(relative == place or relative.startswith(place + "/") for place in places)


def check_system_includes(root: pathlib.Path, source: pathlib.Path, here: str, text: str):
    """<pulse/...> outside the audio platform, Qt's headers in a Qt-free place."""
    problems = []
    relative = source.resolve().relative_to(root.resolve()).as_posix()
    for name in SYSTEM_INCLUDE.findall(text):
        if name.startswith("pulse/") and here not in PULSE_ALLOWED:
            problems.append(f"{source}: #include <{name}>: only platform/audio may include PulseAudio")
        if QT_HEADER.match(name) and is_under(relative, QT_FREE):
            problems.append(f"{source}: #include <{name}>: {here} builds without Qt")
    return problems


def check(root: pathlib.Path):
    problems = []
    for source in sorted(root.rglob("*")):
        if source.suffix not in SOURCES or not source.is_file():
            continue
        here = folder_of(root, source)
        if here is None:
            problems.append(f"{source}: folder not in the table")
            continue
        text = source.read_text(encoding="utf-8", errors="replace")
        problems += check_system_includes(root, source, here, text)
        for name in INCLUDE.findall(text):
            # The compiler looks beside the file first, then in the source root.
            target = next((c for c in (source.parent / name, root / name) if c.is_file()), None)
            if target is None:
                problems.append(f'{source}: #include "{name}" names no file')
                continue
            there = folder_of(root, target)
            if there != here and there not in ALLOWED[here]:
                problems.append(f'{source}: #include "{name}": {here} may not include {there}')
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(pathlib.Path(sys.argv[1]))
    for problem in problems:
        print(problem)
    print(f"{len(problems)} include(s) against the allowed directions")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

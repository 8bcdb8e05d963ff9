#!/usr/bin/env python3
"""Checks that every #include "..." under a source root points in an allowed
direction between folders. Usage: include_directions.py SRC_ROOT

Each folder may include its own files and the folders listed here, nothing
else; a folder missing from the table, or an include that names no file, is
an error too.

  folder          may include
  main            app, cli, platform/audio   (the program entry: starts a front end)
  app             platform/ui, platform/shell, record, monitor, platform/audio
  cli             record, monitor, platform/audio, platform/paths
  record          platform/audio
  monitor         platform/audio
  platform/ui     (nothing: the toolkit knows no audio and no window of ours)
  platform/shell  platform/paths
  platform/audio  (nothing)
  platform/paths  (nothing: standard C++ only, shared by both front ends)
"""
import pathlib
import re
import sys

ALLOWED = {
    "main": {"app", "cli", "platform/audio"},
    "app": {"platform/ui", "platform/shell", "record", "monitor", "platform/audio", "platform/paths"},
    "cli": {"record", "monitor", "platform/audio", "platform/paths"},
    "record": {"platform/audio"},
    "monitor": {"platform/audio"},
    "platform/ui": set(),
    "platform/shell": {"platform/paths"},
    "platform/audio": set(),
    "platform/paths": set(),
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCES = {".h", ".hpp", ".cpp", ".cc"}


def folder_of(root: pathlib.Path, path: pathlib.Path):
    """The table's folder that holds `path`, or None."""
    relative = path.resolve().relative_to(root.resolve()).as_posix()
    for folder in sorted(ALLOWED, key=len, reverse=True):
        if relative == folder or relative.startswith(folder + "/"):
            return folder
    return None


def check(root: pathlib.Path):
    problems = []
    for source in sorted(root.rglob("*")):
        if source.suffix not in SOURCES or not source.is_file():
            continue
        here = folder_of(root, source)
        if here is None:
            problems.append(f"{source}: folder not in the table")
            continue
        for name in INCLUDE.findall(source.read_text(encoding="utf-8", errors="replace")):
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

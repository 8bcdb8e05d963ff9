#!/usr/bin/env python3
"""Runs a command and writes its CPU time, with its reaped children's, to a
file as "USER_S SYS_S" in microseconds' precision (GNU time rounds to 10 ms,
too coarse for a process that idles).

    cpu_of.py OUT_FILE COMMAND [ARGS...]
"""
import os
import sys


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 64
    out, command = sys.argv[1], sys.argv[2:]
    pid = os.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    with open(out, "w", encoding="ascii") as f:
        f.write(f"{usage.ru_utime:.6f} {usage.ru_stime:.6f}\n")
    return os.waitstatus_to_exitcode(status) & 0xFF


if __name__ == "__main__":
    sys.exit(main())

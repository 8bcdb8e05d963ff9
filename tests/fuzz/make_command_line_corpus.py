#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_command_line: typical command lines, their
arguments separated by NUL bytes."""
import os

from make_wave_read_corpus import write_corpus

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "command_line")

LINES = {
    "window.txt": [],
    "window_session.txt": ["-session", "10d4f2c6e1", "--input", "sine:440", "-style=Fusion", "-reverse"],
    "record_seconds_device.txt": ["record", "x.wav", "--seconds", "5", "--device", "alsa_input.usb-mic"],
    "record_format_force.txt": ["record", "take.wav", "--format", "1,8000,8", "--force", "--input=sine:440"],
    "record_odd_name.txt": ["--seconds=0.5", "record", "--", "-take.wav"],
    "check_json.txt": ["check", "--json"],
    "check_fix.txt": ["check", "--seconds=3", "--fix", "--device", "1", "--input", "square:100,unpaced"],
    "devices.txt": ["devices", "--input", "silence"],
    "help.txt": ["record", "--help"],
    "version.txt": ["--version"],
}

if __name__ == "__main__":
    write_corpus(HERE, {name: "\0".join(args).encode("utf-8") for name, args in LINES.items()})

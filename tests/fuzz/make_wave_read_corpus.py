#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_wave_read: small valid and broken WAV files."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "wave_read")


def fmt_body(channels, rate, bits):
    align = channels * bits // 8
    return struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits)


def canonical(channels, rate, bits, data, declared=None):
    length = len(data) if declared is None else declared
    return (b"RIFF" + struct.pack("<I", 36 + length) + b"WAVEfmt " + struct.pack("<I", 16)
            + fmt_body(channels, rate, bits) + b"data" + struct.pack("<I", length) + data)


def rf64(channels, rate, bits, data):
    return (b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + b"ds64"
            + struct.pack("<IQQQI", 28, 72 + len(data), len(data), len(data) // (channels * bits // 8), 0)
            + b"fmt " + struct.pack("<I", 16) + fmt_body(channels, rate, bits)
            + b"data" + struct.pack("<I", 0xFFFFFFFF) + data)


FILES = {
    "mono8_three_frames.wav": canonical(1, 8000, 8, b"\x80\x81\x82"),
    "stereo16_ten_frames.wav": canonical(2, 44100, 16, bytes(range(40))),
    "empty_take.wav": canonical(1, 8000, 16, b""),
    "list_after_data.wav": canonical(1, 8000, 8, b"\x10\x20") + b"LIST" + struct.pack("<I", 4) + b"INFO",
    "rf64_small.wav": rf64(2, 8000, 16, bytes(16)),
    "broken_fmt18.wav": (b"RIFF" + struct.pack("<I", 38) + b"WAVEfmt " + struct.pack("<I", 18)
                         + fmt_body(1, 8000, 8) + b"\x00\x00" + b"data" + struct.pack("<I", 0)),
    "broken_list_before_data.wav": (b"RIFF" + struct.pack("<I", 48) + b"WAVEfmt " + struct.pack("<I", 16)
                                    + fmt_body(1, 8000, 8) + b"LIST" + struct.pack("<I", 4) + b"INFO"
                                    + b"data" + struct.pack("<I", 0)),
    "broken_partial_frame.wav": canonical(2, 8000, 16, bytes(6)),
    "broken_zero_align.wav": (b"RIFF" + struct.pack("<I", 40) + b"WAVEfmt " + struct.pack("<I", 16)
                              + struct.pack("<HHIIHH", 1, 0, 8000, 0, 0, 0) + b"data" + struct.pack("<I", 4)
                              + bytes(4)),
    "broken_short_data.wav": canonical(1, 8000, 8, bytes(10), declared=8000),
    "broken_truncated_header.wav": canonical(1, 8000, 8, b"")[:30],
}


def write_corpus(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, content in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    write_corpus(HERE, FILES)

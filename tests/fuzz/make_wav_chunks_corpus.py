#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_wav_chunks: WAV files of the shapes the player meets."""
import os
import struct

from make_wave_read_corpus import canonical, fmt_body, rf64, write_corpus

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "wav_chunks")


def chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\x00" if len(body) % 2 else b"")


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def extensible_fmt(channels, rate, bits):
    align = channels * bits // 8
    return (struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * align, align, bits, 22, bits, 3)
            + struct.pack("<H", 1) + b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71")


FILES = {
    "take_stereo16.wav": canonical(2, 44100, 16, bytes(range(64))),
    "mono8.wav": canonical(1, 8000, 8, b"\x80\x90\xa0\x70\x60"),
    "rf64_take.wav": rf64(2, 8000, 16, bytes(range(32))),
    "list_before_data_odd.wav": riff(chunk(b"fmt ", fmt_body(1, 22050, 16)), chunk(b"LIST", b"INFOISFT\x03\x00\x00ab"),
                                     chunk(b"data", bytes(6))),
    "data_before_fmt.wav": riff(chunk(b"data", bytes(8)), chunk(b"fmt ", fmt_body(2, 11025, 8))),
    "extensible_pcm.wav": riff(chunk(b"fmt ", extensible_fmt(2, 48000, 16)), chunk(b"data", bytes(16))),
    "data_cut_by_the_end.wav": canonical(1, 8000, 16, bytes(7), declared=1000),
    "float_not_playable.wav": riff(chunk(b"fmt ", struct.pack("<HHIIHH", 3, 1, 8000, 32000, 4, 32)),
                                   chunk(b"data", bytes(8))),
}

if __name__ == "__main__":
    write_corpus(HERE, FILES)

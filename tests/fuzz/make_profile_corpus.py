#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_profile: INI texts as the program and Qt write
them, each followed (NUL-separated) by a section, key and value to write and a
second section and key to read."""
import os

from make_wave_read_corpus import write_corpus

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "profile")


def case(text, *parts):
    return "\0".join((text,) + parts).encode("utf-8")


FILES = {
    "record_ini.txt": case("[config]\nconfig=12\n"),
    "record_ini_bom_crlf.txt": case("\ufeff[Config]\r\n  CONFIG = 41 \r\n", "config", "config", " 42", "config",
                                    "other"),
    "record_ini_full_width.txt": case("[config]\nconfig=１２３\n", "config", "config", "－７．５e１", "config", "config"),
    "record_ini_largest.txt": case("[config]\nconfig=2147483647\n", "config", "config", "1e400", "config", "\x03\x05"),
    "record_ini_negative.txt": case("[config]\nconfig=-5", "config", "config", "0"),
    "comments_and_sections.txt": case("; the last take\n[other]\nx = 1\n\n[config]\nconfig=3\n[CONFIG]\nconfig=4",
                                      "config", "new key", "\"quoted\"", "CONFIG", "config"),
    "input_ini.txt": case("[input]\ndescription=Built-in Audio Analog Stereo\n"
                          "id=alsa_input.pci-0000_00_1f.3.analog-stereo\n",
                          "input", "id", "alsa_input.usb-046d_HD_Pro_Webcam_C920-02.analog-stereo", "input",
                          "description"),
    "chinese_names.txt": case("[配置]\n键=值\n", "配置", "键", "新值", "配置", "键"),
}

if __name__ == "__main__":
    write_corpus(HERE, FILES)

#pragma once

#include "CWave.h"
#include "platform/files/FileDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <string>

// File steps shared by the spool and its recovery. Every function that can
// fail throws WaveFileError naming `path`.
namespace sg::record::spoolfile {

// Writes the 44-byte header at the start of `fd`, its sizes covering
// `dataBytes` (clamped to the whole frames a 32-bit size holds); `end` says
// whether its RIFF size counts the pad byte of a finished file.
void WriteCanonicalHeader(int fd, const std::filesystem::path& path, const WaveFormatEx& format,
                          std::uint64_t dataBytes, WaveEnd end);

// Makes `path` (open as `fd`, 44-byte header then `dataBytes` of frames) a
// finished file: exactly its frames, the pad byte after an odd length and
// the exact header. In place up to 4 GiB; past it by one copy into an RF64
// file renamed over `path`, whose descriptor (locked) replaces `fd`. Flushed
// to the disk. Answers where the frames start in the file it leaves.
std::uint64_t WriteExactHeader(files::FileDescriptor& fd, const std::filesystem::path& path, const WaveFormatEx& format,
                               std::uint64_t dataBytes);

// The bytes after the 44-byte `header` of a spool of `fileSize` bytes that
// belong to its frames: all of them, but for the pad byte of a finished
// spool (whose RIFF size counts that byte) left by a crash before it was moved.
std::uint64_t SpoolDataBytes(const std::byte* header, std::uint64_t fileSize);

// Copies `bytes` bytes from `from` at `offset` to the end of `to`.
void CopyRange(int from, std::uint64_t offset, std::uint64_t bytes, int to, const std::filesystem::path& path);

// The format of a spool's 44-byte canonical header; false when `header` is
// not one, or names a format the recorder does not record.
bool ParseCanonicalHeader(const std::byte* header, WaveFormatEx& format);

} // namespace sg::record::spoolfile

#pragma once

#include "WaveFileError.h"
#include "platform/files/DurableFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace sg::record {

// Where `CWave::Read` takes its bytes from: an open file or, for tests and
// the fuzzer, memory. Errors are thrown as WaveFileError naming `path()`.
class WaveInput {
public:
    virtual ~WaveInput() = default;
    // Reads up to `into.size()` bytes; fewer only at the end of the input.
    virtual std::size_t read(std::span<std::byte> into) = 0;
    // Bytes left to read when known (lets the reader refuse a declared length
    // the input cannot hold before allocating for it).
    [[nodiscard]] virtual std::optional<std::uint64_t> remaining() const = 0;
    [[nodiscard]] virtual const std::filesystem::path& path() const = 0;
};

// Where `CWave::Write` puts its bytes. A short or failed write throws.
class WaveOutput {
public:
    virtual ~WaveOutput() = default;
    virtual void write(std::span<const std::byte> bytes) = 0;
    [[nodiscard]] virtual const std::filesystem::path& path() const = 0;
};

// A file opened for reading, closed by the destructor.
class FileInput final : public WaveInput {
public:
    explicit FileInput(std::filesystem::path path); // throws WaveFileError

    std::size_t read(std::span<std::byte> into) override;
    std::optional<std::uint64_t> remaining() const override;
    const std::filesystem::path& path() const override { return path_; }

private:
    std::filesystem::path path_;
    files::FileDescriptor fd_;
};

// Writes to a file descriptor that its owner flushes and closes.
class FileOutput final : public WaveOutput {
public:
    FileOutput(int fd, std::filesystem::path path) : path_(std::move(path)), fd_(fd) {}

    void write(std::span<const std::byte> bytes) override;
    const std::filesystem::path& path() const override { return path_; }

private:
    std::filesystem::path path_;
    int fd_;
};

class MemoryInput final : public WaveInput {
public:
    MemoryInput(std::span<const std::byte> bytes, std::filesystem::path path = "<memory>")
        : bytes_(bytes), path_(std::move(path))
    {
    }
    std::size_t read(std::span<std::byte> into) override;
    std::optional<std::uint64_t> remaining() const override { return bytes_.size() - position_; }
    const std::filesystem::path& path() const override { return path_; }

private:
    std::span<const std::byte> bytes_;
    std::size_t position_ = 0;
    std::filesystem::path path_;
};

class MemoryOutput final : public WaveOutput {
public:
    void write(std::span<const std::byte> bytes) override { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    const std::filesystem::path& path() const override { return path_; }
    [[nodiscard]] const std::vector<std::byte>& bytes() const { return bytes_; }

private:
    std::vector<std::byte> bytes_;
    std::filesystem::path path_ = "<memory>";
};

using files::Commit;

// Writes a file so that it is either complete or absent
// (files::writeFileAtomically): `writeBody` fills a new temporary file in the
// target's folder through a WaveOutput. False (and nothing written) only
// when `commit` is claim and `target` exists. On any failure the temporary
// file is removed, an existing `target` stays as it was, and the
// WaveFileError names `target`.
template <typename WriteBody>
[[nodiscard]] bool writeFileAtomically(const std::filesystem::path& target, Commit commit, WriteBody writeBody);
// writeFileAtomically with Commit::replace.
template <typename WriteBody> void replaceFileAtomically(const std::filesystem::path& target, WriteBody writeBody);

// files::createTemporaryBeside and files::commitTemporary, throwing a
// WaveFileError that names `target`; commitTemporary answers false when
// `commit` is claim and the target exists (the temporary file stays).
[[nodiscard]] files::TemporaryFile createTemporaryBeside(const std::filesystem::path& target);
bool commitTemporary(const std::filesystem::path& temporary, const std::filesystem::path& target,
                     Commit commit = Commit::replace);

template <typename WriteBody>
bool writeFileAtomically(const std::filesystem::path& target, Commit commit, WriteBody writeBody)
{
    int error = 0;
    const files::Claim claim = files::writeFileAtomically(
        target, commit,
        [&](int fd) {
            FileOutput out(fd, target);
            writeBody(static_cast<WaveOutput&>(out));
            return 0;
        },
        error);
    if (claim == files::Claim::failed)
        throw WaveFileError::fromErrno(error, target);
    return claim == files::Claim::claimed;
}

template <typename WriteBody> void replaceFileAtomically(const std::filesystem::path& target, WriteBody writeBody)
{
    (void)writeFileAtomically(target, Commit::replace, std::move(writeBody));
}

} // namespace sg::record

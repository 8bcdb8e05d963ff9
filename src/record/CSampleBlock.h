#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sg::record {

// An owned array of equal-sized elements (for sound: frames of nBlockAlign
// bytes). The storage holds count × element size bytes; it may be shared
// read-only with other blocks (ShareFrom), so a collected take is handed on
// without a copy. Every write detaches from shared storage first.
class CSampleBlock {
public:
    CSampleBlock() = default;
    virtual ~CSampleBlock();
    CSampleBlock(const CSampleBlock&) = delete;
    CSampleBlock& operator=(const CSampleBlock&) = delete;
    CSampleBlock(CSampleBlock&& other) noexcept;
    CSampleBlock& operator=(CSampleBlock&& other) noexcept;

    // Frees the old storage and allocates count × elementSize bytes, not
    // initialised; a count of 0 gives zero-length storage, not none.
    // Throws std::bad_alloc (also when the size does not fit in memory).
    void Allocate(std::uint64_t count, std::uint32_t elementSize);
    // Frees the old storage and takes ownership of `storage`, which must hold
    // count × elementSize bytes.
    void Adopt(std::shared_ptr<std::byte[]> storage, std::uint64_t count, std::uint32_t elementSize);
    // Without storage, allocates (count, elementSize) first. Then copies the
    // elements that fit into the existing storage and zero-fills the rest of
    // it; never grows the storage and never writes or reads past either
    // buffer, whatever elementSize the caller passes.
    void CopyFrom(const std::byte* source, std::uint64_t count, std::uint32_t elementSize);
    // Refers to other's storage (read-only) with its count and element size.
    void ShareFrom(const CSampleBlock& other);
    // Frees the storage: no storage, count 0.
    void Release();

    [[nodiscard]] const std::byte* GetData() const { return storage_.get(); }
    [[nodiscard]] std::uint64_t GetCount() const { return count_; }
    [[nodiscard]] std::uint32_t GetElementSize() const { return elementSize_; }
    [[nodiscard]] std::uint64_t ByteSize() const { return count_ * elementSize_; }
    [[nodiscard]] bool HasStorage() const { return storage_ != nullptr; }

private:
    std::uint32_t elementSize_ = 0;
    std::shared_ptr<std::byte[]> storage_;
    std::uint64_t count_ = 0;
};

// Storage for `bytes` bytes, not initialised; throws std::bad_alloc.
[[nodiscard]] std::shared_ptr<std::byte[]> AllocateStorage(std::uint64_t bytes);

} // namespace sg::record

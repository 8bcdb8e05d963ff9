/*
 * Keeps the block's storage rules. Allocate checks the byte count before it allocates anything.
 * Moves leave the source with no storage and a count of 0. ShareFrom copies the shared pointer, so
 * both blocks refer to the same bytes. CopyFrom writes into storage of its own: when another block
 * still refers to the current storage, it first replaces it with a fresh buffer of the same size.
 */
#include "CSampleBlock.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace sg::record {

std::shared_ptr<std::byte[]> AllocateStorage(std::uint64_t bytes)
{
    // Sizes above half of size_t's range throw bad_alloc, so the narrowing cast below cannot
    // truncate. For example, with a 32-bit size_t a 3 GiB request is refused.
    if (bytes > std::numeric_limits<std::size_t>::max() / 2)
        throw std::bad_alloc();
    return std::make_shared_for_overwrite<std::byte[]>(static_cast<std::size_t>(bytes));
}

CSampleBlock::~CSampleBlock() = default;

CSampleBlock::CSampleBlock(CSampleBlock&& other) noexcept
    : elementSize_(other.elementSize_), storage_(std::move(other.storage_)), count_(std::exchange(other.count_, 0))
{
}

CSampleBlock& CSampleBlock::operator=(CSampleBlock&& other) noexcept
{
    if (this != &other) {
        elementSize_ = other.elementSize_;
        storage_ = std::move(other.storage_);
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}

void CSampleBlock::Allocate(std::uint64_t count, std::uint32_t elementSize)
{
    // The check runs before the multiplication, so count × elementSize cannot wrap in 64 bits. An
    // elementSize of 0 skips the check and asks for zero bytes.
    if (elementSize != 0 && count > std::numeric_limits<std::uint64_t>::max() / elementSize)
        throw std::bad_alloc();
    auto storage = AllocateStorage(count * elementSize);
    // The storage is allocated into a local first, so a throw leaves the old storage, count and
    // element size as they were.
    storage_ = std::move(storage);
    count_ = count;
    elementSize_ = elementSize;
}

void CSampleBlock::Adopt(std::shared_ptr<std::byte[]> storage, std::uint64_t count, std::uint32_t elementSize)
{
    storage_ = std::move(storage);
    count_ = count;
    elementSize_ = elementSize;
}

void CSampleBlock::CopyFrom(const std::byte* source, std::uint64_t count, std::uint32_t elementSize)
{
    if (!storage_)
        Allocate(count, elementSize);
    // For example, storage of 10 frames of 4 bytes gives a capacity of 40. A call with count 20
    // and elementSize 8 then gives wanted 80 and copied 40, with no zero fill.
    const std::uint64_t capacity = ByteSize();
    // Bytes wanted by the caller, clamped to what the storage holds.
    const std::uint64_t wanted = std::min(count_, count) * elementSize;
    const std::uint64_t copied = std::min(wanted, capacity);
    // An empty request or a null source writes nothing, not even the zero fill.
    if (wanted == 0 || source == nullptr)
        return;
    // Here the storage is replaced by fresh, uninitialised bytes. The memcpy and memset below then
    // fill every byte of it.
    if (storage_.use_count() > 1) { // shared read-only: write into a copy of our own
        auto own = AllocateStorage(capacity);
        storage_ = std::move(own);
    }
    std::byte* data = storage_.get();
    std::memcpy(data, source, static_cast<std::size_t>(copied));
    std::memset(data + copied, 0, static_cast<std::size_t>(capacity - copied));
}

void CSampleBlock::ShareFrom(const CSampleBlock& other)
{
    if (this == &other)
        return;
    storage_ = other.storage_;
    count_ = other.count_;
    elementSize_ = other.elementSize_;
}

void CSampleBlock::Release()
{
    count_ = 0;
    storage_.reset();
}

} // namespace sg::record

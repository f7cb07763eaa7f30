/*
 * Grows and frees ByteBlock memory. Blocks under kMapped live on the C heap through realloc;
 * larger ones are anonymous private mappings that mremap grows. Capacity alone tells which kind a
 * block is, so reserve and release must use the same threshold.
 */
#include "platform/dataset/PackedArray.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace platform::detail {

namespace {
constexpr std::size_t kMapped = 256 * 1024; // blocks from this size up are mappings of their own
}

ByteBlock::ByteBlock(const ByteBlock& other)
{
    // The copy takes only the used bytes, so its capacity can be smaller than the source's.
    if (other.m_used) {
        reserve(other.m_used);
        std::memcpy(m_data, other.m_data, other.m_used);
        m_used = other.m_used;
    }
}

void ByteBlock::reserve(std::size_t bytes)
{
    if (bytes <= m_capacity)
        return;
    if (bytes < kMapped) {
        void* p = std::realloc(m_data, bytes);
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<char*>(p);
        m_capacity = bytes;
        return;
    }
    const std::size_t page = 4096;
    // Mapped sizes round up to whole 4096-byte pages; for example, 300000 bytes become 303104.
    bytes = (bytes + page - 1) / page * page;
    void* p = nullptr;
    if (m_capacity >= kMapped) {
        p = mremap(m_data, m_capacity, bytes, MREMAP_MAYMOVE);
    } else {
        p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // On the switch from heap to mapping, the used bytes are copied, and the heap block is
        // freed only once the mapping exists.
        if (p != MAP_FAILED && m_used)
            std::memcpy(p, m_data, m_used);
        if (p != MAP_FAILED)
            std::free(m_data);
    }
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<char*>(p);
    m_capacity = bytes;
}

void ByteBlock::release()
{
    if (m_capacity >= kMapped)
        munmap(m_data, m_capacity);
    else
        std::free(m_data);
    m_data = nullptr;
    m_capacity = 0;
    m_used = 0;
}

} // namespace platform::detail

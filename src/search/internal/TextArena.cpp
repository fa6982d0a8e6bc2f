#include "search/internal/TextArena.h"

#include "search/internal/FileBytes.h"

#include <algorithm>
#include <cstdint>

namespace lumarel::search_internal {

namespace {
// Blocks start small, so that a search that stops at a hundred hits keeps little, and double up to this.
constexpr qsizetype largestBlock = 128 * 1024;
constexpr qsizetype prefaultFrom = 32 * 1024;
// After that, a search with this many hits writes into blocks of whole huge pages: their characters
// start and end on huge-page boundaries, so every page written is a huge one where the system has
// them, and the rest of the block is never touched. Pages are backed only as they are written, so the
// unwritten end of the last block costs no memory either.
constexpr size_t hugePage = 2 << 20;
constexpr size_t hugeBlockBytes = 4 * hugePage;
constexpr qsizetype hugeBlock = qsizetype(hugeBlockBytes / sizeof(char16_t));
} // namespace

char16_t* TextArena::reserve(qsizetype maximumLength)
{
    const qsizetype needed = maximumLength + 1; // and the terminating null
    if (!m_base || m_capacity - m_used < needed) {
        const qsizetype size = std::max(m_nextBlockSize, needed);
        const bool huge = size == hugeBlock;
        m_nextBlockSize = m_nextBlockSize < largestBlock ? m_nextBlockSize * 2 : hugeBlock;
        // The block's characters are written only through m_base; the strings taken share its header.
        m_block = QString(
            huge ? qsizetype((hugeBlockBytes + hugePage) / sizeof(char16_t)) : size, Qt::Uninitialized);
        m_base = reinterpret_cast<char16_t*>(m_block.data());
        m_capacity = size;
        m_used = 0;
        if (huge) {
            const uintptr_t base = reinterpret_cast<uintptr_t>(m_base);
            const uintptr_t begin = (base + hugePage - 1) & ~uintptr_t(hugePage - 1);
            adviseHugePages(reinterpret_cast<void*>(begin), hugeBlockBytes);
            m_used = qsizetype((begin - base) / sizeof(char16_t));
            m_capacity = m_used + hugeBlock;
        } else if (size >= prefaultFrom) {
            // Large blocks come with many hits: their pages are backed in one go.
            prefault(m_base, size_t(size) * sizeof(char16_t));
        }
    }
    return m_base + m_used;
}

QString TextArena::take(qsizetype length)
{
    char16_t* begin = m_base + m_used;
    begin[length] = u'\0';
    m_used += length + 1;
    // A copy of the block's data pointer holds a reference to the block; it is narrowed to the string.
    QString::DataPointer slice(m_block.data_ptr());
    slice.ptr = begin;
    slice.size = length;
    return QString(std::move(slice));
}

} // namespace lumarel::search_internal

#include "search/internal/TextArena.h"

#include "search/internal/FileBytes.h"

#include <algorithm>

namespace lumarel::search_internal {

namespace {
// Blocks start small, so that a search that stops at a hundred hits keeps little, and double up to this.
constexpr qsizetype largestBlock = 256 * 1024;
constexpr qsizetype prefaultFrom = 32 * 1024;
// After that, a search with this many hits gets blocks large enough for huge pages. Their pages are
// backed only as they are written, so the unwritten end of the last block costs no memory.
constexpr qsizetype hugeBlock = 4 * 1024 * 1024;
} // namespace

char16_t* TextArena::reserve(qsizetype maximumLength)
{
    const qsizetype needed = maximumLength + 1; // and the terminating null
    if (!m_base || m_capacity - m_used < needed) {
        const qsizetype size = std::max(m_nextBlockSize, needed);
        m_nextBlockSize = m_nextBlockSize < largestBlock ? m_nextBlockSize * 2 : hugeBlock;
        // The block's characters are written only through m_base; the strings taken share its header.
        m_block = QString(size, Qt::Uninitialized);
        m_base = reinterpret_cast<char16_t*>(m_block.data());
        m_capacity = size;
        m_used = 0;
        // Large blocks come with many hits: their pages are backed in one go, or in huge pages.
        if (size >= hugeBlock)
            adviseHugePages(m_base, size_t(size) * sizeof(char16_t));
        else if (size >= prefaultFrom)
            prefault(m_base, size_t(size) * sizeof(char16_t));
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

#pragma once

#include <QString>

namespace lumarel::search_internal {

// Strings written one after another into shared blocks. Each string handed out is a QString of its
// own (null-terminated, copied on its first change) that holds a reference to its block, so that a
// search with a hundred thousand hits makes a few hundred allocations for their previews instead of
// several per hit, and touches no more memory than their characters need.
// One arena belongs to one thread; the strings it hands out may go anywhere.
class TextArena
{
public:
    // Room for up to `maximumLength` characters; write them, then call `take` with the number written.
    char16_t* reserve(qsizetype maximumLength);
    QString take(qsizetype length);

private:
    QString m_block; // holds the current block
    char16_t* m_base = nullptr;
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
    qsizetype m_nextBlockSize = 1024;
};

} // namespace lumarel::search_internal

#pragma once

#include "search/GrepSearchResult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <iterator>
#include <memory>
#include <vector>

namespace lumarel {

// The results of one search, kept compact so that hundreds of thousands of hits cost little: each hit
// is its id, the index of its file, its line number and where its line and match start in the file's
// bytes. The preview of a line hit is made from the file when it is asked for (a result list shows a
// few hundred rows at a time); a name hit's from the file's name. Hits with a preview of their own
// (text drawn out of a document, or results added whole) keep it.
// One thread at a time: reading previews caches the last file read.
class GrepSearchResults
{
public:
    // `contextLineCount` lines around the hit line show in the previews made from files.
    explicit GrepSearchResults(qint64 contextLineCount = 0);
    GrepSearchResults(const GrepSearchResults& other);
    GrepSearchResults(GrepSearchResults&& other) noexcept;
    GrepSearchResults& operator=(const GrepSearchResults& other);
    GrepSearchResults& operator=(GrepSearchResults&& other) noexcept;
    ~GrepSearchResults();

    qsizetype size() const { return m_hits.size(); }
    bool isEmpty() const { return m_hits.size() == 0; }

    // The whole result at `index`, its preview made now.
    GrepSearchResult at(qsizetype index) const;
    GrepSearchResult operator[](qsizetype index) const { return at(index); }
    GrepSearchResult first() const { return at(0); }
    // A default result when `index` is out of range.
    GrepSearchResult value(qsizetype index) const;

    QUuid id(qsizetype index) const { return m_hits.at(index).id; }
    qint64 lineNumber(qsizetype index) const { return m_hits.at(index).lineNumber; }
    QUrl fileURL(qsizetype index) const { return QUrl::fromLocalFile(filePath(index)); }
    QString filePath(qsizetype index) const;
    // Hits of the same file share its index.
    qsizetype fileIndex(qsizetype index) const { return m_hits.at(index).file; }
    QString preview(qsizetype index) const;

    // Building --------------------------------------------------------------------------------------
    // A file the hits added next belong to, by its local path in the file system's encoding;
    // `bytesPath` is where its bytes were read, when not at its own path. Returns its index.
    qsizetype addFile(const QByteArray& nativePath, const QByteArray& bytesPath = {});
    // A hit on line `lineNumber` (1-based) of the file whose bytes at `lineStart` start the line and
    // at `match` (in a line too long to show whole) its match.
    void addLineHit(qsizetype file, const QUuid& id, qint64 lineNumber, quint64 lineStart, quint64 match);
    // A hit on the file's name: "Name: " and the name.
    void addNameHit(qsizetype file, const QUuid& id);
    // A hit with a preview of its own.
    void addHit(qsizetype file, const QUuid& id, qint64 lineNumber, const QString& preview);
    // A whole result, its file shared with the last hit's when they are the same.
    void append(const GrepSearchResult& result);
    // The first `count` hits of `other` (all when -1), after these.
    void append(const GrepSearchResults& other, qsizetype count = -1);
    // The same, taking the hits of `other` when they go whole into an empty list.
    void append(GrepSearchResults&& other, qsizetype count = -1);
    void truncate(qsizetype size);
    // Drops every hit and file, keeping the room.
    void clear();

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = GrepSearchResult;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = GrepSearchResult;

        const_iterator() = default;
        const_iterator(const GrepSearchResults* list, qsizetype index)
            : m_list(list)
            , m_index(index)
        { }
        GrepSearchResult operator*() const { return m_list->at(m_index); }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        const GrepSearchResults* m_list = nullptr;
        qsizetype m_index = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct File
    {
        QByteArray path; // as the file system has it: shared with the scan's, and half the size
        QByteArray bytesPath; // empty: its own path
    };
    struct Hit
    {
        QUuid id;
        qint64 lineNumber = 0;
        quint64 lineStart = 0;
        quint64 match = 0;
        quint32 file = 0;
        quint32 stored = 0; // 0: made from the file or its name; else 1 + the index of its own preview
    };
    QString filePreview(const Hit& hit) const;

    // Hits in blocks of a fixed size, so that a long list grows without moving what it holds and
    // keeps no more spare room than one block.
    class Hits
    {
    public:
        qsizetype size() const { return m_size; }
        const Hit& at(qsizetype i) const { return m_blocks[size_t(i >> blockBits)][size_t(i & blockMask)]; }
        const Hit& last() const { return at(m_size - 1); }
        void append(const Hit& hit);
        void truncate(qsizetype size);
        void clear() { truncate(0); }

    private:
        static constexpr int blockBits = 12;
        static constexpr qsizetype blockMask = (qsizetype(1) << blockBits) - 1;
        std::vector<std::vector<Hit>> m_blocks;
        qsizetype m_size = 0;
    };

    qint64 m_contextLineCount = 0;
    QList<File> m_files;
    Hits m_hits;
    QList<QString> m_stored;
    struct LastFile;
    mutable std::unique_ptr<LastFile> m_lastFile;
};

} // namespace lumarel

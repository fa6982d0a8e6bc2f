/*
 * Stores search hits in a compact form and makes their previews on demand. A hit holds the index
 * of its file and, if it has a preview of its own, a number leading to it; other previews come
 * from the file's name or from its bytes, read again at that moment. Hits have to be added in the
 * order of their files, because append and truncate take the file of the last hit as the highest
 * in use. The last file read is cached by its index, so a change that can give that index to
 * another file has to drop the cache.
 */
#include "search/GrepSearchResults.h"

#include "search/internal/FileBytes.h"
#include "search/internal/HitPreview.h"
#include "search/internal/Utf8.h"

#include <QFile>

#include <algorithm>
#include <utility>

namespace lumarel {

// The bytes of the file whose previews were made last: the rows of one file are asked for together.
struct GrepSearchResults::LastFile
{
    // -1 matches no file and so makes filePreview open one.
    qsizetype file = -1;
    bool readable = false;
    // Declared before the bytes opened with it, so that it is destroyed after them.
    search_internal::ReadBuffer buffer;
    search_internal::FileBytes bytes;
};

void GrepSearchResults::Hits::append(const Hit& hit)
{
    // With 4096 hits to a block, the hit at 4096 is the first of block 1, which may not exist yet.
    const size_t block = size_t(m_size >> blockBits);
    if (block == m_blocks.size())
        m_blocks.emplace_back();
    std::vector<Hit>& hits = m_blocks[block];
    // A block grows as a small list would, up to its full size.
    if (hits.size() == hits.capacity())
        hits.reserve(std::min<size_t>(std::max<size_t>(hits.capacity() * 2, 16), size_t(blockMask + 1)));
    hits.push_back(hit);
    ++m_size;
}

void GrepSearchResults::Hits::truncate(qsizetype size)
{
    if (size >= m_size)
        return;
    m_size = std::max<qsizetype>(size, 0);
    // The first block keeps its room, for a list that is filled again.
    const size_t blocks = std::max<size_t>(size_t((m_size + blockMask) >> blockBits), 1);
    if (m_blocks.size() > blocks)
        m_blocks.resize(blocks);
    // Cuts the last block to what is left: a size of 5000 needs two blocks, and the second keeps
    // 5000 - 4096 = 904.
    if (!m_blocks.empty())
        m_blocks.back().resize(size_t(m_size - qsizetype(m_blocks.size() - 1) * (blockMask + 1)));
}

GrepSearchResults::GrepSearchResults(qint64 contextLineCount)
    : m_contextLineCount(std::max<qint64>(contextLineCount, 0))
{ }

// The cache is left out: a copy opens files for itself when previews are asked of it.
GrepSearchResults::GrepSearchResults(const GrepSearchResults& other)
    : m_contextLineCount(other.m_contextLineCount)
    , m_files(other.m_files)
    , m_hits(other.m_hits)
    , m_stored(other.m_stored)
{ }

GrepSearchResults::GrepSearchResults(GrepSearchResults&& other) noexcept = default;

GrepSearchResults& GrepSearchResults::operator=(const GrepSearchResults& other)
{
    if (this != &other) {
        m_contextLineCount = other.m_contextLineCount;
        m_files = other.m_files;
        m_hits = other.m_hits;
        m_stored = other.m_stored;
        m_lastFile.reset();
    }
    return *this;
}

GrepSearchResults& GrepSearchResults::operator=(GrepSearchResults&& other) noexcept = default;

// Defined here, where LastFile is complete, as the unique_ptr needs it to destroy one.
GrepSearchResults::~GrepSearchResults() = default;

GrepSearchResult GrepSearchResults::at(qsizetype index) const
{
    const Hit& hit = m_hits.at(index);
    return {hit.id, fileURL(index), hit.lineNumber, preview(index)};
}

QString GrepSearchResults::filePath(qsizetype index) const
{
    return QFile::decodeName(m_files.at(m_hits.at(index).file).path);
}

GrepSearchResult GrepSearchResults::value(qsizetype index) const
{
    return index >= 0 && index < size() ? at(index) : GrepSearchResult {};
}

QString GrepSearchResults::preview(qsizetype index) const
{
    const Hit& hit = m_hits.at(index);
    if (hit.stored)
        return m_stored.at(hit.stored - 1);
    if (hit.lineNumber < 1) {
        const QString path = filePath(index);
        return QStringLiteral("Name: ") + path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    }
    return filePreview(hit);
}

QString GrepSearchResults::filePreview(const Hit& hit) const
{
    if (!m_lastFile)
        m_lastFile = std::make_unique<LastFile>();
    LastFile& last = *m_lastFile;
    if (last.file != qsizetype(hit.file)) {
        const File& file = m_files.at(hit.file);
        last.bytes.close();
        last.file = hit.file;
        last.readable = last.bytes.open(file.bytesPath.isEmpty() ? file.path : file.bytesPath, last.buffer);
    }
    const unsigned char* p = last.bytes.data();
    const size_t n = last.bytes.size();
    // The file may have changed since it was searched.
    if (!last.readable || hit.lineStart > n) {
        // Forgets the file, so that the next call tries to open it again.
        last.file = -1;
        return {};
    }
    search_internal::TextMatcher::LineHit place;
    place.lineIndex = hit.lineNumber - 1;
    place.start = size_t(hit.lineStart);
    // The line ends after its match: a line of gigabytes is not walked from its start again.
    place.end = search_internal::lineEnd(p, n, std::clamp(size_t(hit.match), place.start, n));
    place.match = std::clamp(size_t(hit.match), place.start, place.end);
    QString preview = search_internal::bytePreview(p, n, place, m_contextLineCount);
    // Cut short under the preview: it is opened again, as it is now, for the next one.
    if (!last.bytes.intact()) {
        last.bytes.close();
        last.file = -1;
        return {};
    }
    return preview;
}

qsizetype GrepSearchResults::addFile(const QByteArray& nativePath, const QByteArray& bytesPath)
{
    m_files.append({nativePath, bytesPath});
    return m_files.size() - 1;
}

void GrepSearchResults::addLineHit(
    qsizetype file, const QUuid& id, qint64 lineNumber, quint64 lineStart, quint64 match)
{
    m_hits.append({id, lineNumber, lineStart, match, quint32(file), 0});
}

void GrepSearchResults::addNameHit(qsizetype file, const QUuid& id)
{
    m_hits.append({id, 0, 0, 0, quint32(file), 0});
}

void GrepSearchResults::addHit(qsizetype file, const QUuid& id, qint64 lineNumber, const QString& preview)
{
    m_stored.append(preview);
    // The preview is stored first, so the size is already its index plus one: the third gets 3 and
    // is read from index 2.
    m_hits.append({id, lineNumber, 0, 0, quint32(file), quint32(m_stored.size())});
}

void GrepSearchResults::append(const GrepSearchResult& result)
{
    const QByteArray path = QFile::encodeName(result.fileURL.toLocalFile());
    qsizetype file = m_files.size() - 1;
    // isEmpty() has to come first, since an empty list has no last hit. A file whose bytes were
    // read at another path is not shared.
    if (isEmpty() || m_hits.last().file != quint32(file) || m_files.at(file).path != path
        || !m_files.at(file).bytesPath.isEmpty())
        file = addFile(path);
    addHit(file, result.id, result.lineNumber, result.preview);
}

void GrepSearchResults::append(const GrepSearchResults& other, qsizetype count)
{
    if (count < 0 || count > other.size())
        count = other.size();
    if (count == 0)
        return;
    // Both bases are taken before anything is added. With 3 files here, a hit on file 2 of the
    // other list becomes one on file 5.
    const quint32 fileBase = quint32(m_files.size());
    const quint32 storedBase = quint32(m_stored.size());
    // Files after that of the last hit taken have no hits among these and are left behind.
    const quint32 files = other.m_hits.at(count - 1).file + 1;
    m_files.append(QList<File>(other.m_files.cbegin(), other.m_files.cbegin() + files));
    quint32 stored = 0;
    for (qsizetype i = 0; i < count; ++i) {
        Hit hit = other.m_hits.at(i);
        hit.file += fileBase;
        if (hit.stored) {
            // The highest number met is how many stored previews have to be copied for the numbers
            // to stay right.
            stored = std::max(stored, hit.stored);
            hit.stored += storedBase;
        }
        m_hits.append(hit);
    }
    if (stored)
        m_stored.append(QList<QString>(other.m_stored.cbegin(), other.m_stored.cbegin() + stored));
}

void GrepSearchResults::append(GrepSearchResults&& other, qsizetype count)
{
    if (count < 0 || count > other.size())
        count = other.size();
    // The lists are taken whole only if nothing is here, not even a file without hits, since
    // addFile has already given out its index.
    if (count < other.size() || !isEmpty() || !m_files.isEmpty() || !m_stored.isEmpty()) {
        append(std::as_const(other), count);
        return;
    }
    m_files = std::move(other.m_files);
    m_hits = std::move(other.m_hits);
    m_stored = std::move(other.m_stored);
    m_lastFile.reset();
    // A moved-from Hits has lost its blocks but kept its count, which this sets to zero.
    other.clear();
}

void GrepSearchResults::truncate(qsizetype size)
{
    if (size >= m_hits.size())
        return;
    m_hits.truncate(size);
    const qsizetype files = isEmpty() ? 0 : m_hits.last().file + 1;
    m_files.resize(files);
    quint32 stored = 0;
    for (qsizetype i = 0; i < m_hits.size(); ++i)
        stored = std::max(stored, m_hits.at(i).stored);
    m_stored.resize(stored);
    // The index of a dropped file can be given to another, and the cache goes by index.
    m_lastFile.reset();
}

void GrepSearchResults::clear()
{
    m_files.clear();
    m_hits.clear();
    m_stored.clear();
    m_lastFile.reset();
}

} // namespace lumarel

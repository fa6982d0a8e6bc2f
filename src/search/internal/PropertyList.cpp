/*
 * Collects the text held in a property list, in XML or binary form, as one flat list of strings in
 * the order the values are met. Dictionary keys come just before their values, numbers are written
 * out in decimal, booleans become "1" or "0", and dates and raw data add nothing.
 * propertyListStrings picks a reader by the first bytes; each reader walks the values recursively
 * from the root, appending to its own list. A reader serves for one read() call, and malformed
 * input met on the way gives no result at all, not the strings gathered so far.
 */
#include "search/internal/PropertyList.h"

#include <QLocale>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <cstring>

namespace lumarel::search_internal {

namespace {

// Both readers recurse once per level of nesting, so this bounds the stack they use. The root is
// at depth 0.
constexpr int maximumDepth = 512;

// Gives the shortest digits that read back as the same double, so 0.1 is "0.1" and not
// "0.10000000000000001".
QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// XML form --------------------------------------------------------------------------------------

class XmlReader
{
public:
    explicit XmlReader(const QByteArray& bytes)
        : m_xml(bytes)
    { }

    std::optional<QStringList> read()
    {
        // Passes over the XML declaration, the document type and comments before the first
        // element.
        if (!nextStart())
            return std::nullopt;
        bool ok = true;
        // The wrapper is optional: a value standing as the root element is read just the same.
        if (m_xml.name() == QLatin1String("plist")) {
            if (!nextStart())
                return std::nullopt;
        }
        ok = value(0);
        if (!ok || m_xml.hasError())
            return std::nullopt;
        // Nothing but the closing tags may follow.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                return std::nullopt;
        }
        // atEnd() is also true after an error, so a document cut off before its closing tags
        // leaves the loop above and is refused here.
        if (m_xml.hasError())
            return std::nullopt;
        return m_strings;
    }

private:
    // Moves to the next start element. False can mean the end of the enclosing element, stray
    // text, an error or the end of input; containers tell a proper end from the rest by
    // isEndElement().
    bool nextStart()
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                return true;
            if (m_xml.isEndElement())
                return false;
            if (m_xml.isCharacters() && !m_xml.isWhitespace())
                return false;
        }
        return false;
    }

    // At a start element: reads the value through its end element.
    bool value(int depth)
    {
        if (depth > maximumDepth)
            return false;
        const QString name = m_xml.name().toString();
        if (name == QLatin1String("string")) {
            // readElementText stops at the element's end tag and raises an error on a child
            // element, which the hasError() check at the end of this function turns into a
            // failure.
            m_strings.append(m_xml.readElementText());
        } else if (name == QLatin1String("integer")) {
            const QString text = m_xml.readElementText().trimmed();
            bool ok = false;
            // The number is parsed and written again, so "007" becomes "7". Values from 2^63 to
            // 2^64 - 1 do not fit the signed type and get a second try as unsigned.
            const qlonglong n = text.toLongLong(&ok);
            if (ok) {
                m_strings.append(QString::number(n));
            } else {
                const qulonglong u = text.toULongLong(&ok);
                if (!ok)
                    return false;
                m_strings.append(QString::number(u));
            }
        } else if (name == QLatin1String("real")) {
            bool ok = false;
            const double d = m_xml.readElementText().trimmed().toDouble(&ok);
            if (!ok)
                return false;
            m_strings.append(numberText(d));
        } else if (name == QLatin1String("true") || name == QLatin1String("false")) {
            m_strings.append(name == QLatin1String("true") ? QStringLiteral("1") : QStringLiteral("0"));
            // Moves on to the end tag. Left at the start tag, the reader would next meet this
            // element's own end, and the enclosing array or dictionary would take it for its own.
            m_xml.readElementText();
        } else if (name == QLatin1String("date") || name == QLatin1String("data")) {
            m_xml.readElementText();
        } else if (name == QLatin1String("array")) {
            // value() leaves the reader at the child's end tag, so the next step finds either a
            // sibling or the end of the array.
            while (nextStart()) {
                if (!value(depth + 1))
                    return false;
            }
            if (m_xml.hasError() || !m_xml.isEndElement())
                return false;
        } else if (name == QLatin1String("dict")) {
            while (nextStart()) {
                if (m_xml.name() != QLatin1String("key"))
                    return false;
                m_strings.append(m_xml.readElementText());
                // A key with no value after it meets the dictionary's end tag here and fails the
                // whole list.
                if (!nextStart() || !value(depth + 1))
                    return false;
            }
            if (m_xml.hasError() || !m_xml.isEndElement())
                return false;
        } else {
            return false;
        }
        return !m_xml.hasError();
    }

    QXmlStreamReader m_xml;
    QStringList m_strings;
};

// Binary form ("bplist00") -------------------------------------------------------------------------

class BinaryReader
{
public:
    // Keeps a pointer into `bytes` without copying, so the array must outlive the reader.
    explicit BinaryReader(const QByteArray& bytes)
        : m_data(reinterpret_cast<const unsigned char*>(bytes.constData()))
        , m_size(size_t(bytes.size()))
    { }

    std::optional<QStringList> read()
    {
        // Room for the 8-byte header and the 32-byte trailer, which also keeps the subtractions of
        // 32 below from wrapping around. The header's eighth byte is not compared.
        if (m_size < 8 + 32 || std::memcmp(m_data, "bplist0", 7) != 0)
            return std::nullopt;
        const unsigned char* trailer = m_data + m_size - 32;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_objectCount = be(trailer + 8, 8);
        const quint64 top = be(trailer + 16, 8);
        m_offsetTable = be(trailer + 24, 8);
        // The tests depend on their order: the first ones rule out a division by zero and a
        // negative difference in the last. Dividing avoids the overflow that multiplying a huge
        // count could cause. With 100 bytes, a table at 60 and one-byte offsets, at most (100 - 32
        // - 60) / 1 = 8 objects are accepted.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || top >= m_objectCount
            || m_offsetTable >= m_size - 32 || m_objectCount > (m_size - 32 - m_offsetTable) / m_offsetSize)
            return std::nullopt;
        if (!object(top, 0))
            return std::nullopt;
        return m_strings;
    }

private:
    // Reads n bytes, most significant first: 0x01 0x02 gives 258. Callers keep n to at most 8,
    // beyond which the leading bytes would be shifted out.
    static quint64 be(const unsigned char* p, size_t n)
    {
        quint64 v = 0;
        for (size_t i = 0; i < n; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    // read() has checked that the table holds m_objectCount entries, so testing `ref` is enough to
    // read one. An accepted offset lies after the header and before the table, so its marker byte
    // can be read.
    bool offsetOf(quint64 ref, size_t& offset) const
    {
        if (ref >= m_objectCount)
            return false;
        offset = size_t(be(m_data + m_offsetTable + ref * m_offsetSize, m_offsetSize));
        return offset >= 8 && offset < m_offsetTable;
    }

    // Whether `count` bytes from `offset` end before the offset table. Subtracting, rather than
    // adding the two, cannot overflow.
    bool has(size_t offset, size_t count) const
    {
        return offset <= m_offsetTable && count <= m_offsetTable - offset;
    }

    // The element count of a container or string whose marker is at `offset`; moves `offset` past it.
    bool count(size_t& offset, quint64& n) const
    {
        // Counts up to 14 sit in the marker itself; 15 means that an integer object with the count
        // follows. For 0x5F 0x10 0x14 the width is 1 << 0 = 1 and the count 0x14 = 20, and
        // `offset` ends at the first character.
        n = m_data[offset] & 0x0F;
        ++offset;
        if (n != 0x0F)
            return true;
        if (!has(offset, 1) || (m_data[offset] & 0xF0) != 0x10)
            return false;
        const size_t width = size_t(1) << (m_data[offset] & 0x0F);
        ++offset;
        if (width > 8 || !has(offset, width))
            return false;
        n = be(m_data + offset, width);
        offset += width;
        return true;
    }

    // Appends the strings of object number `ref` and of what it refers to. The marker's high four
    // bits choose the type; the low four give a size or count. False fails the whole list.
    bool object(quint64 ref, int depth)
    {
        // Objects may be shared; a budget keeps a list that refers to itself from running forever.
        if (depth > maximumDepth || ++m_visits > maximumVisits)
            return false;
        size_t offset = 0;
        if (!offsetOf(ref, offset))
            return false;
        const unsigned char marker = m_data[offset];
        switch (marker >> 4) {
        case 0x0:
            // Other markers of this group add nothing, but are not an error.
            if (marker == 0x08 || marker == 0x09)
                m_strings.append(marker == 0x09 ? QStringLiteral("1") : QStringLiteral("0"));
            return true;
        case 0x1: {
            const size_t width = size_t(1) << (marker & 0x0F);
            if (width > 16 || !has(offset + 1, width))
                return false;
            // 16-byte integers carry the value in their low eight bytes.
            const unsigned char* p = m_data + offset + 1 + (width == 16 ? 8 : 0);
            const size_t w = width == 16 ? 8 : width;
            const quint64 v = be(p, w);
            // Only the 8-byte form is signed: one byte 0xFF gives "255", eight of them give "-1".
            m_strings.append(w == 8 && width == 8 ? QString::number(qint64(v)) : QString::number(v));
            return true;
        }
        case 0x2: {
            const size_t width = size_t(1) << (marker & 0x0F);
            if ((width != 4 && width != 8) || !has(offset + 1, width))
                return false;
            const quint64 bits = be(m_data + offset + 1, width);
            double d = 0;
            if (width == 4) {
                // be() has already put the bits in the machine's own order, so they are copied
                // into the float as they are: 0x3F800000 gives 1. Narrowing first makes the four
                // copied bytes the right ones on either byte order. A float is printed as the
                // double it widens to, so 0.1 comes out as "0.10000000149011612".
                const quint32 b32 = quint32(bits);
                float f;
                std::memcpy(&f, &b32, 4);
                d = f;
            } else {
                std::memcpy(&d, &bits, 8);
            }
            m_strings.append(numberText(d));
            return true;
        }
        case 0x3: // date
        case 0x4: // data
        case 0x8: // uid
            return true;
        case 0x5: {
            quint64 n = 0;
            if (!count(offset, n) || !has(offset, n))
                return false;
            m_strings.append(
                QString::fromLatin1(reinterpret_cast<const char*>(m_data + offset), qsizetype(n)));
            return true;
        }
        case 0x6: {
            quint64 n = 0;
            // Here n counts 16-bit units. It is bounded by the file's size first, since n * 2
            // would wrap to 0 for n = 2^63 and pass the check.
            if (!count(offset, n) || n > m_size || !has(offset, n * 2))
                return false;
            QString text(qsizetype(n), Qt::Uninitialized);
            for (quint64 i = 0; i < n; ++i)
                text[qsizetype(i)] = QChar(ushort(be(m_data + offset + i * 2, 2)));
            m_strings.append(text);
            return true;
        }
        case 0x7: {
            quint64 n = 0;
            if (!count(offset, n) || !has(offset, n))
                return false;
            m_strings.append(QString::fromUtf8(reinterpret_cast<const char*>(m_data + offset), qsizetype(n)));
            return true;
        }
        case 0xA:
        case 0xC: {
            quint64 n = 0;
            if (!count(offset, n) || n > m_size || !has(offset, n * m_refSize))
                return false;
            for (quint64 i = 0; i < n; ++i)
                if (!object(be(m_data + offset + i * m_refSize, m_refSize), depth + 1))
                    return false;
            return true;
        }
        case 0xD: {
            quint64 n = 0;
            if (!count(offset, n) || n > m_size || !has(offset, n * 2 * m_refSize))
                return false;
            for (quint64 i = 0; i < n; ++i) {
                // The key references come first, then as many value references. With n = 3 and
                // one-byte references, key 1 is at offset + 1 and its value at offset + 4.
                const quint64 keyRef = be(m_data + offset + i * m_refSize, m_refSize);
                const quint64 valueRef = be(m_data + offset + (n + i) * m_refSize, m_refSize);
                // Keys that are not strings add nothing themselves.
                const qsizetype before = m_strings.size();
                size_t keyOffset = 0;
                if (!offsetOf(keyRef, keyOffset))
                    return false;
                const unsigned char kind = m_data[keyOffset] >> 4;
                if (!object(keyRef, depth + 1))
                    return false;
                // The key was still read, so a malformed one fails the list; whatever it appended,
                // nested strings included, is taken off again.
                if (kind != 0x5 && kind != 0x6 && kind != 0x7)
                    m_strings.resize(before);
                if (!object(valueRef, depth + 1))
                    return false;
            }
            return true;
        }
        default:
            return false;
        }
    }

    const unsigned char* m_data;
    size_t m_size;
    size_t m_offsetSize = 0;
    size_t m_refSize = 0;
    quint64 m_objectCount = 0;
    // Also the end of the area that objects may occupy, which has() and offsetOf() check against.
    size_t m_offsetTable = 0;
    QStringList m_strings;
    quint64 m_visits = 0;
    // The depth limit alone would not bound the work: arrays nested 30 deep, each listing the next
    // one twice, would take over a billion visits.
    static constexpr quint64 maximumVisits = 4'000'000;
};

} // namespace

std::optional<QStringList> propertyListStrings(const QByteArray& bytes)
{
    // This tests one byte less than BinaryReader does, so "bplist1" is refused there and not tried
    // as XML. Empty input goes to the XML reader, which finds no element and gives no result.
    if (bytes.startsWith("bplist"))
        return BinaryReader(bytes).read();
    return XmlReader(bytes).read();
}

} // namespace lumarel::search_internal

/*
 * Keeps settings in memory as one JSON object and writes that whole object to a file when a change
 * is accepted. The typed getters give nothing when a stored value has another type; the setters
 * convert their value and hand it to set(), while update() makes several changes with one write.
 * The mutex guards the values: load(), commit() and save() do not take it and count on their
 * callers. A second file beside the first keeps content that was once read whole, for a start that
 * finds the first one damaged.
 */
#include "platform/UserDefaults.h"

#include "platform/RegularFile.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace lumarel {

namespace {
// JSON has no NaN or infinity, and Qt writes them as null, so such a value would come back
// changed. One number deep inside an array or object is enough to refuse the whole value.
bool containsNonFinite(const QJsonValue& value)
{
    if (value.isDouble())
        return !std::isfinite(value.toDouble());
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            if (containsNonFinite(element))
                return true;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (containsNonFinite(it.value()))
                return true;
    }
    return false;
}

QByteArray encoded(const QJsonObject& values)
{
    return QJsonDocument(values).toJson(QJsonDocument::Indented);
}

// The object a file holds, or nothing when it cannot be read whole or is no JSON object.
std::optional<QJsonObject> readObject(const RegularFileRead& file)
{
    if (!file)
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Drops the largest values until the rest fits the bound; the keys dropped, with their sizes.
QStringList fitIntoBound(QJsonObject& values)
{
    // Each entry is measured as an object of its own, so its size includes the key and the braces.
    std::vector<std::pair<qsizetype, QString>> sizes;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        sizes.emplace_back(encoded(QJsonObject {{it.key(), it.value()}}).size(), it.key());
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    QStringList dropped;
    // The rest is encoded again before each removal, so dropping stops as soon as it fits. With
    // entries of about 50, 30 and 5 bytes and a bound of 40, only the first would go.
    for (const auto& [size, key] : sizes) {
        if (encoded(values).size() <= UserDefaults::maximumFileSize)
            break;
        values.remove(key);
        dropped.append(QStringLiteral("%1 (%2 bytes)").arg(key).arg(size));
    }
    return dropped;
}

// The first free "<file>.corrupt", "<file>.corrupt-2", ... so that an older copy is never replaced.
QString asideName(const QString& filePath)
{
    const QString base = filePath + QStringLiteral(".corrupt");
    QString candidate = base;
    // With "x.corrupt" and "x.corrupt-2" taken, the result is "x.corrupt-3".
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}
} // namespace

std::unique_ptr<UserDefaults> UserDefaults::createStandard()
{
    return std::make_unique<UserDefaults>(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Lumarel/defaults.json"));
}

UserDefaults::UserDefaults(QString filePath)
    : m_filePath(std::move(filePath))
{
    // Needs no lock, as no other thread can know the object yet.
    load();
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

void UserDefaults::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    if (!m_values.contains(key))
        return;
    // Changed on a copy, so that a change commit() refuses leaves the values in memory as they
    // were.
    QJsonObject values = m_values;
    values.remove(key);
    commit(values);
}

// Returns a copy, so the typed getters can work on it after the lock is released. A stored JSON
// null counts as a value; only a missing key gives nothing.
std::optional<QJsonValue> UserDefaults::jsonValue(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    const auto value = jsonValue(key);
    if (!value || !value->isBool())
        return std::nullopt;
    return value->toBool();
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    const auto value = jsonValue(key);
    if (!value || !value->isDouble())
        return std::nullopt;
    return value->toDouble();
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const auto value = jsonValue(key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const
{
    const auto text = stringValue(key);
    if (!text)
        return std::nullopt;
    // Decoding is strict: a wrong character gives nothing instead of shortened data. toLatin1()
    // turns characters it cannot hold into "?", which is refused as well.
    const auto decoded
        = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QDateTime> UserDefaults::dateValue(const QString& key) const
{
    const auto text = stringValue(key);
    if (!text)
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

std::optional<QStringList> UserDefaults::stringListValue(const QString& key) const
{
    const auto value = jsonValue(key);
    if (!value || !value->isArray())
        return std::nullopt;
    QStringList list;
    // One element of another type voids the whole list, while an empty array is a valid empty
    // list.
    for (const QJsonValue& element : value->toArray()) {
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

void UserDefaults::setBool(const QString& key, bool value)
{
    set(key, QJsonValue(value));
}

void UserDefaults::setDouble(const QString& key, double value)
{
    if (!std::isfinite(value))
        return;
    set(key, QJsonValue(value));
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    set(key, QJsonValue(value));
}

void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    set(key, QJsonValue(QString::fromLatin1(value.toBase64())));
}

// Stored in UTC: 12:00 in a zone two hours ahead is written as 10:00 with a Z, so dateValue()
// gives the same moment in whatever zone it is read. An invalid date is ignored and the old value
// stays.
void UserDefaults::setDate(const QString& key, const QDateTime& value)
{
    if (!value.isValid())
        return;
    set(key, QJsonValue(value.toUTC().toString(Qt::ISODateWithMs)));
}

void UserDefaults::setStringList(const QString& key, const QStringList& value)
{
    set(key, QJsonValue(QJsonArray::fromStringList(value)));
}

void UserDefaults::setJsonValue(const QString& key, const QJsonValue& value)
{
    if (value.isUndefined()) {
        remove(key);
        return;
    }
    if (containsNonFinite(value))
        return;
    set(key, value);
}

// The changes share one lock and one write, and are accepted or refused by the size bound
// together. A non-finite value is skipped and the others still apply. Removing only keys that are
// not there writes nothing, but setting a key to the value it already has does write.
void UserDefaults::update(const QHash<QString, std::optional<QJsonValue>>& changes)
{
    QMutexLocker lock(&m_mutex);
    QJsonObject values = m_values;
    bool changed = false;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (!it.value() || it.value()->isUndefined()) {
            if (values.contains(it.key())) {
                values.remove(it.key());
                changed = true;
            }
        } else if (!containsNonFinite(*it.value())) {
            values.insert(it.key(), *it.value());
            changed = true;
        }
    }
    if (changed)
        commit(values);
}

void UserDefaults::set(const QString& key, const QJsonValue& value)
{
    QMutexLocker lock(&m_mutex);
    QJsonObject values = m_values;
    values.insert(key, value);
    commit(values);
}

// The caller holds the mutex. The bound is checked before memory is touched, so a refused change
// alters neither memory nor file. True means accepted, not saved: when save() fails, the new
// values stay in memory and the next accepted change tries to write them too.
bool UserDefaults::commit(const QJsonObject& values)
{
    const QByteArray bytes = encoded(values);
    if (bytes.size() > maximumFileSize) {
        SystemLog::log(QStringLiteral("Lumarel user defaults refused a change: the file would hold %1 bytes, "
                                      "more than its bound of %2")
                           .arg(bytes.size())
                           .arg(maximumFileSize));
        return false;
    }
    m_values = values;
    save(bytes);
    return true;
}

void UserDefaults::reload()
{
    QMutexLocker lock(&m_mutex);
    load();
}

void UserDefaults::load()
{
    // Emptied first, so that a reload also forgets the values of a file that is gone. Without a
    // file the last good copy is not consulted.
    m_values = {};
    m_unreadableFileOnDisk = false;
    if (m_filePath.isEmpty() || !QFileInfo::exists(m_filePath))
        return;
    const QString lastGood = m_filePath + lastGoodSuffix;
    const RegularFileRead file = readRegularFile(m_filePath, readLimit);
    if (std::optional<QJsonObject> values = readObject(file)) {
        if (file.data.size() > maximumFileSize) {
            // Written before the bound held: keep everything but the largest values, and write what is
            // kept at once, so that no later start reads all of it again.
            const QStringList dropped = fitIntoBound(*values);
            SystemLog::log(QStringLiteral("Lumarel user defaults were larger than their bound; dropped: %1")
                               .arg(dropped.join(QStringLiteral(", "))));
            m_values = *values;
            save(encoded(m_values));
            return;
        }
        // The good copy is refreshed while loading and not by save(), so it can be older than the
        // main file.
        m_values = *values;
        // The copy to fall back on when the file cannot be read whole, written only when it changed.
        if (readRegularFile(lastGood, maximumFileSize).data != file.data)
            if (const Result<void> written = writeRegularFile(
                    lastGood, file.data, {false, QFileDevice::ReadOwner | QFileDevice::WriteOwner});
                !written)
                SystemLog::log(QStringLiteral("Lumarel user defaults could not keep a good copy: %1")
                                   .arg(written.error()));
        return;
    }
    // A device or a FIFO in its place is not ours to move aside: saves are refused until it is gone.
    m_unreadableFileOnDisk = file.status != RegularFileRead::notRegularFile;
    // Falling back does not rewrite the main file; a damaged one stays in place until the next
    // save moves it aside.
    if (std::optional<QJsonObject> values = readObject(readRegularFile(lastGood, maximumFileSize))) {
        m_values = *values;
        SystemLog::log(QStringLiteral("Lumarel user defaults could not be read whole, using the last good "
                                      "copy: %1")
                           .arg(m_filePath));
        return;
    }
    SystemLog::log(
        QStringLiteral("Lumarel user defaults could not be read, starting empty: %1").arg(m_filePath));
}

bool UserDefaults::save(const QByteArray& bytes) const
{
    // Without a path the values live in memory only, and a save counts as done.
    if (m_filePath.isEmpty())
        return true;
    const auto fail = [this](const QString& why) {
        SystemLog::log(
            QStringLiteral("Lumarel user defaults could not be saved to %1: %2").arg(m_filePath, why));
        return false;
    };
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return fail(QStringLiteral("cannot create its folder"));
    // The damaged file has to be moved before the write, which would otherwise take its place and
    // lose its content. When the move fails, nothing is written and the flag stays set, so the
    // next save tries again.
    if (m_unreadableFileOnDisk && QFileInfo::exists(m_filePath)) {
        QFile unreadable(m_filePath);
        if (!unreadable.rename(asideName(m_filePath)))
            return fail(unreadable.errorString());
    }
    m_unreadableFileOnDisk = false;

    const Result<void> written
        = writeRegularFile(m_filePath, bytes, {false, QFileDevice::ReadOwner | QFileDevice::WriteOwner});
    if (!written)
        return fail(written.error());
    return true;
}

} // namespace lumarel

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

#include <cmath>

namespace lumarel {

namespace {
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

// The first free "<file>.corrupt", "<file>.corrupt-2", ... so that an older copy is never replaced.
QString asideName(const QString& filePath)
{
    const QString base = filePath + QStringLiteral(".corrupt");
    QString candidate = base;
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
    m_values.remove(key);
    save();
}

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

void UserDefaults::update(const QHash<QString, std::optional<QJsonValue>>& changes)
{
    QMutexLocker lock(&m_mutex);
    bool changed = false;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (!it.value() || it.value()->isUndefined()) {
            if (m_values.contains(it.key())) {
                m_values.remove(it.key());
                changed = true;
            }
        } else if (!containsNonFinite(*it.value())) {
            m_values.insert(it.key(), *it.value());
            changed = true;
        }
    }
    if (changed)
        save();
}

void UserDefaults::set(const QString& key, const QJsonValue& value)
{
    QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
    save();
}

void UserDefaults::reload()
{
    QMutexLocker lock(&m_mutex);
    load();
}

void UserDefaults::load()
{
    m_values = {};
    m_unreadableFileOnDisk = false;
    if (m_filePath.isEmpty() || !QFileInfo::exists(m_filePath))
        return;
    const RegularFileRead file = readRegularFile(m_filePath);
    QJsonParseError error {};
    QJsonDocument document;
    if (file)
        document = QJsonDocument::fromJson(file.data, &error);
    if (!file || error.error != QJsonParseError::NoError || !document.isObject()) {
        // A device or a FIFO in its place is not ours to move aside: saves are refused until it is gone.
        m_unreadableFileOnDisk = file.status != RegularFileRead::notRegularFile;
        SystemLog::log(
            QStringLiteral("Lumarel user defaults could not be read, starting empty: %1").arg(m_filePath));
        return;
    }
    m_values = document.object();
}

bool UserDefaults::save() const
{
    if (m_filePath.isEmpty())
        return true;
    const auto fail = [this](const QString& why) {
        SystemLog::log(
            QStringLiteral("Lumarel user defaults could not be saved to %1: %2").arg(m_filePath, why));
        return false;
    };
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return fail(QStringLiteral("cannot create its folder"));
    if (m_unreadableFileOnDisk && QFileInfo::exists(m_filePath)) {
        QFile unreadable(m_filePath);
        if (!unreadable.rename(asideName(m_filePath)))
            return fail(unreadable.errorString());
    }
    m_unreadableFileOnDisk = false;

    const QByteArray bytes = QJsonDocument(m_values).toJson(QJsonDocument::Indented);
    const Result<void> written
        = writeRegularFile(m_filePath, bytes, {false, QFileDevice::ReadOwner | QFileDevice::WriteOwner});
    if (!written)
        return fail(written.error());
    return true;
}

} // namespace lumarel

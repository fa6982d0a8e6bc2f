#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace lumarel {

// Small typed preferences (histories, remembered folders, window state), keys exactly as the
// program names them. Kept in one JSON file, written atomically on every change. The file never grows
// past its bound: a change that would make it larger is refused. A file that cannot be read whole is
// never replaced by an empty one: what reads is kept (the largest values dropped until it fits the bound),
// else the copy of the last start that read it whole.
class UserDefaults
{
public:
    // The most the file may hold. Every history keeps summaries, so its 25 entries stay far below.
    static constexpr qsizetype maximumFileSize = 8 * 1024 * 1024;
    // A larger file is not read at all (only the last good copy is).
    static constexpr qint64 readLimit = 256LL * 1024 * 1024;
    // Beside the file: the file as the last start read it whole.
    static inline const QString lastGoodSuffix = QStringLiteral(".last-good");

    // The program's defaults, in QStandardPaths::GenericConfigLocation + "/Lumarel/defaults.json". The
    // program makes them once and hands them on.
    static std::unique_ptr<UserDefaults> createStandard();
    // A store over another file (tests); an empty path keeps everything in memory.
    explicit UserDefaults(QString filePath);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    bool contains(const QString& key) const;
    void remove(const QString& key);

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const; // stored as base64
    std::optional<QDateTime> dateValue(const QString& key) const; // stored as ISO-8601 with Z
    std::optional<QStringList> stringListValue(const QString& key) const;
    // Any JSON value (histories store arrays of records).
    std::optional<QJsonValue> jsonValue(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setDouble(const QString& key, double value); // non-finite values are refused (no change)
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void setDate(const QString& key, const QDateTime& value); // an invalid date is refused (no change)
    void setStringList(const QString& key, const QStringList& value);
    void setJsonValue(const QString& key, const QJsonValue& value);
    // Several changes written with one save: each key to its value, or removed when it has none.
    void update(const QHash<QString, std::optional<QJsonValue>>& changes);

    // Re-reads the file (another process may have written it).
    void reload();
    QString filePath() const { return m_filePath; }

private:
    void load();
    // Writes `values` when they fit the bound and makes them the current ones; false when refused.
    bool commit(const QJsonObject& values);
    bool save(const QByteArray& bytes) const;
    void set(const QString& key, const QJsonValue& value);

    QString m_filePath;
    QJsonObject m_values;
    // The file on disk could not be read: it is moved aside before the first write replaces it.
    mutable bool m_unreadableFileOnDisk = false;
    mutable QMutex m_mutex;
};

} // namespace lumarel

#pragma once

#include <QDateTime>
#include <QString>

namespace lumarel {

// Counts the runs that ended by the program's own crash, in small marker files beside the settings. A
// settings file that makes every start crash would otherwise do so forever: after two such runs in a row it
// is set aside and the next start recovers. Only the crash handler's record counts: a program killed from
// outside (a logout, the out-of-memory killer, `kill -9`), at any moment of its start, leaves none, and a
// settings file that reads and decodes is never set aside for it.
class StartAttempts
{
public:
    // What this start does with the settings file before it is read.
    enum class Recovery
    {
        none,
        // Two runs in a row crashed: the settings file is moved aside and the newest backup is used.
        setAsideSettingsFile,
        // A run from the newest backup crashed as well: the factory settings are used.
        useFactorySettings,
    };

    // The crashed runs in a row before the last one; absent: none.
    static inline const QString markerFileName = QStringLiteral("start-attempts");
    // Written by the crash handler.
    static inline const QString crashFileName = QStringLiteral("start-crashed");

    explicit StartAttempts(QString dataFolder);

    // Counts the run before this one and moves the settings file aside when the runs before it crashed;
    // call it once, before the settings are read, and follow it with recordCrashes().
    Recovery begin(const QDateTime& now);
    // From now on a crash of this process (segmentation fault, abort, bus error, illegal instruction,
    // arithmetic trap) is recorded. Process-wide; the crash still ends the process as it would.
    void recordCrashes() const;
    // The crashed runs in a row before this one.
    int failedStarts() const { return m_failedStarts; }

private:
    QString filePath(const QString& name) const;
    void setAsideSettingsFile(const QDateTime& now) const;

    QString m_dataFolder;
    int m_failedStarts = 0;
};

} // namespace lumarel

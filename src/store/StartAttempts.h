#pragma once

#include <QDateTime>
#include <QString>

namespace lumarel {

// Counts the starts that never got to run, in a small marker file beside the settings. A settings file that
// makes every start fail (the program ends before its first panel is up) would otherwise do so forever:
// after two such starts in a row it is set aside, as an unreadable one is, and the next start recovers.
class StartAttempts
{
public:
    // What this start does with the settings file before it is read.
    enum class Recovery
    {
        none,
        // Two starts in a row failed: the settings file is moved aside and the newest backup is used.
        setAsideSettingsFile,
        // A start from the newest backup failed as well: the factory settings are used.
        useFactorySettings,
    };

    static inline const QString markerFileName = QStringLiteral("start-attempts");

    explicit StartAttempts(QString dataFolder);

    // Counts this start and moves the settings file aside when the starts before it failed; call it once,
    // before the settings are read.
    Recovery begin(const QDateTime& now);
    // The start got through (the program runs, or quit on its own): the count goes back to zero.
    void finished();
    // The starts before this one that did not finish.
    int failedStarts() const { return m_failedStarts; }

private:
    QString markerPath() const;
    void setAsideSettingsFile(const QDateTime& now) const;

    QString m_dataFolder;
    int m_failedStarts = 0;
};

} // namespace lumarel

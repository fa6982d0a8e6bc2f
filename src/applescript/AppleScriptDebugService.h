#pragma once

#include "launcher/AppleScriptCommandHistory.h"

#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <optional>

namespace lumarel {

class Clock;
class UserDefaults;

// The AppleScript command history: the requests that reached the program through scripting, URLs and
// item runs, and how each ended. It keeps the last command and the 25 most recently begun ones in user
// defaults. Its changes are written behind, together, at most every `writeBehindMs` (and when it is
// flushed or destroyed), so that a flood of requests does not write the file for each one; until then
// it reads its own changes. Main thread only.
class AppleScriptDebugService final : public AppleScriptCommandHistory
{
public:
    struct HistoryEntry
    {
        QUuid id;
        QString command;
        QDateTime date;
        std::optional<bool> success; // absent while pending
        std::optional<QString> result;

        bool operator==(const HistoryEntry&) const = default;
    };

    static inline const QString lastCommandKey = QStringLiteral("Lumarel.LastAppleScriptCommand");
    static inline const QString lastDateKey = QStringLiteral("Lumarel.LastAppleScriptDate");
    static inline const QString lastSuccessKey = QStringLiteral("Lumarel.LastAppleScriptSuccess");
    static inline const QString lastResultKey = QStringLiteral("Lumarel.LastAppleScriptResult");
    static inline const QString pendingIDKey = QStringLiteral("Lumarel.PendingAppleScriptHistoryID");
    static inline const QString historyKey = QStringLiteral("Lumarel.AppleScriptHistory");
    static inline const QString suppressUntilKey
        = QStringLiteral("Lumarel.SuppressAppleScriptCommandHistoryUntil");
    static constexpr qsizetype maximumEntryCount = 25;
    static constexpr int writeBehindMs = 300;

    AppleScriptDebugService(UserDefaults& defaults, Clock& clock);
    ~AppleScriptDebugService() override;
    AppleScriptDebugService(const AppleScriptDebugService&) = delete;
    AppleScriptDebugService& operator=(const AppleScriptDebugService&) = delete;

    std::optional<QUuid> beginCommand(const QString& name) override;
    void completeCommand(
        bool success, const std::optional<QString>& message, const std::optional<QUuid>& id) override;
    QString historySummaryText() const override;
    void flushHistory() override;
    QString lastCommandSummaryText() const;
    // Whether changes wait to be written.
    bool hasUnwrittenChanges() const { return !m_unwritten.isEmpty() || m_historyUnwritten; }

    // In stored order; an unreadable list reads as empty.
    QList<HistoryEntry> loadHistory() const;

    static QByteArray encodeHistory(const QList<HistoryEntry>& entries);
    static std::optional<QList<HistoryEntry>> decodeHistory(const QByteArray& data);

    // The time on the history's clock.
    QDateTime now() const;

private:
    UserDefaults& defaults() const;
    bool isHistorySuppressed() const;
    // The history as it will be stored; decoded again only when the stored text changed under it.
    const QList<HistoryEntry>& history() const;
    // The history to change in place; the change is written behind.
    QList<HistoryEntry>& changeHistory();
    void scheduleWrite();
    // A key as it will be stored: the change not yet written, else the stored value.
    std::optional<QJsonValue> value(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    // Records a change (nothing: the key is removed) to be written behind.
    void change(const QString& key, std::optional<QJsonValue> value);

    UserDefaults& m_defaults;
    Clock& m_clock;
    QHash<QString, std::optional<QJsonValue>> m_unwritten;
    QTimer m_writeBehind;
    // The decoded history and the stored text it stands for (absent: no stored history). Changes to it are
    // encoded only when they are written.
    mutable QList<HistoryEntry> m_history;
    mutable std::optional<QString> m_historyText;
    mutable bool m_historyRead = false;
    bool m_historyUnwritten = false;
};

} // namespace lumarel

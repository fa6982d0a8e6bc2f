#pragma once

#include "launcher/AppleScriptCommandHistory.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace lumarel {

class Clock;
class UserDefaults;

// The AppleScript command history: the requests that reached the program through scripting, URLs and
// item runs, and how each ended. It keeps the last command and the 25 most recently begun ones in user
// defaults and holds no state of its own. Main thread only.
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

    // Null: the standard user defaults and the shared clock, looked up at each use.
    explicit AppleScriptDebugService(UserDefaults* defaults = nullptr, Clock* clock = nullptr);

    std::optional<QUuid> beginCommand(const QString& name) override;
    void completeCommand(
        bool success, const std::optional<QString>& message, const std::optional<QUuid>& id) override;
    QString historySummaryText() const override;
    QString lastCommandSummaryText() const;

    // In stored order; an unreadable list reads as empty.
    QList<HistoryEntry> loadHistory() const;

    static QByteArray encodeHistory(const QList<HistoryEntry>& entries);
    static std::optional<QList<HistoryEntry>> decodeHistory(const QByteArray& data);

private:
    UserDefaults& defaults() const;
    QDateTime now() const;
    bool isHistorySuppressed() const;
    void saveHistory(const QList<HistoryEntry>& entries) const;

    UserDefaults* m_defaults;
    Clock* m_clock;
};

} // namespace lumarel

#pragma once

#include "launcher/AutomationHistoryKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace lumarel {

class AppleScriptCommandHistory;
class UserDefaults;

// The short histories of Automator workflow runs and shell-script runs started from items, kept in
// the user defaults handed in (at most 25 entries each, newest first), and the texts shown for them and for
// the AppleScript command history. Main thread only.
class AutomationHistoryService
{
public:
    // One recorded run; every field may be absent.
    struct HistoryEntry
    {
        std::optional<QDateTime> date; // when the run ended
        std::optional<QString> itemName;
        std::optional<QString> path;
        std::optional<QString> command;
        std::optional<bool> success;
        std::optional<QString> message;
        std::optional<QString> output;

        bool operator==(const HistoryEntry&) const = default;
    };

    static inline const QString appleScriptHistoryKey = QStringLiteral("Lumarel.AppleScriptHistory");
    static inline const QString automatorHistoryKey = QStringLiteral("Lumarel.AutomatorWorkflowHistory");
    static inline const QString shellScriptHistoryKey = QStringLiteral("Lumarel.ShellScriptHistory");
    static constexpr qsizetype maximumEntryCount = 25;
    // Every text a history keeps is a summary of at most this many characters (and the mark): the whole
    // output of a run lives in its window or the execution log, never in the preferences.
    static constexpr qsizetype summaryCharacterLimit = 4096;

    // The text as a history keeps it: whole when short enough, else its start and a mark that it was cut.
    static QString summary(const QString& text);
    static std::optional<QString> summary(const std::optional<QString>& text);
    // The same with another bound, for a window that shows a run's text (a label takes minutes to lay out
    // hundreds of megabytes).
    static QString summary(const QString& text, qsizetype limit);

    // The entries stored under the key, newest first (undated ones last). Entries that cannot be read
    // are left out; the others are kept.
    static QList<HistoryEntry> loadHistory(const UserDefaults& defaults, const QString& key);
    static void saveHistory(UserDefaults& defaults, const QList<HistoryEntry>& entries, const QString& key);
    // Puts the entry, summarised, first and keeps the newest 25.
    static void recordEntry(UserDefaults& defaults, const HistoryEntry& entry, const QString& key);

    // The text of one stored history, or `emptyText` when it holds nothing.
    static QString historyText(const UserDefaults& defaults, const QString& key, const QString& emptyText);
    // One section per kind, in the given order, separated by a blank line.
    static QString combinedHistoryText(const UserDefaults& defaults,
        const QList<AutomationHistoryKind>& kinds, const AppleScriptCommandHistory& appleScriptHistory);
    static void clearHistory(UserDefaults& defaults, AutomationHistoryKind kind);
    static void clearHistories(UserDefaults& defaults, const QList<AutomationHistoryKind>& kinds);

    // A date in the locale's short date and medium time form, as every history shows it.
    static QString dateText(const QDateTime& date);
    // The lines of one entry at its position (counting from 1).
    static QString entryText(const HistoryEntry& entry, int position);

    // The stored form: a JSON array of entry objects, dates in seconds since 2001-01-01 UTC.
    static QByteArray encodeHistory(const QList<HistoryEntry>& entries);
    static QList<HistoryEntry> decodeHistory(const QByteArray& data);
};

} // namespace lumarel

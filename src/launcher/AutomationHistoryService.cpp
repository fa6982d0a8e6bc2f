#include "launcher/AutomationHistoryService.h"

#include "launcher/AppleScriptCommandHistory.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace lumarel {

namespace {

const QString pendingAppleScriptHistoryIDKey = QStringLiteral("Lumarel.PendingAppleScriptHistoryID");

QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

// Far enough for any real date, near enough that milliseconds never overflow.
constexpr double maximumReferenceSeconds = 1.0e11;

QString storageKey(AutomationHistoryKind kind)
{
    switch (kind) {
    case AutomationHistoryKind::appleScript:
        return AutomationHistoryService::appleScriptHistoryKey;
    case AutomationHistoryKind::automator:
        return AutomationHistoryService::automatorHistoryKey;
    case AutomationHistoryKind::shellScript:
        return AutomationHistoryService::shellScriptHistoryKey;
    }
    return {};
}

QString emptyHistoryText(AutomationHistoryKind kind)
{
    switch (kind) {
    case AutomationHistoryKind::automator:
        return QStringLiteral("No Automator workflow runs recorded.");
    case AutomationHistoryKind::shellScript:
        return QStringLiteral("No Shell Script runs recorded.");
    case AutomationHistoryKind::appleScript:
        break;
    }
    return {};
}

// The locale's time with seconds and without the zone: the long time format less its "t".
QString mediumTimeFormat(const QLocale& locale)
{
    static const QRegularExpression zone(QStringLiteral("\\s*(?<!')\\bt+\\b(?!')"));
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(zone);
    return format.trimmed();
}

} // namespace

QString AutomationHistoryService::dateText(const QDateTime& date)
{
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QStringLiteral(", ")
        + locale.toString(local.time(), mediumTimeFormat(locale));
}

namespace {

// One stored entry; nothing when it is no object or none of its values could be read.
std::optional<AutomationHistoryService::HistoryEntry> decodeEntry(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    AutomationHistoryService::HistoryEntry entry;
    bool unreadable = false;
    bool readSomething = false;

    const auto text = [&](const char* key, std::optional<QString>& field) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return;
        if (v.isString()) {
            field = v.toString();
            readSomething = true;
        } else {
            unreadable = true;
        }
    };
    text("itemName", entry.itemName);
    text("path", entry.path);
    text("command", entry.command);
    text("message", entry.message);
    text("output", entry.output);

    const QJsonValue success = object.value(QLatin1String("success"));
    if (success.isBool()) {
        entry.success = success.toBool();
        readSomething = true;
    } else if (!success.isUndefined() && !success.isNull()) {
        unreadable = true;
    }

    const QJsonValue date = object.value(QLatin1String("date"));
    if (date.isDouble() && std::isfinite(date.toDouble())
        && std::abs(date.toDouble()) < maximumReferenceSeconds) {
        entry.date = referenceDate().addMSecs(qint64(std::llround(date.toDouble() * 1000.0)));
        readSomething = true;
    } else if (!date.isUndefined() && !date.isNull()) {
        unreadable = true;
    }

    if (unreadable && !readSomething)
        return std::nullopt;
    return entry;
}

} // namespace

QByteArray AutomationHistoryService::encodeHistory(const QList<HistoryEntry>& entries)
{
    QJsonArray array;
    for (const HistoryEntry& entry : entries) {
        QJsonObject object;
        if (entry.date && entry.date->isValid())
            object.insert(QStringLiteral("date"), double(referenceDate().msecsTo(*entry.date)) / 1000.0);
        if (entry.itemName)
            object.insert(QStringLiteral("itemName"), *entry.itemName);
        if (entry.path)
            object.insert(QStringLiteral("path"), *entry.path);
        if (entry.command)
            object.insert(QStringLiteral("command"), *entry.command);
        if (entry.success)
            object.insert(QStringLiteral("success"), *entry.success);
        if (entry.message)
            object.insert(QStringLiteral("message"), *entry.message);
        if (entry.output)
            object.insert(QStringLiteral("output"), *entry.output);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<AutomationHistoryService::HistoryEntry> AutomationHistoryService::decodeHistory(const QByteArray& data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    QList<HistoryEntry> entries;
    if (!document.isArray())
        return entries;
    for (const QJsonValue& value : document.array())
        if (auto entry = decodeEntry(value))
            entries.append(std::move(*entry));
    return entries;
}

QList<AutomationHistoryService::HistoryEntry> AutomationHistoryService::loadHistory(
    const UserDefaults& defaults, const QString& key)
{
    const std::optional<QByteArray> data = defaults.dataValue(key);
    if (!data)
        return {};
    QList<HistoryEntry> entries = decodeHistory(*data);
    std::stable_sort(entries.begin(), entries.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        if (!a.date || !b.date)
            return a.date.has_value() && !b.date.has_value();
        return *a.date > *b.date;
    });
    return entries;
}

void AutomationHistoryService::saveHistory(
    UserDefaults& defaults, const QList<HistoryEntry>& entries, const QString& key)
{
    defaults.setData(key, encodeHistory(entries));
}

QString AutomationHistoryService::summary(const QString& text)
{
    return summary(text, summaryCharacterLimit);
}

QString AutomationHistoryService::summary(const QString& text, qsizetype limit)
{
    if (text.size() <= limit || limit < 1)
        return text;
    qsizetype kept = limit;
    // Never half a surrogate pair.
    if (text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + QStringLiteral("\u2026\n[cut: %1 characters in all]").arg(text.size());
}

std::optional<QString> AutomationHistoryService::summary(const std::optional<QString>& text)
{
    return text ? std::optional<QString>(summary(*text)) : std::nullopt;
}

void AutomationHistoryService::recordEntry(
    UserDefaults& defaults, const HistoryEntry& entry, const QString& key)
{
    QList<HistoryEntry> entries = loadHistory(defaults, key);
    HistoryEntry kept = entry;
    for (std::optional<QString>* text :
        {&kept.itemName, &kept.path, &kept.command, &kept.message, &kept.output})
        *text = summary(*text);
    entries.prepend(std::move(kept));
    if (entries.size() > maximumEntryCount)
        entries.resize(maximumEntryCount);
    saveHistory(defaults, entries, key);
}

QString AutomationHistoryService::entryText(const HistoryEntry& entry, int position)
{
    QStringList lines;
    lines.append(QString::number(position) + QStringLiteral(". ")
        + entry.itemName.value_or(entry.command.value_or(QStringLiteral("Automation Item"))));
    const QString status = !entry.success ? QStringLiteral("Unknown")
        : *entry.success                  ? QStringLiteral("Success")
                                          : QStringLiteral("Error");
    lines.append(QStringLiteral("   Status: ") + status);
    lines.append(QStringLiteral("   Result: ")
        + entry.message.value_or(entry.output.value_or(QStringLiteral("No result recorded"))));
    lines.append(QStringLiteral("   Time: ")
        + (entry.date && entry.date->isValid() ? dateText(*entry.date) : QStringLiteral("Unknown time")));
    if (entry.path && !entry.path->isEmpty())
        lines.append(QStringLiteral("   Path: ") + *entry.path);
    return lines.join(QLatin1Char('\n'));
}

QString AutomationHistoryService::historyText(
    const UserDefaults& defaults, const QString& key, const QString& emptyText)
{
    const QList<HistoryEntry> entries = loadHistory(defaults, key);
    if (entries.isEmpty())
        return emptyText;
    QStringList texts;
    for (qsizetype i = 0; i < entries.size(); ++i)
        texts.append(entryText(entries.at(i), int(i + 1)));
    return texts.join(QStringLiteral("\n\n"));
}

QString AutomationHistoryService::combinedHistoryText(const UserDefaults& defaults,
    const QList<AutomationHistoryKind>& kinds, const AppleScriptCommandHistory& appleScriptHistory)
{
    QStringList sections;
    for (const AutomationHistoryKind kind : kinds) {
        const QString title = displayName(kind) + QStringLiteral(" History");
        const QString body = kind == AutomationHistoryKind::appleScript
            ? appleScriptHistory.historySummaryText()
            : historyText(defaults, storageKey(kind), emptyHistoryText(kind));
        sections.append(
            title + QLatin1Char('\n') + QString(title.size(), QLatin1Char('-')) + QLatin1Char('\n') + body);
    }
    return sections.join(QStringLiteral("\n\n"));
}

void AutomationHistoryService::clearHistory(UserDefaults& defaults, AutomationHistoryKind kind)
{
    defaults.remove(storageKey(kind));
    if (kind == AutomationHistoryKind::appleScript)
        defaults.remove(pendingAppleScriptHistoryIDKey);
}

void AutomationHistoryService::clearHistories(
    UserDefaults& defaults, const QList<AutomationHistoryKind>& kinds)
{
    for (const AutomationHistoryKind kind : kinds)
        clearHistory(defaults, kind);
}

} // namespace lumarel

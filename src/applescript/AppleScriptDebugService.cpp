/*
 * Keeps a record of automation commands in user defaults and renders it as text. A command is
 * recorded when it begins, under a new id, and its entry is completed later through that id, so
 * several commands may run at once and end in any order. Separate keys describe the last command,
 * while a list is stored as base64 JSON under one key. Changes gather in memory and go out
 * together when a single-shot timer fires or the record is flushed; until then they take
 * precedence over the stored values.
 */
#include "applescript/AppleScriptDebugService.h"

#include "launcher/AutomationHistoryService.h"
#include "model/SettingsCoding.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumarel {

namespace {

// Stored dates are seconds counted from this instant, so 2 January 2001, 00:00 UTC is stored as
// 86400.
const QDateTime& referenceDate()
{
    // Built once: every entry read or written needs it.
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

// Far enough for any real date, near enough that milliseconds never overflow.
constexpr double maximumReferenceSeconds = 1.0e11;

// A date as the stored form gives it back: UTC, whole milliseconds, an invalid one as the reference date.
QDateTime storedDate(const QDateTime& date)
{
    return date.isValid() ? date.toUTC() : referenceDate();
}

// The id, the command and the date must be present and of the right type. The success and the
// result may be missing or null, which leaves them absent, but a value of another type rejects the
// entry.
std::optional<AppleScriptDebugService::HistoryEntry> decodeEntry(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QUuid> id = uuidFromText(object.value(QStringLiteral("id")).toString());
    const QJsonValue command = object.value(QStringLiteral("command"));
    const QJsonValue date = object.value(QStringLiteral("date"));
    // The range is checked before the conversion to whole milliseconds: the limit of 1e11 seconds
    // gives 1e14 ms, far below the 9.2e18 a qint64 holds.
    if (!id || !command.isString() || !date.isDouble() || !std::isfinite(date.toDouble())
        || std::abs(date.toDouble()) > maximumReferenceSeconds)
        return std::nullopt;
    AppleScriptDebugService::HistoryEntry entry;
    entry.id = *id;
    entry.command = command.toString();
    // Rounded, not cut off, because a decimal fraction is seldom exact in binary: 1.005 * 1000.0
    // comes out just under 1005, and cutting it would give 1004 ms.
    entry.date = referenceDate().addMSecs(qint64(std::llround(date.toDouble() * 1000.0)));
    const QJsonValue success = object.value(QStringLiteral("success"));
    if (success.isBool())
        entry.success = success.toBool();
    else if (!success.isUndefined() && !success.isNull())
        return std::nullopt;
    const QJsonValue result = object.value(QStringLiteral("result"));
    if (result.isString())
        entry.result = result.toString();
    else if (!result.isUndefined() && !result.isNull())
        return std::nullopt;
    return entry;
}

QString statusText(const std::optional<bool>& success)
{
    if (!success)
        return QStringLiteral("Pending");
    return *success ? QStringLiteral("Success") : QStringLiteral("Error");
}

} // namespace

AppleScriptDebugService::AppleScriptDebugService(UserDefaults& defaults, Clock& clock)
    : m_defaults(defaults)
    , m_clock(clock)
{
    m_writeBehind.setSingleShot(true);
    m_writeBehind.setInterval(writeBehindMs);
    m_writeBehind.callOnTimeout([this] { flushHistory(); });
}

// Changes still waiting for the timer are written here, so the user defaults passed to the
// constructor must outlive this object.
AppleScriptDebugService::~AppleScriptDebugService()
{
    flushHistory();
}

void AppleScriptDebugService::flushHistory()
{
    m_writeBehind.stop();
    if (m_historyUnwritten) {
        // The list is encoded once per write, however many entries changed. Remembering the text
        // written lets history() recognise it in user defaults and keep the decoded list.
        m_historyText = QString::fromLatin1(encodeHistory(m_history).toBase64());
        m_unwritten.insert(historyKey, QJsonValue(*m_historyText));
        m_historyUnwritten = false;
    }
    if (m_unwritten.isEmpty())
        return;
    // The map is emptied before the update, so a change recorded while it runs lands in the new
    // map and waits for the next write.
    const QHash<QString, std::optional<QJsonValue>> changes = std::exchange(m_unwritten, {});
    defaults().update(changes);
}

std::optional<QJsonValue> AppleScriptDebugService::value(const QString& key) const
{
    const auto unwritten = m_unwritten.constFind(key);
    // An entry without a value is a removal still to be written: it hides the stored value, so the
    // key already reads as absent.
    if (unwritten != m_unwritten.constEnd())
        return unwritten.value();
    return defaults().jsonValue(key);
}

std::optional<QString> AppleScriptDebugService::stringValue(const QString& key) const
{
    const std::optional<QJsonValue> stored = value(key);
    if (!stored || !stored->isString())
        return std::nullopt;
    return stored->toString();
}

void AppleScriptDebugService::change(const QString& key, std::optional<QJsonValue> value)
{
    m_unwritten.insert(key, std::move(value));
    scheduleWrite();
}

// With changes at 0 ms and 250 ms, both are written at about 300 ms. Restarting the timer each
// time would put the write off for as long as requests kept coming.
void AppleScriptDebugService::scheduleWrite()
{
    // The first change of a quiet spell starts the wait; later ones join it.
    if (!m_writeBehind.isActive())
        m_writeBehind.start();
}

UserDefaults& AppleScriptDebugService::defaults() const
{
    return m_defaults;
}

QDateTime AppleScriptDebugService::now() const
{
    return m_clock.now();
}

// The time limit is read from user defaults, not from the waiting changes, and a limit equal to
// the current time counts as passed. A passed limit is removed, so this const check can write to
// user defaults.
bool AppleScriptDebugService::isHistorySuppressed() const
{
    const std::optional<QDateTime> until = defaults().dateValue(suppressUntilKey);
    if (!until)
        return false;
    if (*until > now())
        return true;
    defaults().remove(suppressUntilKey);
    return false;
}

std::optional<QUuid> AppleScriptDebugService::beginCommand(const QString& name)
{
    if (isHistorySuppressed())
        return std::nullopt;
    const QDateTime date = now();
    const QUuid id = QUuid::createUuid();
    const QString command = AutomationHistoryService::summary(name);
    change(lastCommandKey, QJsonValue(command));
    if (date.isValid())
        change(lastDateKey, QJsonValue(date.toUTC().toString(Qt::ISODateWithMs)));
    // The outcome of the command before this one is cleared, or it would be shown as the outcome
    // of this one until it completes.
    change(lastResultKey, std::nullopt);
    change(lastSuccessKey, std::nullopt);
    change(pendingIDKey, QJsonValue(uuidText(id)));

    QList<HistoryEntry>& entries = changeHistory();
    // Newest first, so the cut takes the oldest: a 26th entry pushes out the last in the list, and
    // completing that one later finds no entry.
    entries.prepend({id, command, storedDate(date), std::nullopt, std::nullopt});
    if (entries.size() > maximumEntryCount)
        entries.resize(maximumEntryCount);
    return id;
}

void AppleScriptDebugService::completeCommand(
    bool success, const std::optional<QString>& message, const std::optional<QUuid>& id)
{
    // While a script run keeps the history quiet nothing new is recorded; a command begun before it
    // started is still completed by its id, or its entry would stay pending for ever.
    if (isHistorySuppressed() && (!id || stringValue(pendingIDKey) != std::optional<QString>(uuidText(*id))))
        return;
    change(lastSuccessKey, QJsonValue(success));
    const std::optional<QString> kept = AutomationHistoryService::summary(message);
    if (kept)
        change(lastResultKey, QJsonValue(*kept));
    else
        change(lastResultKey, std::nullopt);

    // Only the entry named: the one begun last may be another request's, still running.
    if (!id)
        return;
    const QList<HistoryEntry>& current = history();
    const auto entry = std::find_if(
        current.begin(), current.end(), [&](const HistoryEntry& candidate) { return candidate.id == *id; });
    if (entry == current.end())
        return;
    // An index is kept because asking for the list to change may detach it from a shared copy,
    // which would leave the iterator pointing into the old one.
    const qsizetype index = entry - current.begin();
    HistoryEntry& changed = changeHistory()[index];
    changed.success = success;
    changed.result = kept;
}

QList<AppleScriptDebugService::HistoryEntry> AppleScriptDebugService::loadHistory() const
{
    return history();
}

const QList<AppleScriptDebugService::HistoryEntry>& AppleScriptDebugService::history() const
{
    if (m_historyUnwritten)
        return m_history;
    // Once written, the stored history is others' to change too (it may be cleared, or the file read
    // again): what is held stands only while the stored text is the one it was read from or written as.
    const std::optional<QString> text = stringValue(historyKey);
    if (m_historyRead && text == m_historyText)
        return m_history;
    m_history.clear();
    if (text) {
        // Stored as base64, as user defaults store data.
        const auto data
            = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (data)
            m_history = decodeHistory(data.decoded).value_or(QList<HistoryEntry>());
    }
    // The text is remembered even when it could not be decoded, so the same unreadable text is not
    // decoded again at the next call.
    m_historyText = text;
    m_historyRead = true;
    return m_history;
}

QList<AppleScriptDebugService::HistoryEntry>& AppleScriptDebugService::changeHistory()
{
    // The stored list must be read before the flag is set: once it is set, history() returns what
    // is held without looking, and the next write could replace newer stored entries with an old
    // list.
    history();
    m_historyUnwritten = true;
    scheduleWrite();
    return m_history;
}

// An absent success or result is left out of the object, which decodeEntry() reads back as absent.
// A date a minute and a half after the reference date is written as 90.
QByteArray AppleScriptDebugService::encodeHistory(const QList<HistoryEntry>& entries)
{
    QJsonArray array;
    for (const HistoryEntry& entry : entries) {
        QJsonObject object;
        object.insert(QStringLiteral("id"), uuidText(entry.id));
        object.insert(QStringLiteral("command"), entry.command);
        object.insert(QStringLiteral("date"), double(referenceDate().msecsTo(entry.date)) / 1000.0);
        if (entry.success)
            object.insert(QStringLiteral("success"), *entry.success);
        if (entry.result)
            object.insert(QStringLiteral("result"), *entry.result);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<AppleScriptDebugService::HistoryEntry>> AppleScriptDebugService::decodeHistory(
    const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<HistoryEntry> entries;
    for (const QJsonValue& value : document.array()) {
        const std::optional<HistoryEntry> entry = decodeEntry(value);
        // One bad entry makes the whole list unreadable, as a strict decoder would.
        if (!entry)
            return std::nullopt;
        entries.append(*entry);
    }
    return entries;
}

QString AppleScriptDebugService::historySummaryText() const
{
    QList<HistoryEntry> history = loadHistory();
    // Sorted on a copy, because the clock may have been set back between two commands. Entries
    // with equal dates keep their stored order, the one begun later first.
    std::stable_sort(history.begin(), history.end(),
        [](const HistoryEntry& a, const HistoryEntry& b) { return a.date > b.date; });
    if (history.isEmpty())
        return QStringLiteral("No AppleScript commands recorded.");
    QStringList blocks;
    for (qsizetype i = 0; i < history.size(); ++i) {
        const HistoryEntry& entry = history.at(i);
        const QString result
            = entry.result && !entry.result->isEmpty() ? *entry.result : QStringLiteral("No result recorded");
        blocks.append(QString::number(i + 1) + QStringLiteral(". ") + entry.command
            + QStringLiteral("\n   Status: ") + statusText(entry.success) + QStringLiteral("\n   Result: ")
            + result + QStringLiteral("\n   Time: ") + AutomationHistoryService::dateText(entry.date));
    }
    return blocks.join(QStringLiteral("\n\n"));
}

QString AppleScriptDebugService::lastCommandSummaryText() const
{
    const std::optional<QString> command = stringValue(lastCommandKey);
    if (!command)
        return QStringLiteral("No AppleScript command received.");
    const std::optional<QJsonValue> successValue = value(lastSuccessKey);
    const std::optional<bool> success
        = successValue && successValue->isBool() ? std::optional<bool>(successValue->toBool()) : std::nullopt;
    const QString status = success ? (*success ? QStringLiteral("Success") : QStringLiteral("Error"))
                                   : QStringLiteral("Unknown");
    QString result = stringValue(lastResultKey).value_or(QString());
    // Without a result text, a stored success value tells a command that ended without a message
    // from one still awaiting its outcome.
    if (result.isEmpty())
        result = successValue ? QStringLiteral("No result message") : QStringLiteral("No result recorded");
    std::optional<QDateTime> date;
    if (const std::optional<QString> dateText = stringValue(lastDateKey)) {
        const QDateTime read = QDateTime::fromString(*dateText, Qt::ISODateWithMs);
        if (read.isValid())
            date = read.toUTC();
    }
    const QString time = date && date->isValid() ? AutomationHistoryService::dateText(*date)
                                                 : QStringLiteral("Unknown time");
    return QStringLiteral("Command: ") + *command + QStringLiteral("\nStatus: ") + status
        + QStringLiteral("\nResult: ") + result + QStringLiteral("\nTime: ") + time;
}

} // namespace lumarel

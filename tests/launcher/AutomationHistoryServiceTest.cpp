/*
 * Exercises the history service by putting entries into a preferences store and reading them back.
 * Data goes in through recordEntry, through saveHistory or as raw JSON placed straight under a
 * history's key, and comes out through loadHistory or as display text. Tests on the fixture work
 * on its `defaults` member and tell the histories apart only by key. The tests fix the order and
 * size of a history, the stored JSON, what survives damaged data, and which keys clearing removes.
 */
#include "launcher/AutomationHistoryService.h"
#include "launcher/LauncherFakes.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using Entry = AutomationHistoryService::HistoryEntry;

const QString automatorKey = AutomationHistoryService::automatorHistoryKey;
const QString shellKey = AutomationHistoryService::shellScriptHistoryKey;

// All dates fall in one hour of one UTC day, so the minute alone decides which entry is newer. The
// minute must stay within 0 to 59, since QTime is invalid beyond that.
QDateTime at(int minute)
{
    return QDateTime(QDate(2026, 3, 14), QTime(9, minute), QTimeZone::utc());
}

// Passing std::nullopt makes an undated entry. Path, command and output stay unset, so a test that
// needs them fills them in afterwards.
Entry entry(const QString& name, std::optional<QDateTime> date)
{
    Entry made;
    made.itemName = name;
    made.date = date;
    made.success = true;
    made.message = QStringLiteral("ok");
    return made;
}

// An entry without a name becomes "?" instead of being skipped, so the list keeps its length and
// positions when it is compared with the expected order.
QStringList names(const QList<Entry>& entries)
{
    QStringList out;
    for (const Entry& e : entries)
        out.append(e.itemName.value_or(QStringLiteral("?")));
    return out;
}

class AutomationHistoryTest : public ::testing::Test
{
protected:
    // entryText formats dates for the reader, so the locale is pinned; EntryTextUsesItsFallbacks
    // expects the American "3/14/26".
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale belongs to the whole process, so it has to be put back or later tests
    // would run with the pinned one.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Goes around saveHistory, which takes only well-formed entries, so that damaged data can be
    // placed under a key.
    void storeJson(const QString& key, const QByteArray& json) { defaults.setData(key, json); }

    UserDefaults defaults {QString()};
};

TEST_F(AutomationHistoryTest, KeepsTheNewest25NewestFirst)
{
    // Entries are recorded oldest first and named after their minute. With 24 of them the history
    // is one short of full, so nothing may be dropped yet.
    for (int i = 0; i < 24; ++i)
        AutomationHistoryService::recordEntry(defaults, entry(QString::number(i), at(i)), automatorKey);
    EXPECT_EQ(AutomationHistoryService::loadHistory(defaults, automatorKey).size(), 24);

    AutomationHistoryService::recordEntry(defaults, entry(QStringLiteral("24"), at(24)), automatorKey);
    QList<Entry> entries = AutomationHistoryService::loadHistory(defaults, automatorKey);
    ASSERT_EQ(entries.size(), 25);

    // The 26th entry makes the history overflow by one: "25" comes in at the front, "0" goes from
    // the back, and "1" to "25" remain.
    AutomationHistoryService::recordEntry(defaults, entry(QStringLiteral("25"), at(25)), automatorKey);
    entries = AutomationHistoryService::loadHistory(defaults, automatorKey);
    ASSERT_EQ(entries.size(), 25);
    EXPECT_EQ(entries.first().itemName, QStringLiteral("25"));
    EXPECT_EQ(entries.last().itemName, QStringLiteral("1")); // "0" was the oldest
    // The other history is separate.
    EXPECT_TRUE(AutomationHistoryService::loadHistory(defaults, shellKey).isEmpty());
}

// Every history kept its runs' outputs whole: megabytes per run, in the preferences file. A history keeps a
// summary of each text: its start and a mark that it was cut.
TEST_F(AutomationHistoryTest, EveryTextIsKeptAsABoundedSummary)
{
    const qsizetype limit = AutomationHistoryService::summaryCharacterLimit;
    // Outside the 16-bit range, so it takes two QChars, a surrogate pair, and counts as 2 in
    // QString::size().
    const QString emoji = QString::fromUtf8("😀");
    // The expected starts are worked out from the limit. "begin" is 5 characters, so limit - 5
    // control characters still fit behind it. In the pair case the first half of the emoji sits at
    // index limit - 1 and the second at index limit; a cut at exactly the limit would split it, so
    // only the limit - 1 letters before it are kept.
    const struct
    {
        const char* name;
        QString text;
        QString kept; // the start the summary keeps; the whole text when nothing is cut
        bool cut;
    } cases[] = {
        {"short", QStringLiteral("built"), QStringLiteral("built"), false},
        {"exactly at the limit", QString(limit, QLatin1Char('a')), QString(limit, QLatin1Char('a')), false},
        {"megabytes of control bytes", QStringLiteral("begin") + QString(3 * 1024 * 1024, QChar(1)),
            QStringLiteral("begin") + QString(limit - 5, QChar(1)), true},
        // A surrogate pair is kept whole or left out whole.
        {"a pair across the limit", QString(limit - 1, QLatin1Char('b')) + emoji + QStringLiteral("tail"),
            QString(limit - 1, QLatin1Char('b')), true},
    };
    for (const auto& c : cases) {
        Entry recorded = entry(QStringLiteral("Chatty"), at(1));
        recorded.message = c.text;
        recorded.output = c.text;
        recorded.command = c.text;
        // Each case starts from an empty history, otherwise the size check below would also count
        // the entries of earlier cases.
        AutomationHistoryService::clearHistory(defaults, AutomationHistoryKind::shellScript);
        AutomationHistoryService::recordEntry(defaults, recorded, shellKey);
        const QList<Entry> entries = AutomationHistoryService::loadHistory(defaults, shellKey);
        ASSERT_EQ(entries.size(), 1) << c.name;
        // The same text was put in all three fields, so a field that escaped the limit would show
        // here.
        for (const std::optional<QString>& kept :
            {entries.first().message, entries.first().output, entries.first().command}) {
            ASSERT_TRUE(kept) << c.name;
            // A text that fits comes back unchanged and without a mark, even when its length
            // equals the limit.
            if (!c.cut) {
                EXPECT_EQ(*kept, c.text) << c.name;
                continue;
            }
            EXPECT_TRUE(kept->startsWith(c.kept)) << c.name;
            // What follows the kept start must be the mark alone. A control character or an emoji
            // in it would mean that more of the original slipped past the cut.
            const QString mark = kept->mid(c.kept.size());
            EXPECT_FALSE(mark.contains(QChar(1)) || mark.contains(emoji)) << c.name;
            EXPECT_TRUE(mark.contains(QStringLiteral("cut"))) << c.name;
            // The mark gives the length before cutting, in UTF-16 units and plain digits: for the
            // control bytes case 5 + 3 * 1024 * 1024 = 3145733.
            EXPECT_TRUE(mark.contains(QString::number(c.text.size()))) << "the whole length, " << c.name;
        }
    }
}

TEST_F(AutomationHistoryTest, LoadingSortsByDateNewestFirstUndatedLastAndStable)
{
    // Two pairs test stability. "tie-a" and "tie-b" share minute 10, and the two undated entries
    // have nothing to compare, so each pair must keep the order it was saved in.
    AutomationHistoryService::saveHistory(defaults,
        {entry(QStringLiteral("undated-1"), std::nullopt), entry(QStringLiteral("old"), at(1)),
            entry(QStringLiteral("new"), at(30)), entry(QStringLiteral("tie-a"), at(10)),
            entry(QStringLiteral("undated-2"), std::nullopt), entry(QStringLiteral("tie-b"), at(10))},
        shellKey);
    EXPECT_EQ(names(AutomationHistoryService::loadHistory(defaults, shellKey)),
        (QStringList {"new", "tie-a", "tie-b", "old", "undated-1", "undated-2"}));
}

TEST_F(AutomationHistoryTest, StoresTheDocumentedJson)
{
    Entry full;
    // The stored date counts seconds from the start of 2001 in UTC, with fractions: one minute and
    // 500 ms after that moment becomes 60.5.
    full.date = QDateTime(QDate(2001, 1, 1), QTime(0, 1, 0, 500), QTimeZone::utc());
    full.itemName = QStringLiteral("Build");
    full.path = QStringLiteral("/src");
    full.command = QStringLiteral("bash ");
    full.success = false;
    full.message = QStringLiteral("Failed (exit 3)");
    full.output = QStringLiteral("log");
    // The second entry has no field set. Unset fields are left out of the JSON and not written as
    // null, so it must become an empty object.
    AutomationHistoryService::saveHistory(defaults, {full, Entry {}}, shellKey);

    const QJsonArray array = QJsonDocument::fromJson(*defaults.dataValue(shellKey)).array();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject object = array.at(0).toObject();
    EXPECT_DOUBLE_EQ(object.value(QStringLiteral("date")).toDouble(), 60.5);
    EXPECT_EQ(object.value(QStringLiteral("itemName")).toString(), QStringLiteral("Build"));
    // Compared as a QJsonValue because toBool() also returns false for a missing key, which would
    // hide a failure that was never stored.
    EXPECT_EQ(object.value(QStringLiteral("success")), QJsonValue(false));
    EXPECT_EQ(object.keys().size(), 7);
    EXPECT_TRUE(array.at(1).toObject().isEmpty());
    // The round trip must keep the half second, and must keep a false `success` apart from an
    // unset one.
    EXPECT_EQ(AutomationHistoryService::loadHistory(defaults, shellKey), (QList<Entry> {full, Entry {}}));
}

TEST_F(AutomationHistoryTest, UnreadableEntriesAreLeftOutAndTheRestKept)
{
    // Written by another version or damaged: one entry of each kind of trouble among good ones.
    storeJson(automatorKey, R"([
        {"itemName": "good-1", "date": 100, "success": true},
        {"itemName": 42, "date": "yesterday"},
        "not an entry",
        {"itemName": "wrong success type", "success": "yes", "date": 50},
        {"itemName": "good-2", "date": 10, "message": null}
    ])");
    // The bare string and the entry whose fields are all of the wrong type are dropped. One
    // mistyped field does not cost the whole entry: "yes" leaves `success` unset, and a null
    // message reads as unset too. The dates 100, 50 and 10 give the order.
    const QList<Entry> entries = AutomationHistoryService::loadHistory(defaults, automatorKey);
    EXPECT_EQ(names(entries), (QStringList {"good-1", "wrong success type", "good-2"}));
    EXPECT_FALSE(entries.at(1).success.has_value());
    EXPECT_FALSE(entries.at(2).message.has_value());

    // The next run is added to what could be read instead of replacing it.
    AutomationHistoryService::recordEntry(defaults, entry(QStringLiteral("new"), at(0)), automatorKey);
    // at(0) lies in 2026, while the stored dates are at most 100 seconds into 2001, so the new run
    // comes first.
    EXPECT_EQ(names(AutomationHistoryService::loadHistory(defaults, automatorKey)),
        (QStringList {"new", "good-1", "wrong success type", "good-2"}));

    // Three stores with no usable array: an object in its place, an array that breaks off, and no
    // bytes at all. Each loads as an empty history, not as an error.
    for (const QByteArray& broken :
        {QByteArray("{\"itemName\": \"x\"}"), QByteArray("[1, 2"), QByteArray()}) {
        storeJson(shellKey, broken);
        EXPECT_TRUE(AutomationHistoryService::loadHistory(defaults, shellKey).isEmpty())
            << broken.constData();
    }
}

TEST_F(AutomationHistoryTest, EntryTextUsesItsFallbacks)
{
    // A field falls back only when it is unset. In CommandForName the missing name gives way to
    // the command "bash x" and the missing message to the output "out", while the empty path adds
    // no Path line. In PresentButEmpty the name and message are set but empty, so both are shown
    // as they are and neither "cmd" nor "out" appears.
    const struct
    {
        const char* name;
        Entry entry;
        const char* text;
    } cases[] = {
        {"Empty", Entry {},
            "3. Automation Item\n   Status: Unknown\n   Result: No result recorded\n   Time: Unknown time"},
        {"CommandForName",
            Entry {std::nullopt, std::nullopt, QStringLiteral(""), QStringLiteral("bash x"), false,
                std::nullopt, QStringLiteral("out")},
            "3. bash x\n   Status: Error\n   Result: out\n   Time: Unknown time"},
        {"PresentButEmpty",
            Entry {std::nullopt, QStringLiteral(""), QStringLiteral("/p"), QStringLiteral("cmd"), true,
                QStringLiteral(""), QStringLiteral("out")},
            "3. \n   Status: Success\n   Result: \n   Time: Unknown time\n   Path: /p"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutomationHistoryService::entryText(c.entry, 3), QString::fromUtf8(c.text)) << c.name;

    Entry dated;
    // Built without a time zone, hence in local time, so the expected clock time holds whatever
    // zone the machine is in.
    dated.date = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53));
    const QString text = AutomationHistoryService::entryText(dated, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("   Time: 3/14/26, 9:26:53"))) << text.toStdString();
}

TEST_F(AutomationHistoryTest, HistoryTextJoinsEntriesWithABlankLine)
{
    // With no entries stored, the caller's own text is returned unchanged, without a number or
    // heading.
    EXPECT_EQ(AutomationHistoryService::historyText(defaults, shellKey, QStringLiteral("Nothing.")),
        QStringLiteral("Nothing."));
    Entry first;
    first.itemName = QStringLiteral("A");
    Entry second;
    second.itemName = QStringLiteral("B");
    // Neither entry has a date, so the saved order decides the numbering, which starts at 1. The
    // blank line stands between entries and not after the last.
    AutomationHistoryService::saveHistory(defaults, {first, second}, shellKey);
    EXPECT_EQ(AutomationHistoryService::historyText(defaults, shellKey, QStringLiteral("Nothing.")),
        QStringLiteral("1. A\n   Status: Unknown\n   Result: No result recorded\n   Time: Unknown time\n\n"
                       "2. B\n   Status: Unknown\n   Result: No result recorded\n   Time: Unknown time"));
}

TEST_F(AutomationHistoryTest, CombinedTextHasOneSectionPerKind)
{
    // Only the AppleScript section takes its text from this object. The other two kinds are read
    // from `defaults`, where nothing is stored, so each shows its own placeholder under its
    // heading.
    FakeAppleScriptCommandHistory appleScript;
    const QString all
        = AutomationHistoryService::combinedHistoryText(defaults, allAutomationHistoryKinds(), appleScript);
    EXPECT_EQ(all,
        QStringLiteral("AppleScript History\n-------------------\n1. tell app\n   Status: Pending\n\n"
                       "Automator History\n-----------------\nNo Automator workflow runs recorded.\n\n"
                       "Shell Script History\n--------------------\nNo Shell Script runs recorded."));
    EXPECT_EQ(AutomationHistoryService::combinedHistoryText(defaults, {}, appleScript), QString());
    // Sections follow the order of the list passed in, not the fixed order of
    // allAutomationHistoryKinds().
    EXPECT_TRUE(AutomationHistoryService::combinedHistoryText(
        defaults, {AutomationHistoryKind::shellScript, AutomationHistoryKind::automator}, appleScript)
                    .startsWith(QStringLiteral("Shell Script History\n")));
}

TEST_F(AutomationHistoryTest, ClearingRemovesOnlyThatKindsKeys)
{
    UserDefaults& store = defaults;
    // Only the presence of the keys is checked later, so any value will do; it need not be a valid
    // history.
    for (const QString& key : {AutomationHistoryService::appleScriptHistoryKey, automatorKey, shellKey,
             QStringLiteral("Lumarel.PendingAppleScriptHistoryID"),
             QStringLiteral("Lumarel.LastAppleScriptCommand")})
        store.setString(key, QStringLiteral("x"));

    AutomationHistoryService::clearHistory(defaults, AutomationHistoryKind::automator);
    EXPECT_FALSE(store.contains(automatorKey));
    EXPECT_TRUE(store.contains(shellKey));

    // The AppleScript kind owns more than its history: the pending ID goes with it, but the last
    // command has to survive.
    AutomationHistoryService::clearHistories(defaults, {AutomationHistoryKind::appleScript});
    EXPECT_FALSE(store.contains(AutomationHistoryService::appleScriptHistoryKey));
    EXPECT_FALSE(store.contains(QStringLiteral("Lumarel.PendingAppleScriptHistoryID")));
    EXPECT_TRUE(store.contains(QStringLiteral("Lumarel.LastAppleScriptCommand")));
    EXPECT_TRUE(store.contains(shellKey));
}

TEST(AutomationHistoryKindTest, DisplayNamesAndOrder)
{
    // The order matters beyond this list, because the combined text arranges its sections by it.
    EXPECT_EQ(allAutomationHistoryKinds(),
        (QList<AutomationHistoryKind> {AutomationHistoryKind::appleScript, AutomationHistoryKind::automator,
            AutomationHistoryKind::shellScript}));
    EXPECT_EQ(automationHistoryKindFromDisplayName(QStringLiteral("Shell Script")),
        AutomationHistoryKind::shellScript);
    EXPECT_EQ(automationHistoryKindFromDisplayName(QStringLiteral("AppleScript")),
        AutomationHistoryKind::appleScript);
    // The match is exact: a difference in case or a trailing space gives no kind instead of the
    // nearest one.
    EXPECT_EQ(automationHistoryKindFromDisplayName(QStringLiteral("shell script")), std::nullopt);
    EXPECT_EQ(automationHistoryKindFromDisplayName(QStringLiteral("Automator ")), std::nullopt);
}

} // namespace

} // namespace lumarel

/*
 * Sends scripting commands and property reads and writes over the bus that startBus() sets up, and
 * checks the reply together with its effects on the host, the settings store and the command
 * history. A failure comes back as a D-Bus error whose name is built from a number, and the
 * history records the same message. The host's fields may be changed between two commands, and
 * later replies follow them. Since the history puts the latest entry first, tests look at entry 0
 * right after a command.
 */
#include "scripting/ScriptingFixture.h"

namespace lumarel {

namespace {

// Both Mini-Docks are called "Work" on purpose: a lookup by name is ambiguous, and only the ids
// tell the two apart.
class ApplicationCommandsTest : public ScriptingFixture
{
protected:
    void SetUp() override
    {
        ScriptingFixture::SetUp();
        work = makeMiniDock(QStringLiteral("Work"), ScreenEdge::left);
        twin = makeMiniDock(QStringLiteral("Work"), ScreenEdge::right);
        // The order here gives the script indexes, which count from 1: work is 1 and twin is 2.
        useSettings(makeSettings({work, twin}));
    }

    LumarelConfig work;
    LumarelConfig twin;
};

// The commands run one after another on the same host and history, so a later case starts from
// what the earlier ones left.
TEST_F(ApplicationCommandsTest, SimpleCommandsAnswerTheirSentenceAndRecordIt)
{
    startBus();
    struct Case
    {
        QString command;
        QString sentence;
    };
    const Case cases[] = {
        {QStringLiteral("ping"), QStringLiteral("Lumarel is responding.")},
        {QStringLiteral("show diagnostics"), QStringLiteral("Diagnostics column shown.")},
        {QStringLiteral("hide diagnostics"), QStringLiteral("Diagnostics column hidden.")},
        {QStringLiteral("show mini docks"), QStringLiteral("Mini docks shown.")},
        {QStringLiteral("hide mini docks"), QStringLiteral("Mini docks hidden.")},
        {QStringLiteral("show settings"), QStringLiteral("Settings window opened.")},
    };
    for (const Case& c : cases) {
        // The history grows through the loop, so the check is on the growth: one entry for ping,
        // two for show settings.
        const qsizetype before = entries().size();
        EXPECT_EQ(textOf(command(c.command)), c.sentence) << c.command.toStdString();
        // Newest first. Showing the settings or the panels is the URL handler's operation, which records
        // an entry of its own: that one takes the sentence, the command's own stays pending.
        const bool twoEntries = c.command == QLatin1String("show settings")
            || c.command == QLatin1String("show mini docks") || c.command == QLatin1String("hide mini docks");
        const auto recorded = entries();
        ASSERT_EQ(recorded.size(), before + (twoEntries ? 2 : 1)) << c.command.toStdString();
        EXPECT_EQ(recorded[0].command, c.command);
        EXPECT_EQ(recorded[0].result, c.sentence) << c.command.toStdString();
        EXPECT_EQ(recorded[0].success, true) << c.command.toStdString();
        if (twoEntries) {
            EXPECT_EQ(recorded[1].command, c.command);
            EXPECT_FALSE(recorded[1].success.has_value()) << c.command.toStdString();
        }
    }
    // What the whole sequence leaves behind: both hide commands came after their show commands,
    // and the settings window was opened last.
    EXPECT_EQ(host.statusColumn, false);
    EXPECT_EQ(host.panelsShown, false);
    EXPECT_TRUE(host.windowOpen);
}

// Hiding touches only the column; it neither opens the window nor activates the application.
// Showing does open the window, since the column is seen there.
TEST_F(ApplicationCommandsTest, HideDiagnosticsLeavesAClosedWindowClosed)
{
    startBus();
    EXPECT_EQ(
        textOf(command(QStringLiteral("hide diagnostics"))), QStringLiteral("Diagnostics column hidden."));
    EXPECT_FALSE(host.windowOpen);
    EXPECT_EQ(host.activations, 0);
    EXPECT_EQ(
        textOf(command(QStringLiteral("show diagnostics"))), QStringLiteral("Diagnostics column shown."));
    EXPECT_TRUE(host.windowOpen);
    EXPECT_EQ(host.statusColumn, true);
}

// The number tells which command failed, not why: the same cause gives 1101 for show settings and
// 2921 for backup settings. The accessibility override is the exception in its message: its
// parameters are checked first, so their absence is reported even before launch.
TEST_F(ApplicationCommandsTest, BeforeLaunchingEachCommandFailsWithItsOwnNumber)
{
    host.launched = false;
    startBus();
    struct Case
    {
        QString command;
        int number;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("show settings"), 1101,
            QStringLiteral("Show settings failed because AppDelegate is unavailable.")},
        {QStringLiteral("show mini docks"), 1102,
            QStringLiteral("Show mini docks failed because AppDelegate is unavailable.")},
        {QStringLiteral("hide mini docks"), 1103,
            QStringLiteral("Hide mini docks failed because AppDelegate is unavailable.")},
        {QStringLiteral("set accessibility override"), 1105,
            QStringLiteral("Set accessibility override requires four boolean parameters.")},
        {QStringLiteral("select"), 1111,
            QStringLiteral("Select mini dock failed because AppDelegate is unavailable.")},
        {QStringLiteral("show diagnostics"), 2601,
            QStringLiteral("Show diagnostics failed because AppDelegate is unavailable.")},
        {QStringLiteral("hide diagnostics"), 2602,
            QStringLiteral("Hide diagnostics failed because AppDelegate is unavailable.")},
        {QStringLiteral("revert settings backup"), 2911,
            QStringLiteral("Settings backup restore failed because AppDelegate is unavailable.")},
        {QStringLiteral("backup settings"), 2921,
            QStringLiteral("Settings backup failed because AppDelegate is unavailable.")},
    };
    for (const Case& c : cases) {
        // The Mini-Dock reference is there for select, which works on one; the other commands get
        // it too and still fail with their own number.
        const QDBusMessage reply = command(c.command, miniDockAt(1));
        EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(c.number)) << c.command.toStdString();
        EXPECT_EQ(reply.errorMessage(), c.message);
        const auto recorded = entries();
        ASSERT_FALSE(recorded.isEmpty());
        // A refused command is recorded as well, marked failed and with the same text that the
        // caller got.
        EXPECT_EQ(recorded[0].command, c.command);
        EXPECT_EQ(recorded[0].success, false);
        EXPECT_EQ(recorded[0].result, c.message);
    }
    // These need no application.
    EXPECT_EQ(textOf(command(QStringLiteral("ping"))), QStringLiteral("Lumarel is responding."));
    EXPECT_TRUE(textOf(command(QStringLiteral("app version"))).startsWith(QLatin1String("Lumarel ")));
    EXPECT_TRUE(
        textOf(command(QStringLiteral("last AppleScript command"))).startsWith(QLatin1String("Command: ")));
}

TEST_F(ApplicationCommandsTest, ApplicationPropertiesReadLiveWithTheirFallbacksBeforeLaunch)
{
    // Only the Automator log is filled. The shell log stays empty, so its fallback text is
    // expected after launch too.
    host.automatorRuns = QStringLiteral("1. Resize.workflow succeeded");
    startBus();
    const auto read = [&](const QString& key) {
        return resultOf(get(propertyOf(key, ScriptValue::fromReference(ObjectReference::application()))));
    };
    struct Case
    {
        QString key;
        ScriptValue launched;
        ScriptValue beforeLaunch;
    };
    // Name, path and launch at login have equal values in both columns because they do not depend
    // on the launch. The report and the scripts directory turn into empty text, not into an error.
    const Case cases[] = {
        {QStringLiteral("name"), text(QStringLiteral("Lumarel")), text(QStringLiteral("Lumarel"))},
        {QStringLiteral("appPath"), text(QStringLiteral("/opt/lumarel/bin/lumarel")),
            text(QStringLiteral("/opt/lumarel/bin/lumarel"))},
        {QStringLiteral("automatorLog"), text(QStringLiteral("1. Resize.workflow succeeded")),
            text(QStringLiteral("No Automator workflow runs recorded."))},
        {QStringLiteral("shellLog"), text(QStringLiteral("No Shell Script runs recorded.")),
            text(QStringLiteral("No Shell Script runs recorded."))},
        {QStringLiteral("diagnosticsReport"), text(QStringLiteral("Report of 2 mini docks")), text({})},
        {QStringLiteral("scriptsDirectory"), text(QStringLiteral("/data/Script Applets")), text({})},
        {QStringLiteral("launchAtLogin"), ScriptValue::fromBoolean(true), ScriptValue::fromBoolean(true)},
    };
    // The flag flips while the bus is running, so a value cached at startBus() or at the first
    // read would fail the second round.
    for (const bool launched : {true, false}) {
        host.launched = launched;
        for (const Case& c : cases)
            EXPECT_EQ(read(c.key), launched ? c.launched : c.beforeLaunch)
                << c.key.toStdString() << (launched ? "" : " before launch");
    }
    // Launched again, so that the empty report further down can come only from the missing store.
    host.launched = true;
    EXPECT_EQ(get(propertyOf(QStringLiteral("appPath"), miniDockAt(1))).errorName(),
        ScriptingBus::errorName(-10006))
        << "a Mini-Dock has no such property";
    host.store = nullptr;
    EXPECT_EQ(read(QStringLiteral("diagnosticsReport")), text({})) << "no report without the store";
}

// Two results are kept apart here: the reply to the script, which is a success for any boolean
// value, and the history entry, which fails when the desktop refuses.
TEST_F(ApplicationCommandsTest, LaunchAtLoginStoresTheWishAndRecordsWhatTheDesktopSaid)
{
    startBus();
    const ScriptValue property = propertyOf(
        QStringLiteral("launchAtLogin"), ScriptValue::fromReference(ObjectReference::application()));
    struct Case
    {
        ScriptValue value;
        // The first text is the status that ends up in the sentence. The second, if present, is
        // the refusal: "denied" marks the entry failed but does not appear in the sentence.
        ScriptingHost::LoginItemOutcome outcome;
        bool requested;
        bool recordedSuccess;
        QString sentence;
    };
    // The third case passes the integer 1, which is taken as true.
    const Case cases[] = {
        {ScriptValue::fromBoolean(false), {QStringLiteral("Not registered"), std::nullopt}, false, true,
            QStringLiteral("Launch at login set to false. macOS status: Not registered.")},
        {ScriptValue::fromBoolean(true), {QStringLiteral("Enabled"), std::nullopt}, true, true,
            QStringLiteral("Launch at login set to true. macOS status: Enabled.")},
        // The desktop refused: the script sees no error, the history marks the entry failed.
        {ScriptValue::fromInteger(1),
            {QStringLiteral("Requires approval in System Settings"), QStringLiteral("denied")}, true, false,
            QStringLiteral(
                "Launch at login set to true. macOS status: Requires approval in System Settings.")},
    };
    for (const Case& c : cases) {
        host.loginOutcome = c.outcome;
        const QDBusMessage reply = set(property, c.value);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.sentence.toStdString();
        EXPECT_EQ(host.loginRequested, c.requested);
        // Reading gives back the wish and not the desktop's status: after the refusal in the third
        // case it is still true.
        EXPECT_EQ(resultOf(get(property)).boolean, c.requested);
        ASSERT_FALSE(entries().isEmpty());
        EXPECT_EQ(entries()[0].command, QStringLiteral("set launchAtLogin"));
        EXPECT_EQ(entries()[0].success, c.recordedSuccess);
        EXPECT_EQ(entries()[0].result, c.sentence);
    }
    // The loop ended with the wish at true, so a text wrongly read as false would show up below.
    const QDBusMessage refused = set(property, text(QStringLiteral("yes")));
    EXPECT_EQ(refused.errorName(), ScriptingBus::errorName(-1700));
    EXPECT_TRUE(host.loginRequested) << "a value that is no boolean changes nothing";
}

// The number is 1102, the same as before launch; only the message tells the missing dock manager
// from the missing application.
TEST_F(ApplicationCommandsTest, PanelCommandsReportAMissingDockManager)
{
    host.hasDockManager = false;
    startBus();
    const QDBusMessage reply = command(QStringLiteral("show mini docks"));
    EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(1102));
    EXPECT_EQ(
        reply.errorMessage(), QStringLiteral("Show mini docks failed because DockManager is unavailable."));
}

TEST_F(ApplicationCommandsTest, AppVersionLines)
{
    startBus();
    const auto flag = [](bool value) { return ScriptValue::fromBoolean(value); };
    EXPECT_EQ(textOf(command(QStringLiteral("app version"))), QStringLiteral("Lumarel 2.4 (311)"));
    // The empty braces stand for the direct parameter, which this command does not need. Each flag
    // that is true adds a line of its own after the first.
    EXPECT_EQ(textOf(command(QStringLiteral("app version"), {},
                  {{QStringLiteral("includeVantrelVersion"), flag(true)},
                      {QStringLiteral("includeVosquinVersion"), flag(true)}})),
        QStringLiteral("Lumarel 2.4 (311)\nVantrel 1.0.0\nVosquin 1.0 (7)"));
    // Integer 0 counts as false, and the text "yes" is not taken as true. Neither is an error, so
    // just the first line remains.
    EXPECT_EQ(textOf(command(QStringLiteral("app version"), {},
                  {{QStringLiteral("includeVantrelVersion"), ScriptValue::fromInteger(0)},
                      {QStringLiteral("includeVosquinVersion"), text(QStringLiteral("yes"))}})),
        QStringLiteral("Lumarel 2.4 (311)"));
    // Without a build number the brackets stay and hold "Unknown".
    host.appVersion.build.reset();
    EXPECT_EQ(textOf(command(QStringLiteral("app version"))), QStringLiteral("Lumarel 2.4 (Unknown)"));
}

// The query must skip the entry it makes for itself, or it would describe itself each time. On an
// empty history it therefore answers that nothing was received.
TEST_F(ApplicationCommandsTest, LastCommandDescribesTheOneBefore)
{
    startBus();
    EXPECT_EQ(textOf(command(QStringLiteral("last AppleScript command"))),
        QStringLiteral("No AppleScript command received."));
    command(QStringLiteral("ping"));
    EXPECT_TRUE(
        textOf(command(QStringLiteral("last AppleScript command")))
            .startsWith(QLatin1String("Command: ping\nStatus: Success\nResult: Lumarel is responding.\n")));
    // The query is recorded like other commands, so a second one in a row describes the first and
    // no longer the ping.
    EXPECT_TRUE(textOf(command(QStringLiteral("last AppleScript command")))
                    .startsWith(QLatin1String("Command: last AppleScript command\nStatus: Success\n")));
}

// The override is taken as a whole or not at all. Three valid values without the fourth are
// refused, and the settings stay without an override.
TEST_F(ApplicationCommandsTest, AccessibilityOverrideNeedsAllFourBooleans)
{
    startBus();
    // The integer 1 stands for true here, as it does for launch at login; speakOnHover is left
    // out.
    const QList<QPair<QString, ScriptValue>> three {
        {QStringLiteral("overrideEnabled"), ScriptValue::fromBoolean(true)},
        {QStringLiteral("accessibilityIconSize"), ScriptValue::fromBoolean(true)},
        {QStringLiteral("accessibilityLabels"), ScriptValue::fromInteger(1)}};
    const QDBusMessage missing = command(QStringLiteral("set accessibility override"), {}, three);
    EXPECT_EQ(missing.errorName(), ScriptingBus::errorName(1105));
    EXPECT_FALSE(store->settings().accessibilityOverride.has_value());

    QList<QPair<QString, ScriptValue>> four = three;
    // The value is false, which still counts as given: what matters is that the parameter is
    // present, not that it is true.
    four.append({QStringLiteral("speakOnHover"), ScriptValue::fromBoolean(false)});
    EXPECT_EQ(textOf(command(QStringLiteral("set accessibility override"), {}, four)),
        QStringLiteral("Accessibility override enabled."));
    ASSERT_TRUE(store->settings().accessibilityOverride.has_value());
    const AccessibilityOverrideSettings& set = *store->settings().accessibilityOverride;
    EXPECT_TRUE(set.isEnabled);
    EXPECT_TRUE(set.usesAccessibilityIconSize);
    EXPECT_TRUE(set.usesAccessibilityLabels);
    EXPECT_FALSE(set.speaksOnHover);
    EXPECT_FALSE(store->hasPendingSave()) << "saved at once";
}

// Whatever form the reference takes, it must lead to one Mini-Dock. Otherwise the command fails
// with 1112 and posts no notification.
TEST_F(ApplicationCommandsTest, SelectResolvesMiniDocksAsWritten)
{
    startBus();
    QList<QVariantMap> posted;
    // Selecting reaches the settings window as a notification, so the test listens for it and
    // keeps what was posted.
    notifications.observe(AutomationBackEnd::selectMiniDockNotification, &notifications,
        [&](const QVariantMap& info) { posted.append(info); });
    struct Case
    {
        const char* what;
        ScriptValue reference;
        // The id that the notification and the reply must carry; nullopt where the reference leads
        // to no Mini-Dock.
        std::optional<QUuid> selected;
    };
    // Indexes run from 1 to 2, and -1 does not count from the end. Ids are compared exactly, so
    // lower case finds nothing. In the list, the text "x" is passed over and the reference after
    // it gives twin.
    const Case cases[] = {
        {"the first by index", miniDockAt(1), work.id},
        {"the second by index", miniDockAt(2), twin.id},
        {"a negative index", miniDockAt(-1), std::nullopt},
        {"an index past the end", miniDockAt(3), std::nullopt},
        {"a shared name: the first", miniDockNamed(QStringLiteral("Work")), work.id},
        {"an id", miniDockWithID(twin.id), twin.id},
        {"an id in lower case",
            element(ObjectReference::Form::id, QStringLiteral("miniDocks"),
                text(scriptIDText(twin.id).toLower())),
            std::nullopt},
        {"an id given as a number",
            element(ObjectReference::Form::id, QStringLiteral("miniDocks"), ScriptValue::fromInteger(7)),
            std::nullopt},
        {"every Mini-Dock: the first", element(ObjectReference::Form::every, QStringLiteral("miniDocks"), {}),
            work.id},
        {"a list: the first", ScriptValue::fromList({text(QStringLiteral("x")), miniDockAt(2)}), twin.id},
        {"another element",
            element(
                ObjectReference::Form::index, QStringLiteral("settingsBackups"), ScriptValue::fromInteger(1)),
            std::nullopt},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the size of 1 below counts this command's notification
        // alone.
        posted.clear();
        const QDBusMessage reply = command(QStringLiteral("select"), c.reference);
        if (!c.selected) {
            EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(1112)) << c.what;
            EXPECT_TRUE(posted.isEmpty()) << c.what;
            continue;
        }
        // The reply names the Mini-Dock by id whatever form was asked for: index 2 comes back as
        // the id of twin.
        EXPECT_EQ(resultOf(reply), miniDockWithID(*c.selected)) << c.what;
        ASSERT_EQ(posted.size(), 1) << c.what;
        EXPECT_EQ(posted[0].value(QStringLiteral("dockID")).value<QUuid>(), *c.selected) << c.what;
        // The sentence is the same for both, as they share the name; the id checks above tell
        // which one was chosen.
        EXPECT_EQ(entries().value(0).result, QStringLiteral("Selected mini dock \"Work\" in settings."))
            << c.what;
    }
    // Without a direct parameter, the receiver.
    EXPECT_EQ(resultOf(command(QStringLiteral("select"), {}, {}, miniDockAt(2))), miniDockWithID(twin.id));
}

TEST_F(ApplicationCommandsTest, BackupsAreCreatedAndRevertedByReference)
{
    startBus();
    // A reason of nothing but spaces is trimmed to an empty one and gets 2923. The number 4 below
    // is not turned into text and gets 2922, so the two mistakes can be told apart.
    const QDBusMessage blank = command(
        QStringLiteral("backup settings"), {}, {{QStringLiteral("reason"), text(QStringLiteral("   "))}});
    EXPECT_EQ(blank.errorName(), ScriptingBus::errorName(2923));
    EXPECT_EQ(
        blank.errorMessage(), QStringLiteral("Settings backup failed because the reason must not be empty."));
    const QDBusMessage number = command(
        QStringLiteral("backup settings"), {}, {{QStringLiteral("reason"), ScriptValue::fromInteger(4)}});
    EXPECT_EQ(number.errorName(), ScriptingBus::errorName(2922));

    // The spaces around the reason are cut off before it is stored, so the backup holds "before
    // the trip".
    const ScriptValue backup = resultOf(command(QStringLiteral("backup settings"), {},
        {{QStringLiteral("reason"), text(QStringLiteral("  before the trip "))}}));
    ASSERT_TRUE(backup.isReference());
    EXPECT_EQ(backup.reference->key, QStringLiteral("settingsBackups"));
    // The reference carries the backup's id, which is also the key for looking it up in the back
    // end.
    const QString backupID = backup.reference->data.text;
    const std::optional<SettingsBackupInfo> info = service->backEnd().settingsBackupInfo(backupID);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isProtected);
    EXPECT_EQ(info->reason, QStringLiteral("before the trip"));
    EXPECT_EQ(entries().value(0).result,
        QStringLiteral("Settings backup created: ") + info->name + QStringLiteral("."));

    // A reference that names no backup changes nothing.
    store->deleteMiniDock(twin.id);
    // Writes out the deletion. The settings now hold one Mini-Dock and the backup two, so a revert
    // can be told from one that did nothing.
    store->flush();
    const QDBusMessage unknown = command(QStringLiteral("revert settings backup"),
        element(ObjectReference::Form::id, QStringLiteral("settingsBackups"),
            text(QStringLiteral("nothing.json"))));
    EXPECT_EQ(unknown.errorName(), ScriptingBus::errorName(2912));
    EXPECT_EQ(store->settings().docks.size(), 1);

    // The reference returned by the backup command is passed back as it came, and the revert
    // answers with the same one.
    EXPECT_EQ(resultOf(command(QStringLiteral("revert settings backup"), backup)), backup);
    EXPECT_EQ(store->settings().docks.size(), 2) << "the backup held both Mini-Docks";
    EXPECT_EQ(entries().value(0).result,
        QStringLiteral("Settings reverted to backup \"") + info->name + QStringLiteral("\"."));
}

// A result must go to the entry of the command that produced it. Picking some other entry that is
// still pending would give "add path" the result of a command it has nothing to do with.
TEST_F(ApplicationCommandsTest, ACompletionNeverLandsOnAnotherCommandsEntry)
{
    startBus();
    // A command of long ago, still pending.
    const std::optional<QUuid> old = history->beginCommand(QStringLiteral("add path"));
    ASSERT_TRUE(old);
    // 200 lies outside the range of 24 through 80, so this command is completed as a failure while
    // the old one is still pending.
    const QDBusMessage refused
        = set(propertyOf(QStringLiteral("iconSize"), miniDockAt(1)), ScriptValue::fromInteger(200));
    EXPECT_EQ(refused.errorName(), ScriptingBus::errorName(1755));
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("Icon size must be from 24 through 80."));
    EXPECT_EQ(textOf(command(QStringLiteral("ping"))), QStringLiteral("Lumarel is responding."));

    // Three entries, newest first: the ping at 0, the refused set at 1 and the old command at 2.
    const auto recorded = entries();
    ASSERT_EQ(recorded.size(), 3);
    EXPECT_EQ(recorded[1].command, QStringLiteral("set iconSize"));
    EXPECT_EQ(recorded[1].success, false);
    EXPECT_EQ(recorded[1].result, QStringLiteral("Icon size must be from 24 through 80."));
    EXPECT_EQ(recorded[2].id, *old);
    EXPECT_FALSE(recorded[2].success.has_value()) << "the old command's entry is left alone";
}

} // namespace

} // namespace lumarel

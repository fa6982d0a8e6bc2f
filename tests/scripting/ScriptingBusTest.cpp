/*
 * Calls the scripting server over a real D-Bus session bus and checks its replies, its errors and
 * the command history. Requests go out through the fixture's client connection, reach the bus
 * object and from there the scripting service, which acts on the fake host. Some tests hold
 * requests back, by an open dialog or a service not yet attached, and others send large numbers of
 * malformed calls to see that the server keeps answering. Tests that need a configuration call
 * useSettings before startBus.
 */
#include "scripting/ScriptingFixture.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace lumarel {

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ScriptingBusTest : public ScriptingFixture
{ };

TEST_F(ScriptingBusTest, PingAnswersAndIsRecorded)
{
    useSettings(makeSettings({makeMiniDock(QStringLiteral("Work"))}));
    startBus();
    EXPECT_EQ(textOf(command(QStringLiteral("ping"))), QStringLiteral("Lumarel is responding."));
    const auto recorded = entries();
    // The entry is read by index below, so a wrong count must stop the test first.
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].command, QStringLiteral("ping"));
    EXPECT_EQ(recorded[0].success, true);
    EXPECT_EQ(recorded[0].result, QStringLiteral("Lumarel is responding."));
}

TEST_F(ScriptingBusTest, ValuesComeBackAsSent)
{
    startBus();
    ScriptValue record;
    record.type = ScriptValue::Type::record;
    record.record = {{QStringLiteral("count"), ScriptValue::fromInteger(-3)},
        {QStringLiteral("name"), text(QStringLiteral("Ünïcode ✓"))}};
    ScriptValue file;
    file.type = ScriptValue::Type::file;
    file.text = QStringLiteral("/home/user/Documents");
    ScriptValue date;
    date.type = ScriptValue::Type::date;
    date.date = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), QTimeZone::utc());
    ScriptValue enumeration;
    enumeration.type = ScriptValue::Type::enumeration;
    enumeration.text = QStringLiteral("left");
    // Picked for the edges of the wire format: a missing value, empty text, the smallest 64-bit
    // integer, false, an empty list, a list within a list, and a record inside a list next to a
    // record on its own. 0.25 is exact in binary, so the reals can be compared for equality.
    const ScriptValue values[] = {
        ScriptValue::missingValue(),
        text(QString()),
        ScriptValue::fromInteger(std::numeric_limits<qint64>::min()),
        ScriptValue::fromReal(0.25),
        ScriptValue::fromBoolean(false),
        ScriptValue::fromList({}),
        ScriptValue::fromList({ScriptValue::fromList({text(QStringLiteral("deep"))}), record}),
        record,
        file,
        date,
        enumeration,
    };
    // A plain value is its own value.
    for (const ScriptValue& value : values)
        EXPECT_EQ(resultOf(get(value)), value) << ScriptValueCodec::encode(value).toString().toStdString();
}

TEST_F(ScriptingBusTest, ObjectsAreAnsweredByUniqueIDInsideTheirContainer)
{
    const DockItem inner
        = makeItem(DockItemKind::file, QStringLiteral("Notes"), QStringLiteral("/tmp/notes"));
    const DockItem folder = makeFolder(QStringLiteral("Tools"), {inner});
    const LumarelConfig work = makeMiniDock(QStringLiteral("Work"), ScreenEdge::left, {folder});
    useSettings(makeSettings({work}));
    startBus();
    // Asked for by index, answered by id: the reply names the same mini dock in a form that does
    // not depend on its place.
    EXPECT_EQ(resultOf(get(miniDockAt(1))), miniDockWithID(work.id));
    // The item "Notes" inside the first item of the mini dock "Work", so three levels are named in
    // two different ways.
    const ScriptValue byName
        = element(ObjectReference::Form::name, QStringLiteral("dockItems"), text(QStringLiteral("Notes")),
            element(ObjectReference::Form::index, QStringLiteral("dockItems"), ScriptValue::fromInteger(1),
                miniDockNamed(QStringLiteral("Work"))));
    // The whole chain comes back as ids, not just the last step: the item in its folder in its
    // mini dock.
    EXPECT_EQ(resultOf(get(byName)), itemWithID(inner.id, itemWithID(folder.id, miniDockWithID(work.id))));
    // Asking for a property gives its value rather than a reference to it.
    EXPECT_EQ(resultOf(get(propertyOf(QStringLiteral("name"), byName))), text(QStringLiteral("Notes")));
    // A name that matches no mini dock is answered with an error reply instead of a missing value.
    const QDBusMessage gone = get(miniDockNamed(QStringLiteral("Home")));
    EXPECT_EQ(gone.errorName(), QStringLiteral("com.orlendt.lumarel.Scripting.Error.M1728"));
}

TEST_F(ScriptingBusTest, ErrorsCarryTheCommandsNumberAndMessage)
{
    useSettings(makeSettings({makeMiniDock(QStringLiteral("Work"))}));
    startBus();
    // Here the command itself is known and only its target cannot be found, so the error is the
    // command's own. The unknown command below gets a general one that quotes its name.
    const QDBusMessage unresolved
        = command(QStringLiteral("select"), miniDockNamed(QStringLiteral("Nowhere")));
    EXPECT_EQ(unresolved.errorName(), QStringLiteral("com.orlendt.lumarel.Scripting.Error.N1112"));
    EXPECT_EQ(unresolved.errorMessage(),
        QStringLiteral("Select mini dock failed because the target mini dock could not be resolved."));
    const QDBusMessage unknown = command(QStringLiteral("fly"));
    EXPECT_EQ(unknown.errorName(), QStringLiteral("com.orlendt.lumarel.Scripting.Error.M1708"));
    EXPECT_EQ(unknown.errorMessage(), QStringLiteral("Lumarel doesn't understand the \"fly\" message."));
}

TEST_F(ScriptingBusTest, RequestsWaitWhileAModalDialogIsOpen)
{
    startBus();
    host.modal = true;
    // Sent without waiting, because the reply cannot come until the dialog is closed further down.
    QDBusPendingCall pending = client.asyncCall(
        methodCall(QStringLiteral("Command"), {QStringLiteral("ping"), wire({}), QVariantMap(), wire({})}),
        limitMs);
    // Waiting for the count proves the request has arrived and is being held. Without it the
    // checks below could pass merely because the call was still on its way.
    ASSERT_TRUE(waitUntil([&] { return service->waitingCount() == 1; }, limitMs));
    EXPECT_FALSE(pending.isFinished());
    EXPECT_TRUE(entries().isEmpty()) << "nothing ran yet";
    // Nothing else is called to release the request: the service has to notice by itself that the
    // dialog is gone.
    host.modal = false;
    ASSERT_TRUE(waitUntil([&] { return pending.isFinished(); }, limitMs));
    EXPECT_EQ(textOf(pending.reply()), QStringLiteral("Lumarel is responding."));
}

// The shipped words are the ones scripts compile with while the program is not running: every command the
// program answers is among them.
TEST_F(ScriptingBusTest, TheTerminologyNamesEveryCommandThereIs)
{
    startBus();
    // Text that is not valid JSON ends up as an empty object here, and then the check fails for
    // each command name.
    const QJsonObject commands = QJsonDocument::fromJson(ScriptingService::terminology().toUtf8())
                                     .object()
                                     .value(QStringLiteral("commands"))
                                     .toObject();
    // The check goes one way: words in the terminology that have no command behind them are not
    // reported.
    for (const QString& name : service->commands().commandNames())
        EXPECT_TRUE(commands.contains(name)) << name.toStdString();
}

TEST_F(ScriptingBusTest, RequestsBeforeTheServiceIsAttachedWaitForIt)
{
    // The bus object is registered and reachable, but has no service to hand requests to.
    startBus(false);
    QDBusPendingCall pending = client.asyncCall(
        methodCall(QStringLiteral("Command"), {QStringLiteral("ping"), wire({}), QVariantMap(), wire({})}),
        limitMs);
    // The terminology needs no service: once it is answered, the earlier call has reached the main thread's
    // queue or is about to.
    const QDBusMessage terminology = callAndWait(methodCall(QStringLiteral("Terminology"), {}));
    ASSERT_EQ(terminology.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(terminology.arguments().value(0).toString().contains(QLatin1String("\"ping\"")));
    // The ping must still be open, neither answered nor refused, until the service is attached on
    // the next line.
    EXPECT_FALSE(pending.isFinished());
    scriptingBus->setService(service.get());
    ASSERT_TRUE(waitUntil([&] { return pending.isFinished(); }, limitMs));
    EXPECT_EQ(textOf(pending.reply()), QStringLiteral("Lumarel is responding."));
}

// Arguments of every shape a sender may try instead of a tagged value.
QList<QVariant> malformedValues()
{
    // Eight values in all. Each is wrapped in a D-Bus variant, so it is the content that is wrong
    // and not the type of the argument.
    QList<QVariant> values;
    values.append(QVariant::fromValue(QDBusVariant(QStringLiteral("not tagged"))));
    values.append(QVariant::fromValue(QDBusVariant(qlonglong(7))));
    values.append(QVariant::fromValue(QDBusVariant(QStringList {QStringLiteral("text")})));
    // The length is given because the first byte is zero and would otherwise end the text at once.
    values.append(QVariant::fromValue(QDBusVariant(QByteArray("\x00\xff", 2))));
    {
        // The outer pair has the right shape, but its data is a sentence instead of the four parts
        // of a reference.
        QDBusArgument argument;
        argument.beginStructure();
        argument << QStringLiteral("reference") << QDBusVariant(QStringLiteral("mini dock 1"));
        argument.endStructure();
        values.append(QVariant::fromValue(QDBusVariant(QVariant::fromValue(argument))));
    }
    {
        // One step further than the value above: form, key, data and container are all there, but
        // the last two are bare strings without a type tag.
        QDBusArgument argument;
        argument.beginStructure();
        argument << QStringLiteral("reference");
        QDBusArgument inner;
        inner.beginStructure();
        inner << QStringLiteral("index") << QStringLiteral("miniDocks")
              << QDBusVariant(QStringLiteral("first")) << QDBusVariant(QString());
        inner.endStructure();
        argument << QDBusVariant(QVariant::fromValue(inner));
        argument.endStructure();
        values.append(QVariant::fromValue(QDBusVariant(QVariant::fromValue(argument))));
    }
    {
        // A map with integer keys, which are not the names a record needs. An entry has to be
        // opened and closed within the map for the argument to be well formed.
        QDBusArgument argument;
        argument.beginMap(QMetaType::fromType<int>(), QMetaType::fromType<QString>());
        argument.beginMapEntry();
        argument << 1 << QStringLiteral("x");
        argument.endMapEntry();
        argument.endMap();
        values.append(QVariant::fromValue(QDBusVariant(QVariant::fromValue(argument))));
    }
    {
        // As deep as the bus lets a message be, with nothing valid at the bottom.
        QVariant deep = QVariant::fromValue(QDBusVariant(QStringLiteral("bottom")));
        // Each round puts a "list" pair around the previous value, which gives 25 structures
        // inside one another. The cast takes the value out as a D-Bus variant so that it is
        // written as one.
        for (int i = 0; i < 25; ++i) {
            QDBusArgument argument;
            argument.beginStructure();
            argument << QStringLiteral("list") << qvariant_cast<QDBusVariant>(deep);
            argument.endStructure();
            deep = QVariant::fromValue(QDBusVariant(QVariant::fromValue(argument)));
        }
        values.append(deep);
    }
    return values;
}

TEST_F(ScriptingBusTest, TenThousandMalformedCallsLeaveTheProgramResponsiveAndTheSettingsUntouched)
{
    SettingsStore& settings = useSettings(makeSettings({makeMiniDock(QStringLiteral("Work"), ScreenEdge::left,
        {makeItem(DockItemKind::url, QStringLiteral("Site"), QStringLiteral("https://example.org"))})}));
    startBus();
    // Taken before the flood, in memory here and as file bytes below, so that a change to either
    // one shows up.
    const AppSettings before = settings.settings();
    QFile file(settings.settingsFileURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytesBefore = file.readAll();
    // Closed because the same object is opened again at the end, and that second reading must
    // start at the beginning.
    file.close();

    const QList<QVariant> malformed = malformedValues();
    const QString methods[] = {QStringLiteral("Command"), QStringLiteral("Get"), QStringLiteral("Set"),
        QStringLiteral("Count"), QStringLiteral("Exists"), QStringLiteral("Remove")};
    // Sent as 20 batches of 500, each answered in full before the next, so the time limit applies
    // to a batch and not to the whole run.
    constexpr int total = 10000;
    constexpr int batch = 500;
    int refused = 0, other = 0;
    for (int start = 0; start < total; start += batch) {
        QList<QDBusPendingCall> calls;
        for (int i = start; i < start + batch; ++i) {
            // The value changes with each call and the method after every eight, so all 48 pairs
            // come up in 48 calls. Call 13, for example, takes value 5 with method 1, which is
            // "Get".
            const QVariant& bad = malformed[i % malformed.size()];
            const QString& method = methods[(i / malformed.size()) % std::size(methods)];
            QVariantList arguments;
            // Command carries the bad value as direct parameter, as named argument and as
            // receiver; Set carries it as both target and value.
            if (method == QLatin1String("Command"))
                arguments = {QStringLiteral("select"), bad, QVariantMap {{QStringLiteral("to"), bad}}, bad};
            else if (method == QLatin1String("Set"))
                arguments = {bad, bad};
            else
                arguments = {bad};
            calls.append(client.asyncCall(methodCall(method, arguments), limitMs));
        }
        ASSERT_TRUE(waitUntil(
            [&] {
                return std::all_of(
                    calls.begin(), calls.end(), [](const QDBusPendingCall& c) { return c.isFinished(); });
            },
            limitMs));
        for (const QDBusPendingCall& call : calls) {
            const QDBusMessage reply = call.reply();
            // Any error will not do: a timeout is an error reply too, and would hide a server that
            // has stopped answering.
            if (reply.type() == QDBusMessage::ErrorMessage
                && reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"))
                ++refused;
            else {
                ++other;
                // Only the first four unexpected replies are printed, so a general breakdown does
                // not fill the log with thousands of lines.
                if (other < 5)
                    ADD_FAILURE() << reply.errorName().toStdString() << ": "
                                  << reply.errorMessage().toStdString();
            }
        }
    }
    EXPECT_EQ(refused, total);
    EXPECT_EQ(other, 0);
    // Has to come before the ping below, which adds an entry of its own.
    EXPECT_TRUE(entries().isEmpty()) << "refused calls run no command";

    EXPECT_EQ(textOf(command(QStringLiteral("ping"))), QStringLiteral("Lumarel is responding."));
    EXPECT_EQ(settings.settings(), before);
    // The file is compared next, and a save still pending could change it after the comparison.
    EXPECT_FALSE(settings.hasPendingSave());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytesBefore);
}

// A call refused part-way through a list kept the whole message alive; after some tens of megabytes of them
// the bus stopped delivering to the program, and even Ping went unanswered for good.
TEST_F(ScriptingBusTest, RefusedCallsAreReleasedAndTheBusStaysOpen)
{
    startBus();
    // A list whose text is fine and whose last entry is a type scripts do not use: refused after the
    // reader has gone into the list and its value.
    QDBusArgument list;
    // The entries are variants, so one array can hold both a text and an object path.
    list.beginArray(QMetaType::fromType<QDBusVariant>());
    list << QDBusVariant(QString(100 * 1024, QLatin1Char('x')))
         << QDBusVariant(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/refused"))));
    list.endArray();
    QDBusArgument tagged;
    tagged.beginStructure();
    tagged << QStringLiteral("list") << QDBusVariant(QVariant::fromValue(list));
    tagged.endStructure();
    const QVariant refusedValue = QVariant::fromValue(QDBusVariant(QVariant::fromValue(tagged)));

    // 1,000 calls of 100 KB each: more than the bus keeps for a connection that does not release them.
    constexpr int total = 1000;
    // Each batch puts about 5 MB in flight (50 times 102,400 characters), and 20 batches make
    // about 100 MB. Because a batch is finished before the next begins, only messages that are
    // never released can add up.
    constexpr int batch = 50;
    int refused = 0;
    for (int start = 0; start < total; start += batch) {
        QList<QDBusPendingCall> calls;
        for (int i = 0; i < batch; ++i)
            calls.append(client.asyncCall(methodCall(QStringLiteral("Get"), {refusedValue}), limitMs));
        ASSERT_TRUE(waitUntil(
            [&] {
                return std::all_of(
                    calls.begin(), calls.end(), [](const QDBusPendingCall& c) { return c.isFinished(); });
            },
            limitMs))
            << "the program stopped answering after " << start << " refused calls";
        // The comparison counts as 1 or 0, so this adds up the refusals over all batches so far.
        for (const QDBusPendingCall& call : calls)
            refused += call.reply().errorName() == QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
        // The count runs on across batches: after the third, start is 100 and 150 refusals are
        // expected. The test ends at the first batch that falls short.
        ASSERT_EQ(refused, start + batch)
            << "a call was not refused: " << std::as_const(calls).last().reply().errorMessage().toStdString();
    }
    // An ordinary call must still get through once the refused ones are done with.
    EXPECT_EQ(textOf(command(QStringLiteral("ping"))), QStringLiteral("Lumarel is responding."));
}

TEST_F(ScriptingBusTest, CallsOfAnotherShapeNeverReachTheServer)
{
    startBus();
    // Two arguments, a number and a text, where the other tests send Command a name, a tagged
    // value, a map and another tagged value.
    const QDBusMessage wrongTypes
        = callAndWait(methodCall(QStringLiteral("Command"), {42, QStringLiteral("x")}));
    EXPECT_EQ(wrongTypes.type(), QDBusMessage::ErrorMessage);
    const QDBusMessage noSuchMethod = callAndWait(methodCall(QStringLiteral("Evaluate"), {}));
    EXPECT_EQ(noSuchMethod.type(), QDBusMessage::ErrorMessage);
    // Neither call may leave a trace in the history, which shows that no command was started.
    EXPECT_TRUE(entries().isEmpty());
}

} // namespace

} // namespace lumarel

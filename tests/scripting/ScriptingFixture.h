#pragma once

#include "applescript/AppleScriptDebugService.h"
#include "model/BuiltInContent.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "scripting/DBusValueWire.h"
#include "scripting/ScriptingBus.h"
#include "scripting/ScriptingHost.h"
#include "scripting/ScriptingService.h"
#include "store/SettingsStore.h"
#include "support/EventLoop.h"
#include "support/FakeClock.h"
#include "support/ModelBuilders.h"
#include "support/OwnDesktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lumarel {

// The application as the scripting server sees it, with what it was asked to do written down.
class FakeScriptingHost final : public ScriptingHost
{
public:
    bool isLaunched() const override { return launched; }
    // Null until useSettings has been called.
    SettingsStore* settingsStore() const override { return store; }
    void activateApplication() override { ++activations; }
    bool hasSettingsWindow() const override { return settingsWindow; }
    void showSettingsWindow() override
    {
        ++windowShows;
        windowOpen = true;
    }
    void setStatusColumnVisible(bool visible) override { statusColumn = visible; }
    Outcome showMiniDocks() override { return panels(QStringLiteral("show mini docks"), true); }
    Outcome hideMiniDocks() override { return panels(QStringLiteral("hide mini docks"), false); }
    bool revealFolder(const QString& path) override
    {
        revealed.append(path);
        return folderOpens;
    }
    // Gives no frame while there is no settings window, and setSettingsWindowFrame refuses under
    // the same condition and leaves the stored frame alone.
    std::optional<QRectF> settingsWindowFrame() override
    {
        if (!settingsWindow)
            return std::nullopt;
        return windowFrame;
    }
    bool setSettingsWindowFrame(const QRectF& frame) override
    {
        if (!settingsWindow)
            return false;
        windowFrame = frame;
        return true;
    }
    void openItem(const DockItem& item) override { opened.append(item); }
    bool isScriptCollectionRunning() const override { return collectionRunning; }
    // Starts nothing real. It notes the request, marks a collection as running and keeps the
    // callback, so the test decides when the run ends by calling finishCollection with the result
    // it wants.
    Result<void, Error> runScriptCollection(
        const QString& folder, bool interactive, std::function<void(const CollectionRun&)> finished) override
    {
        // A prepared failure returns before anything is recorded, so a refused start leaves
        // collectionStarts and collectionRunning as they were.
        if (collectionStartFailure)
            return *collectionStartFailure;
        collectionStarts.append({folder, interactive});
        collectionRunning = true;
        finishCollection = [this, finished](const CollectionRun& run) {
            // Cleared before the callback runs, so code that asks from within it already finds no
            // collection running.
            collectionRunning = false;
            finished(run);
        };
        return {};
    }
    Version version() const override { return appVersion; }
    QString applicationPath() const override { return QStringLiteral("/opt/lumarel/bin/lumarel"); }
    QString runLogText(RunLog log, const QString& emptyText) const override
    {
        // Any log other than the Automator one is answered from shellRuns.
        const QString& text = log == RunLog::automatorWorkflows ? automatorRuns : shellRuns;
        return text.isEmpty() ? emptyText : text;
    }
    QString diagnosticsReport(const AppSettings& settings) const override
    {
        return QStringLiteral("Report of %1 mini docks").arg(settings.docks.size());
    }
    QString scriptsDirectory() const override { return QStringLiteral("/data/Script Applets"); }
    bool launchAtLogin() const override { return loginRequested; }
    // Records what was asked for even if loginOutcome is set to a failure; the two are
    // independent, so a test can combine them as it likes.
    LoginItemOutcome setLaunchAtLogin(bool enabled) override
    {
        loginRequested = enabled;
        return loginOutcome;
    }
    QString helperVersionDescription() const override { return QStringLiteral("1.0 (7)"); }
    bool isModalDialogOpen() const override { return modal; }

    bool launched = true;
    SettingsStore* store = nullptr;
    // Set in SetUp. Showing or hiding mini docks writes to it without a check, so it must be there
    // first.
    AppleScriptDebugService* history = nullptr;
    // Whether a settings window exists at all; windowOpen tells whether showing it was requested.
    bool settingsWindow = true;
    bool windowOpen = false;
    // False makes showing and hiding mini docks fail with a message, which is still recorded in
    // the history.
    bool hasDockManager = true;
    bool modal = false;
    bool collectionRunning = false;
    // While set, each start of a collection fails with this error.
    std::optional<Error> collectionStartFailure;
    // The folder and the interactive flag of each accepted start, in order.
    QList<QPair<QString, bool>> collectionStarts;
    std::function<void(const CollectionRun&)> finishCollection; // ends the collection last started
    int activations = 0;
    int windowShows = 0;
    // Empty until the first request, so a test can tell "never asked" from "asked to hide".
    std::optional<bool> statusColumn;
    // Stays empty when the request failed for want of a dock manager.
    std::optional<bool> panelsShown;
    QList<DockItem> opened;
    QStringList revealed;
    bool folderOpens = true;
    QRectF windowFrame {100, 200, 1041, 657};
    Version appVersion {QStringLiteral("2.4"), QStringLiteral("311")};
    QString automatorRuns;
    QString shellRuns;
    bool loginRequested = true;
    LoginItemOutcome loginOutcome {QStringLiteral("Enabled"), std::nullopt};

private:
    // As the application's own operation: an entry of its own, completed by its id.
    Outcome panels(const QString& name, bool show)
    {
        const std::optional<QUuid> id = history->beginCommand(name);
        Outcome outcome {hasDockManager,
            hasDockManager
                ? (show ? QStringLiteral("Mini docks shown.") : QStringLiteral("Mini docks hidden."))
                : (show ? QStringLiteral("Show mini docks failed because DockManager is unavailable.")
                        : QStringLiteral("Hide mini docks failed because DockManager is unavailable."))};
        if (hasDockManager)
            panelsShown = show;
        history->completeCommand(outcome.success, outcome.message, id);
        return outcome;
    }
};

// A store over a temporary folder, the command history in memory, and the scripting server on a session
// bus of the test's own with a client connection to call it.
class ScriptingFixture : public ::testing::Test
{
protected:
    // An upper bound of one minute, not a delay: a wait ends as soon as its condition holds.
    static constexpr int limitMs = 60000;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Fixed answers for browser, mail program, files and own path keep the built-in content
        // the same on every machine the tests run on.
        BuiltInContent::Environment environment;
        environment.defaultBrowserApplication = [] { return std::optional<QString>(); };
        environment.defaultMailApplication = [] { return std::optional<QString>(); };
        environment.fileExists = [](const QString&) { return false; };
        environment.ownApplicationPath = [] { return QStringLiteral("/opt/lumarel/bin/lumarel"); };
        BuiltInContent::setEnvironmentForTesting(environment);

        // The order matters: the service takes a reference to the history, and the host a plain
        // pointer, so the history must exist before both.
        history = std::make_unique<AppleScriptDebugService>(m_defaults, m_clock);
        host.history = history.get();
        service = std::make_unique<ScriptingService>(host, *history, notifications);
    }

    void TearDown() override
    {
        // Goes first because the bus object was given a plain pointer to the service, which is
        // destroyed below. The connections are closed before the daemon behind them is stopped.
        scriptingBus.reset();
        if (m_busStarted) {
            QDBusConnection::disconnectFromBus(clientName);
            QDBusConnection::disconnectFromBus(serverName);
            stopOwnProcess(m_daemon);
        }
        service.reset();
        store.reset();
        // The replacement is static and would otherwise stay in force for later tests in the same
        // process.
        BuiltInContent::setEnvironmentForTesting(std::nullopt);
    }

    // A store that starts from these settings, nothing pending.
    SettingsStore& useSettings(const AppSettings& settings)
    {
        // Calling this again replaces the store, so a reference returned earlier is no longer
        // valid.
        store = std::make_unique<SettingsStore>(SettingsStore::Options {
            dataFolder(), &m_defaults, &m_clock, QStringLiteral("/opt/lumarel/bin/lumarel")});
        store->setSettings(settings);
        // Writes the settings out now, so a test can compare the file and take any later pending
        // save as caused by its own calls.
        store->flush();
        // The service was built before the store, so it can only get at it through the host.
        host.store = store.get();
        return *store;
    }

    // The server on a bus of the test's own; `attach` false leaves the service unattached.
    void startBus(bool attach = true)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed; the test runs a session bus of its own";
        // The bus starts nothing it finds in the runner's own folders (a program installed there would
        // answer for a name the test means to leave unowned).
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Only these two entries are replaced; the rest of the runner's environment is passed on
        // to the daemon.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("bus-data")));
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), m_dir.filePath(QStringLiteral("bus-data")));
        m_daemon.setProcessEnvironment(environment);
        const std::optional<QString> address = startOwnSessionBus(m_daemon, limitMs);
        ASSERT_TRUE(address) << "the session bus did not start";
        // Tells TearDown that there are connections to close and a daemon to stop; tests that
        // never start a bus skip that part.
        m_busStarted = true;
        busAddress = *address;
        QDBusConnection server = QDBusConnection::connectToBus(*address, serverName);
        ASSERT_TRUE(server.isConnected());
        scriptingBus = std::make_unique<ScriptingBus>(server);
        // The object is registered before the service name, so whoever finds the name on the bus
        // also finds the object behind it.
        ASSERT_TRUE(scriptingBus->registerObject());
        ASSERT_TRUE(server.registerService(QStringLiteral("com.orlendt.lumarel")));
        if (attach)
            scriptingBus->setService(service.get());
        // A second connection to the same bus, so calls really travel through the daemon although
        // both ends live in this process.
        client = QDBusConnection::connectToBus(*address, clientName);
        ASSERT_TRUE(client.isConnected());
    }

    static QDBusMessage methodCall(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("com.orlendt.lumarel"),
            ScriptingBus::objectPath, ScriptingBus::interfaceName, method);
        message.setArguments(arguments);
        return message;
    }

    QDBusMessage callAndWait(const QDBusMessage& message)
    {
        // Sent asynchronously because the server answers from this same process: a blocking call
        // would keep it from handling the request it is waiting for.
        QDBusPendingCall pending = client.asyncCall(message, limitMs);
        EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }, limitMs));
        return pending.reply();
    }

    static QVariant wire(const ScriptValue& value)
    {
        return QVariant::fromValue(DBusValueWire::encode(value));
    }

    // Sends all four arguments in any case. Parts left out travel as default values, so the
    // signature of the call stays the same. If a name occurs twice in the arguments, the later
    // value replaces the earlier one.
    QDBusMessage command(const QString& name, const ScriptValue& direct = {},
        const QList<QPair<QString, ScriptValue>>& arguments = {}, const ScriptValue& receivers = {})
    {
        QVariantMap map;
        for (const auto& argument : arguments)
            map.insert(argument.first, wire(argument.second));
        return callAndWait(methodCall(QStringLiteral("Command"), {name, wire(direct), map, wire(receivers)}));
    }
    QDBusMessage get(const ScriptValue& spec)
    {
        return callAndWait(methodCall(QStringLiteral("Get"), {wire(spec)}));
    }
    QDBusMessage set(const ScriptValue& spec, const ScriptValue& value)
    {
        return callAndWait(methodCall(QStringLiteral("Set"), {wire(spec), wire(value)}));
    }

    // The value a reply carries.
    static ScriptValue resultOf(const QDBusMessage& reply)
    {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << reply.errorName().toStdString() << ": " << reply.errorMessage().toStdString();
        // The expectation above has already reported the failure; returning an empty value here
        // keeps the decoding below from reading an argument that is not there.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        Result<ScriptValue> value = DBusValueWire::decode(reply.arguments().constFirst());
        EXPECT_TRUE(value.ok()) << (value ? std::string() : value.error().toStdString());
        return value ? *value : ScriptValue {};
    }
    // Reads the text field whatever the type is, so a value of a type that does not use it has to
    // be checked with resultOf instead.
    static QString textOf(const QDBusMessage& reply) { return resultOf(reply).text; }

    // ---- References as scripts write them

    static ScriptValue text(const QString& value) { return ScriptValue::fromText(value); }
    // A container that is not a reference, such as the default one, becomes null, which puts the
    // element directly in the application.
    static ScriptValue element(ObjectReference::Form form, const QString& key, const ScriptValue& data,
        const ScriptValue& container = {})
    {
        return ScriptValue::fromReference(
            ObjectReference::make(form, key, data, container.isReference() ? container.reference : nullptr));
    }
    // Counts from 1, so miniDockAt(1) is the first mini dock.
    static ScriptValue miniDockAt(qint64 index)
    {
        return element(
            ObjectReference::Form::index, QStringLiteral("miniDocks"), ScriptValue::fromInteger(index));
    }
    static ScriptValue miniDockNamed(const QString& name)
    {
        return element(ObjectReference::Form::name, QStringLiteral("miniDocks"), text(name));
    }
    static ScriptValue miniDockWithID(const QUuid& id)
    {
        return element(ObjectReference::Form::id, QStringLiteral("miniDocks"), text(scriptIDText(id)));
    }
    static ScriptValue itemWithID(const QUuid& id, const ScriptValue& container)
    {
        return element(
            ObjectReference::Form::id, QStringLiteral("dockItems"), text(scriptIDText(id)), container);
    }
    // The property's name travels as the key, so the data is left at its default.
    static ScriptValue propertyOf(const QString& key, const ScriptValue& container)
    {
        return element(ObjectReference::Form::property, key, {}, container);
    }

    QList<AppleScriptDebugService::HistoryEntry> entries() const { return history->loadHistory(); }

    QString dataFolder() const { return m_dir.path() + QStringLiteral("/Lumarel"); }

    // The two names must differ: Qt returns the existing connection when a name is used twice, and
    // the client would then be the server. TearDown closes the connections by the same names.
    static inline const QString serverName = QStringLiteral("lumarel-scripting-server");
    static inline const QString clientName = QStringLiteral("lumarel-scripting-client");

    // Declared first and therefore destroyed last, so the folder is removed only after the members
    // that may use it are gone.
    QTemporaryDir m_dir;
    UserDefaults m_defaults {QString()};
    FakeClock m_clock;
    NotificationCenter notifications;
    FakeScriptingHost host;
    std::unique_ptr<AppleScriptDebugService> history;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<ScriptingService> service;
    std::unique_ptr<ScriptingBus> scriptingBus;
    // A placeholder, since QDBusConnection has no default constructor; startBus replaces it with
    // the real connection.
    QDBusConnection client {QString()};
    QString busAddress;
    QProcess m_daemon;
    bool m_busStarted = false;
};

} // namespace lumarel

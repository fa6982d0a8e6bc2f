#include "applescript/ScriptCollectionHostError.h"
#include "scripting/ScriptingFixture.h"
#include "vantrel/ScriptCollectionRunner.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace lumarel {

namespace {

using CollectionReport = ScriptingHost::CollectionReport;

// An error that stops a collection and the number a script sees for it.
struct ErrorKind
{
    Error error;
    int number;
};

// The number follows the error's kind, whatever its message says.
std::vector<ErrorKind> errorKinds()
{
    return {
        {ScriptCollectionHostError::make(ScriptCollectionHostError::alreadyRunning), 2805},
        {vantrel::ScriptCollectionRunnerError::make(vantrel::ScriptCollectionRunnerError::noSupportedScripts),
            2804},
        {Error {QStringLiteral("Lumarel.ScriptExecutorError"), 2,
             QStringLiteral("The helper could not be started.")},
            2806},
        // Another kind that happens to read like a busy runner is still another kind.
        {Error {QStringLiteral("Lumarel.Elsewhere"), 0,
             QStringLiteral("Another script collection is already running.")},
            2806},
    };
}

// Running a folder's scripts through the host's collection runner, unattended or in the window.
class ExecuteScriptsTest : public ScriptingFixture
{
protected:
    void SetUp() override
    {
        ScriptingFixture::SetUp();
        useSettings(makeSettings({makeMiniDock(QStringLiteral("Work"), ScreenEdge::left)}));
        scripts = m_dir.filePath(QStringLiteral("scripts"));
        QDir().mkpath(scripts);
        writeFile(scripts + QStringLiteral("/1-first.applescript"));
        writeFile(scripts + QStringLiteral("/2-second.applescript"));
    }
    static void writeFile(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("return 1\n");
    }
    QDBusPendingCall startAutomatic(const ScriptValue& folder, int timeoutMs = limitMs)
    {
        QVariantMap none;
        return client.asyncCall(
            methodCall(QStringLiteral("Command"),
                {QStringLiteral("execute scripts automatically"), wire(folder), none, wire({})}),
            timeoutMs);
    }
    // The newest entry of that name.
    std::optional<AppleScriptDebugService::HistoryEntry> entryNamed(const QString& name) const
    {
        for (const auto& entry : entries())
            if (entry.command == name)
                return entry;
        return std::nullopt;
    }

    QString scripts;
};

TEST_F(ExecuteScriptsTest, WhatCannotStartFailsWithItsNumberAndIsRecorded)
{
    startBus();
    if (HasFatalFailure() || IsSkipped())
        return;
    const QString notes = m_dir.filePath(QStringLiteral("notes"));
    QDir().mkpath(notes);
    writeFile(notes + QStringLiteral("/readme.txt"));
    const struct
    {
        const char* mode;
        ScriptValue direct;
        bool running;
        int number;
        QString message;
    } rows[] = {
        {"automatically", {}, false, 6,
            QStringLiteral("The direct parameter must identify a scripts directory.")},
        {"interactively", text(QStringLiteral("https://example.org/scripts")), false, 6,
            QStringLiteral("The direct parameter must identify a scripts directory.")},
        {"automatically", text(m_dir.filePath(QStringLiteral("gone"))), false, 2802,
            QStringLiteral("The specified scripts directory does not exist.")},
        {"interactively", text(scripts + QStringLiteral("/1-first.applescript")), false, 2803,
            QStringLiteral("The specified path is not a directory.")},
        {"automatically", text(notes), false, 2804,
            QStringLiteral("No supported scripts were found in the specified directory.")},
        {"interactively", text(scripts), true, 2805,
            QStringLiteral("Another script collection is already running.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        host.collectionRunning = row.running;
        const QString name = QStringLiteral("execute scripts ") + QLatin1String(row.mode);
        const QDBusMessage reply = command(name, row.direct);
        EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(row.number));
        EXPECT_EQ(reply.errorMessage(), row.message);
        const auto entry = entryNamed(name + QStringLiteral(" in"));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->success, std::optional<bool>(false));
        EXPECT_EQ(entry->result, std::optional<QString>(row.message));
    }
    EXPECT_TRUE(host.collectionStarts.isEmpty());
}

TEST_F(ExecuteScriptsTest, AnAutomaticRunAnswersWithItsSummaryWhenItEnds)
{
    startBus();
    if (HasFatalFailure() || IsSkipped())
        return;
    // A folder as a file or as a file URL in text starts the same run.
    for (const ScriptValue& folder :
        {ScriptValue {ScriptValue::Type::file, scripts}, text(QUrl::fromLocalFile(scripts).toString())}) {
        QDBusPendingCall pending = startAutomatic(folder);
        ASSERT_TRUE(waitUntil([&] { return host.collectionRunning; }, limitMs));
        EXPECT_EQ(host.collectionStarts.last(), (QPair<QString, bool> {scripts, false}));
        // The program serves other requests while the run goes on.
        EXPECT_EQ(textOf(command(QStringLiteral("ping"))), QStringLiteral("Lumarel is responding."));
        EXPECT_FALSE(pending.isFinished());
        // A second run is refused while this one runs.
        EXPECT_EQ(command(QStringLiteral("execute scripts interactively"), text(scripts)).errorName(),
            ScriptingBus::errorName(2805));

        // One script failed: the answer is still the summary; the entry is marked failed.
        host.finishCollection(CollectionReport {false, QStringLiteral("2 scripts: 1 completed, 1 failed")});
        ASSERT_TRUE(waitUntil([&] { return pending.isFinished(); }, limitMs));
        EXPECT_EQ(textOf(pending.reply()), QStringLiteral("2 scripts: 1 completed, 1 failed"));
        const auto entry = entryNamed(QStringLiteral("execute scripts automatically in"));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->success, std::optional<bool>(false));
        EXPECT_EQ(entry->result, std::optional<QString>(QStringLiteral("2 scripts: 1 completed, 1 failed")));
    }
}

// A run that stops with an error answers the number of the error's kind with its description, and its
// entry records the failure.
TEST_F(ExecuteScriptsTest, ARunThatStopsWithAnErrorAnswersTheNumberOfItsKind)
{
    startBus();
    if (HasFatalFailure() || IsSkipped())
        return;
    for (const ErrorKind& row : errorKinds()) {
        SCOPED_TRACE(row.error.message.toStdString());
        QDBusPendingCall pending = startAutomatic(text(scripts));
        ASSERT_TRUE(waitUntil([&] { return host.collectionRunning; }, limitMs));
        host.finishCollection(row.error);
        ASSERT_TRUE(waitUntil([&] { return pending.isFinished(); }, limitMs));
        EXPECT_EQ(pending.reply().errorName(), ScriptingBus::errorName(row.number));
        EXPECT_EQ(pending.reply().errorMessage(), row.error.message);
        const auto entry = entryNamed(QStringLiteral("execute scripts automatically in"));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->success, std::optional<bool>(false));
        EXPECT_EQ(entry->result, std::optional<QString>(row.error.message));
    }
}

// The caller may give up waiting; the run still records its outcome on the command's own entry.
TEST_F(ExecuteScriptsTest, ARunWhoseCallerStoppedWaitingStillRecordsItsOutcome)
{
    startBus();
    if (HasFatalFailure() || IsSkipped())
        return;
    QDBusPendingCall pending = startAutomatic(text(scripts), 200);
    ASSERT_TRUE(waitUntil([&] { return host.collectionRunning; }, limitMs));
    ASSERT_TRUE(waitUntil([&] { return pending.isFinished(); }, limitMs));
    EXPECT_EQ(pending.reply().type(), QDBusMessage::ErrorMessage); // timed out
    // Another command starts and stays pending meanwhile: the outcome must not land on it.
    const std::optional<QUuid> other = history->beginCommand(QStringLiteral("other"));
    host.finishCollection(CollectionReport {true, QStringLiteral("2 scripts: 2 completed")});
    const auto entry = entryNamed(QStringLiteral("execute scripts automatically in"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->success, std::optional<bool>(true));
    EXPECT_EQ(entry->result, std::optional<QString>(QStringLiteral("2 scripts: 2 completed")));
    const auto pendingOther = entryNamed(QStringLiteral("other"));
    ASSERT_TRUE(pendingOther);
    EXPECT_FALSE(pendingOther->success.has_value());
    EXPECT_TRUE(other.has_value());
}

TEST_F(ExecuteScriptsTest, AnInteractiveRunIsAcceptedAtOnceAndRecordsItsEndLater)
{
    startBus();
    if (HasFatalFailure() || IsSkipped())
        return;
    const QString accepted = QStringLiteral("Accepted interactive execution request for %1.").arg(scripts);
    EXPECT_EQ(textOf(command(QStringLiteral("execute scripts interactively"), text(scripts))), accepted);
    EXPECT_EQ(host.collectionStarts, (QList<QPair<QString, bool>> {{scripts, true}}));
    auto entry = entryNamed(QStringLiteral("execute scripts interactively in"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->result, std::optional<QString>(accepted));

    host.finishCollection(CollectionReport {true, QStringLiteral("2 scripts: 2 completed")});
    entry = entryNamed(QStringLiteral("execute scripts interactively in"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->success, std::optional<bool>(true));
    EXPECT_EQ(entry->result, std::optional<QString>(QStringLiteral("2 scripts: 2 completed")));

    // What the runner refuses at the start is the command's error.
    host.collectionStartFailure = ScriptCollectionHostError::make(ScriptCollectionHostError::alreadyRunning);
    EXPECT_EQ(command(QStringLiteral("execute scripts interactively"), text(scripts)).errorName(),
        ScriptingBus::errorName(2805));
}

// The host's refusal keeps its kind: the number follows the error, whatever its message says.
TEST_F(ExecuteScriptsTest, ARefusedStartAnswersTheNumberOfItsKind)
{
    startBus();
    if (HasFatalFailure() || IsSkipped())
        return;
    bool interactive = true;
    for (const ErrorKind& row : errorKinds()) {
        SCOPED_TRACE(row.error.message.toStdString());
        host.collectionStartFailure = row.error;
        // Both modes refuse alike.
        interactive = !interactive;
        const QString name = interactive ? QStringLiteral("execute scripts interactively")
                                         : QStringLiteral("execute scripts automatically");
        const QDBusMessage reply = command(name, text(scripts));
        EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(row.number));
        EXPECT_EQ(reply.errorMessage(), row.error.message);
        const auto entry = entryNamed(name + QStringLiteral(" in"));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->success, std::optional<bool>(false));
        EXPECT_EQ(entry->result, std::optional<QString>(row.error.message));
    }
    EXPECT_TRUE(host.collectionStarts.isEmpty());
}

} // namespace

} // namespace lumarel

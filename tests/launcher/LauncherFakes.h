/*
 * Stands in for the services an item launcher calls and records the requests in lists a test can
 * read afterwards. Script runs are ended by the test: an AppleScript call stays suspended until
 * its PendingRun is finished, unless an automatic outcome is set, and a shell run ends when its
 * stored completion is called. Refused shell runs and searches are recorded as well.
 * FakeLauncherServices owns one fake of each sort and hands out plain pointers to them, so it has
 * to outlive any launcher built from it.
 */
#pragma once

#include "launcher/AppleScriptCommandHistory.h"
#include "launcher/AppleScriptHistorySuppression.h"
#include "launcher/AppleScriptRunner.h"
#include "launcher/GrepSearchRunner.h"
#include "launcher/ItemLauncherServices.h"
#include "launcher/ItemServices.h"
#include "launcher/ScriptExecutionStateService.h"
#include "launcher/ShellScriptRunner.h"
#include "launcher/TextPromptPresenter.h"
#include "support/FakeDesktop.h"
#include "support/PendingAnswers.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace lumarel {

// One call to a fake runner that the test finishes when it wants to.
class PendingRun : public QObject
{
    Q_OBJECT
public:
    QString kind; // "isolated", "osascript", "file"
    QString source;
    QString displayName;
    QUrl fileURL;
    std::optional<RunOutcome> outcome;

    // Stores the outcome before the signal goes out, because a coroutine resumed by finished()
    // reads it straight away. With the two steps swapped, it could dereference an empty optional.
    void finish(RunOutcome result)
    {
        outcome = std::move(result);
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();
};

// Records every run; answers with `autoOutcome` at once when set, otherwise waits for the test.
class FakeAppleScriptRunner final : public AppleScriptRunner
{
public:
    FakeAppleScriptRunner() = default;

    QCoro::Task<RunOutcome> runIsolated(QString source, QString displayName) override
    {
        // QCoro tasks start running when they are called, so the run is in `runs` by the time the
        // caller gets the task back, even if nobody has awaited it yet.
        auto run = record(QStringLiteral("isolated"), source, displayName, {});
        co_return co_await wait(run);
    }
    QCoro::Task<RunOutcome> runWithOsascript(QString source) override
    {
        auto run = record(QStringLiteral("osascript"), source, {}, {});
        co_return co_await wait(run);
    }
    QCoro::Task<RunOutcome> runScriptFileWithOsascript(QUrl fileURL) override
    {
        auto run = record(QStringLiteral("file"), {}, {}, fileURL);
        co_return co_await wait(run);
    }

    // Read when a run begins to wait, so setting it later does not release runs that are already
    // pending; those need finish(). A run answered this way is still recorded, but its own
    // `outcome` stays empty.
    std::optional<RunOutcome> autoOutcome;
    // In order of the calls, whichever of the three methods was used; `kind` tells them apart.
    // Ownership is shared with the waiting coroutine.
    QList<std::shared_ptr<PendingRun>> runs;

private:
    std::shared_ptr<PendingRun> record(
        const QString& kind, const QString& source, const QString& displayName, const QUrl& url)
    {
        auto run = std::make_shared<PendingRun>();
        run->kind = kind;
        run->source = source;
        run->displayName = displayName;
        run->fileURL = url;
        runs.append(run);
        return run;
    }
    // Takes the pointer by value, so the coroutine's frame keeps the run alive while it is
    // suspended, even if the test clears `runs`.
    QCoro::Task<RunOutcome> wait(std::shared_ptr<PendingRun> run)
    {
        if (autoOutcome)
            co_return *autoOutcome;
        // A run that was finished before this point has already sent its signal, and waiting for
        // another would hang. Its stored outcome is returned instead.
        if (!run->outcome)
            co_await qCoro(run.get(), &PendingRun::finished);
        co_return *run->outcome;
    }
};

// Records begin/complete pairs as the history would see them; `suppressed` mirrors the defaults date.
class FakeAppleScriptCommandHistory final : public AppleScriptCommandHistory
{
public:
    struct Entry
    {
        QString label;
        // Nothing while the command is pending; completeCommand() sets it together with `message`.
        std::optional<bool> success;
        std::optional<QString> message;
        // The answer of `isSuppressed` when the command began. A later change of the suppression
        // does not alter it.
        bool suppressedAtBegin = false;
        QUuid id;
    };

    FakeAppleScriptCommandHistory() = default;

    // Asked once for each command that begins. A test can put its own check here, but it must not
    // be left empty, since calling an empty std::function throws.
    std::function<bool()> isSuppressed = [] { return false; };

    // Adds an entry and returns an id even while history is suppressed; the suppression is only
    // noted in the entry. A test can therefore see commands that began during it.
    std::optional<QUuid> beginCommand(const QString& label) override
    {
        const QUuid id = QUuid::createUuid();
        entries.append({label, std::nullopt, std::nullopt, isSuppressed(), id});
        return id;
    }
    // A completion reaches only the entry whose id it carries: without one it would land on whatever
    // entry another request began last.
    void completeCommand(
        bool success, const std::optional<QString>& message, const std::optional<QUuid>& historyID) override
    {
        if (!historyID) {
            ++completionsWithoutID;
            return;
        }
        for (Entry& entry : entries) {
            if (entry.id == *historyID) {
                entry.success = success;
                entry.message = message;
            }
        }
    }
    QString historySummaryText() const override { return QStringLiteral("1. tell app\n   Status: Pending"); }

    QList<Entry> entries;
    // Lets a test tell a completion that came without an id from one that never came. An id that
    // matches no entry changes nothing and is not counted here.
    int completionsWithoutID = 0;
};

class FakeShellSession final : public ShellScriptRunSession
{
public:
    QString output() const override { return m_output; }
    State state() const override { return m_state; }

    QString m_output;
    State m_state;
};

// Records configurations; starts sessions the test finishes through the stored completion.
class FakeShellScriptRunner final : public ShellScriptRunner
{
public:
    FakeShellScriptRunner() = default;

    Start run(const ShellScriptRunConfiguration& configuration, Completion completion) override
    {
        // Recorded before the refusal check, so `configurations` can be longer than `sessions` and
        // `completions`, which grow together. finish() counts started runs only: after one refusal
        // and one start, the started run has index 0 while its configuration is at 1.
        configurations.append(configuration);
        if (!refusal.isEmpty())
            return Error {QStringLiteral("Test.Shell"), 1, refusal};
        auto session = std::make_shared<FakeShellSession>();
        sessions.append(session);
        completions.append(std::move(completion));
        return std::shared_ptr<ShellScriptRunSession>(session);
    }
    void showRunWindow(const std::shared_ptr<ShellScriptRunSession>& session) override
    {
        shown.append(session);
    }

    // Ends run `index` as the runner would.
    void finish(qsizetype index, const QString& output, ShellScriptRunSession::State state)
    {
        // Output and state go in before the completion is called, because it receives this same
        // session and may read both. The index must belong to a run that was started.
        sessions[index]->m_output = output;
        sessions[index]->m_state = state;
        completions[index](sessions[index]);
    }

    // Any text here makes run() return an error with that text as its message, without creating a
    // session or keeping the completion.
    QString refusal;
    QList<ShellScriptRunConfiguration> configurations;
    QList<std::shared_ptr<FakeShellSession>> sessions;
    QList<Completion> completions;
    QList<std::shared_ptr<ShellScriptRunSession>> shown;
};

class FakeGrepSearchRunner final : public GrepSearchRunner
{
public:
    FakeGrepSearchRunner() = default;

    Start start(const GrepSearchConfiguration& configuration) override
    {
        configurations.append(configuration);
        if (!refusal.isEmpty())
            return Error {QStringLiteral("Test.Search"), 1, refusal};
        // Success shows in the result holding a value, not in the pointer, which is null. The
        // session can be passed on to showResultWindow(), which ignores it, but must not be
        // dereferenced.
        return std::shared_ptr<GrepSearchSession>();
    }
    void showResultWindow(const std::shared_ptr<GrepSearchSession>&) override { ++windowsShown; }

    QString refusal;
    QList<GrepSearchConfiguration> configurations;
    int windowsShown = 0;
};

// Records what the item services were asked to do.
class FakeItemServices final : public ItemServices
{
public:
    // The base class needs its arguments to be constructed, but none of the overrides below calls
    // it, so these requests leave no trace in the workspace or the defaults.
    FakeItemServices(Workspace& workspace, UserDefaults& defaults)
        : ItemServices(workspace, defaults, ShortcutsTool())
    { }

    void showFolderMenu(const DockItem& item) override
    {
        calls.append(QStringLiteral("folderMenu:") + item.title);
    }
    void showAutomationMenu(const DockItem& item) override
    {
        calls.append(QStringLiteral("automationMenu:") + item.title);
    }
    void insertClipping(const QString& text) override { calls.append(QStringLiteral("clipping:") + text); }
    QCoro::Task<RunOutcome> runShortcut(QString name) override
    {
        calls.append(QStringLiteral("shortcut:") + name);
        co_return shortcutOutcome;
    }
    void markWebPageRead(const QUuid& itemID) override { readMarks.append(itemID); }

    // Copied when runShortcut() is called, so a test has to set it before the click.
    RunOutcome shortcutOutcome = RunOutcome::success({});
    QStringList calls;
    // Kept apart from `calls`, so a list of effects built from `calls` does not show read marks.
    QList<QUuid> readMarks;
};

class FakeTextPromptPresenter final : public TextPromptPresenter
{
public:
    FakeTextPromptPresenter() = default;

    void present(
        const Alert& alert, QSize fieldSize, std::function<void(std::optional<QString>)> answered) override
    {
        prompts.append(alert);
        lastFieldSize = fieldSize;
        // Copied afresh for each prompt and before the callback is handed over, so a test can
        // change `answer` between two prompts. Changing it after a prompt was presented does not
        // reach that prompt.
        answers.fallback = answer;
        answers.take(std::move(answered));
    }

    // The typed text (nothing: cancelled) of prompts answered at once.
    std::optional<QString> answer;
    PendingAnswers<std::optional<QString>> answers;
    QList<Alert> prompts;
    QSize lastFieldSize;
};

// Every service the item launcher requires, over fakes and the fake desktop; a test points the members it
// looks at elsewhere.
struct FakeLauncherServices
{
    // Has to stay above `items` and `historySuppression`, which are built from its parts: members
    // are initialised in the order they are declared and destroyed in reverse.
    FakeDesktop desktop;
    FakeTextPromptPresenter prompts;
    FakeItemServices items {desktop.workspace, desktop.userDefaults};
    FakeAppleScriptRunner appleScript;
    FakeAppleScriptCommandHistory commandHistory;
    AppleScriptHistorySuppression historySuppression {desktop.clock, desktop.userDefaults};
    ScriptExecutionStateService scriptState;
    FakeShellScriptRunner shell;
    FakeGrepSearchRunner search;
    int settingsRequests = 0;

    // Fills a new struct on each call, so a test can redirect a pointer in its copy without
    // affecting other copies. `media` and `store` are not set here; a test that needs them adds
    // its own.
    ItemLauncherServices services()
    {
        ItemLauncherServices out;
        out.clock = &desktop.clock;
        out.userDefaults = &desktop.userDefaults;
        out.workspace = &desktop.workspace;
        out.applications = &desktop.applications;
        out.alerts = &desktop.alerts;
        out.prompts = &prompts;
        out.items = &items;
        out.appleScript = &appleScript;
        out.commandHistory = &commandHistory;
        out.historySuppression = &historySuppression;
        out.scriptState = &scriptState;
        out.shell = &shell;
        out.search = &search;
        // Holds `this`, so the struct must stay alive and in place for as long as a launcher may
        // ask for the settings.
        out.openSettings = [this] { ++settingsRequests; };
        return out;
    }
};

} // namespace lumarel

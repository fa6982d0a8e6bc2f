// The isolated run of AppleScript source through the built helper, its texts and its progress panel.

#include "applescript/AppleScriptRunnerService.h"
#include "applescript/AppleScriptSourceNormalization.h"

#include "support/EventLoop.h"
#include "support/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

using vantrel::ScriptExecutionResult;
using vantrel::ScriptExecutionStatus;
using vantrel::ScriptProgressSnapshot;

TEST(AppleScriptSourceNormalizationTest, OnlyQuotesThatDelimitStringsAreStraightened)
{
    const struct
    {
        QString source;
        QString expected;
    } cases[] = {
        {QStringLiteral("  return \u201Chello\u201D\n\n"), QStringLiteral("return \"hello\"")},
        // Inside a string typed with straight quotes, curly ones are the string's own text.
        {QStringLiteral("return \"say \u201Chi\u201D\""), QStringLiteral("return \"say \u201Chi\u201D\"")},
        {QStringLiteral("-- a \u201Cquote\u201D\nreturn 1"),
            QStringLiteral("-- a \u201Cquote\u201D\nreturn 1")},
        {QStringLiteral("(* a (* \u201Cnested\u201D *) *) return \u201Cx\u201D"),
            QStringLiteral("(* a (* \u201Cnested\u201D *) *) return \"x\"")},
        {QStringLiteral("return \"a\\\"\u201D\" & \u201Cb\u201D"),
            QStringLiteral("return \"a\\\"\u201D\" & \"b\"")},
        // Single curly quotes are left alone.
        {QStringLiteral("return \u2018x\u2019"), QStringLiteral("return \u2018x\u2019")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizedAppleScriptSource(c.source), c.expected) << c.source.toStdString();
}

TEST(AppleScriptProgressPanelTest, CaptionAndTitle)
{
    const struct
    {
        qint64 total;
        qint64 completed;
        std::optional<QString> additional;
        QString caption;
    } cases[] = {
        {-1, 0, std::nullopt, QStringLiteral("Working…")},
        {0, 0, std::nullopt, QStringLiteral("Working…")},
        {10, 3, std::nullopt, QStringLiteral("3 of 10")},
        {10, 12, std::nullopt, QStringLiteral("12 of 10")},
        {10, 3, QString(), QString()},
        {10, 3, QStringLiteral("Copying"), QStringLiteral("Copying")},
    };
    // As the panel shows it: the caption is the label under the bar.
    LumarelScriptProgressPanelController panel;
    for (const auto& c : cases) {
        ScriptProgressSnapshot snapshot;
        snapshot.totalSteps = c.total;
        snapshot.completedSteps = c.completed;
        snapshot.additionalDescription = c.additional;
        panel.show(snapshot, QStringLiteral("Backup"), {});
        const QList<QLabel*> labels = panel.panel()->findChildren<QLabel*>();
        ASSERT_GE(labels.size(), 2);
        EXPECT_EQ(labels.at(1)->text(), c.caption);
    }
    panel.hide();
    EXPECT_EQ(LumarelScriptProgressPanelController::title(QStringLiteral("  \n")),
        QStringLiteral("AppleScript — Progress…"));
    EXPECT_EQ(LumarelScriptProgressPanelController::title(QStringLiteral(" Backup ")),
        QStringLiteral("Backup — Progress…"));
}

TEST(AppleScriptRunnerServiceTextTest, FailureTextListsWhatTheResultHas)
{
    ScriptExecutionResult compile;
    compile.status = ScriptExecutionStatus::compileError;
    compile.errorMessage = QStringLiteral("Expected end of line.");
    compile.errorBriefMessage = QStringLiteral("brief");
    compile.errorNumber = -2741;
    compile.errorRange = vantrel::ScriptSourceRange {10, 5};
    EXPECT_EQ(AppleScriptRunnerService::failureText(compile),
        QStringLiteral("AppleScript Compile Error\nExpected end of line.\nError number: -2741\nSource range: "
                       "10\u201315"));

    ScriptExecutionResult brief;
    brief.status = ScriptExecutionStatus::failed;
    brief.errorBriefMessage = QStringLiteral("brief");
    EXPECT_EQ(AppleScriptRunnerService::failureText(brief), QStringLiteral("Failed\nbrief"));

    ScriptExecutionResult bare;
    bare.status = ScriptExecutionStatus::timedOut;
    EXPECT_EQ(AppleScriptRunnerService::failureText(bare), QStringLiteral("Timed Out"));
}

// Parameters live in the coroutine's frame, unlike the captures of a lambda that is gone after the call.
QCoro::Task<> runInto(AppleScriptRunner& runner, QString source, QString name, std::optional<RunOutcome>& out)
{
    out = co_await runner.runIsolated(std::move(source), std::move(name));
}

class AppleScriptRunnerServiceTest : public ::testing::Test
{
protected:
    AppleScriptRunnerServiceTest()
    {
        vantrel::ScriptRunnerHostConfiguration configuration
            = AppleScriptRunnerService::hostConfiguration(QStringLiteral(LUMAREL_VOSQUIN), std::nullopt, {});
        configuration.logURL
            = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("ScriptExecutionLog.jsonl")));
        configuration.host.name = QStringLiteral("Lumarel");
        QDir().mkpath(temp());
        m_service = std::make_unique<AppleScriptRunnerService>(
            m_clock, AppleScriptRunnerService::Places {temp(), {}, {}, {}, {}}, configuration);
    }

    QString temp() const { return m_dir.filePath(QStringLiteral("tmp")); }
    QStringList scriptsLeft() const
    {
        return QDir(temp()).entryList({QStringLiteral("*.applescript")}, QDir::Files);
    }

    RunOutcome run(const QString& source)
    {
        std::optional<RunOutcome> out;
        auto task = runInto(*m_service, source, QStringLiteral("Test"), out);
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }, 60000));
        return out.value_or(RunOutcome::failure(QStringLiteral("hung")));
    }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    std::unique_ptr<AppleScriptRunnerService> m_service;
};

TEST_F(AppleScriptRunnerServiceTest, RunsThroughTheHelperAndLeavesNoScriptBehind)
{
    const struct
    {
        QString source;
        bool succeeds;
        QString text;
    } cases[] = {
        {QStringLiteral("return \u201Chi\u201D & 1"), true, QStringLiteral("\"hi1\"")},
        {QStringLiteral("on idle\nend idle"), true, QString()},
        {QStringLiteral(" \n\t"), false, QStringLiteral("AppleScript source is empty.")},
        {QStringLiteral("return ("), false, QStringLiteral("AppleScript Compile Error\n")},
        {QStringLiteral("error \"boom\" number 7"), false, QStringLiteral("Failed\nboom\nError number: 7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        const RunOutcome outcome = run(c.source);
        EXPECT_EQ(outcome.succeeded(), c.succeeds);
        if (c.succeeds)
            EXPECT_EQ(outcome.output, c.text);
        else
            EXPECT_TRUE(outcome.errorDescription.startsWith(c.text))
                << outcome.errorDescription.toStdString();
        EXPECT_TRUE(scriptsLeft().isEmpty());
    }
}

// The program's quit ends a run at once: its helper and the command it runs, its request folder and its
// temporary script are gone when the call returns, and the run ends unsuccessful.
TEST_F(AppleScriptRunnerServiceTest, EndingAllRunsLeavesNothingOfARunningScript)
{
    const QString pidFile = m_dir.filePath(QStringLiteral("command.pid"));
    std::optional<RunOutcome> out;
    auto task = runInto(*m_service,
        QStringLiteral("do shell script \"echo $$ > '%1.part'; mv '%1.part' '%1'; exec sleep 300\"")
            .arg(pidFile),
        QStringLiteral("Test"), out);
    const QDir requests(temp() + QStringLiteral("/Lumarel"));
    qint64 command = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            QFile file(pidFile);
            command = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
            return command > 0;
        },
        60000));
    ASSERT_FALSE(scriptsLeft().isEmpty());
    ASSERT_FALSE(requests.isEmpty());

    m_service->endAllRuns();
    EXPECT_TRUE(scriptsLeft().isEmpty());
    EXPECT_TRUE(requests.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_TRUE(waitUntil([&] { return ::kill(pid_t(command), 0) != 0; }, 60000));
    ASSERT_TRUE(waitUntil([&] { return out.has_value(); }, 60000));
    EXPECT_FALSE(out->succeeded());
}

// What a killed copy left is removed at the next start: its temporary scripts and request folders, but
// not other files, and not a request folder whose helper still runs.
TEST_F(AppleScriptRunnerServiceTest, LeftoversOfAnEndedCopyGoAndALiveRequestStays)
{
    const QString uuid = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    const QString leftScript = temp() + QLatin1Char('/') + uuid + QStringLiteral(".applescript");
    const QString leftCompiled = temp() + QLatin1Char('/') + uuid + QStringLiteral(".scpt");
    const QString ownFile = temp() + QStringLiteral("/notes.applescript");
    const QString leftRequest = temp() + QStringLiteral("/Lumarel/11111111-2222-3333-4444-555555555555");
    const QString liveRequest = temp() + QStringLiteral("/Lumarel/66666666-7777-8888-9999-AAAAAAAAAAAA");
    for (const QString& folder : {leftRequest, liveRequest})
        ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path : {leftScript, leftCompiled, ownFile,
             leftRequest + QStringLiteral("/request.json"), liveRequest + QStringLiteral("/request.json")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A process whose command line names the live request's files, as a helper's does; it waits on its
    // input with no child of its own.
    QProcess helper;
    helper.start(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("read line"), liveRequest + QStringLiteral("/request.json")});
    ASSERT_TRUE(helper.waitForStarted());

    m_service->removeLeftovers();
    EXPECT_FALSE(QFile::exists(leftScript));
    EXPECT_FALSE(QFile::exists(leftCompiled));
    EXPECT_FALSE(QFile::exists(leftRequest));
    EXPECT_TRUE(QFile::exists(ownFile));
    EXPECT_TRUE(QFile::exists(liveRequest + QStringLiteral("/request.json")));
    helper.kill();
    helper.waitForFinished();
}

// Cancel is the panel's one control: its button, Escape once the panel has the focus (a click gave it),
// and the window manager's close all stop the run.
TEST_F(AppleScriptRunnerServiceTest, ThePanelShowsProgressAndItsCancelStopsTheRun)
{
    const struct
    {
        const char* how;
        std::function<void(QWidget& panel)> cancel;
    } ways[] = {
        {"the Cancel button",
            [](QWidget& panel) {
                QPushButton* cancel = panel.findChild<QPushButton*>();
                ASSERT_TRUE(cancel);
                EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
                cancel->click();
            }},
        {"Escape on the focused panel",
            [](QWidget& panel) {
                // As a click on it does.
                panel.activateWindow();
                ASSERT_TRUE(
                    waitUntil([&] { return QGuiApplication::focusWindow() == panel.windowHandle(); }));
                QTest::keyClick(&panel, Qt::Key_Escape);
            }},
        {"closing the window",
            [](QWidget& panel) {
                panel.close();
                // The panel stays until the run has ended.
                EXPECT_TRUE(panel.isVisible());
            }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        std::optional<RunOutcome> out;
        auto task = runInto(*m_service,
            QStringLiteral("set progress total steps to 4\nset progress completed steps to 1\ndelay 600"),
            QStringLiteral("Slow"), out);
        // The panel appears with the first report the runner reads, and follows the later ones.
        auto showsCaption = [this](const QString& caption) {
            QWidget* panel = m_service->progressPanel().panel();
            if (!panel || !panel->isVisible())
                return false;
            const QList<QLabel*> labels = panel->findChildren<QLabel*>();
            return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == caption; });
        };
        ASSERT_TRUE(waitUntil([&] {
            m_clock.advance(0.05);
            return showsCaption(QStringLiteral("1 of 4"));
        }));
        QWidget* panel = m_service->progressPanel().panel();
        EXPECT_EQ(panel->windowTitle(), QStringLiteral("Slow — Progress…"));
        way.cancel(*panel);
        ASSERT_TRUE(waitUntil([&] { return out.has_value(); }, 60000));
        EXPECT_FALSE(out->succeeded());
        EXPECT_TRUE(
            out->errorDescription.startsWith(QStringLiteral("Cancelled\nScript execution was cancelled.")));
        EXPECT_FALSE(panel->isVisible());
        EXPECT_TRUE(scriptsLeft().isEmpty());
    }
}

} // namespace
} // namespace lumarel

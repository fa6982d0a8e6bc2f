// The package's progress panel: what it shows of a snapshot, and where it goes in each mode.

#include "FakeScriptRequestExecutor.h"

#include "support/EventLoop.h"
#include "support/FakeClock.h"
#include "vantrel/CompatibilitySuiteWithPanel.h"
#include "vantrel/ScriptProgressPanelController.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace lumarel::vantrel {
namespace {

ScriptProgressSnapshot snapshot(qint64 total, qint64 completed, std::optional<QString> description = {},
    std::optional<QString> additional = {})
{
    ScriptProgressSnapshot s;
    s.requestID = QUuid::createUuid();
    s.totalSteps = total;
    s.completedSteps = completed;
    s.progressDescription = std::move(description);
    s.additionalDescription = std::move(additional);
    return s;
}

TEST(ScriptProgressPanelContentTest, TitleBarAndCaptionFollowTheSnapshot)
{
    const struct
    {
        const char* name;
        ScriptProgressSnapshot snapshot;
        QString title;
        std::optional<double> fraction;
        QString caption;
    } cases[] = {
        {"counted", snapshot(10, 3, QStringLiteral("Copying")), QStringLiteral("Copying"), 0.3,
            QStringLiteral("3 of 10")},
        {"no description", snapshot(10, 3), QStringLiteral("Running AppleScript"), 0.3,
            QStringLiteral("3 of 10")},
        // An empty text is shown as empty, never replaced.
        {"empty texts", snapshot(10, 3, QString(), QString()), QString(), 0.3, QString()},
        {"indeterminate", snapshot(-1, 0), QStringLiteral("Running AppleScript"), std::nullopt,
            QStringLiteral("Working\u2026")},
        {"indeterminate with a caption", snapshot(-1, 2, {}, QStringLiteral("file 2")),
            QStringLiteral("Running AppleScript"), std::nullopt, QStringLiteral("file 2")},
        {"nothing to count", snapshot(0, 0), QStringLiteral("Running AppleScript"), 0.0,
            QStringLiteral("Working\u2026")},
        {"past the total", snapshot(10, 12), QStringLiteral("Running AppleScript"), 1.0,
            QStringLiteral("12 of 10")},
        {"negative done", snapshot(10, -1), QStringLiteral("Running AppleScript"), std::nullopt,
            QStringLiteral("Working\u2026")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgressPanelWindow::Content content = ScriptProgressPanelContent::of(c.snapshot);
        EXPECT_EQ(content.title, c.title);
        EXPECT_EQ(content.caption, c.caption);
        ASSERT_EQ(content.fraction.has_value(), c.fraction.has_value());
        if (c.fraction) {
            EXPECT_DOUBLE_EQ(*content.fraction, *c.fraction);
        }
    }
}

// Stands in for the platform's window: remembers what it was told.
class RecordingWindow final : public ProgressPanelWindow
{
public:
    struct State
    {
        QString title;
        QString accessibleName;
        Content content;
        std::function<void()> onCancel;
        bool floating = false;
        QPointer<QWindow> parent;
        bool shown = false;
        int created = 0;
    };

    explicit RecordingWindow(State& state)
        : m_state(state)
    { }

    void setContent(const Content& content, std::function<void()> onCancel) override
    {
        m_state.content = content;
        m_state.onCancel = std::move(onCancel);
    }
    void setWindowTitle(const QString& title) override { m_state.title = title; }
    void setFloating(bool floating) override { m_state.floating = floating; }
    void setParentWindow(QWindow* parent) override { m_state.parent = parent; }
    QWindow* parentWindow() const override { return m_state.parent; }
    void orderFront() override { m_state.shown = true; }
    void orderOut() override { m_state.shown = false; }
    bool isShown() const override { return m_state.shown; }
    QWidget* widget() const override { return nullptr; }

private:
    State& m_state;
};

class ScriptProgressPanelControllerTest : public ::testing::Test
{
protected:
    RecordingWindow::State m_window;
    ScriptProgressPanelController m_controller {[this](const QString& title, const QString& name) {
        ++m_window.created;
        m_window.title = title;
        m_window.accessibleName = name;
        return std::make_unique<RecordingWindow>(m_window);
    }};
};

TEST_F(ScriptProgressPanelControllerTest, ThePanelIsMadeOnceAndCarriesItsNames)
{
    EXPECT_EQ(m_controller.panel(), nullptr);
    m_controller.hide();
    EXPECT_EQ(m_window.created, 0);

    int cancels = 0;
    m_controller.show(snapshot(4, 1, QStringLiteral("Step")), ScriptProgressPresentationMode::floating,
        nullptr, [&cancels] { ++cancels; });
    m_controller.show(snapshot(4, 2, QStringLiteral("Step")), ScriptProgressPresentationMode::floating,
        nullptr, [&cancels] { ++cancels; });
    EXPECT_EQ(m_window.created, 1);
    EXPECT_EQ(m_window.title, QStringLiteral("Script Progress"));
    EXPECT_EQ(m_window.accessibleName, QStringLiteral("AppleScript progress"));
    EXPECT_EQ(m_window.content.caption, QStringLiteral("2 of 4"));
    m_window.onCancel();
    EXPECT_EQ(cancels, 1);

    m_controller.hide();
    EXPECT_FALSE(m_window.shown);
    EXPECT_NE(m_controller.panel(), nullptr);
}

TEST_F(ScriptProgressPanelControllerTest, AttachedFollowsItsHostAndFloatingDetaches)
{
    QWindow a;
    QWindow b;
    const ScriptProgressSnapshot s = snapshot(3, 1);

    m_controller.show(s, ScriptProgressPresentationMode::attached, &a, {});
    EXPECT_EQ(m_window.parent, &a);
    EXPECT_EQ(m_controller.parentWindow(), &a);
    EXPECT_FALSE(m_window.floating);
    EXPECT_TRUE(m_window.shown);

    // Attached to B instead: it moves from A to B.
    m_controller.show(s, ScriptProgressPresentationMode::attached, &b, {});
    EXPECT_EQ(m_window.parent, &b);
    EXPECT_EQ(m_controller.parentWindow(), &b);

    // Floating: detached from B, above all windows.
    m_controller.show(s, ScriptProgressPresentationMode::floating, &b, {});
    EXPECT_EQ(m_window.parent, nullptr);
    EXPECT_EQ(m_controller.parentWindow(), nullptr);
    EXPECT_TRUE(m_window.floating);

    // Attached without a host: an ordinary window at the normal level.
    m_controller.show(s, ScriptProgressPresentationMode::attached, nullptr, {});
    EXPECT_EQ(m_window.parent, nullptr);
    EXPECT_FALSE(m_window.floating);
    EXPECT_TRUE(m_window.shown);

    // Hiding detaches it.
    m_controller.show(s, ScriptProgressPresentationMode::attached, &a, {});
    m_controller.hide();
    EXPECT_EQ(m_window.parent, nullptr);
    EXPECT_EQ(m_controller.parentWindow(), nullptr);
}

TEST_F(ScriptProgressPanelControllerTest, AClosedHostLeavesNoParent)
{
    auto host = std::make_unique<QWindow>();
    m_controller.show(snapshot(3, 1), ScriptProgressPresentationMode::attached, host.get(), {});
    host.reset();
    EXPECT_EQ(m_controller.parentWindow(), nullptr);
    m_controller.hide();
    EXPECT_FALSE(m_window.shown);
}

// A host without a window of its own runs the suite with the panel: each test shows as it starts, the
// script's own progress replaces it, and the panel's Cancel stops the suite with the test in flight.
class CompatibilitySuiteWithPanelTest : public ScriptProgressPanelControllerTest
{
protected:
    CompatibilitySuiteWithPanelTest()
    {
        for (const QString name : {QStringLiteral("first.applescript"), QStringLiteral("second.applescript"),
                 QStringLiteral("third.applescript")}) {
            QFile file(QDir(m_fixtures.path()).filePath(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("return 1");
            m_tests.append({name, name, CompatibilityTestDisposition::automatic(), std::nullopt, 10});
        }
        // A deferred test is no step of the run.
        m_tests.insert(1,
            {QStringLiteral("manual.applescript"), QStringLiteral("manual.applescript"),
                CompatibilityTestDisposition::manual(QStringLiteral("Needs a person.")), std::nullopt, 0});
    }

    QTemporaryDir m_fixtures;
    QList<CompatibilityTestDefinition> m_tests;
    FakeClock m_clock;
    test::FakeScriptRequestExecutor m_executor;
    ScriptRunnerService m_service {
        ScriptRunnerHostConfiguration {QUrl::fromLocalFile(QStringLiteral("/opt/Vosquin")),
            QStringLiteral("Lumarel"), std::nullopt, {}, {}},
        m_executor, m_clock};
    CompatibilitySuiteWithPanel m_suite {m_service, m_controller};
};

TEST_F(CompatibilitySuiteWithPanelTest, EachTestShowsAndTheScriptsProgressFollows)
{
    ScriptProgressSnapshot own = snapshot(5, 2, QStringLiteral("Copying"));
    m_executor.snapshotsPerRun = {own};
    m_executor.holdRuns = true;
    std::optional<CompatibilitySuiteReport> report;
    auto task = test::captureResult(m_suite.run(QUrl::fromLocalFile(m_fixtures.path()), m_tests), report);

    // The second automatic test: one done of three, then its own report.
    ASSERT_TRUE(waitUntil([&] { return m_executor.isHolding(); }));
    m_executor.release();
    ASSERT_TRUE(waitUntil([&] { return m_executor.requests.size() == 2 && m_executor.isHolding(); }));
    EXPECT_TRUE(m_window.shown);
    EXPECT_TRUE(m_window.floating);
    EXPECT_EQ(m_window.content.title, QStringLiteral("Copying"));
    EXPECT_EQ(m_window.content.caption, QStringLiteral("2 of 5"));

    m_executor.snapshotsPerRun.clear();
    m_executor.release();
    ASSERT_TRUE(waitUntil([&] { return m_executor.requests.size() == 3 && m_executor.isHolding(); }));
    // A test that reports nothing still shows, so the suite can be stopped while it runs.
    EXPECT_EQ(m_window.content.title, QStringLiteral("third.applescript"));
    EXPECT_EQ(m_window.content.caption, QStringLiteral("2 of 3"));
    m_executor.release();

    ASSERT_TRUE(waitUntil([&] { return report.has_value(); }));
    EXPECT_EQ(report->completion, CompatibilitySuiteCompletion::finished);
    EXPECT_EQ(report->entries.size(), 3);
    EXPECT_FALSE(m_window.shown);
}

TEST_F(CompatibilitySuiteWithPanelTest, CancelInThePanelStopsTheSuiteAndTheTestInFlight)
{
    m_executor.holdRuns = true;
    std::optional<CompatibilitySuiteReport> report;
    auto task = test::captureResult(m_suite.run(QUrl::fromLocalFile(m_fixtures.path()), m_tests), report);
    ASSERT_TRUE(waitUntil([&] { return m_executor.isHolding(); }));
    EXPECT_EQ(m_window.content.title, QStringLiteral("first.applescript"));
    EXPECT_EQ(m_window.content.caption, QStringLiteral("0 of 3"));

    // Cancel, as the button, Escape and the window's close call it.
    ASSERT_TRUE(m_window.onCancel);
    m_window.onCancel();
    ASSERT_TRUE(waitUntil([&] { return report.has_value(); }));
    EXPECT_EQ(report->completion, CompatibilitySuiteCompletion::stopped);
    ASSERT_EQ(report->entries.size(), 1);
    EXPECT_EQ(report->entries[0].result.state, CompatibilityTestRunState::stopped);
    EXPECT_EQ(report->entries[0].result.observedStatus, ScriptExecutionStatus::cancelled);
    EXPECT_EQ(m_executor.requests.size(), 1);
    EXPECT_FALSE(m_window.shown);

    // A new run of the same host starts afresh.
    m_executor.holdRuns = false;
    report.reset();
    auto again = test::captureResult(m_suite.run(QUrl::fromLocalFile(m_fixtures.path()), m_tests), report);
    ASSERT_TRUE(waitUntil([&] { return report.has_value(); }));
    EXPECT_EQ(report->completion, CompatibilitySuiteCompletion::finished);
    EXPECT_EQ(report->passedCount(), 3);
}

} // namespace
} // namespace lumarel::vantrel

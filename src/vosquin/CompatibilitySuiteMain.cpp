// lumarel-compatibility-suite: runs the built-in AppleScript compatibility suite through the Vosquin
// helper, one process per test, and writes the plain-text report to standard output (and the summary
// as JSON to the file given with --json). The fixtures are the package's own unless --fixtures names
// another folder laid out the same way. While it runs, the package's progress panel floats with the
// test in flight; its Cancel (or Escape, or closing it) stops the suite. Exit status 0 when every test
// passed, 1 when one failed, 2 when the suite was stopped, 64 for a wrong command line.

#include "platform/Clock.h"
#include "platform/DataPaths.h"
#include "platform/ProgressPanelWindow.h"
#include "platform/ToolPaths.h"
#include "vantrel/CompatibilitySuiteSummary.h"
#include "vantrel/CompatibilitySuiteWithPanel.h"
#include "vantrel/CompatibilityTestResources.h"
#include "vantrel/ScriptHelperProcessRunner.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>

using namespace lumarel;
using namespace lumarel::vantrel;

namespace {

constexpr int usageStatus = 64;

void write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

struct Options
{
    std::optional<QString> jsonPath;
    std::optional<QString> fixturesPath;
};

std::optional<Options> parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--json") && i + 1 < arguments.size() && !options.jsonPath)
            options.jsonPath = arguments[++i];
        else if (arguments[i] == QStringLiteral("--fixtures") && i + 1 < arguments.size()
            && !options.fixturesPath)
            options.fixturesPath = arguments[++i];
        else
            return std::nullopt;
    }
    return options;
}

QCoro::Task<int> runSuite(const Options& options, Clock& clock)
{
    const ScriptRunnerHostConfiguration configuration = ScriptRunnerHostConfiguration::fromBundle(
        QUrl::fromLocalFile(ToolPaths::pathFor(ToolPaths::vosquin)), QStringLiteral("Lumarel"), std::nullopt,
        {QStringLiteral("Lumarel Compatibility Suite"), QStringLiteral("com.orlendt.lumarel"),
            QStringLiteral(LUMAREL_VERSION), QStringLiteral(LUMAREL_VERSION)},
        QStringLiteral("Lumarel"), false, QStringLiteral("Vosquin (one process per request)"));
    // The program's own private folder: a shared temporary folder would let others see or replace the
    // requests.
    const QString temporary = DataPaths::privateTemp();
    if (temporary.isEmpty()) {
        write(stderr,
            QStringLiteral("lumarel-compatibility-suite: no private temporary folder can be had (%1 or "
                           "/tmp/lumarel-<uid> is not a folder of this user's alone).\n")
                .arg(QStringLiteral("$XDG_RUNTIME_DIR/lumarel")));
        co_return 1;
    }
    ScriptHelperProcessRunner helper(configuration.helperExecutableURL.toLocalFile(),
        QDir(temporary).filePath(configuration.workingDirectoryName), clock);
    ScriptRunnerService service(configuration, helper, clock);
    ScriptProgressPanelController panel([](const QString& title, const QString& accessibleName) {
        return ProgressPanelWindow::create(title, accessibleName);
    });
    CompatibilitySuiteWithPanel suite(service, panel);

    QHash<QString, CompatibilityTestResult> results;
    CompatibilitySuiteRun callbacks;
    callbacks.onFinish
        = [&results](const CompatibilityTestDefinition& test, const CompatibilityTestResult& result) {
              results.insert(test.relativePath, result);
          };
    const std::optional<QUrl> fixtures = options.fixturesPath
        ? std::optional(QUrl::fromLocalFile(QFileInfo(*options.fixturesPath).absoluteFilePath()))
        : CompatibilityTestResources::package().directoryURL();
    const CompatibilitySuiteReport report
        = co_await suite.run(fixtures, CompatibilityTestDefinition::builtInSuite(), std::move(callbacks));

    const CompatibilitySuiteSummary summary = CompatibilitySuiteSummary::make(1,
        QStringLiteral("Lumarel Compatibility Suite"), clock.now(), report.startedAt, report.completedAt,
        configuration, QStringLiteral("Lumarel AppleScript interpreter in Vosquin"),
        CompatibilityTestDefinition::automaticSuite(), results, CompatibilityTestDefinition::deferredSuite());
    const QString text = summary.textReport();
    write(stdout, text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n'));
    if (options.jsonPath) {
        const auto json = summary.jsonData(true);
        QSaveFile file(*options.jsonPath);
        if (!json || !file.open(QIODevice::WriteOnly) || file.write(*json) != json->size()
            || !file.commit()) {
            write(stderr,
                QStringLiteral("lumarel-compatibility-suite: the summary could not be written to %1.\n")
                    .arg(*options.jsonPath));
            co_return 1;
        }
    }
    if (report.completion == CompatibilitySuiteCompletion::stopped)
        co_return 2;
    co_return report.failedCount() > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/lumarel.svg")));
    const std::optional<Options> options = parse(QApplication::arguments());
    if (!options) {
        write(
            stderr, QStringLiteral("usage: lumarel-compatibility-suite [--fixtures folder] [--json file]\n"));
        return usageStatus;
    }
    const std::unique_ptr<Clock> clock = Clock::createSystem();
    int status = 0;
    QTimer::singleShot(0, &application, [&] {
        runSuite(*options, *clock).then([&status](int result) {
            status = result;
            QCoreApplication::exit(status);
        });
    });
    QApplication::exec();
    return status;
}

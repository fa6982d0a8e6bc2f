#include "launcher/ItemLauncher.h"

#include "launcher/AppleScriptCommandHistory.h"
#include "launcher/AppleScriptHistorySuppression.h"
#include "launcher/AppleScriptRunner.h"
#include "launcher/ScriptExecutionStateService.h"
#include "model/ItemRules.h"
#include "platform/Bookmarks.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <cmath>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ItemLauncher", text);
}

QString missingScriptMessage()
{
    return tr("This AppleScript dock item does not have a script body.");
}

const QString noOutputText = QStringLiteral("Completed with no output.");

QString historyLabel(const DockItem& item)
{
    return QStringLiteral("Source: Dock Item\nItem: ") + item.title;
}

// The lower-cased extension of the path's last component ("scptd" also for "Foo.scptd/").
QString lowercasePathExtension(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

bool isScriptFileExtension(const QString& extension)
{
    return extension == QLatin1String("scpt") || extension == QLatin1String("scptd")
        || extension == QLatin1String("applescript");
}

} // namespace

void ItemLauncher::recordInHistory(const DockItem& item, bool success, const QString& message) const
{
    AppleScriptCommandHistory& history = *m_services.commandHistory;
    // The run completes its own entry: without the id the completion would land on whatever entry a
    // request began last.
    if (const std::optional<QUuid> id = history.beginCommand(historyLabel(item)))
        history.completeCommand(success, message, id);
}

void ItemLauncher::runAppleScriptItem(const DockItem& item)
{
    const QString text = item.scriptSource.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        if (!m_services.scriptState->begin(item.id))
            return;
        runAppleScriptText(*this, item, text, m_services.clock->now());
        return;
    }
    if (isScriptFileExtension(lowercasePathExtension(item.target))) {
        runAppleScriptFileItem(item);
        return;
    }
    recordInHistory(item, false, missingScriptMessage());
    QTimer::singleShot(0, QCoreApplication::instance(),
        [launcher = *this] { launcher.showFailureAlert(tr("Missing AppleScript"), missingScriptMessage()); });
}

void ItemLauncher::runAppleScriptFileItem(const DockItem& item)
{
    QUrl url;
    if (const auto resolved = DockItem::resolveBookmark(item))
        url = resolved->url;
    else
        url = targetFileURL(item);
    if (!m_services.scriptState->begin(item.id))
        return;
    runAppleScriptFile(*this, item, url, m_services.clock->now());
}

QCoro::Task<> ItemLauncher::runAppleScriptText(
    ItemLauncher launcher, DockItem item, QString text, QDateTime startTime)
{
    const ItemLauncherServices& services = launcher.m_services;
    const quint64 suppression = services.historySuppression->begin();
    AppleScriptRunner& runner = *services.appleScript;
    RunOutcome outcome;
    if (item.appleScriptRunnerMode == AppleScriptRunnerMode::safeOsascript)
        outcome = co_await runner.runWithOsascript(text);
    else
        outcome = co_await runner.runIsolated(text, item.title);
    const QString failureMessage = launcher.recordAppleScriptRun(item, suppression, startTime, outcome);
    if (!outcome.succeeded()) {
        // Shown after the running mark is cleared: the item can be clicked again meanwhile.
        QTimer::singleShot(0, QCoreApplication::instance(), [launcher, failureMessage] {
            launcher.showFailureAlert(tr("AppleScript Failed"), failureMessage);
        });
    }
    services.scriptState->end(item.id);
}

QCoro::Task<> ItemLauncher::runAppleScriptFile(
    ItemLauncher launcher, DockItem item, QUrl url, QDateTime startTime)
{
    const ItemLauncherServices& services = launcher.m_services;
    const QString path = url.toLocalFile();
    const bool accessing = Bookmarks::startAccessingSecurityScopedResource(path);
    const quint64 suppression = services.historySuppression->begin();
    const RunOutcome outcome = co_await services.appleScript->runScriptFileWithOsascript(url);
    const QString failureMessage = launcher.recordAppleScriptRun(item, suppression, startTime, outcome);
    auto finish = [state = services.scriptState, id = item.id, accessing, path] {
        if (accessing)
            Bookmarks::stopAccessingSecurityScopedResource(path);
        state->end(id);
    };
    // A file run stays marked as running until its failure has been acknowledged.
    if (!outcome.succeeded())
        launcher.showFailureAlert(tr("AppleScript Failed"), failureMessage, std::move(finish));
    else
        finish();
}

QString ItemLauncher::recordAppleScriptRun(
    const DockItem& item, quint64 suppression, const QDateTime& startTime, const RunOutcome& outcome) const
{
    QString failureMessage;
    m_services.historySuppression->end(suppression, [&] {
        if (outcome.succeeded()) {
            const QString output = outcome.output->trimmed();
            recordInHistory(item, true, output.isEmpty() ? noOutputText : output);
        } else {
            failureMessage = appleScriptFailureMessage(item.title, startTime, outcome.errorDescription);
            recordInHistory(item, false, failureMessage);
        }
    });
    return failureMessage;
}

QString ItemLauncher::appleScriptFailureMessage(
    const QString& title, const QDateTime& startTime, const QString& errorDescription) const
{
    const double elapsed = double(startTime.msecsTo(m_services.clock->now())) / 1000.0;
    return tr("AppleScript “%1” failed after %2.\n\n%3").arg(title, durationText(elapsed), errorDescription);
}

QString ItemLauncher::durationText(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 1.0)
        return QString::asprintf("%.2f seconds", std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0);
    if (seconds < 60.0)
        return QString::asprintf("%.1f seconds", seconds);
    const long long whole = std::llround(seconds);
    return QStringLiteral("%1 min %2 sec").arg(whole / 60).arg(whole % 60);
}

} // namespace lumarel

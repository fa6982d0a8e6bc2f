#include "launcher/AppleScriptRunner.h"

#include <QCoreApplication>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("AppleScriptRunner", text);
}

} // namespace

QCoro::Task<RunOutcome> AppleScriptRunner::runIsolated(QString source, QString displayName)
{
    Q_UNUSED(source);
    Q_UNUSED(displayName);
    co_return RunOutcome::failure(notAvailableDescription());
}

QCoro::Task<RunOutcome> AppleScriptRunner::runWithOsascript(QString source)
{
    Q_UNUSED(source);
    co_return RunOutcome::failure(notAvailableDescription());
}

QCoro::Task<RunOutcome> AppleScriptRunner::runScriptFileWithOsascript(QUrl fileURL)
{
    Q_UNUSED(fileURL);
    co_return RunOutcome::failure(notAvailableDescription());
}

QString AppleScriptRunner::notAvailableDescription()
{
    return tr("Running AppleScripts is not available yet in this version of Lumarel.");
}

} // namespace lumarel

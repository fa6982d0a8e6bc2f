/*
 * Keeps a normalised snapshot of the running and frontmost applications. A report from the source
 * queues refresh(), which reads the source again in full instead of applying the single change, so
 * a lost or reordered report does not leave lasting errors. isRunning() answers from the stored
 * sets and must normalise its arguments just as refresh() normalised the entries.
 */
#include "dockview/ApplicationStateService.h"

#include "platform/RunningApplications.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace lumarel {

ApplicationStateService::ApplicationStateService(RunningApplications& source, QObject* parent)
    : QObject(parent)
    , m_source(source)
{
    connect(
        &source, &RunningApplications::didLaunchApplication, this, &ApplicationStateService::scheduleRefresh);
    connect(&source, &RunningApplications::didTerminateApplication, this,
        &ApplicationStateService::scheduleRefresh);
    connect(&source, &RunningApplications::didActivateApplication, this,
        &ApplicationStateService::scheduleRefresh);
    // Fills the values before the constructor returns; the signals of this first refresh come too
    // early for outside listeners to be connected.
    refresh();
}

// Reports that arrive together queue one refresh each. The timer is tied to this object, so a
// refresh still waiting is dropped when the service is destroyed.
void ApplicationStateService::scheduleRefresh()
{
    // After the report's handler has returned, never inside it.
    QTimer::singleShot(0, this, &ApplicationStateService::refresh);
}

void ApplicationStateService::refresh()
{
    QSet<QString> identifiers;
    QSet<QString> paths;
    for (const RunningApplication& application : m_source.runningApplications()) {
        // An application may still be listed after it has ended, and must not count as running.
        if (application.isTerminated)
            continue;
        if (application.bundleIdentifier)
            identifiers.insert(application.bundleIdentifier->toLower());
        if (application.bundlePath)
            paths.insert(standardizedPath(*application.bundlePath));
    }
    // Everything is read from the source before the first signal, so a listener's reaction cannot
    // alter what is about to be stored. The fields are still assigned one by one: a listener on an
    // early signal sees the old values of the later fields.
    const std::optional<RunningApplication> frontmost = m_source.frontmostApplication();

    Q_EMIT objectWillChange();
    m_runningBundleIdentifiers = identifiers;
    Q_EMIT runningBundleIdentifiersChanged();

    Q_EMIT objectWillChange();
    m_runningApplicationPaths = paths;
    Q_EMIT runningApplicationPathsChanged();

    Q_EMIT objectWillChange();
    // With no frontmost application, or one without an identifier, the old value is cleared, not
    // kept.
    m_frontmostBundleIdentifier = frontmost && frontmost->bundleIdentifier
        ? std::optional<QString>(frontmost->bundleIdentifier->toLower())
        : std::nullopt;
    Q_EMIT frontmostBundleIdentifierChanged();

    Q_EMIT objectWillChange();
    m_frontmostApplicationPath = frontmost && frontmost->bundlePath
        ? std::optional<QString>(standardizedPath(*frontmost->bundlePath))
        : std::nullopt;
    Q_EMIT frontmostApplicationPathChanged();
}

bool ApplicationStateService::isRunning(
    const std::optional<QString>& bundleIdentifier, const std::optional<QString>& applicationPath) const
{
    // A missing identifier match is not final: the path may still match.
    if (bundleIdentifier && m_runningBundleIdentifiers.contains(bundleIdentifier->toLower()))
        return true;
    if (!applicationPath || applicationPath->isEmpty())
        return false;
    return m_runningApplicationPaths.contains(standardizedPath(*applicationPath));
}

QString ApplicationStateService::standardizedPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    // A relative path is resolved against the working directory, and "/opt/a/../b" becomes
    // "/opt/b".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace lumarel

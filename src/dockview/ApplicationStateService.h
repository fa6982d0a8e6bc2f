#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace lumarel {

class RunningApplications;

// The running applications and the frontmost one, as app pairing and the items' running indicator
// see them: identifiers lower-cased, paths standardised. Refreshed after every launch, quit and
// activation that the desktop reports. Main thread only.
class ApplicationStateService : public QObject
{
    Q_OBJECT
public:
    // Reads `source` at once and after each of its reports.
    explicit ApplicationStateService(RunningApplications& source, QObject* parent = nullptr);

    const QSet<QString>& runningBundleIdentifiers() const { return m_runningBundleIdentifiers; }
    const QSet<QString>& runningApplicationPaths() const { return m_runningApplicationPaths; }
    const std::optional<QString>& frontmostBundleIdentifier() const { return m_frontmostBundleIdentifier; }
    const std::optional<QString>& frontmostApplicationPath() const { return m_frontmostApplicationPath; }

    // Reassigns the four values, in the order above; each assignment is announced, changed or not.
    void refresh();

    // Found by identifier (any letter case), else by standardised path.
    bool isRunning(
        const std::optional<QString>& bundleIdentifier, const std::optional<QString>& applicationPath) const;

    // The path as an absolute path without "." and ".." components or doubled separators.
    static QString standardizedPath(const QString& path);

Q_SIGNALS:
    // Before each assignment.
    void objectWillChange();
    void runningBundleIdentifiersChanged();
    void runningApplicationPathsChanged();
    void frontmostBundleIdentifierChanged();
    void frontmostApplicationPathChanged();

private:
    void scheduleRefresh();

    RunningApplications& m_source;
    QSet<QString> m_runningBundleIdentifiers;
    QSet<QString> m_runningApplicationPaths;
    std::optional<QString> m_frontmostBundleIdentifier;
    std::optional<QString> m_frontmostApplicationPath;
};

} // namespace lumarel

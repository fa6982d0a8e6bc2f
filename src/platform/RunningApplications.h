#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace lumarel {

// One running application: a desktop-file id stands for the bundle identifier and the .desktop file's
// path for the bundle path.
struct RunningApplication
{
    qint64 processIdentifier = 0;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> bundlePath;
    bool isTerminated = false;

    bool operator==(const RunningApplication&) const = default;
};

// The desktop's running applications and the one in front. The desktop implementation reads the
// window manager's client list and active window (EWMH) and tells of changes as they happen.
class RunningApplications : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<RunningApplication> runningApplications() const = 0;
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;

    // The desktop's: EWMH on X11, none elsewhere. The program makes one and hands it on; tests hand
    // fakes.
    static std::unique_ptr<RunningApplications> createSystem();

Q_SIGNALS:
    void didLaunchApplication();
    void didTerminateApplication();
    void didActivateApplication();
};

} // namespace lumarel

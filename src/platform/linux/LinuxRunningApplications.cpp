#include "platform/RunningApplications.h"

#include "platform/DefaultApplications.h"
#include "platform/DesktopEntryFile.h"
#include "platform/linux/XcbConnection.h"

#include <xcb/xcb.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdlib>

namespace lumarel {

namespace {

// Installed desktop entries by their window class: StartupWMClass first, then the file's own name.
class DesktopEntryIndex
{
public:
    std::optional<QString> find(const QStringList& windowClasses)
    {
        if (!m_builtAt.isValid() || m_builtAt.secsTo(QDateTime::currentDateTimeUtc()) > 60)
            build();
        for (const QString& name : windowClasses) {
            const QString key = name.toLower();
            if (auto it = m_byStartupClass.constFind(key); it != m_byStartupClass.cend())
                return *it;
        }
        for (const QString& name : windowClasses) {
            const QString key = name.toLower();
            if (auto it = m_byFileName.constFind(key); it != m_byFileName.cend())
                return *it;
        }
        return std::nullopt;
    }

private:
    void build()
    {
        m_byStartupClass.clear();
        m_byFileName.clear();
        m_builtAt = QDateTime::currentDateTimeUtc();
        for (const QString& folder : DefaultApplications::applicationFolders()) {
            QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = QDir::cleanPath(it.next());
                const QString baseName = QFileInfo(path).completeBaseName().toLower();
                // The user's folder comes first and hides the same entry further down.
                if (!m_byFileName.contains(baseName))
                    m_byFileName.insert(baseName, path);
                const auto entry = DesktopEntryFile::readGroup(path);
                const QString startupClass
                    = entry ? entry->value(QStringLiteral("StartupWMClass")).toLower() : QString();
                if (!startupClass.isEmpty() && !m_byStartupClass.contains(startupClass))
                    m_byStartupClass.insert(startupClass, path);
            }
        }
    }

    QDateTime m_builtAt;
    QHash<QString, QString> m_byStartupClass;
    QHash<QString, QString> m_byFileName;
};

// GIO_LAUNCHED_DESKTOP_FILE of the process, when the desktop launched this very process.
std::optional<QString> launchedDesktopFile(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray desktopFile;
    QByteArray launchedPid;
    for (const QByteArray& variable : file.readAll().split('\0')) {
        if (variable.startsWith("GIO_LAUNCHED_DESKTOP_FILE="))
            desktopFile = variable.mid(26);
        else if (variable.startsWith("GIO_LAUNCHED_DESKTOP_FILE_PID="))
            launchedPid = variable.mid(30);
    }
    // A child of a launched program inherits the variables but is not that program.
    if (desktopFile.isEmpty() || launchedPid.toLongLong() != pid)
        return std::nullopt;
    return QDir::cleanPath(QString::fromLocal8Bit(desktopFile));
}

class EwmhRunningApplications final : public RunningApplications
{
public:
    EwmhRunningApplications()
    {
        if (!m_x.isValid())
            return;
        m_clientList = m_x.atom("_NET_CLIENT_LIST");
        m_activeWindow = m_x.atom("_NET_ACTIVE_WINDOW");
        m_pidAtom = m_x.atom("_NET_WM_PID");
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_x.connection(), m_x.rootWindow(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_x.connection());
        m_notifier = new QSocketNotifier(m_x.fileDescriptor(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &EwmhRunningApplications::readEvents);
        m_lastPids = currentPids();
    }

    QList<RunningApplication> runningApplications() const override
    {
        auto* self = const_cast<EwmhRunningApplications*>(this);
        QList<RunningApplication> applications;
        QSet<qint64> pids;
        for (uint32_t window : self->clientWindows()) {
            const RunningApplication application = self->applicationOf(window);
            if (application.processIdentifier <= 0 || pids.contains(application.processIdentifier))
                continue;
            pids.insert(application.processIdentifier);
            applications.append(application);
        }
        self->scheduleEventDrain();
        return applications;
    }

    std::optional<RunningApplication> frontmostApplication() const override
    {
        auto* self = const_cast<EwmhRunningApplications*>(this);
        self->scheduleEventDrain();
        const auto active = self->m_x.cardinals(m_x.rootWindow(), m_activeWindow);
        if (!active || active->isEmpty() || active->first() == XCB_WINDOW_NONE)
            return std::nullopt;
        const RunningApplication application = self->applicationOf(active->first());
        if (application.processIdentifier <= 0 && !application.bundlePath)
            return std::nullopt;
        return application;
    }

private:
    QList<uint32_t> clientWindows()
    {
        return m_x.cardinals(m_x.rootWindow(), m_clientList).value_or(QList<uint32_t> {});
    }

    QSet<qint64> currentPids()
    {
        QSet<qint64> pids;
        for (uint32_t window : clientWindows()) {
            const auto pid = m_x.cardinals(window, m_pidAtom);
            if (pid && !pid->isEmpty())
                pids.insert(pid->first());
        }
        return pids;
    }

    RunningApplication applicationOf(uint32_t window)
    {
        RunningApplication application;
        const auto pid = m_x.cardinals(window, m_pidAtom);
        if (pid && !pid->isEmpty())
            application.processIdentifier = pid->first();
        std::optional<QString> desktopFile;
        if (application.processIdentifier > 0)
            desktopFile = launchedDesktopFile(application.processIdentifier);
        if (!desktopFile) {
            // WM_CLASS: instance name and class name, each ending in a zero byte.
            const auto classes = m_x.bytes(window, XCB_ATOM_WM_CLASS);
            QStringList names;
            if (classes)
                for (const QByteArray& part : classes->split('\0'))
                    if (!part.isEmpty())
                        names.prepend(QString::fromLocal8Bit(part)); // the class name first
            if (!names.isEmpty())
                desktopFile = m_index.find(names);
        }
        if (desktopFile) {
            application.bundlePath = *desktopFile;
            application.bundleIdentifier = QFileInfo(*desktopFile).completeBaseName();
        }
        return application;
    }

    void scheduleEventDrain()
    {
        // Replies may have pulled events into xcb's queue without waking the socket notifier.
        if (!m_drainScheduled) {
            m_drainScheduled = true;
            QTimer::singleShot(0, this, &EwmhRunningApplications::readEvents);
        }
    }

    void readEvents()
    {
        m_drainScheduled = false;
        bool clientsChanged = false;
        bool activeChanged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_x.connection())) {
            if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                clientsChanged = clientsChanged || notify->atom == m_clientList;
                activeChanged = activeChanged || notify->atom == m_activeWindow;
            }
            std::free(event);
        }
        if (clientsChanged) {
            const QSet<qint64> pids = currentPids();
            const bool launched = !(pids - m_lastPids).isEmpty();
            const bool terminated = !(m_lastPids - pids).isEmpty();
            m_lastPids = pids;
            if (launched)
                Q_EMIT didLaunchApplication();
            if (terminated)
                Q_EMIT didTerminateApplication();
        }
        if (activeChanged)
            Q_EMIT didActivateApplication();
    }

    XcbConnection m_x;
    DesktopEntryIndex m_index;
    QSocketNotifier* m_notifier = nullptr;
    uint32_t m_clientList = 0;
    uint32_t m_activeWindow = 0;
    uint32_t m_pidAtom = 0;
    QSet<qint64> m_lastPids;
    bool m_drainScheduled = false;
};

// No display: nothing runs as far as the program can tell.
class NoRunningApplications final : public RunningApplications
{
public:
    QList<RunningApplication> runningApplications() const override { return {}; }
    std::optional<RunningApplication> frontmostApplication() const override { return std::nullopt; }
};

} // namespace

std::unique_ptr<RunningApplications> RunningApplications::createSystem()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<EwmhRunningApplications>();
    return std::make_unique<NoRunningApplications>();
}

} // namespace lumarel

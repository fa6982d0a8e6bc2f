#pragma once

// The real program on an X server, session bus, window manager and home of its own, for the tests
// that click its Mini-Docks.

#include "model/AppSettings.h"
#include "model/SettingsCoding.h"
#include "support/EventLoop.h"
#include "support/OwnDesktop.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

namespace lumarel::e2e {

// Bounds on waiting; none of them is a measurement.
inline constexpr int limitMs = 120000;
// The desktop's background colour, so that the drawn part of a panel can be told from its room.
inline const QColor rootColour(0x33, 0x66, 0xcc);

struct DesktopOptions
{
    QString screenSize = QStringLiteral("1280x800");
    // openbox and the background colour; without, windows are placed as the program asks.
    bool windowManager = true;
};

// Lines a process wrote so far, kept across reads.
class Lines
{
public:
    explicit Lines(QProcess& process)
        : m_process(process)
    { }
    const QStringList& read()
    {
        m_buffer += m_process.readAllStandardOutput();
        while (true) {
            const qsizetype end = m_buffer.indexOf('\n');
            if (end < 0)
                break;
            m_lines.append(QString::fromUtf8(m_buffer.left(end)));
            m_buffer.remove(0, end + 1);
        }
        return m_lines;
    }
    bool waitFor(const QString& line, int waitMs = limitMs)
    {
        return waitUntil([&] { return read().contains(line); }, waitMs);
    }

private:
    QProcess& m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};

class ProgramDesktop
{
public:
    ~ProgramDesktop()
    {
        for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
            stop(**it);
            delete *it;
        }
        stop(m_bus);
        stop(m_server);
    }

    bool start(const DesktopOptions& options = {})
    {
        if (!m_root.isValid())
            return false;
        const std::optional<QString> display = startOwnXServer(m_server, options.screenSize, limitMs);
        if (!display)
            return false;
        m_display = *display;
        // The bus starts programs for calls to names they own from the services folder of this home.
        for (const QString& folder :
            {home() + QStringLiteral("/.config"), dataHome() + QStringLiteral("/Lumarel"),
                dataHome() + QStringLiteral("/dbus-1/services"), runtimeDir()})
            QDir().mkpath(folder);
        QFile::setPermissions(
            runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // What the bus starts gets this desktop's environment, not the test runner's shared one.
        m_bus.setProcessEnvironment(environment());
        const std::optional<QString> busAddress = startOwnSessionBus(m_bus, limitMs);
        if (!busAddress)
            return false;
        m_busAddress = *busAddress;
        if (!options.windowManager)
            return true;

        if (startWindowManager([&]() -> QProcess& { return launch(QStringLiteral("openbox"), {}); },
                [&] {
                    return run(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                        .value_or(QByteArray())
                        .contains("window id");
                },
                limitMs))
            return false;
        // After the window manager, which may paint the root itself when it starts.
        return run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), rootColour.name()}).has_value();
    }

    QString home() const { return m_root.path() + QStringLiteral("/home"); }
    QString dataHome() const { return home() + QStringLiteral("/.local/share"); }
    QString runtimeDir() const { return m_root.path() + QStringLiteral("/run"); }
    QString display() const { return m_display; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Xvfb's software OpenGL and the video sink's own GL context deadlock each other; the
        // preview draws without OpenGL here.
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
        env.remove(QStringLiteral("LUMAREL_UPDATE_FEED_URL"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        for (auto it = m_extraEnvironment.cbegin(); it != m_extraEnvironment.cend(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }

    // A variable for every process started from now on.
    void setEnvironmentValue(const QString& name, const QString& value)
    {
        m_extraEnvironment.insert(name, value);
    }

    // A process of the desktop, stopped with it; `extra` adds to the desktop's environment.
    QProcess& launch(const QString& program, const QStringList& arguments,
        QProcess::ProcessChannelMode channels = QProcess::MergedChannels,
        const QProcessEnvironment& extra = QProcessEnvironment())
    {
        auto* process = new QProcess;
        QProcessEnvironment env = environment();
        for (const QString& name : extra.keys())
            env.insert(name, extra.value(name));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(home());
        process->setProcessChannelMode(channels);
        process->start(program, arguments);
        m_processes.append(process);
        return *process;
    }

    // Runs a tool to its end; its standard output, or nothing when it failed.
    std::optional<QByteArray> run(const QString& program, const QStringList& arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(program, arguments);
        if (!tool.waitForFinished(limitMs) || tool.exitStatus() != QProcess::NormalExit
            || tool.exitCode() != 0)
            return std::nullopt;
        return tool.readAllStandardOutput();
    }

    // Decimal ids of the mapped windows with exactly that name.
    QStringList windows(const QString& name) const
    {
        return QString::fromLatin1(
            run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^%1$").arg(QRegularExpression::escape(name))})
                .value_or(QByteArray()))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The value of a window's property as xprop prints it after "NAME(TYPE) = " (at most 64 bytes of
    // it), or nothing when the window lacks it.
    // `format` ("32c") overrides the property's own, for properties xprop would draw (icons).
    QString windowProperty(const QString& window, const QString& name, const QString& format = {}) const
    {
        QStringList arguments {QStringLiteral("-id"), window, QStringLiteral("-len"), QStringLiteral("64")};
        if (!format.isEmpty())
            arguments << QStringLiteral("-f") << name << format;
        const QString line
            = QString::fromUtf8(run(QStringLiteral("xprop"), arguments << name).value_or(QByteArray()))
                  .trimmed();
        const qsizetype equals = line.indexOf(QStringLiteral(" = "));
        return equals < 0 ? QString() : line.mid(equals + 3);
    }

    // The window that has the keyboard focus (decimal id).
    QString activeWindow() const
    {
        return QString::fromLatin1(
            run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).value_or(QByteArray()))
            .trimmed();
    }

    QRect geometry(const QString& window) const
    {
        const auto out = run(QStringLiteral("xdotool"),
            {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        QHash<QString, int> values;
        for (const QByteArray& line : out.value_or(QByteArray()).split('\n')) {
            const QList<QByteArray> parts = line.split('=');
            if (parts.size() == 2)
                values.insert(QString::fromLatin1(parts[0]), parts[1].toInt());
        }
        return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
            values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
    }

    // The window manager's client windows (decimal ids) from the bottom of the stack to its top.
    QStringList stackingOrder() const
    {
        QStringList ids;
        const QString text = QString::fromLatin1(run(
            QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")})
                                                     .value_or(QByteArray()));
        static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
        for (auto it = id.globalMatch(text); it.hasNext();)
            ids.append(QString::number(it.next().captured(0).toULongLong(nullptr, 16)));
        return ids;
    }

    QImage screenshot() const
    {
        const QString file = m_root.path() + QStringLiteral("/screen.png");
        if (!run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}))
            return {};
        return QImage(file);
    }

    // Whether xdotool moved the pointer.
    bool pointTo(const QPoint& point) const
    {
        return run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())})
            .has_value();
    }

    void click(const QPoint& point) const
    {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                QStringLiteral("click"), QStringLiteral("1")});
    }

    // Shows the Mini-Dock `dockName` (pointer at the left edge) once the program has read its settings:
    // the panel's window, or nothing when it did not show.
    std::optional<QString> showLeftPanel(const QString& dockName)
    {
        QString panel;
        if (!waitUntil(
                [&] {
                    pointTo({0, 400});
                    panel = windows(dockName).value(0);
                    return !panel.isEmpty();
                },
                limitMs))
            return std::nullopt;
        return panel;
    }

    // The panel's frame once its slide has ended on screen; nothing when it did not settle.
    std::optional<QRect> settledFrame(const QString& panel)
    {
        QRect frame;
        if (!waitUntil(
                [&] {
                    const QRect before = geometry(panel);
                    drainEvents(100);
                    frame = geometry(panel);
                    return !frame.isEmpty() && frame == before && frame.left() >= 0;
                },
                limitMs))
            return std::nullopt;
        return frame;
    }

    // Shows the Mini-Dock `dockName`, waits for its slide to end and clicks the middle of its only item,
    // found as the part of the panel that is not the desktop's background. `clicked` says where the
    // click went, for failure messages.
    bool clickOnlyItem(const QString& dockName, QString& clicked)
    {
        const std::optional<QPoint> point = onlyItemCentre(dockName, clicked);
        if (!point)
            return false;
        click(*point);
        return true;
    }

    // Shows the Mini-Dock `dockName`, waits for its slide to end and gives the middle of its only item;
    // `where` says how it was found, for failure messages.
    std::optional<QPoint> onlyItemCentre(const QString& dockName, QString& where)
    {
        const std::optional<QString> panel = showLeftPanel(dockName);
        if (!panel)
            return std::nullopt;
        const std::optional<QRect> settled = settledFrame(*panel);
        if (!settled)
            return std::nullopt;
        const QRect frame = *settled;
        // The panel's room may reach under other windows: only the first drawn stretch is the panel.
        const QImage screen = screenshot();
        int drawnLeft = -1, drawnRight = -1;
        for (int x = frame.left(); x <= frame.right() && x < screen.width(); ++x) {
            const bool drawn = screen.pixelColor(x, frame.center().y()) != rootColour;
            if (drawn && drawnLeft < 0)
                drawnLeft = x;
            else if (!drawn && drawnLeft >= 0)
                break;
            if (drawn)
                drawnRight = x;
        }
        if (drawnLeft < 0)
            return std::nullopt;
        const QPoint point((drawnLeft + drawnRight) / 2, frame.center().y());
        where = QStringLiteral("at %1,%2 in the panel %3,%4 %5x%6 drawn from x %7 to %8")
                    .arg(point.x())
                    .arg(point.y())
                    .arg(frame.x())
                    .arg(frame.y())
                    .arg(frame.width())
                    .arg(frame.height())
                    .arg(drawnLeft)
                    .arg(drawnRight);
        return point;
    }

private:
    static void stop(QProcess& process) { stopOwnProcess(process); }

    QTemporaryDir m_root;
    QProcess m_server;
    QProcess m_bus;
    QString m_display;
    QString m_busAddress;
    QList<QProcess*> m_processes;
    QHash<QString, QString> m_extraEnvironment;
};

// One left Mini-Dock, kept open while the pointer is away, holding `item`; `before` are listed first.
inline bool writeSettings(const QString& dataHome, const QString& dockName, const DockItem& item,
    const QList<LumarelConfig>& before = {})
{
    AppSettings settings;
    settings.reservedSystemDockEdge = ScreenEdge::bottom;
    settings.didInstallAccessibilityStarterDock = true;
    settings.didInstallDefaultShiftItemsDock = true;
    LumarelConfig dock;
    dock.id = QUuid::createUuid();
    dock.name = dockName;
    dock.edge = ScreenEdge::left;
    dock.isEnabled = true;
    dock.autoHideDelay = 999;
    dock.items = {item};
    settings.docks = before;
    settings.docks.append(dock);
    QFile file(dataHome + QStringLiteral("/Lumarel/settings.json"));
    return file.open(QIODevice::WriteOnly)
        && file.write(*encodeAppSettings(settings, JsonStyle::Compact)) > 0;
}

} // namespace lumarel::e2e

#include "model/AppSettings.h"
#include "model/SettingsCoding.h"
#include "support/EventLoop.h"
#include "support/OwnDesktop.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace lumarel {

namespace {

// Bounds on waiting; none of them is a measurement.
constexpr int startLimitMs = 120000;
// The colour of the desktop's background, set on the root window.
const QColor rootColour(0x33, 0x66, 0xcc);

// An X server without a compositor, a session bus, openbox and a throw-away home, all our own.
class PanelDesktop
{
public:
    ~PanelDesktop()
    {
        for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
            stop(**it);
            delete *it;
        }
        stop(m_bus);
        stop(m_server);
    }

    bool start()
    {
        if (!m_home.isValid())
            return false;
        const std::optional<QString> display
            = startOwnXServer(m_server, QStringLiteral("1280x800"), startLimitMs);
        if (!display)
            return false;
        m_display = *display;
        for (const QString& folder : {home() + QStringLiteral("/.config"), dataHome(), runtimeDir()})
            QDir().mkpath(folder);
        QFile::setPermissions(
            runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // What the bus starts (the accessibility bus among them) gets this desktop's environment: with the
        // test runner's, the accessibility bus of every test at once would take the one socket in the
        // runner's home, and the first to end would take it away from the others.
        m_bus.setProcessEnvironment(environment());
        const std::optional<QString> busAddress = startOwnSessionBus(m_bus, startLimitMs);
        if (!busAddress)
            return false;
        m_busAddress = *busAddress;
        return true;
    }

    QString home() const { return m_home.path() + QStringLiteral("/home"); }
    QString dataHome() const { return home() + QStringLiteral("/.local/share"); }
    QString runtimeDir() const { return m_home.path() + QStringLiteral("/run"); }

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
        env.remove(QStringLiteral("LUMAREL_UPDATE_FEED_URL"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    QProcess& launch(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& extra = QProcessEnvironment())
    {
        auto* process = new QProcess;
        QProcessEnvironment env = environment();
        for (const QString& name : extra.keys())
            env.insert(name, extra.value(name));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(home());
        process->setProcessChannelMode(QProcess::SeparateChannels);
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
        if (!tool.waitForFinished(startLimitMs) || tool.exitStatus() != QProcess::NormalExit
            || tool.exitCode() != 0)
            return std::nullopt;
        return tool.readAllStandardOutput();
    }

    // The mapped window with exactly that name.
    std::optional<QString> visibleWindow(const QString& name) const
    {
        const auto out = run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^%1$").arg(QRegularExpression::escape(name))});
        if (!out || out->trimmed().isEmpty())
            return std::nullopt;
        return QString::fromLatin1(out->trimmed().split('\n').first());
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

    QImage screenshot() const
    {
        const QString file = m_home.path() + QStringLiteral("/screen.png");
        if (!run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}))
            return {};
        return QImage(file);
    }

private:
    static void stop(QProcess& process) { stopOwnProcess(process); }

    QTemporaryDir m_home;
    QProcess m_server;
    QProcess m_bus;
    QString m_display;
    QString m_busAddress;
    QList<QProcess*> m_processes;
};

// One left Mini-Dock with one clipping, shown at once when the pointer reaches the edge.
bool writeSettings(const QString& dataHome, const QString& clippingText)
{
    AppSettings settings;
    settings.reservedSystemDockEdge = ScreenEdge::bottom;
    settings.didInstallAccessibilityStarterDock = true;
    settings.didInstallDefaultShiftItemsDock = true;
    LumarelConfig dock;
    dock.id = QUuid::createUuid();
    dock.name = QStringLiteral("E2E Clips");
    dock.edge = ScreenEdge::left;
    dock.isEnabled = true;
    dock.autoHideDelay = 999;
    DockItem clipping;
    clipping.id = QUuid::createUuid();
    clipping.kind = DockItemKind::clipping;
    clipping.title = QStringLiteral("Greeting");
    clipping.target = clippingText;
    dock.items = {clipping};
    settings.docks = {dock};
    const QString folder = dataHome + QStringLiteral("/Lumarel");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/settings.json"));
    return file.open(QIODevice::WriteOnly)
        && file.write(*encodeAppSettings(settings, JsonStyle::Compact)) > 0;
}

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
    bool waitFor(const QString& line, int limitMs = startLimitMs)
    {
        return waitUntil([&] { return read().contains(line); }, limitMs);
    }

private:
    QProcess& m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};

class DesktopPanelsE2ETest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool", "openbox", "xprop", "import", "xsetroot"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed; the end-to-end test needs it";
        ASSERT_TRUE(desktop.start()) << "Xvfb or the session bus did not start";
        const std::optional<QString> failure
            = startWindowManager([&]() -> QProcess& { return desktop.launch(QStringLiteral("openbox"), {}); },
                [&] {
                    const auto out = desktop.run(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
                    return out && out->contains("window id");
                },
                startLimitMs);
        ASSERT_FALSE(failure) << "openbox did not start: " << failure->toStdString();
        // After the window manager, which may paint the root itself when it starts.
        ASSERT_TRUE(desktop.run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), rootColour.name()}));
    }

    PanelDesktop desktop;
};

// With the field on the accessibility bus the clipping is written into it directly, without the
// clipboard; without it, it is pasted and the clipboard given back.
class DesktopPanelsClippingE2ETest : public DesktopPanelsE2ETest, public ::testing::WithParamInterface<bool>
{ };

INSTANTIATE_TEST_SUITE_P(FieldOnTheAccessibilityBus, DesktopPanelsClippingE2ETest, ::testing::Bool());

TEST_P(DesktopPanelsClippingE2ETest, ClippingGoesIntoTheFocusedFieldAndThePanelBehavesAsADock)
{
    const bool accessible = GetParam();
    const QString clippingText = QStringLiteral("Hello from Lumarel");
    ASSERT_TRUE(writeSettings(desktop.dataHome(), clippingText));

    QProcessEnvironment fieldEnvironment;
    if (accessible) {
        // The accessibility bus runs before the field's program starts, as on a desktop with a screen reader.
        ASSERT_TRUE(desktop.run(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus.GetAddress")}));
        fieldEnvironment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }
    QProcess& field = desktop.launch(QStringLiteral(TEXT_FIELD_WINDOW), {}, fieldEnvironment);
    Lines fieldLines(field);
    ASSERT_TRUE(fieldLines.waitFor(QStringLiteral("ready:"))) << "the text field window did not start";
    // Ready once shown; the window manager maps it a moment later.
    std::optional<QString> fieldWindow;
    ASSERT_TRUE(waitUntil(
        [&] {
            fieldWindow = desktop.visibleWindow(QStringLiteral("E2E Text Field"));
            return fieldWindow.has_value();
        },
        startLimitMs))
        << "the text field window was not mapped";
    desktop.run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *fieldWindow});

    QProcess& lumarel = desktop.launch(QStringLiteral(LUMAREL_PROGRAM), {});
    ASSERT_TRUE(lumarel.waitForStarted(startLimitMs));
    // The pointer at the left edge shows the panel, once the program has read its settings.
    std::optional<QString> panel;
    ASSERT_TRUE(waitUntil(
        [&] {
            desktop.run(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("400")});
            panel = desktop.visibleWindow(QStringLiteral("E2E Clips"));
            return panel.has_value();
        },
        startLimitMs))
        << "the panel did not show: " << lumarel.readAllStandardError().toStdString();
    // The slide-in ends at the edge: on screen, and where it stays.
    QRect frame;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QRect previous = std::exchange(frame, desktop.geometry(*panel));
            return !frame.isEmpty() && frame.left() >= 0 && frame == previous;
        },
        startLimitMs))
        << "the panel's frame: " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
        << frame.height();

    // Never in a taskbar or pager: a dock, or skipped by both.
    const QString properties
        = QString::fromUtf8(desktop
                                .run(QStringLiteral("xprop"),
                                    {QStringLiteral("-id"), *panel, QStringLiteral("_NET_WM_WINDOW_TYPE"),
                                        QStringLiteral("_NET_WM_STATE"), QStringLiteral("_NET_WM_NAME")})
                                .value_or(QByteArray()));
    EXPECT_TRUE(properties.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DOCK"))
        || (properties.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))
            && properties.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"))))
        << properties.toStdString();
    EXPECT_TRUE(properties.contains(QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"E2E Clips\"")))
        << "the title does not repeat the program's name: " << properties.toStdString();

    // No compositor: the rounded corners and the room beside the panel show the desktop.
    const QImage screen = desktop.screenshot();
    ASSERT_FALSE(screen.isNull());
    for (const QPoint corner : {frame.topLeft(), frame.bottomLeft(), frame.topRight(), frame.bottomRight()})
        EXPECT_EQ(screen.pixelColor(corner), rootColour) << "corner " << corner.x() << "," << corner.y();
    // Across the middle: the drawn background, then the transparent room beside it.
    int drawnLeft = -1, drawnRight = -1;
    for (int x = frame.left(); x <= frame.right(); ++x)
        if (screen.pixelColor(x, frame.center().y()) != rootColour) {
            drawnLeft = drawnLeft < 0 ? x : drawnLeft;
            drawnRight = x;
        }
    ASSERT_GE(drawnLeft, 0) << "the panel is drawn at all";
    EXPECT_LT(drawnRight, frame.right()) << "the room beside the panel shows the desktop";
    EXPECT_EQ(screen.pixelColor(drawnRight + 1, frame.center().y()), rootColour);

    // A click on the clipping (the only item, in the middle of what is drawn) types it into the
    // focused field; the clipboard gets its earlier text back.
    const QPoint item((drawnLeft + drawnRight) / 2, frame.center().y());
    desktop.run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(item.x()), QString::number(item.y()),
            QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(fieldLines.waitFor(QStringLiteral("text:") + clippingText))
        << fieldLines.read().join(QLatin1Char('\n')).toStdString();
    if (accessible) {
        // Written straight in: the clipboard was never touched.
        EXPECT_FALSE(fieldLines.read().contains(QStringLiteral("clipboard:") + clippingText))
            << fieldLines.read().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(lumarel.state(), QProcess::Running);
        return;
    }
    // After the paste, the earlier clipboard comes back (the field saw it once already, at its start).
    const auto restored = [&] {
        const QStringList lines = fieldLines.read();
        const qsizetype pasted = lines.indexOf(QStringLiteral("text:") + clippingText);
        return pasted >= 0 && lines.indexOf(QStringLiteral("clipboard:earlier clipboard"), pasted) > pasted;
    };
    EXPECT_TRUE(waitUntil(restored, 5000)) << fieldLines.read().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fieldLines.read().last(), QStringLiteral("clipboard:earlier clipboard"));
    EXPECT_EQ(lumarel.state(), QProcess::Running);
}

} // namespace

} // namespace lumarel

#include "ProgramDesktop.h"
#include "model/DockItem.h"
#include "model/LumarelConfig.h"
#include "support/EventLoop.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using namespace e2e;

// One left Mini-Dock with one clipping, shown at once when the pointer reaches the edge.
bool writeClippingSettings(const QString& dataHome, const QString& clippingText)
{
    DockItem clipping;
    clipping.id = QUuid::createUuid();
    clipping.kind = DockItemKind::clipping;
    clipping.title = QStringLiteral("Greeting");
    clipping.target = clippingText;
    return writeSettings(dataHome, QStringLiteral("E2E Clips"), clipping);
}

class DesktopPanelsE2ETest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool", "openbox", "xprop", "import", "xsetroot"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed; the end-to-end test needs it";
        ASSERT_TRUE(desktop.start()) << "Xvfb, the session bus or openbox did not start";
    }

    ProgramDesktop desktop;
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
    ASSERT_TRUE(writeClippingSettings(desktop.dataHome(), clippingText));

    QProcessEnvironment fieldEnvironment;
    if (accessible) {
        // The accessibility bus runs before the field's program starts, as on a desktop with a screen reader.
        ASSERT_TRUE(desktop.run(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus.GetAddress")}));
        fieldEnvironment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }
    QProcess& field
        = desktop.launch(QStringLiteral(TEXT_FIELD_WINDOW), {}, QProcess::SeparateChannels, fieldEnvironment);
    Lines fieldLines(field);
    ASSERT_TRUE(fieldLines.waitFor(QStringLiteral("ready:"))) << "the text field window did not start";
    // Ready once shown; the window manager maps it a moment later.
    QString fieldWindow;
    ASSERT_TRUE(waitUntil(
        [&] {
            fieldWindow = desktop.windows(QStringLiteral("E2E Text Field")).value(0);
            return !fieldWindow.isEmpty();
        },
        limitMs))
        << "the text field window was not mapped";
    desktop.run(
        QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), fieldWindow});

    QProcess& lumarel = desktop.launch(QStringLiteral(LUMAREL_PROGRAM), {}, QProcess::SeparateChannels);
    ASSERT_TRUE(lumarel.waitForStarted(limitMs));
    const std::optional<QString> panel = desktop.showLeftPanel(QStringLiteral("E2E Clips"));
    ASSERT_TRUE(panel) << "the panel did not show: " << lumarel.readAllStandardError().toStdString();
    // The slide-in ends at the edge: on screen, and where it stays.
    const std::optional<QRect> settled = desktop.settledFrame(*panel);
    ASSERT_TRUE(settled) << "the panel's frame: " << desktop.geometry(*panel).x() << ","
                         << desktop.geometry(*panel).y();
    const QRect frame = *settled;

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
    desktop.click({(drawnLeft + drawnRight) / 2, frame.center().y()});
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
    EXPECT_TRUE(waitUntil(restored, limitMs)) << fieldLines.read().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fieldLines.read().last(), QStringLiteral("clipboard:earlier clipboard"));
    EXPECT_EQ(lumarel.state(), QProcess::Running);
}

// "Mini-Dock Options" in a panel item's menu brings up the settings window on that Mini-Dock (listed
// after another, so it is not the one selected at first): its Control Panel, or its Contents editor.
TEST_F(DesktopPanelsE2ETest, ThePanelMenuOpensTheEditorOnItsMiniDock)
{
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
    if (!probe.waitForFinished(limitMs) || probe.exitCode() != 0)
        GTEST_SKIP() << "python3-pyatspi is not installed; the test reads the editor with it";
    const struct
    {
        const char* entry;
        // Down presses in "Mini-Dock Options" from its first entry.
        int downs;
        QString window;
        // Whether the window lists the Mini-Dock's items.
        bool listsItems;
    } entries[] = {
        // Its title names the Mini-Dock.
        {"Open Mini-Dock Control Panel", 1, QStringLiteral("Control Panel: E2E Links"), false},
        {"Open Mini-Dock Contents Editor", 2, QStringLiteral("Mini-Dock Contents"), true},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.entry);
        ProgramDesktop own;
        ASSERT_TRUE(own.start());
        DockItem link
            = DockItem::makeURLItem(QStringLiteral("Only Here"), QStringLiteral("https://example.org/"));
        LumarelConfig other;
        other.id = QUuid::createUuid();
        other.name = QStringLiteral("Other");
        other.edge = ScreenEdge::right;
        DockItem elsewhere
            = DockItem::makeURLItem(QStringLiteral("Elsewhere"), QStringLiteral("https://example.com/"));
        other.items = {elsewhere};
        ASSERT_TRUE(writeSettings(own.dataHome(), QStringLiteral("E2E Links"), link, {other}));
        ASSERT_TRUE(own.run(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus.GetAddress")}));
        own.setEnvironmentValue(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        QProcess& lumarel = own.launch(QStringLiteral(LUMAREL_PROGRAM), {});
        ASSERT_TRUE(lumarel.waitForStarted(limitMs));
        QString where;
        const std::optional<QPoint> item = own.onlyItemCentre(QStringLiteral("E2E Links"), where);
        ASSERT_TRUE(item) << "the panel did not show: " << lumarel.readAll().toStdString();

        const auto programWindows = [&] {
            return QString::fromLatin1(own.run(QStringLiteral("xdotool"),
                                              {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                  QStringLiteral("--class"), QStringLiteral("lumarel")})
                                           .value_or(QByteArray()))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        const qsizetype shown = programWindows().size();
        own.pointTo(*item);
        own.run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("3")});
        // The menu takes the keyboard once it is mapped.
        ASSERT_TRUE(waitUntil([&] { return programWindows().size() > shown; }, limitMs)) << "no menu";
        // From the bottom: the two Mini-Dock entries, "Remove…", then "Mini-Dock Options".
        QStringList keys {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("400"),
            QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Up"),
            QStringLiteral("Right")};
        for (int i = 0; i < e.downs; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("Return");
        own.run(QStringLiteral("xdotool"), keys);

        EXPECT_TRUE(waitUntil([&] { return !own.windows(e.window).isEmpty(); }, limitMs))
            << "no " << e.window.toStdString() << " window; " << lumarel.readAll().toStdString();
        // The editor shows that Mini-Dock's item, not the other one's.
        if (!e.listsItems) {
            EXPECT_EQ(lumarel.state(), QProcess::Running);
            continue;
        }
        QProcess& reader = own.launch(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(LUMAREL_TEST_DATA "/shows_within_atspi.py"), e.window,
                QStringLiteral("Only Here")});
        ASSERT_TRUE(waitUntil([&] { return reader.state() == QProcess::NotRunning; }, limitMs));
        EXPECT_EQ(reader.exitCode(), 0) << reader.readAll().toStdString();
        EXPECT_EQ(lumarel.state(), QProcess::Running);
    }
}

} // namespace

} // namespace lumarel

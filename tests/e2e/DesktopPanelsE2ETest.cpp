#include "ProgramDesktop.h"
#include "model/AppSettings.h"
#include "model/DockItem.h"
#include "model/LumarelConfig.h"
#include "model/SettingsCoding.h"
#include "support/EventLoop.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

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
    // Across the middle: the drawn background, then the transparent room beside it (the item's label
    // lies in the room, apart from the background).
    int drawnLeft = -1, drawnRight = -1;
    for (int x = frame.left(); x <= frame.right(); ++x) {
        const bool drawn = screen.pixelColor(x, frame.center().y()) != rootColour;
        if (drawn) {
            drawnLeft = drawnLeft < 0 ? x : drawnLeft;
            drawnRight = x;
        } else if (drawnLeft >= 0) {
            break;
        }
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

// Without a compositor only what the panel draws may cover other windows: its transparent room beside
// it keeps showing the desktop while an item's menu is open and while a file dragged to the edge shows
// the panel and is held over it.
TEST_F(DesktopPanelsE2ETest, NothingButThePanelIsDrawnBesideItWhileItsMenuIsOpenOrAFileIsDraggedOverIt)
{
    AppSettings settings;
    settings.reservedSystemDockEdge = ScreenEdge::bottom;
    settings.didInstallAccessibilityStarterDock = true;
    settings.didInstallDefaultShiftItemsDock = true;
    LumarelConfig dock;
    dock.id = QUuid::createUuid();
    dock.name = QStringLiteral("E2E Right Room");
    dock.edge = ScreenEdge::right;
    dock.isEnabled = true;
    dock.items = {DockItem::makeURLItem(QStringLiteral("Example"), QStringLiteral("https://example.com/"))};
    settings.docks = {dock};
    {
        QFile file(desktop.dataHome() + QStringLiteral("/Lumarel/settings.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write(*encodeAppSettings(settings, JsonStyle::Compact)), 0);
    }
    const QString dragged = desktop.home() + QStringLiteral("/Dragged.txt");
    {
        QFile file(dragged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("dragged\n");
    }

    // The drag source sits at the top left, away from the panel and its room.
    QProcess& source = desktop.launch(QStringLiteral(TEXT_FIELD_WINDOW),
        {QStringLiteral("--title"), QStringLiteral("E2E Drag Source"), QStringLiteral("--drag-file"),
            dragged},
        QProcess::SeparateChannels);
    Lines sourceLines(source);
    ASSERT_TRUE(sourceLines.waitFor(QStringLiteral("ready:"))) << "the drag source did not start";
    QString sourceWindow;
    ASSERT_TRUE(waitUntil(
        [&] {
            sourceWindow = desktop.windows(QStringLiteral("E2E Drag Source")).value(0);
            return !sourceWindow.isEmpty();
        },
        limitMs));

    QProcess& lumarel = desktop.launch(QStringLiteral(LUMAREL_PROGRAM), {}, QProcess::SeparateChannels);
    ASSERT_TRUE(lumarel.waitForStarted(limitMs));
    const QImage first = desktop.screenshot();
    ASSERT_FALSE(first.isNull());
    const QPoint edge(first.width() - 1, first.height() / 2);
    QString panel;
    ASSERT_TRUE(waitUntil(
        [&] {
            desktop.pointTo(edge);
            panel = desktop.windows(dock.name).value(0);
            return !panel.isEmpty();
        },
        limitMs))
        << "the panel did not show: " << lumarel.readAllStandardError().toStdString();
    const std::optional<QRect> settled = desktop.settledFrame(panel);
    ASSERT_TRUE(settled);
    const QRect frame = *settled;

    // The drawn panel is the stretch at the window's right end; the room is what lies left of it, less
    // a margin for a magnified icon.
    const QImage shown = desktop.screenshot();
    const int row = frame.center().y();
    int drawnLeft = -1;
    for (int x = std::min(frame.right(), shown.width() - 1); x >= frame.left(); --x) {
        const bool drawn = shown.pixelColor(x, row) != rootColour;
        if (drawn)
            drawnLeft = x;
        else if (drawnLeft >= 0)
            break;
    }
    ASSERT_GE(drawnLeft, 0) << "the panel is drawn at all";
    const int roomRight = drawnLeft - 40;
    ASSERT_GT(roomRight, frame.left() + 40) << "the panel has room beside it";
    const QRect room(QPoint(frame.left(), frame.top()), QPoint(roomRight, frame.bottom()));
    const QPoint item((drawnLeft + std::min(frame.right(), shown.width() - 1)) / 2, row);

    // The item's label is drawn in the room, on the item's rows.
    const QRect labelBand(QPoint(room.left(), row - 40), QPoint(room.right(), row + 40));
    // The first pixel of the room, outside `covered` and the label, that is not the desktop; none when
    // all are.
    const auto stray = [&](const QRect& covered = {}) -> std::optional<QPoint> {
        const QImage screen = desktop.screenshot();
        if (screen.isNull())
            return QPoint(-1, -1);
        for (int y = room.top(); y <= room.bottom(); ++y)
            for (int x = room.left(); x <= room.right(); ++x)
                if (!covered.contains(x, y) && !labelBand.contains(x, y)
                    && screen.pixelColor(x, y) != rootColour)
                    return QPoint(x, y);
        return std::nullopt;
    };
    // Looked at a few times while it stays, so that a late paint is seen too.
    const auto roomStaysClear = [&](const char* when, const QRect& covered = {}) {
        for (int look = 0; look < 4; ++look) {
            if (const std::optional<QPoint> at = stray(covered)) {
                ADD_FAILURE() << when << ": drawn at " << at->x() << "," << at->y() << " in the room "
                              << room.x() << "," << room.y() << " " << room.width() << "x" << room.height();
                return;
            }
            drainEvents(250);
        }
    };
    ASSERT_TRUE(desktop.pointTo(item));
    roomStaysClear("with the panel shown");

    // The item's menu.
    const auto programWindows = [&] {
        return QString::fromLatin1(desktop
                                       .run(QStringLiteral("xdotool"),
                                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--class"), QStringLiteral("lumarel")})
                                       .value_or(QByteArray()))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const QStringList before = programWindows();
    desktop.pointTo(item);
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("3")});
    QString menu;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QString& window : programWindows())
                if (!before.contains(window))
                    menu = window;
            return !menu.isEmpty();
        },
        limitMs))
        << "no menu";
    roomStaysClear("with the item's menu open", desktop.geometry(menu));
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([&] { return !programWindows().contains(menu); }, limitMs));

    // The panel hides once the pointer has left; a file dragged from the other program to the edge
    // shows it again, and is held over its item.
    const QRect sourceFrame = desktop.geometry(sourceWindow);
    ASSERT_TRUE(desktop.pointTo(sourceFrame.center()));
    ASSERT_TRUE(waitUntil([&] { return desktop.windows(dock.name).isEmpty(); }, limitMs));
    ASSERT_TRUE(desktop.run(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_TRUE(sourceLines.waitFor(QStringLiteral("drag:") + dragged));
    const QPoint edgeOnRow(edge.x(), row);
    for (int step = 1; step <= 8; ++step)
        ASSERT_TRUE(desktop.pointTo(sourceFrame.center() + (edgeOnRow - sourceFrame.center()) * step / 8));
    EXPECT_TRUE(waitUntil(
        [&] {
            desktop.pointTo(edgeOnRow);
            panel = desktop.windows(dock.name).value(0);
            return !panel.isEmpty();
        },
        limitMs))
        << "the drag to the edge shows the panel";
    ASSERT_EQ(desktop.settledFrame(panel), frame);
    roomStaysClear("with a file dragged to the edge");
    ASSERT_TRUE(desktop.pointTo(item));
    roomStaysClear("with a file dragged over the panel's item");
    ASSERT_TRUE(desktop.pointTo(sourceFrame.center()));
    ASSERT_TRUE(desktop.run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(sourceLines.waitFor(QStringLiteral("dropped:"))) << "the drag ended nowhere";
    EXPECT_EQ(lumarel.state(), QProcess::Running);
}

// With labels always shown, each item's label is drawn beside a side Mini-Dock's column, away from the
// screen edge, and above a bottom Mini-Dock's row: in the panel's room, not cut off at the background.
class DesktopPanelsLabelE2ETest : public DesktopPanelsE2ETest,
                                  public ::testing::WithParamInterface<ScreenEdge>
{ };

INSTANTIATE_TEST_SUITE_P(Edges, DesktopPanelsLabelE2ETest,
    ::testing::Values(ScreenEdge::left, ScreenEdge::right, ScreenEdge::bottom));

TEST_P(DesktopPanelsLabelE2ETest, AnAlwaysShownLabelIsDrawnBesideTheItems)
{
    const ScreenEdge edge = GetParam();
    AppSettings settings;
    settings.reservedSystemDockEdge = edge == ScreenEdge::bottom ? ScreenEdge::left : ScreenEdge::bottom;
    settings.didInstallAccessibilityStarterDock = true;
    settings.didInstallDefaultShiftItemsDock = true;
    LumarelConfig dock;
    dock.id = QUuid::createUuid();
    dock.name = QStringLiteral("E2E Labels");
    dock.edge = edge;
    dock.isEnabled = true;
    dock.labelMode = DockLabelMode::alwaysShow;
    // A clipping has no indicator beside its icon: what lies apart from the background is the label.
    DockItem clipping;
    clipping.id = QUuid::createUuid();
    clipping.kind = DockItemKind::clipping;
    clipping.title = QStringLiteral("Labelled Item");
    clipping.target = QStringLiteral("text");
    dock.items = {clipping};
    settings.docks = {dock};
    {
        QFile file(desktop.dataHome() + QStringLiteral("/Lumarel/settings.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write(*encodeAppSettings(settings, JsonStyle::Compact)), 0);
    }

    QProcess& lumarel = desktop.launch(QStringLiteral(LUMAREL_PROGRAM), {}, QProcess::SeparateChannels);
    ASSERT_TRUE(lumarel.waitForStarted(limitMs));
    const QImage first = desktop.screenshot();
    ASSERT_FALSE(first.isNull());
    const QPoint screenEdge = edge == ScreenEdge::left ? QPoint(0, first.height() / 2)
        : edge == ScreenEdge::right                    ? QPoint(first.width() - 1, first.height() / 2)
                                                       : QPoint(first.width() / 2, first.height() - 1);
    QString panel;
    ASSERT_TRUE(waitUntil(
        [&] {
            desktop.pointTo(screenEdge);
            panel = desktop.windows(dock.name).value(0);
            return !panel.isEmpty();
        },
        limitMs))
        << "the panel did not show: " << lumarel.readAllStandardError().toStdString();
    const std::optional<QRect> settled = desktop.settledFrame(panel);
    ASSERT_TRUE(settled);
    const QRect frame = (*settled) & first.rect();

    // From the screen edge inward through the middle of the only item: the drawn background, a gap of
    // desktop, then the label.
    const auto stretches = [&](const QImage& screen) {
        QList<std::pair<int, int>> found;
        const bool bottom = edge == ScreenEdge::bottom;
        const int length = bottom ? frame.height() : frame.width();
        for (int step = 0; step < length; ++step) {
            const QPoint at = bottom       ? QPoint(frame.center().x(), frame.bottom() - step)
                : edge == ScreenEdge::left ? QPoint(frame.left() + step, frame.center().y())
                                           : QPoint(frame.right() - step, frame.center().y());
            if (screen.pixelColor(at) == rootColour)
                continue;
            if (!found.isEmpty() && found.last().second == step - 1)
                found.last().second = step;
            else
                found.append({step, step});
        }
        return found;
    };
    QList<std::pair<int, int>> found;
    // Looked at until it shows: the label may come with a later paint.
    EXPECT_TRUE(waitUntil(
        [&] {
            found = stretches(desktop.screenshot());
            return found.size() >= 2;
        },
        limitMs))
        << "only " << found.size() << " drawn stretch(es) from the edge inward in the panel " << frame.x()
        << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    if (found.size() >= 2) {
        // The whole bubble, not a sliver of it: across a bottom one, a 12-point line with 6 of padding
        // above and below; along a side one, its text and 10 of padding on each side.
        EXPECT_GT(found.at(1).second - found.at(1).first, 24);
        EXPECT_LT(found.at(1).second, (edge == ScreenEdge::bottom ? frame.height() : frame.width()) - 1);
    }
    EXPECT_EQ(lumarel.state(), QProcess::Running);
}

} // namespace

} // namespace lumarel

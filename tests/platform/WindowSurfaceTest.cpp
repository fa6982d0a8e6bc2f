#include "platform/WindowSurface.h"

#include "support/EventLoop.h"
#include "support/OwnDesktop.h"
#include "support/WindowPixels.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace lumarel {

namespace {

// Every wait here only bounds a hang.
constexpr int hangLimitMs = 30000;
const char* const onDisplayVariable = "LUMAREL_WINDOW_SURFACE_ON_DISPLAY";

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The half that runs on the X server.
TEST(WindowSurfaceOnDisplayChild, FramesReachTheWindowAndOnlyTheirRegion)
{
    if (qgetenv(onDisplayVariable) != "shm" || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs only inside the display test below";

    QWidget widget;
    widget.setAttribute(Qt::WA_TranslucentBackground);
    widget.setAttribute(Qt::WA_NativeWindow);
    widget.setGeometry(40, 40, 120, 90);
    widget.show();
    ASSERT_TRUE(
        waitUntil([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); }, hangLimitMs));

    const std::unique_ptr<WindowSurface> surface = WindowSurface::create(widget);
    ASSERT_TRUE(surface);
    const QSize size = widget.size() * widget.devicePixelRatio();

    bool fresh = false;
    QImage* frame = surface->frame(size, fresh);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(fresh) << "the first frame of a size";
    ASSERT_EQ(frame->size(), size);
    ASSERT_EQ(frame->format(), QImage::Format_ARGB32_Premultiplied) << "a window with an alpha channel";
    frame->fill(Qt::transparent);
    ASSERT_TRUE(surface->put(QRect(QPoint(), size)));

    // Frames one after the other, each painted only where it changes and put in pieces, some reaching past
    // the window.
    struct Step
    {
        QColor colour;
        QRegion region;
    };
    const Step steps[] = {
        {QColor(200, 30, 30), QRect(QPoint(), size)},
        {QColor(0, 0, 0, 0), QRect(10, 10, 30, 20)},
        {QColor(20, 100, 220, 128), QRegion(5, 5, 50, 40) + QRegion(70, 50, 40, 30)},
        {QColor(30, 160, 60), QRect(0, 0, 1, size.height())},
        {QColor(240, 240, 240), QRect(100, 0, 500, 500)},
    };
    QImage expected = filled(size, Qt::transparent);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.colour.name(QColor::HexArgb).toStdString());
        frame = surface->frame(size, fresh);
        ASSERT_TRUE(frame);
        EXPECT_FALSE(fresh) << "the same size keeps the frame";
        for (QImage* image : {frame, &expected}) {
            QPainter painter(image);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& r : step.region& QRect(QPoint(), size))
                painter.fillRect(r, step.colour);
        }
        ASSERT_TRUE(surface->put(step.region));
        // The surface's puts travel on a connection of their own: the read waits for them.
        EXPECT_TRUE(waitUntil([&] { return windowPixels(widget) == expected; }, hangLimitMs));
    }
    // The frame kept every step: all of it put again shows them all.
    ASSERT_TRUE(surface->frame(size, fresh));
    ASSERT_TRUE(surface->put(QRect(QPoint(), size)));
    EXPECT_TRUE(waitUntil([&] { return windowPixels(widget) == expected; }, hangLimitMs));

    const QSize smaller(size.width() / 2, size.height() / 2);
    frame = surface->frame(smaller, fresh);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(fresh) << "a new size";
    EXPECT_EQ(frame->size(), smaller);
    EXPECT_FALSE(surface->frame(QSize(), fresh)) << "no frame of no size";

    // A window that goes takes its surface with it.
    auto child = std::make_unique<QWidget>(&widget);
    child->setAttribute(Qt::WA_NativeWindow);
    child->setGeometry(0, 0, 20, 20);
    child->show();
    const std::unique_ptr<WindowSurface> childSurface = WindowSurface::create(*child);
    ASSERT_TRUE(childSurface);
    ASSERT_TRUE(childSurface->frame(QSize(20, 20), fresh));
    EXPECT_TRUE(childSurface->put(QRect(0, 0, 20, 20)));
    child.reset();
    EXPECT_FALSE(childSurface->frame(QSize(20, 20), fresh));
    EXPECT_FALSE(childSurface->put(QRect(0, 0, 20, 20)));
}

// On a server without shared memory there is no surface: the backing store keeps the frames.
TEST(WindowSurfaceOnDisplayChild, NoSurfaceWithoutSharedMemory)
{
    if (qgetenv(onDisplayVariable) != "no-shm" || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs only inside the display test below";
    QWidget widget;
    widget.setAttribute(Qt::WA_NativeWindow);
    widget.setGeometry(40, 40, 120, 90);
    widget.show();
    ASSERT_TRUE(
        waitUntil([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); }, hangLimitMs));
    EXPECT_FALSE(WindowSurface::create(widget));
}

TEST(WindowSurfaceOnDisplay, FramesReachTheWindowAndOnlyTheirRegion)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is needed (scripts/setup.sh installs it)";
    if (qEnvironmentVariableIsSet(onDisplayVariable))
        GTEST_SKIP() << "already on the display";

    for (const bool sharedMemory : {true, false}) {
        SCOPED_TRACE(sharedMemory ? "with shared memory" : "without shared memory");
        QProcess server;
        const auto stopServer = qScopeGuard([&] { stopOwnProcess(server); });
        QStringList arguments = {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
            QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
            QStringLiteral("tcp")};
        if (!sharedMemory)
            arguments << QStringLiteral("-extension") << QStringLiteral("MIT-SHM");
        server.start(QStringLiteral("Xvfb"), arguments);
        const std::optional<QByteArray> number = firstLineOf(server, hangLimitMs);
        ASSERT_TRUE(number) << "Xvfb did not report its display";

        QProcessEnvironment environment = xcbEnvironment(QLatin1Char(':') + QString::fromLatin1(*number));
        environment.insert(QString::fromLatin1(onDisplayVariable),
            sharedMemory ? QStringLiteral("shm") : QStringLiteral("no-shm"));
        expectDisplayHalfPasses(
            environment, QStringLiteral("WindowSurfaceOnDisplayChild.*"), 4 * hangLimitMs);
    }
}

} // namespace

} // namespace lumarel

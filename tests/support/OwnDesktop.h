#pragma once

#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace lumarel {

// The first line a starting helper prints (a display number, a bus address), or none when it ended or
// said nothing in time.
inline std::optional<QByteArray> firstLineOf(QProcess& process, int limitMs)
{
    if (!waitUntil([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, limitMs)
        || !process.canReadLine())
        return std::nullopt;
    return process.readLine().trimmed();
}

// An X server of the test's own: Xvfb picks a free display itself and writes its number to the given
// descriptor. Returns the display (":N").
inline std::optional<QString> startOwnXServer(QProcess& server, const QString& screenSize, int limitMs)
{
    server.start(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            screenSize + QStringLiteral("x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const std::optional<QByteArray> number = firstLineOf(server, limitMs);
    if (!number)
        return std::nullopt;
    return QLatin1Char(':') + QString::fromLatin1(*number);
}

// A session bus of the test's own (started with the process's environment as set). Returns its address.
inline std::optional<QString> startOwnSessionBus(QProcess& bus, int limitMs)
{
    bus.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    const std::optional<QByteArray> address = firstLineOf(bus, limitMs);
    if (!address)
        return std::nullopt;
    return QString::fromLatin1(*address);
}

// Starts a window manager through `launch` until `ready` says it manages the screen, and starts it again
// when it ends before that: openbox now and then ends at once with status 1, saying nothing, while many
// X servers start together. Returns what went wrong, or nothing when it runs.
inline std::optional<QString> startWindowManager(const std::function<QProcess&()>& launch,
    const std::function<bool()>& ready, int limitMs, int attempts = 3)
{
    QString failures;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        QProcess& manager = launch();
        waitUntil([&] { return manager.state() == QProcess::NotRunning || ready(); }, limitMs);
        if (manager.state() != QProcess::NotRunning && ready())
            return std::nullopt;
        failures += QStringLiteral("attempt %1: %2 %3; ")
                        .arg(attempt)
                        .arg(manager.state() == QProcess::NotRunning
                                ? QStringLiteral("ended with status %1").arg(manager.exitCode())
                                : QStringLiteral("still not managing the screen"))
                        .arg(QString::fromLocal8Bit(
                            manager.readAllStandardError() + manager.readAllStandardOutput()));
        if (manager.state() != QProcess::NotRunning)
            break; // running but not ready in time: starting another would not help
    }
    return failures;
}

// Asks a helper to end, and makes it end.
inline void stopOwnProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The test runner's environment with Qt drawing on the X server `display`.
inline QProcessEnvironment xcbEnvironment(const QString& display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// Runs the one test of this test program that `filter` names in a process of its own with `environment`:
// the half of a display test that runs on the test's own X server. It must pass.
inline void expectDisplayHalfPasses(
    const QProcessEnvironment& environment, const QString& filter, int limitMs)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    if (!child.waitForFinished(limitMs)) {
        child.kill();
        child.waitForFinished(5000);
        FAIL() << "the display half hung; it wrote:\n" << child.readAll().toStdString();
    }
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace lumarel

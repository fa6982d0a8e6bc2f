// lumarel-shortcut-flood [METHOD] [RATE] [SECONDS]: sends METHOD (default ShowMiniDocks) of the running
// copy's Shortcuts interface RATE times a second (default 1000) for SECONDS (default 10) on the session
// bus, and meanwhile asks for the Mini-Docks list from another connection every 50 ms. Prints how the
// flood was answered and how long the list took to come back, beside the same calls made before the flood.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

const QString service = QStringLiteral("com.orlendt.lumarel");
const QString path = QStringLiteral("/com/orlendt/lumarel/Instance");
const QString interface = QStringLiteral("com.orlendt.lumarel.Shortcuts");

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString method = arguments.value(1, QStringLiteral("ShowMiniDocks"));
    const int rate = arguments.value(2, QStringLiteral("1000")).toInt();
    const int seconds = arguments.value(3, QStringLiteral("10")).toInt();

    // The same calls with nothing else going on, for a reference measured in the same run.
    std::vector<double> quietMs;
    {
        QDBusConnection connection
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("quiet"));
        for (int i = 0; i < 40; ++i) {
            QDBusMessage call
                = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("MiniDocks"));
            call << QStringList();
            QElapsedTimer timer;
            timer.start();
            connection.call(call, QDBus::Block, 60000);
            quietMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("quiet"));

    // The probe: its own connection and thread, blocking calls one after another.
    std::atomic<bool> flooding = true;
    std::vector<double> probeMs;
    std::vector<double> probeStartS; // when each call was sent, from the flood's beginning
    QElapsedTimer sinceStart;
    sinceStart.start();
    int probeErrors = 0;
    QString probeError;
    std::thread probe([&] {
        QDBusConnection connection
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("probe"));
        while (flooding) {
            QDBusMessage call
                = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("MiniDocks"));
            call << QStringList();
            QElapsedTimer timer;
            timer.start();
            probeStartS.push_back(double(sinceStart.elapsed()) / 1000.0);
            const QDBusMessage reply = connection.call(call, QDBus::Block, 60000);
            probeMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (reply.type() != QDBusMessage::ReplyMessage) {
                ++probeErrors;
                probeError = reply.errorName();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    QDBusConnection bus = QDBusConnection::sessionBus();
    qint64 sent = 0, answered = 0, refused = 0, failed = 0;
    QString failure;
    QElapsedTimer clock;
    clock.start();
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const qint64 due = std::min<qint64>(clock.elapsed(), qint64(seconds) * 1000) * rate / 1000;
        for (; sent < due; ++sent) {
            QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 120000), &app);
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&, watcher] {
                const QDBusMessage reply = watcher->reply();
                if (reply.type() == QDBusMessage::ReplyMessage)
                    ++answered;
                else if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"))
                    ++refused;
                else {
                    ++failed;
                    failure = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
                }
                watcher->deleteLater();
                if (clock.elapsed() >= qint64(seconds) * 1000 && answered + refused + failed == sent)
                    app.quit();
            });
        }
    });
    pace.start(2);
    QTimer::singleShot(seconds * 1000 + 1, [&] { flooding = false; });
    app.exec();
    const double allAnsweredAfter = double(clock.elapsed()) / 1000.0;
    flooding = false;
    probe.join();

    std::printf("flood: %lld calls of %s at %d/s for %d s; answered %lld, refused as busy %lld, other errors "
                "%lld%s%s\n",
        sent, qPrintable(method), rate, seconds, answered, refused, failed, failed ? " — last: " : "",
        failed ? qPrintable(failure) : "");
    std::printf("every call answered %.2f s after the flood began\n", allAnsweredAfter);
    std::printf(
        "MiniDocks during the flood: %zu calls, median %.1f ms, 95th percentile %.1f ms, max %.1f ms, "
        "%d errors%s%s\n",
        probeMs.size(), percentile(probeMs, 0.5), percentile(probeMs, 0.95), percentile(probeMs, 1.0),
        probeErrors, probeErrors ? " — last: " : "", probeErrors ? qPrintable(probeError) : "");
    std::printf(
        "MiniDocks before the flood: %zu calls, median %.1f ms, 95th percentile %.1f ms, max %.1f ms\n",
        quietMs.size(), percentile(quietMs, 0.5), percentile(quietMs, 0.95), percentile(quietMs, 1.0));
    // The slow calls one by one: when they came tells a stall of the program from a slow first call.
    for (size_t i = 0; i < probeMs.size(); ++i)
        if (probeMs[i] > 100)
            std::printf(
                "  MiniDocks call %zu sent at %.2f s took %.1f ms\n", i + 1, probeStartS[i], probeMs[i]);
    return 0;
}

// The scripting interface's round trip: `ping` sent as a command over the session bus, beside a bare
// Qt D-Bus echo call on the same connection and bus, measured in the same run. The server runs the
// program's own scripting object (checked decoding, the bus thread, the main thread's turn taking); the
// client calls from a thread of its own. Prints both figures and their ratio.

#include "applescript/AppleScriptDebugService.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "scripting/DBusValueWire.h"
#include "scripting/ScriptingBus.h"
#include "scripting/ScriptingHost.h"
#include "scripting/ScriptingService.h"

#include "BenchScriptingHost.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

namespace lumarel {

namespace {

const QString serviceName = QStringLiteral("com.orlendt.lumarel");
QString busAddress;

class EchoObject final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orlendt.lumarel.Echo")
public Q_SLOTS:
    Q_SCRIPTABLE QString Echo(const QString& text) { return text; }
};

QDBusConnection clientConnection()
{
    thread_local QDBusConnection connection = QDBusConnection::connectToBus(
        busAddress, QStringLiteral("bench-client-%1").arg(quintptr(&connection)));
    return connection;
}

void ScriptingPing(benchmark::State& state)
{
    QDBusConnection client = clientConnection();
    const QVariant missing = QVariant::fromValue(DBusValueWire::encode(ScriptValue::missingValue()));
    QDBusMessage ping = QDBusMessage::createMethodCall(
        serviceName, ScriptingBus::objectPath, ScriptingBus::interfaceName, QStringLiteral("Command"));
    ping << QStringLiteral("ping") << missing << QVariantMap() << missing;
    for (auto _ : state) {
        const QDBusMessage reply = client.call(ping, QDBus::Block, 10000);
        const Result<ScriptValue> value = DBusValueWire::decode(reply.arguments().value(0));
        if (!value || value->text != QLatin1String("Lumarel is responding.")) {
            state.SkipWithError("ping was not answered");
            break;
        }
    }
}
BENCHMARK(ScriptingPing)->UseRealTime()->MinTime(2.0);

void BareEcho(benchmark::State& state)
{
    QDBusConnection client = clientConnection();
    QDBusMessage echo = QDBusMessage::createMethodCall(serviceName, QStringLiteral("/Echo"),
        QStringLiteral("com.orlendt.lumarel.Echo"), QStringLiteral("Echo"));
    echo << QStringLiteral("Lumarel is responding.");
    for (auto _ : state) {
        const QDBusMessage reply = client.call(echo, QDBus::Block, 10000);
        if (reply.arguments().value(0).toString() != QLatin1String("Lumarel is responding.")) {
            state.SkipWithError("echo was not answered");
            break;
        }
    }
}
BENCHMARK(BareEcho)->UseRealTime()->MinTime(2.0);

// Both calls in turn, each timed on its own, so that a machine whose load changes during the run weighs
// on both alike: the medians and their ratio are reported as counters.
void AlternatingMedians(benchmark::State& state)
{
    QDBusConnection client = clientConnection();
    const QVariant missing = QVariant::fromValue(DBusValueWire::encode(ScriptValue::missingValue()));
    QDBusMessage ping = QDBusMessage::createMethodCall(
        serviceName, ScriptingBus::objectPath, ScriptingBus::interfaceName, QStringLiteral("Command"));
    ping << QStringLiteral("ping") << missing << QVariantMap() << missing;
    QDBusMessage echo = QDBusMessage::createMethodCall(serviceName, QStringLiteral("/Echo"),
        QStringLiteral("com.orlendt.lumarel.Echo"), QStringLiteral("Echo"));
    echo << QStringLiteral("Lumarel is responding.");
    std::vector<double> pings, echoes;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        client.call(ping, QDBus::Block, 10000);
        auto middle = std::chrono::steady_clock::now();
        client.call(echo, QDBus::Block, 10000);
        auto end = std::chrono::steady_clock::now();
        pings.push_back(std::chrono::duration<double, std::micro>(middle - start).count());
        echoes.push_back(std::chrono::duration<double, std::micro>(end - middle).count());
    }
    auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    if (pings.empty())
        return;
    const double pingMedian = median(pings), echoMedian = median(echoes);
    state.counters["ping_us"] = pingMedian;
    state.counters["echo_us"] = echoMedian;
    state.counters["ratio"] = pingMedian / echoMedian;
}
BENCHMARK(AlternatingMedians)->UseRealTime()->MinTime(4.0);

// Keeps the figures to compare them at the end.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred)
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> nanoseconds;
};

} // namespace

} // namespace lumarel

#include "ScriptingPingBench.moc"

int main(int argc, char** argv)
{
    using namespace lumarel;
    QCoreApplication app(argc, argv);
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForReadyRead(10000)) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    busAddress = QString::fromLatin1(daemon.readLine().trimmed());

    QDBusConnection server = QDBusConnection::connectToBus(busAddress, QStringLiteral("bench-server"));
    UserDefaults defaults {QString()};
    const std::unique_ptr<Clock> clock = Clock::createSystem();
    AppleScriptDebugService history(defaults, *clock);
    NotificationCenter notifications;
    BenchScriptingHost host;
    ScriptingService service(host, history, notifications);
    ScriptingBus bus(server);
    EchoObject echo;
    if (!bus.registerObject()
        || !server.registerObject(QStringLiteral("/Echo"), &echo, QDBusConnection::ExportScriptableSlots)
        || !server.registerService(serviceName)) {
        std::fprintf(stderr, "could not export the objects\n");
        return 1;
    }
    bus.setService(&service);

    // What one ping costs the main thread itself, before the bus is involved: with its command history
    // entry, and with the history suppressed (as during an item's script run).
    auto timePing = [&service] {
        CommandRequest request;
        request.name = QStringLiteral("ping");
        constexpr int rounds = 2000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i)
            (void)service.commands().perform(request);
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count()
            / rounds;
    };
    const double recorded = timePing();
    defaults.setDate(AppleScriptDebugService::suppressUntilKey, QDateTime::currentDateTimeUtc().addYears(1));
    const double unrecorded = timePing();
    defaults.remove(AppleScriptDebugService::suppressUntilKey);
    std::printf("ping on the main thread alone: %.1f us recorded, %.1f us with the history suppressed\n",
        recorded, unrecorded);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    int status = 0;
    // The server needs the main thread's event loop; the calls come from another thread, as from another
    // program.
    std::thread client([&] {
        benchmark::RunSpecifiedBenchmarks(&reporter);
        QMetaObject::invokeMethod(
            &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    client.join();
    const double ping = reporter.nanoseconds["ScriptingPing/min_time:2.000/real_time"];
    const double bare = reporter.nanoseconds["BareEcho/min_time:2.000/real_time"];
    if (ping > 0 && bare > 0)
        std::printf("ping round trip %.1f us, bare echo %.1f us, ratio %.2f (goal: within 2.00)\n",
            ping / 1000, bare / 1000, ping / bare);
    else
        status = 1;
    daemon.terminate();
    daemon.waitForFinished(5000);
    return status;
}

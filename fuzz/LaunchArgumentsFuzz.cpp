// What a start of the program carries, as the desktop hands it over: `lumarel://` URLs, file paths and
// options. Parsing must never crash or hang, and a URL request keeps the URL as given. The log line
// written for an unhandled URL holds no control or direction characters.

#include "FuzzSupport.h"
#include "app/LumarelApp.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QDir>

using namespace lumarel;
using namespace lumarel::fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(bytesOf(data, size));
    QStringList arguments {QStringLiteral("lumarel")};
    arguments += text.split(QLatin1Char('\0'));
    const LumarelApp::LaunchRequest request = LumarelApp::parseCommandLine(arguments, QDir::tempPath());
    if (request.kind == LumarelApp::LaunchRequest::Kind::url)
        require(arguments.contains(request.value));

    QString logged;
    const SystemLog::Sink previous = SystemLog::setSink([&logged](const QString& line) { logged = line; });
    SystemLog::log(QStringLiteral("Lumarel received URL without a handler: ") + text);
    SystemLog::setSink(previous);
    for (const QChar c : logged)
        require(c.unicode() >= 0x20 && c.unicode() != 0x7f && c.unicode() != 0x202e && c.unicode() != 0x2066);
    return 0;
}

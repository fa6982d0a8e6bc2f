// Desktop entries come from any folder on the XDG data path and from files dropped onto the panels.
// Reading one, splitting its Exec line and checking it for a start with dropped files must never
// crash, and a start always names the entry.

#include "FuzzSupport.h"
#include "platform/Applications.h"
#include "platform/DesktopEntryFile.h"

#include <QCoreApplication>
#include <QUrl>

using namespace lumarel;
using namespace lumarel::fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const QString path = writeScratchFile(QStringLiteral("fuzzed.desktop"), bytes);
    const std::optional<QMap<QString, QString>> entry = DesktopEntryFile::readGroup(path);

    // The text also stands for an Exec value by itself, and its first line for a dropped file's name.
    const QString text = QString::fromUtf8(bytes);
    const QString exec = entry ? entry->value(QStringLiteral("Exec")) : text;
    DesktopEntryFile::execArguments(exec);
    DesktopEntryFile::readLocalizedValue(path, QStringLiteral("Name"), QStringLiteral("de_AT"));
    const QString name = text.section(QLatin1Char('\n'), 0, 0).left(200);
    const QList<QUrl> urls {QUrl::fromLocalFile(QStringLiteral("/tmp/") + name), QUrl(name)};
    if (const auto commands = Applications::commandsFor(path, urls))
        for (const Applications::Command& command : *commands)
            require(!command.program.isEmpty() || command.desktopFilePath == path);
    return 0;
}

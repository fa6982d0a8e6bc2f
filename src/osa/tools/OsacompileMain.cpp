// lumarel-osacompile: compiles script text (-e lines, a file, or standard input) into a compiled script, a
// script bundle or an applet, by OUT's extension. A compile error is reported as
// "[FILE:]start:end: script error: MESSAGE (NUMBER)" with exit status 1, and OUT is left as it was.

#include "LumarelAdapter.h"
#include "ToolServices.h"
#include "osa/Script.h"
#include "osa/ScriptFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>

using namespace lumarel::osa;
using lumarel::Result;

namespace {

int usage()
{
    writeLine(stderr,
        QStringLiteral("usage: lumarel-osacompile [-l AppleScript] [-x] [-s] -o outfile [-e statement | "
                       "programfile | -]"));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList lines;
    QString outPath;
    bool runOnly = false;
    bool stayOpen = false;
    int i = 1;
    for (; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("-e") || arg == QLatin1String("-o") || arg == QLatin1String("-l")) {
            if (++i >= argc)
                return usage();
            const QString value = QString::fromLocal8Bit(argv[i]);
            if (arg == QLatin1String("-e"))
                lines.append(value);
            else if (arg == QLatin1String("-o"))
                outPath = value;
            else if (value.compare(QLatin1String("AppleScript"), Qt::CaseInsensitive) != 0)
                return usage();
        } else if (arg == QLatin1String("-x")) {
            runOnly = true;
        } else if (arg == QLatin1String("-s")) {
            stayOpen = true;
        } else if (arg == QLatin1String("--")) {
            ++i;
            break;
        } else if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            return usage();
        } else {
            break;
        }
    }
    if (outPath.isEmpty() || argc - i > 1 || (!lines.isEmpty() && i < argc))
        return usage();

    ApplicationRegistry applications;
    // The program's own terms, asked when a script tells it.
    applications.add(makeLumarelAdapter());
    registerStandardAdapters(applications, desktopAdapterServices(lumarel::ShortcutsCommandLine()));
    // Compiling works out the properties' first values and nothing else: what a script asks of the desktop
    // waits until it runs.
    ScriptEnvironment environment(applications,
        DesktopHooks::unreachable(QStringLiteral("lumarel-osacompile"),
            QStringLiteral("it only compiles scripts, and the desktop is theirs when they run")));
    std::unique_ptr<Script> script;
    QString prefix;
    if (!lines.isEmpty()) {
        script = std::make_unique<Script>(environment, lines.join(QLatin1Char('\n')));
    } else if (i >= argc || QString::fromLocal8Bit(argv[i]) == QLatin1String("-")) {
        const std::optional<QString> text = scriptFromStandardInput(QStringLiteral("lumarel-osacompile"));
        if (!text)
            return 1;
        script = std::make_unique<Script>(environment, *text);
    } else {
        const QString path = QString::fromLocal8Bit(argv[i]);
        Result<std::unique_ptr<Script>, ScriptError> loaded = Script::fromFile(environment, path);
        if (!loaded) {
            const ScriptError& error = loaded.error();
            writeLine(stderr,
                QStringLiteral("lumarel-osacompile: %1: %2 (%3)").arg(path, error.message).arg(error.number));
            return 1;
        }
        script = std::move(loaded).value();
        prefix = path + QLatin1Char(':');
    }

    script->setLimits(toolScriptLimits());
    Result<QByteArray, ScriptError> compiled = script->compiledBytes(runOnly);
    if (!compiled) {
        const ScriptError& error = compiled.error();
        writeLine(stderr,
            QStringLiteral("%1%2:%3: script error: %4 (%5)")
                .arg(prefix)
                .arg(error.range.location)
                .arg(error.range.end())
                .arg(error.message)
                .arg(error.number));
        return 1;
    }
    SaveOptions options;
    options.stayOpen = stayOpen;
    // Applets start the runner that sits beside this tool.
    options.osascriptPath
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumarel-osascript"));
    if (Result<void> saved = saveCompiledScript(outPath, *compiled, options); !saved) {
        writeLine(stderr, QStringLiteral("lumarel-osacompile: %1").arg(saved.error()));
        return 1;
    }
    return 0;
}

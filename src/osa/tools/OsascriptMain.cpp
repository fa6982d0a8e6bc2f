// lumarel-osascript: runs a script given as a file, as -e lines or on standard input, prints its result and
// reports errors as "[FILE:]start:end: execution error: MESSAGE (NUMBER)".

#include "DialogModule.h"
#include "LumarelAdapter.h"
#include "ToolServices.h"
#include "WidgetDialogs.h"
#include "osa/Rendering.h"
#include "osa/Script.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

using namespace lumarel::osa;
using lumarel::Result;

namespace {

// Returns 1 so a caller can end with return usage(), giving a wrong command line the same exit
// status as a failed script.
int usage()
{
    writeLine(stderr,
        QStringLiteral(
            "usage: lumarel-osascript [-s {h|s|e|o}] [-e statement | programfile | -] [argument ...]"));
    return 1;
}

} // namespace

// Reads the options, builds the environment, loads the script from one of three sources, then
// compiles and executes it. The index i is shared by these stages: after the option loop it stands
// on the first operand, and after loading on the script's first argument. Each failure returns 1.
int main(int argc, char** argv)
{
    QStringList lines;
    bool sourceForm = false;
    bool errorsToStdout = false;
    int i = 1;
    for (; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("-e")) {
            if (++i >= argc)
                return usage();
            lines.append(QString::fromLocal8Bit(argv[i]));
        } else if (arg == QLatin1String("-s")) {
            if (++i >= argc)
                return usage();
            // Letters may be combined, and of two that exclude each other the last wins: "so"
            // gives source form with errors on standard output, "sh" ends in the readable form.
            for (const QChar c : QString::fromLocal8Bit(argv[i])) {
                if (c == QLatin1Char('s'))
                    sourceForm = true;
                else if (c == QLatin1Char('h'))
                    sourceForm = false;
                else if (c == QLatin1Char('o'))
                    errorsToStdout = true;
                else if (c == QLatin1Char('e'))
                    errorsToStdout = false;
                else
                    return usage();
            }
        } else if (arg == QLatin1String("-l")) {
            if (++i >= argc
                || QString::fromLocal8Bit(argv[i]).compare(QLatin1String("AppleScript"), Qt::CaseInsensitive)
                    != 0)
                return usage();
        } else if (arg == QLatin1String("--")) {
            // Steps over the "--" itself, so a script file whose name begins with a dash can
            // follow it.
            ++i;
            break;
        } else if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            return usage();
        } else {
            // The first operand ends the options, so what follows it reaches the script even when
            // it looks like one, such as "-e".
            break;
        }
    }

    // Dialogs need a display; without one every user interaction fails as it should. The widget
    // application is made only when a dialog is shown. Only the program's name: the script's own
    // arguments are not Qt's options.
    static int qtArgc = 1;
    // Static because Qt keeps referring to the count and the array for as long as the application
    // object lives.
    static char* qtArgv[] = {argv[0], nullptr};
    std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
    // Declared before the environment, whose hooks refer to it, and after the application object,
    // so that locals are destroyed in the opposite order and no reference outlives its target.
    DialogModule dialogModule(app, qtArgc, qtArgv);

    ApplicationRegistry applications;
    // The program itself over its scripting object, ahead of the built-in stand-in.
    applications.add(makeLumarelAdapter());
    registerStandardAdapters(applications, desktopAdapterServices(lumarel::ShortcutsCommandLine()));
    ScriptEnvironment environment(applications, desktopHooks(dialogModule));
    // Stricter than the guiAvailable() test in desktopHooks(): an offscreen platform without a
    // display gets the desktop hooks but no dialogs here.
    if (displayAvailable())
        environment.dialogs
            = [&dialogModule](const DialogRequest& request) { return dialogModule.show(request); };

    std::unique_ptr<Script> script;
    QString prefix;
    if (!lines.isEmpty()) {
        // The lines form one script, so a block may open in one -e and close in a later one.
        // Operands left over are then arguments: -e X a b passes a and b.
        script = std::make_unique<Script>(environment, lines.join(QLatin1Char('\n')));
    } else if (i >= argc || QString::fromLocal8Bit(argv[i]) == QLatin1String("-")) {
        // An explicit "-" is consumed here, otherwise it would become the script's first argument.
        if (i < argc)
            ++i;
        const std::optional<QString> text = scriptFromStandardInput(QStringLiteral("lumarel-osascript"));
        if (!text)
            return 1;
        script = std::make_unique<Script>(environment, *text);
    } else {
        const QString path = QString::fromLocal8Bit(argv[i++]);
        Result<std::unique_ptr<Script>, ScriptError> loaded = Script::fromFile(environment, path);
        if (!loaded) {
            const ScriptError& error = loaded.error();
            writeLine(stderr,
                QStringLiteral("lumarel-osascript: %1: %2 (%3)").arg(path, error.message).arg(error.number));
            return 1;
        }
        script = std::move(loaded).value();
        prefix = path + QLatin1Char(':');
    }
    QStringList arguments;
    for (; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // Limits and log hook must be in place before compile() and execute().
    script->setLimits(toolScriptLimits());
    // Logged values go to standard error even under "-s o", which moves only error reports.
    script->setLogHook(
        [sourceForm](const Value& v) { writeLine(stderr, sourceForm ? sourceText(v) : readableText(v)); });

    std::FILE* errorStream = errorsToStdout ? stdout : stderr;
    // Returns the exit status as well, so both failures below leave main() through it. With number
    // 5, the message "Oops" ends the line as "Oops (5)", an empty one as "(5)".
    auto report = [&](const ScriptError& e, const char* kind) {
        // A script may raise an error with an empty message (`error ""`): then the number stands alone.
        const QString message = e.message.isEmpty() ? QString() : e.message + QLatin1Char(' ');
        writeLine(errorStream,
            QStringLiteral("%1%2:%3: %4: %5(%6)")
                .arg(prefix)
                .arg(e.range.location)
                .arg(e.range.end())
                .arg(QLatin1String(kind), message)
                .arg(e.number));
        return 1;
    };
    // Compiled as a step of its own, so that a fault in the text is reported as a script error and
    // execute() is not reached.
    if (Result<void, ScriptError> compiled = script->compile(); !compiled)
        return report(compiled.error(), "script error");
    const RunResult result = script->execute(arguments);
    if (!result)
        return report(result.error(), "execution error");
    // A run can succeed without a value; nothing is printed then, and the status is still 0.
    if (const std::optional<Value>& value = *result)
        writeLine(stdout, sourceForm ? sourceText(*value) : readableText(*value));
    return 0;
}

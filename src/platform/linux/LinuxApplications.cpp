/*
 * Opens an application, with or without documents, from a path that names a desktop entry, a
 * script applet folder, an executable file or a well-known ".app". commandsFor() tells these apart
 * and returns a command or an error text for the user. openURLsInProcesses() then acts on it: a
 * desktop entry comes back with an empty program and goes to GIO through launchEntry(), the other
 * kinds run detached through start(). Both return the ids of the processes they started.
 * checkedEntry() reads a desktop entry twice on this path, once for the command and again for the
 * launch.
 */
#include "platform/Applications.h"

#include "platform/DefaultApplications.h"
#include "platform/DesktopEntryFile.h"
#include "platform/RegularFile.h"
#include "platform/ToolPaths.h"
#include "platform/linux/GioSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace lumarel {

namespace {

// A trailing slash would make QFileInfo::fileName() empty, so "/x/Mail.app/" becomes
// "/x/Mail.app". The size check keeps "/" itself.
QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// "Mail" for ".../Mail.app", "org.gnome.Foo" for ".../org.gnome.Foo.desktop".
QString displayNameOf(const QString& path)
{
    QString name = QFileInfo(withoutTrailingSlashes(path)).fileName();
    for (const char* suffix : {".app", ".desktop"}) {
        // A name that is nothing but the suffix, such as ".app", is kept whole, so the result is
        // not empty.
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive) && name.size() > int(qstrlen(suffix)))
            return name.left(name.size() - int(qstrlen(suffix)));
    }
    return name.isEmpty() ? path : name;
}

bool isDesktopEntry(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

// An absolute path must be an executable file, and a bare name is searched on PATH. Other forms
// give nothing.
std::optional<QString> executableOnPath(const QString& program)
{
    if (program.isEmpty())
        return std::nullopt;
    if (QDir::isAbsolutePath(program)) {
        const QFileInfo info(program);
        if (info.isFile() && info.isExecutable())
            return program;
        return std::nullopt;
    }
    if (program.contains(QLatin1Char('/')))
        return std::nullopt; // relative to whatever the working directory is: never
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? std::nullopt : std::optional<QString>(found);
}

// A local file as a path; anything else as its encoded URL text.
QString urlArgument(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
}

// Addresses that are not local files are left out, so the result can be shorter than `urls`.
QStringList localPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

// Whether an Exec value names the documents anywhere (%f, %F, %u or %U; "%%" is a percent sign).
bool takesDocuments(const QString& exec)
{
    for (qsizetype i = 0; i + 1 < exec.size(); ++i) {
        if (exec.at(i) != QLatin1Char('%'))
            continue;
        // Stepping over the code as well keeps pairs together: in "%%f" the second percent sign is
        // used up with the first, and the "f" is plain text.
        const QChar code = exec.at(++i);
        if (code == QLatin1Char('f') || code == QLatin1Char('F') || code == QLatin1Char('u')
            || code == QLatin1Char('U'))
            return true;
    }
    return false;
}

// A text as one word of an Exec value that GIO expands: shell-quoted, '%' doubled.
QByteArray execWord(const QString& text)
{
    // A path like /opt/50% off becomes '/opt/50%% off' in single quotes: the quotes keep the space
    // inside one word, and GIO turns the doubled sign back into one.
    gchar* quoted = g_shell_quote(QFile::encodeName(text).constData());
    QByteArray word(quoted);
    g_free(quoted);
    return word.replace('%', "%%");
}

// "%k" (the entry's own location) in an Exec value: GIO knows it only for entries it read itself.
QByteArray withLocation(const QByteArray& exec, const QString& desktopFilePath)
{
    QByteArray out;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec.at(i) == '%' && i + 1 < exec.size()) {
            const char code = exec.at(++i);
            if (code == 'k') {
                out.append(execWord(desktopFilePath));
            } else {
                // Other codes are copied as a pair for GIO to expand, so "%%k" stays "%%k" and is
                // not taken for a location.
                out.append('%');
                out.append(code);
            }
            continue;
        }
        out.append(exec.at(i));
    }
    return out;
}

// A desktop entry read once (a regular, small file), checked, and ready for GIO to start.
struct CheckedEntry
{
    gio::KeyFile keyFile;
    // Empty when the entry can be started, else the text to show the user. Look at it before using
    // keyFile, which is null when the file could not be parsed.
    QString error;
};

// The first check that fails sets the error and ends the work. After the checks the Exec value is
// rewritten in the parsed copy only; the file on disk stays as it is.
CheckedEntry checkedEntry(const QString& path, const QString& name)
{
    CheckedEntry checked;
    const RegularFileRead read = readRegularFile(path, 1024 * 1024);
    checked.keyFile = read ? gio::loadKeyFile(read.data) : gio::KeyFile();
    GKeyFile* file = checked.keyFile.get();
    if (!file || !g_key_file_has_group(file, G_KEY_FILE_DESKTOP_GROUP)) {
        checked.error = QStringLiteral("The application “%1” could not be read.").arg(name);
        return checked;
    }
    const auto value = [file](const char* key) {
        return gio::takeString(g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr));
    };
    const QString type
        = g_key_file_has_key(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr)
        ? value(G_KEY_FILE_DESKTOP_KEY_TYPE)
        : QStringLiteral("Application");
    if (type != QLatin1String("Application")) {
        checked.error = QStringLiteral("“%1” is not an application.").arg(name);
        return checked;
    }
    const QString tryExec = value(G_KEY_FILE_DESKTOP_KEY_TRY_EXEC);
    QString exec = value(G_KEY_FILE_DESKTOP_KEY_EXEC);
    const QStringList arguments = DesktopEntryFile::execArguments(exec);
    // TryExec counts only when it is given. An empty Exec yields no arguments and is reported the
    // same way, which also makes first() valid below.
    if ((!tryExec.isEmpty() && !executableOnPath(tryExec)) || arguments.isEmpty()) {
        checked.error = QStringLiteral("The application “%1” is not installed.").arg(name);
        return checked;
    }
    if (!executableOnPath(arguments.first())) {
        checked.error = QStringLiteral("The program of “%1” could not be found.").arg(name);
        return checked;
    }

    // Our own rules on top of GIO's. An entry that names no documents still gets all of them, at
    // the end, in one start.
    if (!takesDocuments(exec))
        exec += QStringLiteral(" %F");
    // Debian's chosen terminal, which GIO does not know.
    if (DesktopEntryFile::isTrue(value(G_KEY_FILE_DESKTOP_KEY_TERMINAL))) {
        const std::optional<QString> terminal = executableOnPath(QStringLiteral("x-terminal-emulator"));
        if (!terminal) {
            checked.error
                = QStringLiteral("“%1” runs in a terminal, and no terminal is installed.").arg(name);
            return checked;
        }
        // With the terminal at /usr/bin/x-terminal-emulator, "htop %F" becomes
        // "'/usr/bin/x-terminal-emulator' -e htop %F". The document code is already in place by
        // now, so it stays with the program's own arguments.
        exec = QString::fromUtf8(execWord(*terminal)) + QStringLiteral(" -e ") + exec;
        // The terminal is now part of Exec; with the key still set, GIO would look for a terminal
        // of its own to wrap around it.
        g_key_file_set_boolean(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
    }
    g_key_file_set_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC,
        withLocation(exec.toUtf8(), path).constData());
    // A working folder that is gone does not keep the application from starting.
    if (!QFileInfo(value(G_KEY_FILE_DESKTOP_KEY_PATH)).isDir())
        g_key_file_remove_key(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_PATH, nullptr);
    return checked;
}

// Collects the ids of the processes GIO starts.
void collectProcess(GDesktopAppInfo*, GPid pid, gpointer processes)
{
    static_cast<QList<qint64>*>(processes)->append(qint64(pid));
}

Result<QList<qint64>> launchEntry(const QString& path, const QList<QUrl>& urls, const QString& name)
{
    // Read again here, because the copy that commandsFor() checked is gone and the file may have
    // changed since.
    CheckedEntry checked = checkedEntry(path, name);
    if (!checked.error.isEmpty())
        return fail(checked.error);
    const gio::Object<GDesktopAppInfo> application(
        g_desktop_app_info_new_from_keyfile(checked.keyFile.get()));
    if (!application)
        return fail(QStringLiteral("The program of “%1” could not be found.").arg(name));

    const gio::Object<GAppLaunchContext> context(g_app_launch_context_new());
    // How the running-application state tells which entry a process came from.
    g_app_launch_context_setenv(
        context.get(), "GIO_LAUNCHED_DESKTOP_FILE", QFile::encodeName(path).constData());

    // Owns the bytes that the GList below only points to, so it has to outlive the launch.
    // g_list_free() later frees the list's nodes, not the texts.
    QList<QByteArray> uriTexts;
    for (const QUrl& url : urls)
        uriTexts.append(url.toEncoded());
    GList* uris = nullptr;
    for (const QByteArray& uri : uriTexts)
        uris = g_list_append(uris, const_cast<char*>(uri.constData()));

    // Serves as the standard input, output and error of the started program. If it cannot be
    // opened, -1 is passed on and there is nothing to close.
    const int nullDevice = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    GError* rawError = nullptr;
    QList<qint64> processes;
    // An entry whose Exec takes a single document (%f or %u) is started once per document, so
    // three files can add three ids to `processes`.
    const bool started = g_desktop_app_info_launch_uris_as_manager_with_fds(application.get(), uris,
        context.get(), G_SPAWN_SEARCH_PATH, nullptr, nullptr, collectProcess, &processes, nullDevice,
        nullDevice, nullDevice, &rawError);
    // Takes over the error so that it is freed on both ways out; after a successful start it holds
    // null.
    const gio::Error error(rawError);
    if (nullDevice >= 0)
        ::close(nullDevice);
    g_list_free(uris);
    if (!started)
        return fail(QStringLiteral("“%1” could not be started: %2")
                        .arg(name, error ? QString::fromUtf8(error->message) : QString()));
    return processes;
}

// Starts the commands in order and stops at the first failure. Programs started before it keep
// running, but the caller gets the error and not their ids.
Result<QList<qint64>> start(const QList<Applications::Command>& commands, const QString& name)
{
    QList<qint64> processes;
    for (const Applications::Command& command : commands) {
        QProcess process;
        process.setProgram(command.program);
        process.setArguments(command.arguments);
        if (!command.workingDirectory.isEmpty())
            process.setWorkingDirectory(command.workingDirectory);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        if (!command.desktopFilePath.isEmpty()) {
            // How the running-application state tells which entry a process came from.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE"), command.desktopFilePath);
            process.setProcessEnvironment(environment);
        }
        qint64 pid = 0;
        // A detached program lives on after `process` is destroyed at the end of this round.
        if (!process.startDetached(&pid))
            return fail(QStringLiteral("“%1” could not be started: %2").arg(name, process.errorString()));
        processes.append(pid);
    }
    return processes;
}

class LinuxApplications final : public Applications
{
public:
    Result<void> openApplication(const QString& applicationPath) override
    {
        return openURLs({}, applicationPath);
    }

    Result<void> openURLs(const QList<QUrl>& urls, const QString& applicationPath) override
    {
        const auto started = openURLsInProcesses(urls, applicationPath);
        if (!started)
            return fail(started.error());
        return {};
    }

    Result<QList<qint64>> openURLsInProcesses(
        const QList<QUrl>& urls, const QString& applicationPath) override
    {
        const auto commands = commandsFor(applicationPath, urls);
        if (!commands)
            return fail(commands.error());
        const QString name = displayNameOf(applicationPath);
        // An empty program is how commandsFor() marks a desktop entry. GIO then gets the original
        // URLs, since the command carries no arguments.
        if (commands->size() == 1 && commands->first().program.isEmpty())
            return launchEntry(commands->first().desktopFilePath, urls, name);
        return start(*commands, name);
    }

    std::optional<QString> applicationPathForBundleIdentifier(const QString& bundleIdentifier) override
    {
        if (bundleIdentifier.isEmpty())
            return std::nullopt;
        // The identifier "org.gnome.Foo" is looked up as "org.gnome.Foo.desktop".
        return DefaultApplications::desktopFileForId(bundleIdentifier + QStringLiteral(".desktop"));
    }
};

} // namespace

std::unique_ptr<Applications> Applications::createSystem()
{
    return std::make_unique<LinuxApplications>();
}

std::optional<QString> Applications::resolveWellKnownApplication(const QString& applicationPath)
{
    const QString name = QFileInfo(withoutTrailingSlashes(applicationPath)).fileName();
    if (!name.endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        return std::nullopt;
    // Cuts the four characters of ".app", in whatever case they were written:
    // "/Applications/Mail.app" asks for "Mail".
    return DefaultApplications::forWellKnownApplication(name.left(name.size() - 4));
}

// Only works out what to run and starts nothing. The kinds are tried in a fixed order, and the
// well-known names come last, for paths that do not exist: a real "Mail.app" folder is therefore
// run as an applet, not replaced by the desktop's mail program.
Result<QList<Applications::Command>> Applications::commandsFor(
    const QString& applicationPath, const QList<QUrl>& urls)
{
    const QString name = displayNameOf(applicationPath);
    if (applicationPath.trimmed().isEmpty())
        return fail(QStringLiteral("No application was given."));
    const QString path = withoutTrailingSlashes(applicationPath);
    const QFileInfo info(path);

    if (isDesktopEntry(path)) {
        // GIO expands and starts it; the command only names it.
        const CheckedEntry checked = checkedEntry(path, name);
        if (!checked.error.isEmpty())
            return fail(checked.error);
        return QList<Command> {{QString(), QStringList(), QString(), path}};
    }

    if (info.isDir() && info.suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0) {
        // Our script applets run through the AppleScript tool.
        const QString tool = ToolPaths::pathFor(ToolPaths::osascript);
        if (!executableOnPath(tool))
            return fail(QStringLiteral("“%1” cannot be opened because the AppleScript tool is not installed.")
                            .arg(name));
        // The applet's path comes first, then the documents as local paths.
        return QList<Command> {{tool, QStringList {path} + localPaths(urls), QString(), QString()}};
    }

    if (info.isFile() && info.isExecutable()) {
        QStringList arguments;
        for (const QUrl& url : urls)
            arguments.append(urlArgument(url));
        return QList<Command> {{path, arguments, QString(), QString()}};
    }

    if (!info.exists()) {
        if (const auto resolved = resolveWellKnownApplication(path)) {
            auto commands = commandsFor(*resolved, urls);
            if (!commands)
                return fail(QStringLiteral("The application “%1” could not be opened: %2")
                                .arg(name, commands.error()));
            return commands;
        }
        return fail(QStringLiteral("The application “%1” could not be found.").arg(name));
    }
    // Reached by what exists but cannot be run, such as a plain folder or a text file.
    return fail(QStringLiteral("“%1” is not an application.").arg(name));
}

} // namespace lumarel

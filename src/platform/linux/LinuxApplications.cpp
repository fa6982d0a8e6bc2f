#include "platform/Applications.h"

#include "platform/DefaultApplications.h"
#include "platform/DesktopEntryFile.h"
#include "platform/ToolPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace lumarel {

namespace {

// Candidates for one well-known application, tried in order: "mime:" the default handler of a MIME
// type, "exe:" a program on the PATH, "id:" an installed desktop-file id.
struct WellKnownApplication
{
    const char* name;
    QStringList candidates;
};

const QStringList& textEditors()
{
    static const QStringList editors = {
        QStringLiteral("mime:text/plain"),
        QStringLiteral("id:org.gnome.TextEditor"),
        QStringLiteral("id:org.gnome.gedit"),
        QStringLiteral("id:org.kde.kate"),
        QStringLiteral("id:org.kde.kwrite"),
        QStringLiteral("id:org.xfce.mousepad"),
        QStringLiteral("id:mousepad"),
        QStringLiteral("id:pluma"),
        QStringLiteral("id:xed"),
    };
    return editors;
}

const QList<WellKnownApplication>& wellKnownApplications()
{
    static const QList<WellKnownApplication> table = {
        {"Finder",
            {QStringLiteral("mime:inode/directory"), QStringLiteral("id:org.gnome.Nautilus"),
                QStringLiteral("id:org.kde.dolphin"), QStringLiteral("id:thunar"), QStringLiteral("id:nemo"),
                QStringLiteral("id:caja"), QStringLiteral("id:pcmanfm"), QStringLiteral("id:pcmanfm-qt")}},
        {"Safari",
            {QStringLiteral("mime:x-scheme-handler/https"), QStringLiteral("mime:x-scheme-handler/http"),
                QStringLiteral("mime:text/html"), QStringLiteral("id:firefox-esr"),
                QStringLiteral("id:firefox"), QStringLiteral("id:chromium"),
                QStringLiteral("id:google-chrome"), QStringLiteral("id:org.gnome.Epiphany")}},
        {"Mail",
            {QStringLiteral("mime:x-scheme-handler/mailto"), QStringLiteral("id:thunderbird"),
                QStringLiteral("id:org.mozilla.Thunderbird"), QStringLiteral("id:org.gnome.Evolution"),
                QStringLiteral("id:org.kde.kmail2")}},
        {"Calculator",
            {QStringLiteral("id:org.gnome.Calculator"), QStringLiteral("id:gnome-calculator"),
                QStringLiteral("id:org.kde.kcalc"), QStringLiteral("id:galculator"),
                QStringLiteral("id:mate-calc"), QStringLiteral("id:qalculate-gtk"),
                QStringLiteral("exe:gnome-calculator"), QStringLiteral("exe:kcalc"),
                QStringLiteral("exe:galculator"), QStringLiteral("exe:xcalc")}},
        {"Terminal",
            {QStringLiteral("exe:x-terminal-emulator"), QStringLiteral("id:org.gnome.Terminal"),
                QStringLiteral("id:org.gnome.Console"), QStringLiteral("id:org.kde.konsole"),
                QStringLiteral("id:xfce4-terminal"), QStringLiteral("id:debian-xterm"),
                QStringLiteral("id:xterm")}},
        {"TextEdit", textEditors()},
        {"Script Editor", textEditors()},
        {"BBEdit", textEditors()},
        {"Xcode",
            QStringList {QStringLiteral("id:code"), QStringLiteral("id:codium"),
                QStringLiteral("id:org.gnome.Builder"), QStringLiteral("id:org.kde.kdevelop")}
                + textEditors()},
        {"Notes",
            QStringList {QStringLiteral("id:org.gnome.gnote"), QStringLiteral("id:gnote"),
                QStringLiteral("id:org.kde.knotes")}
                + textEditors()},
        {"System Settings",
            {QStringLiteral("id:org.gnome.Settings"), QStringLiteral("id:gnome-control-center"),
                QStringLiteral("id:systemsettings"), QStringLiteral("id:xfce-settings-manager"),
                QStringLiteral("id:mate-control-center"), QStringLiteral("id:lxqt-config")}},
        {"System Preferences",
            {QStringLiteral("id:org.gnome.Settings"), QStringLiteral("id:gnome-control-center"),
                QStringLiteral("id:systemsettings"), QStringLiteral("id:xfce-settings-manager"),
                QStringLiteral("id:mate-control-center"), QStringLiteral("id:lxqt-config")}},
        {"Music",
            {QStringLiteral("mime:audio/mpeg"), QStringLiteral("mime:audio/x-vorbis+ogg"),
                QStringLiteral("id:org.gnome.Rhythmbox3"), QStringLiteral("id:rhythmbox"),
                QStringLiteral("id:org.gnome.Music"), QStringLiteral("id:org.kde.elisa")}},
        {"App Store",
            {QStringLiteral("id:org.gnome.Software"), QStringLiteral("id:org.kde.discover"),
                QStringLiteral("id:io.elementary.appcenter"), QStringLiteral("id:synaptic")}},
        {"Preview",
            {QStringLiteral("mime:application/pdf"), QStringLiteral("mime:image/png"),
                QStringLiteral("id:org.gnome.Evince"), QStringLiteral("id:org.kde.okular")}},
        {"Photos",
            {QStringLiteral("mime:image/jpeg"), QStringLiteral("id:org.gnome.eog"),
                QStringLiteral("id:org.gnome.Loupe"), QStringLiteral("id:org.kde.gwenview")}},
        {"Activity Monitor",
            {QStringLiteral("id:org.gnome.SystemMonitor"), QStringLiteral("id:gnome-system-monitor"),
                QStringLiteral("id:org.kde.plasma-systemmonitor"), QStringLiteral("id:xfce4-taskmanager")}},
        {"Calendar",
            {QStringLiteral("mime:text/calendar"), QStringLiteral("id:org.gnome.Calendar"),
                QStringLiteral("id:org.kde.korganizer")}},
    };
    return table;
}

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
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive) && name.size() > int(qstrlen(suffix)))
            return name.left(name.size() - int(qstrlen(suffix)));
    }
    return name.isEmpty() ? path : name;
}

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

QStringList localPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

// The field codes used in one Exec argument ("%%" is not one).
QString fieldCodesIn(const QString& argument)
{
    QString codes;
    for (qsizetype i = 0; i + 1 < argument.size(); ++i) {
        if (argument.at(i) != QLatin1Char('%'))
            continue;
        const QChar code = argument.at(++i);
        if (code != QLatin1Char('%'))
            codes.append(code);
    }
    return codes;
}

bool consistsOfFieldCodes(const QString& argument)
{
    if (argument.size() < 2 || argument.size() % 2 != 0)
        return false;
    for (qsizetype i = 0; i < argument.size(); i += 2)
        if (argument.at(i) != QLatin1Char('%') || argument.at(i + 1) == QLatin1Char('%'))
            return false;
    return true;
}

QStringList expandOnce(const QStringList& arguments, const QMap<QString, QString>& entry,
    const QString& desktopFilePath, const QList<QUrl>& urls)
{
    const QString icon = entry.value(QStringLiteral("Icon"));
    const QStringList paths = localPaths(urls);
    QStringList out;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("%F")) {
            out.append(paths);
            continue;
        }
        if (argument == QLatin1String("%U")) {
            for (const QUrl& url : urls)
                out.append(urlArgument(url));
            continue;
        }
        if (argument == QLatin1String("%i")) {
            if (!icon.isEmpty())
                out << QStringLiteral("--icon") << icon;
            continue;
        }
        QString expanded;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            const QChar c = argument.at(i);
            if (c != QLatin1Char('%') || i + 1 == argument.size()) {
                expanded.append(c);
                continue;
            }
            switch (argument.at(++i).unicode()) {
            case '%':
                expanded.append(QLatin1Char('%'));
                break;
            case 'f':
                if (!paths.isEmpty())
                    expanded.append(paths.first());
                break;
            case 'u':
                if (!urls.isEmpty())
                    expanded.append(urlArgument(urls.first()));
                break;
            case 'c':
                expanded.append(entry.value(QStringLiteral("Name")));
                break;
            case 'k':
                expanded.append(desktopFilePath);
                break;
            default:
                // %i, %F and %U inside a longer argument, the deprecated codes and unknown ones.
                break;
            }
        }
        if (expanded.isEmpty() && consistsOfFieldCodes(argument))
            continue;
        out.append(expanded);
    }
    return out;
}

std::optional<QString> wellKnownCandidate(const QString& candidate)
{
    const qsizetype colon = candidate.indexOf(QLatin1Char(':'));
    const QString kind = candidate.left(colon);
    const QString value = candidate.mid(colon + 1);
    if (kind == QLatin1String("mime"))
        return DefaultApplications::findDefaultHandler(value);
    if (kind == QLatin1String("exe"))
        return executableOnPath(value);
    return DefaultApplications::desktopFileForId(value + QStringLiteral(".desktop"));
}

std::optional<QList<Applications::Command>> desktopEntryCommands(
    const QString& path, const QList<QUrl>& urls, const QString& name, QString* error)
{
    const auto entry = DesktopEntryFile::readGroup(path);
    if (!entry) {
        *error = QStringLiteral("The application “%1” could not be read.").arg(name);
        return std::nullopt;
    }
    const QString type = entry->value(QStringLiteral("Type"), QStringLiteral("Application"));
    if (type != QLatin1String("Application")) {
        *error = QStringLiteral("“%1” is not an application.").arg(name);
        return std::nullopt;
    }
    const QString tryExec = entry->value(QStringLiteral("TryExec"));
    const QString exec = entry->value(QStringLiteral("Exec"));
    if ((!tryExec.isEmpty() && !executableOnPath(tryExec)) || exec.trimmed().isEmpty()) {
        *error = QStringLiteral("The application “%1” is not installed.").arg(name);
        return std::nullopt;
    }

    const bool inTerminal = DesktopEntryFile::isTrue(entry->value(QStringLiteral("Terminal")));
    std::optional<QString> terminal;
    if (inTerminal) {
        terminal = executableOnPath(QStringLiteral("x-terminal-emulator"));
        if (!terminal) {
            *error = QStringLiteral("“%1” runs in a terminal, and no terminal is installed.").arg(name);
            return std::nullopt;
        }
    }

    const QString workingDirectory = entry->value(QStringLiteral("Path"));
    QList<Applications::Command> commands;
    for (QStringList arguments : Applications::expandExec(exec, *entry, path, urls)) {
        if (arguments.isEmpty()) {
            *error = QStringLiteral("The application “%1” is not installed.").arg(name);
            return std::nullopt;
        }
        const std::optional<QString> program = executableOnPath(arguments.first());
        if (!program) {
            *error = QStringLiteral("The program of “%1” could not be found.").arg(name);
            return std::nullopt;
        }
        arguments.removeFirst();
        Applications::Command command;
        if (terminal) {
            command.program = *terminal;
            command.arguments = QStringList {QStringLiteral("-e"), *program} + arguments;
        } else {
            command.program = *program;
            command.arguments = arguments;
        }
        command.workingDirectory = QFileInfo(workingDirectory).isDir() ? workingDirectory : QString();
        command.desktopFilePath = path;
        commands.append(command);
    }
    return commands;
}

Applications::Result start(const QList<Applications::Command>& commands, const QString& name)
{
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
        if (!process.startDetached())
            return {QStringLiteral("“%1” could not be started: %2").arg(name, process.errorString())};
    }
    return {};
}

class LinuxApplications final : public Applications
{
public:
    Result openApplication(const QString& applicationPath) override { return openURLs({}, applicationPath); }

    Result openURLs(const QList<QUrl>& urls, const QString& applicationPath) override
    {
        QString error;
        const auto commands = commandsFor(applicationPath, urls, &error);
        if (!commands)
            return {error};
        return start(*commands, displayNameOf(applicationPath));
    }

    std::optional<QString> applicationPathForBundleIdentifier(const QString& bundleIdentifier) override
    {
        if (bundleIdentifier.isEmpty())
            return std::nullopt;
        return DefaultApplications::desktopFileForId(bundleIdentifier + QStringLiteral(".desktop"));
    }
};

} // namespace

Applications& Applications::desktop()
{
    static LinuxApplications desktop;
    return desktop;
}

QList<QStringList> Applications::expandExec(const QString& exec, const QMap<QString, QString>& entry,
    const QString& desktopFilePath, const QList<QUrl>& urls)
{
    QStringList arguments = DesktopEntryFile::splitExec(exec);
    bool takesList = false;
    bool takesOne = false;
    for (const QString& argument : arguments) {
        takesList = takesList || argument == QLatin1String("%F") || argument == QLatin1String("%U");
        const QString codes = fieldCodesIn(argument);
        takesOne = takesOne || codes.contains(QLatin1Char('f')) || codes.contains(QLatin1Char('u'));
    }
    // An entry that names no file argument still gets the documents it was asked to open, at the end.
    if (!takesList && !takesOne && !urls.isEmpty()) {
        arguments.append(QStringLiteral("%F"));
        takesList = true;
    }
    if (takesList || urls.size() <= 1)
        return {expandOnce(arguments, entry, desktopFilePath, urls)};

    // A single-file entry is started once per document.
    QList<QStringList> starts;
    for (const QUrl& url : urls)
        starts.append(expandOnce(arguments, entry, desktopFilePath, {url}));
    return starts;
}

std::optional<QString> Applications::resolveWellKnownApplication(const QString& applicationPath)
{
    const QString name = QFileInfo(withoutTrailingSlashes(applicationPath)).fileName();
    if (!name.endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        return std::nullopt;
    const QString bundleName = name.left(name.size() - 4);
    for (const WellKnownApplication& application : wellKnownApplications()) {
        if (bundleName.compare(QLatin1String(application.name), Qt::CaseInsensitive) != 0)
            continue;
        for (const QString& candidate : application.candidates)
            if (const auto found = wellKnownCandidate(candidate))
                return found;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QList<Applications::Command>> Applications::commandsFor(
    const QString& applicationPath, const QList<QUrl>& urls, QString* errorDescription)
{
    QString ignored;
    QString& error = errorDescription ? *errorDescription : ignored;
    const QString name = displayNameOf(applicationPath);
    if (applicationPath.trimmed().isEmpty()) {
        error = QStringLiteral("No application was given.");
        return std::nullopt;
    }
    const QString path = withoutTrailingSlashes(applicationPath);
    const QFileInfo info(path);

    if (info.isFile() && info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return desktopEntryCommands(path, urls, name, &error);

    if (info.isDir() && info.suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0) {
        // Our script applets run through the AppleScript tool.
        const QString tool = ToolPaths::pathFor(ToolPaths::osascript);
        if (!executableOnPath(tool)) {
            error = QStringLiteral("“%1” cannot be opened because the AppleScript tool is not installed.")
                        .arg(name);
            return std::nullopt;
        }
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
            auto commands = commandsFor(*resolved, urls, &error);
            if (!commands)
                error = QStringLiteral("The application “%1” could not be opened: %2").arg(name, error);
            return commands;
        }
        error = QStringLiteral("The application “%1” could not be found.").arg(name);
        return std::nullopt;
    }
    error = QStringLiteral("“%1” is not an application.").arg(name);
    return std::nullopt;
}

} // namespace lumarel

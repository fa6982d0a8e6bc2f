/*
 * Supplies what the script tools hand to the engine: memory limits, desktop hooks and adapter
 * services, along with their shared line output and standard input reading. The hooks and services
 * are structures filled with lambdas, so most of the work happens when a script's command calls
 * one. The hooks hold the DialogModule by reference, so it must outlive them, while the sound
 * object is shared and the shortcuts command line is copied. Services that open other programs go
 * through start(), and a shortcut run goes through runShortcut(), which turns a value into an
 * input file and the output back into a value.
 */
#include "ToolServices.h"

#include "BusModule.h"
#include "DialogModule.h"
#include "WidgetDialogs.h"
#include "osa/Rendering.h"
#include "osa/ScriptFile.h"
#include "platform/DefaultApplications.h"
#include "platform/InstalledApplications.h"
#include "platform/NetworkVolumes.h"
#include "platform/SoundVolume.h"
#include "platform/TextDecoding.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>

namespace lumarel::osa {

namespace {

// True means the program was found and started, not that it did its work. False lets callers fall
// through to their next candidate. The arguments go as a list, without a shell.
bool start(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    return !path.isEmpty() && QProcess::startDetached(path, arguments);
}

// A script's value as a shortcut's input text: files as their paths, a list one item a line.
QString inputText(const Value& value)
{
    if (value.kind() == ValueClass::File || value.kind() == ValueClass::Alias)
        return value.string();
    // Nested lists are flattened by the recursion: {"a", {"b", "c"}} becomes three lines, a, b and
    // c. An empty list gives empty text.
    if (value.kind() == ValueClass::List) {
        QStringList lines;
        for (const Value& item : value.items())
            lines.append(inputText(item));
        return lines.join(QLatin1Char('\n'));
    }
    return readableText(value);
}

// Reports a failure by throwing, so it does not return; runShortcut() relies on this when it uses
// a result straight after the check.
[[noreturn]] void shortcutsFailed(const QString& what)
{
    throw ScriptException(makeError(errors::general, QStringLiteral("Shortcuts got an error: %1").arg(what)));
}

// Without an input the shortcut runs with no path at all. Failures of the folder, the file, the
// run or the decoding all leave as a ScriptException.
Value runShortcut(
    const ShortcutsCommandLine& shortcuts, const QString& name, const std::optional<Value>& input)
{
    // A file goes by its path; anything else is written to a file in a private folder of this run.
    QTemporaryDir folder;
    std::optional<QString> inputPath;
    if (input && (input->kind() == ValueClass::File || input->kind() == ValueClass::Alias)) {
        inputPath = input->string();
    } else if (input) {
        if (!folder.isValid())
            shortcutsFailed(folder.errorString());
        inputPath = folder.filePath(QStringLiteral("input.txt"));
        QFile file(*inputPath);
        const QByteArray bytes = inputText(*input).toUtf8();
        // The flush brings out a write error, such as a full disk, before the shortcut starts. The
        // file closes at the end of this block, but the folder stays until the function returns,
        // so the shortcut can still read it.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            shortcutsFailed(QStringLiteral("The input of the shortcut “%1” could not be written.").arg(name));
    }
    const ShortcutsCommandLine::Run run = shortcuts.runWithInput(name, inputPath);
    if (!run.succeeded)
        shortcutsFailed(run.failureDescription);
    // No output becomes a missing value rather than an empty text.
    if (run.output.isEmpty())
        return Value::missing();
    // Bytes that are not valid UTF-8 fail the command instead of reaching the script as
    // replacement characters.
    const std::optional<QString> text = strictUtf8(run.output);
    if (!text)
        shortcutsFailed(QStringLiteral("The output of the shortcut “%1” is not text.").arg(name));
    return Value::text(*text);
}

} // namespace

ScriptLimits toolScriptLimits()
{
    ScriptLimits limits;
    constexpr std::int64_t mebibyte = std::int64_t(1) << 20;
    bool set = false;
    const int chosen = qEnvironmentVariableIntValue("LUMAREL_SCRIPT_MEMORY_MB", &set);
    // An unset, unparsable or negative value falls through to the machine's memory. 512 gives 512
    // × 1,048,576 = 536,870,912 bytes.
    if (set && chosen >= 0) {
        limits.maxValueBytes = std::int64_t(chosen) * mebibyte;
        return limits;
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // Widened before multiplying, since long may have only 32 bits. sysconf() gives -1 when it has
    // no answer; machine is then 0 and the 1 GiB bound applies.
    const std::int64_t machine = pages > 0 && pageSize > 0 ? std::int64_t(pages) * pageSize : 0;
    // A machine with 2 GiB gets 512 MiB; one with 8 GiB would get 2 GiB and is held to 1 GiB.
    limits.maxValueBytes
        = machine > 0 ? std::min<std::int64_t>(machine / 4, 1024 * mebibyte) : 1024 * mebibyte;
    return limits;
}

bool guiAvailable()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // Compared by prefix because Qt lets options follow the platform's name after a colon.
    return displayAvailable() || platform.startsWith(QLatin1String("offscreen"))
        || platform.startsWith(QLatin1String("minimal"));
}

DesktopHooks desktopHooks(DialogModule& module)
{
    DesktopHooks hooks;
    if (guiAvailable()) {
        // The module is loaded with the first command that needs it.
        hooks.beep = [&module](int times) { return module.desktopHooks().beep(times); };
        hooks.say = [&module](const SpeechRequest& request, const std::atomic<bool>* cancelled) {
            return module.desktopHooks().say(request, cancelled);
        };
        hooks.openLocation = [&module](const QUrl& url) { return module.desktopHooks().openLocation(url); };
        hooks.frontmostApplication = [&module] { return module.desktopHooks().frontmostApplication(); };
        hooks.clipboard = [&module] { return module.desktopHooks().clipboard(); };
        hooks.setClipboardText
            = [&module](const QString& text) { return module.desktopHooks().setClipboardText(text); };
    } else {
        // Sounds, speech, the opener of addresses, the windows and the clipboard are the display's.
        const DesktopHooks none = DesktopHooks::unreachable(QCoreApplication::applicationName(),
            QStringLiteral("it runs without a display, and the desktop’s sounds, speech, windows and "
                           "clipboard need one"));
        // Only these six are taken from the unreachable set; the hooks assigned below work without
        // a display too.
        hooks.beep = none.beep;
        hooks.say = none.say;
        hooks.openLocation = none.openLocation;
        hooks.frontmostApplication = none.frontmostApplication;
        hooks.clipboard = none.clipboard;
        hooks.setClipboardText = none.setClipboardText;
    }
    // Two types share this name: the platform's entries are copied into the engine's own, in the
    // order name, identifier, path.
    hooks.applications = []() -> Result<QList<InstalledApplication>> {
        QList<InstalledApplication> applications;
        for (const lumarel::InstalledApplication& entry : lumarel::InstalledApplications::list())
            applications.append({entry.name, entry.desktopFileID, entry.path});
        return applications;
    };
    hooks.roleApplication = [](const QString& macName) -> Result<std::optional<QString>> {
        return DefaultApplications::forWellKnownApplication(macName);
    };
    hooks.mountVolume = [](const QUrl& address, const QString& user, const QString& password,
                            const std::atomic<bool>* cancelled) {
        // The flag is polled through a callback while mounting; a null pointer means the mount
        // cannot be cancelled.
        return NetworkVolumes::mount(
            address, user, password, [cancelled] { return cancelled && cancelled->load(); });
    };
    // Made once and shared by the two volume hooks, which keep it alive after this function
    // returns.
    std::shared_ptr<SoundVolume> sound = SoundVolume::createSystem();
    hooks.volumeSettings = [sound]() -> Result<VolumeSettings> {
        const Result<SoundVolume::Levels> levels = sound->levels();
        if (!levels)
            return fail(levels.error());
        // The sound server keeps no alert level of its own.
        return VolumeSettings {levels->outputVolume, levels->inputVolume, std::nullopt, levels->outputMuted};
    };
    // Only the fields that are set are changed. The alert volume is refused first, before anything
    // is touched; after that the first failing step ends the change, and settings already made
    // stay.
    hooks.setVolume = [sound](const VolumeSettings& change) -> Result<void> {
        if (change.alertVolume)
            return fail(
                QStringLiteral("The sound server keeps no alert volume apart from the output volume."));
        if (change.outputVolume) {
            if (Result<void> set = sound->setOutputVolume(*change.outputVolume); !set)
                return set;
        }
        if (change.inputVolume) {
            if (Result<void> set = sound->setInputVolume(*change.inputVolume); !set)
                return set;
        }
        if (change.outputMuted)
            return sound->setOutputMuted(*change.outputMuted);
        return {};
    };
    return hooks;
}

AdapterServices desktopAdapterServices(ShortcutsCommandLine shortcuts)
{
    AdapterServices services;
    services.findApplication
        = [](const QString& nameOrId, bool byId) { return findDesktopApplication(nameOrId, byId); };
    // gio takes the path of the desktop file, gtk-launch the application's identifier. The second
    // is tried only when gio could not be started.
    services.launchApplication = [](const InstalledApplication& app) {
        return start(QStringLiteral("gio"), {QStringLiteral("launch"), app.desktopFile})
            || start(QStringLiteral("gtk-launch"), {app.id});
    };
    services.revealFiles = [](const QStringList& paths) { return revealFilesOverBus(paths); };
    // The command is the script's own text: it goes to the shell as one argument, never spliced into another.
    services.runInTerminal = [](const QString& command) {
        // For the command ls the shell runs ls and then replaces itself with the user's shell, or
        // /bin/sh when SHELL is unset or empty, so the terminal stays open with the output in
        // view.
        return start(QStringLiteral("x-terminal-emulator"),
            {QStringLiteral("-e"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                command + QStringLiteral("; exec \"${SHELL:-/bin/sh}\"")});
    };
    services.openSettings = [](const QString& pane) {
        // Accessibility is the only pane told apart, by its name or by an identifier containing
        // "universalaccess", in either case of letters. Other panes open the settings at their
        // start page.
        const bool accessibility = pane.compare(QLatin1String("Accessibility"), Qt::CaseInsensitive) == 0
            || pane.contains(QLatin1String("universalaccess"), Qt::CaseInsensitive);
        if (start(QStringLiteral("gnome-control-center"),
                accessibility ? QStringList {QStringLiteral("universal-access")} : QStringList()))
            return true;
        if (start(QStringLiteral("systemsettings"),
                accessibility ? QStringList {QStringLiteral("kcm_access")} : QStringList()))
            return true;
        // These are started without a pane, so even a request for accessibility opens their main
        // window. The first one installed wins.
        for (const char* program : {"xfce4-settings-manager", "cinnamon-settings", "mate-control-center"}) {
            if (start(QString::fromLatin1(program), {}))
                return true;
        }
        return false;
    };
    services.shortcutNames = [shortcuts] {
        QStringList names;
        for (const UserShortcut& shortcut : shortcuts.listUserShortcuts()) {
            // Shortcuts that share a name are listed once, at the place of the first.
            if (!names.contains(shortcut.name))
                names.append(shortcut.name);
        }
        return names;
    };
    // A failed run does not come back as an empty optional: runShortcut() throws.
    services.runShortcut = [shortcuts](const QString& name, const std::optional<Value>& input) {
        return std::optional<Value>(runShortcut(shortcuts, name, input));
    };
    return services;
}

// Written by length, so a null character inside the text does not cut the line short.
void writeLine(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

std::optional<QString> scriptFromStandardInput(const QString& tool)
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        writeLine(stderr, tool + QStringLiteral(": the standard input cannot be read."));
        return std::nullopt;
    }
    // A pipe gives its bytes in pieces: read to its end, no further than a script may be long.
    QByteArray bytes;
    // Reads up to one byte past the limit, which tells a script of exactly the allowed length from
    // a longer one. With a limit of 10, ten bytes are accepted and an eleventh ends the loop and
    // is refused below.
    while (bytes.size() <= maxScriptFileBytes) {
        const QByteArray piece = in.read(maxScriptFileBytes + 1 - bytes.size());
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (bytes.size() > maxScriptFileBytes) {
        writeLine(stderr, tool + QStringLiteral(": the standard input is too large for a script."));
        return std::nullopt;
    }
    // Decoded only once all bytes are in, since a piece may end in the middle of a character.
    std::optional<QString> text = decodeScriptText(bytes);
    if (!text)
        writeLine(stderr, tool + QStringLiteral(": the standard input is not a script text."));
    return text;
}

} // namespace lumarel::osa

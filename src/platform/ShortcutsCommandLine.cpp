/*
 * Runs the shortcuts tool as a child process, blocking until it exits, and turns its exit state,
 * error text and output into return values. The two run methods count only a normal exit with code
 * 0 as success and otherwise report the start error or failureDescription(). listUserShortcuts()
 * is built from several listing() calls, one process each, and relies on a failed listing being
 * distinct from an empty one. The object holds only the tool's path, so no call depends on an
 * earlier one.
 */
#include "platform/ShortcutsCommandLine.h"

#include "platform/SystemLog.h"
#include "platform/TextDecoding.h"
#include "platform/ToolPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace lumarel {

namespace {

QString decodedOrEmpty(const QByteArray& bytes)
{
    return strictUtf8(bytes).value_or(QString());
}

QString userShortcutID(const QString& folderPart, const QString& name, int index)
{
    // The index keeps equal names within one folder apart: the third entry "Resize" of folder
    // "Work" becomes Work, NUL, Resize, NUL, 2. Reordering the listing therefore changes the id.
    return folderPart + QChar(u'\0') + name + QChar(u'\0') + QString::number(index);
}

// A shortcut's output that a script gets back; more is refused rather than read into memory.
constexpr qint64 maxOutputSize = qint64(16) << 20;

} // namespace

ShortcutsCommandLine::ShortcutsCommandLine(QString toolPath)
    : m_toolPath(std::move(toolPath))
{ }

QString ShortcutsCommandLine::toolPath() const
{
    return m_toolPath.isEmpty() ? ToolPaths::pathFor(toolName) : m_toolPath;
}

QString ShortcutsCommandLine::failureDescription(const QByteArray& errorOutput, const QString& name)
{
    // Error output that does not decode counts as empty here, so the caller still gets the
    // sentence with the name.
    const QString description = decodedOrEmpty(errorOutput).trimmed();
    if (!description.isEmpty())
        return description;
    return QCoreApplication::translate("Shortcuts", "The shortcut “%1” could not be run.").arg(name);
}

ShortcutsCommandLine::Run ShortcutsCommandLine::run(const QString& name) const
{
    QProcess process;
    process.setProgram(toolPath());
    process.setArguments({QStringLiteral("run"), name});
    // With the null device as input, a tool that reads standard input sees its end at once instead
    // of waiting forever.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return {false, process.errorString(), {}};
    // Reads the error pipe while waiting, so a long error text cannot stall the tool.
    process.waitForFinished(-1);
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {true, {}, {}};
    return {false, failureDescription(process.readAllStandardError(), name), {}};
}

ShortcutsCommandLine::Run ShortcutsCommandLine::runWithInput(
    const QString& name, const std::optional<QString>& inputPath) const
{
    // The output goes to a private folder of this run, so no other program can place or read it.
    QTemporaryDir folder;
    // The folder is deleted when this method returns, so the output has to be in memory by then.
    if (!folder.isValid())
        return {false, folder.errorString(), {}};
    const QString outputPath = folder.filePath(QStringLiteral("output"));
    QStringList arguments = {QStringLiteral("run"), name};
    if (inputPath)
        arguments << QStringLiteral("--input-path") << *inputPath;
    arguments << QStringLiteral("--output-path") << outputPath;
    QProcess process;
    process.setProgram(toolPath());
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return {false, process.errorString(), {}};
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {false, failureDescription(process.readAllStandardError(), name), {}};
    Run result {true, {}, {}};
    QFile output(outputPath);
    // A shortcut need not produce output: a successful run without the file returns success with
    // empty bytes.
    if (!output.exists())
        return result;
    // The size is checked before anything is read. Exactly 16777216 bytes still pass; one more
    // makes the run count as failed, although the shortcut has already taken effect.
    if (output.size() > maxOutputSize || !output.open(QIODevice::ReadOnly))
        return {false,
            QCoreApplication::translate("Shortcuts", "The output of the shortcut “%1” could not be read.")
                .arg(name),
            {}};
    result.output = output.readAll();
    return result;
}

std::optional<QStringList> ShortcutsCommandLine::listing(const QStringList& arguments) const
{
    QProcess process;
    process.setProgram(toolPath());
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) {
        SystemLog::log(QStringLiteral("Lumarel shortcuts command failed: ") + process.errorString());
        return std::nullopt;
    }
    QByteArray output;
    QByteArray errors;
    // Both pipes drained while the tool runs.
    while (!process.waitForFinished(100)) {
        output += process.readAllStandardOutput();
        errors += process.readAllStandardError();
        // waitForFinished() also returns false for a process that has already ended, so without
        // this check the loop would never stop.
        if (process.state() == QProcess::NotRunning)
            break;
    }
    // Picks up what arrived between the last pass of the loop and the exit.
    output += process.readAllStandardOutput();
    errors += process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        SystemLog::log(QStringLiteral("Lumarel shortcuts command failed: ") + decodedOrEmpty(errors));
        return std::nullopt;
    }
    QStringList lines;
    // Lines holding only blanks survive the split and are dropped after trimming: "A", "", "  ",
    // "B" gives A and B.
    const QStringList pieces = decodedOrEmpty(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const QString line = piece.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

QList<UserShortcut> ShortcutsCommandLine::listUserShortcuts() const
{
    QList<UserShortcut> result;
    const QStringList folders
        = listing({QStringLiteral("list"), QStringLiteral("--folders")}).value_or(QStringList());
    // Shortcuts outside folders get folder order -1, below the first folder's 0.
    if (const auto outside
        = listing({QStringLiteral("list"), QStringLiteral("--folder-name"), QStringLiteral("none")})) {
        for (int i = 0; i < outside->size(); ++i)
            result.append({userShortcutID(QStringLiteral("none"), outside->at(i), i), outside->at(i),
                std::nullopt, -1, i});
    }
    // f is the folder's place in the listing, so a folder that fails leaves a gap: if the second
    // of three fails, the orders are 0 and 2.
    for (int f = 0; f < folders.size(); ++f) {
        const QString& folder = folders[f];
        const auto names = listing({QStringLiteral("list"), QStringLiteral("--folder-name"), folder});
        if (!names)
            continue;
        for (int i = 0; i < names->size(); ++i)
            result.append({userShortcutID(folder, names->at(i), i), names->at(i), folder, f, i});
    }
    if (!result.isEmpty())
        return result;
    // Reached when the folder listings failed or held no shortcut; the plain list carries no
    // folder, so the entries get no folder name and order 0.
    const auto all = listing({QStringLiteral("list")});
    if (!all)
        return {};
    for (int i = 0; i < all->size(); ++i)
        result.append(
            {userShortcutID(QStringLiteral("none"), all->at(i), i), all->at(i), std::nullopt, 0, i});
    return result;
}

} // namespace lumarel

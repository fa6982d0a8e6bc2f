/*
 * Loads a transfer file into memory as raw bytes and writes such bytes back out, without parsing
 * them. Reading turns each failure status of the regular-file reader into an error with a numeric
 * code and a translated message; writing passes the writer's result straight through. The
 * file-name check is separate: neither reading nor writing calls it, so a caller that cares about
 * the extension has to ask first.
 */
#include "model/SettingsTransferDocument.h"

#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    // Without a matching translation Qt returns the source text, so `%1` is still there for the
    // callers' `arg(name)`.
    return QCoreApplication::translate("SettingsTransferDocument", text);
}

const QString errorDomain = QStringLiteral("LumarelTransferDocument");

Error readError(int code, const QString& message)
{
    return Error {errorDomain, code, message};
}

} // namespace

QString SettingsTransferDocument::settingsDocumentType()
{
    return QStringLiteral("com.orlendt.lumarel");
}

QStringList SettingsTransferDocument::readableContentTypes()
{
    return {settingsDocumentType(), QStringLiteral("public.json")};
}

QStringList SettingsTransferDocument::writableContentTypes()
{
    return readableContentTypes();
}

QStringList SettingsTransferDocument::fileExtensions()
{
    return {QStringLiteral("lumarel"), QStringLiteral("json")};
}

bool SettingsTransferDocument::isAcceptedFileName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Without this return, `mid(0)` would yield the whole name, and a file called just `json`
    // would pass.
    if (dot < 0)
        return false;
    // Only the text after the last dot counts: `a.json.bak` gives `bak` and is refused, `a.b.JSON`
    // is accepted.
    const QString extension = fileName.mid(dot + 1);
    for (const QString& accepted : fileExtensions())
        if (extension.compare(accepted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString SettingsTransferDocument::defaultSuggestedFilename()
{
    return QStringLiteral("Lumarel Settings");
}

Result<SettingsTransferDocument, Error> SettingsTransferDocument::readFromFile(const QString& path)
{
    // Messages show the last path component only, not the folders.
    const QString name = QFileInfo(path).fileName();
    // Only regular files have contents to read; a folder, a FIFO or a device would not (or would
    // block the reader). Anything past the size cap is not one of ours either.
    RegularFileRead read = readRegularFile(path);
    switch (read.status) {
    case RegularFileRead::ok:
        break;
    case RegularFileRead::noSuchFile:
        return readError(SettingsTransferDocument::fileReadNoSuchFile,
            tr("The file “%1” couldn’t be opened because there is no such file.").arg(name));
    // Both cases share code 259 and one message, so callers can't tell an oversized file from a
    // folder.
    case RegularFileRead::notRegularFile:
    case RegularFileRead::tooLarge:
        return readError(SettingsTransferDocument::fileReadCorruptFile,
            tr("The file “%1” couldn’t be opened because it isn’t in the correct format.").arg(name));
    case RegularFileRead::noPermission:
        return readError(SettingsTransferDocument::fileReadNoPermission,
            tr("The file “%1” couldn’t be opened because you don’t have permission to view it.").arg(name));
    case RegularFileRead::readFailed:
        return readError(
            SettingsTransferDocument::fileReadUnknown, tr("The file “%1” couldn’t be opened.").arg(name));
    }
    SettingsTransferDocument document;
    document.data = std::move(read.data);
    document.suggestedFilename = defaultSuggestedFilename();
    return document;
}

Result<void> SettingsTransferDocument::writeToFile(const QString& path) const
{
    return writeRegularFile(path, data);
}

} // namespace lumarel

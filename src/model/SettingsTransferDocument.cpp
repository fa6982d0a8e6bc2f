#include "model/SettingsTransferDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lumarel {

namespace {

const QString errorDomain = QStringLiteral("LumarelTransferDocument");

bool fail(TransferDocumentError* error, int code, const QString& message)
{
    if (error)
        *error = TransferDocumentError {errorDomain, code, message};
    return false;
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
    if (dot < 0)
        return false;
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

std::optional<SettingsTransferDocument> SettingsTransferDocument::readFromFile(
    const QString& path, TransferDocumentError* error)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!info.exists()) {
        fail(error, TransferDocumentError::fileReadNoSuchFile,
            QStringLiteral("The file “%1” couldn’t be opened because there is no such file.").arg(name));
        return std::nullopt;
    }
    // Only regular files have contents to read; a folder, a FIFO or a device would not (or would
    // block the reader).
    if (!info.isFile()) {
        fail(error, TransferDocumentError::fileReadCorruptFile,
            QStringLiteral("The file “%1” couldn’t be opened because it isn’t in the correct format.")
                .arg(name));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const bool denied = file.error() == QFileDevice::PermissionsError;
        fail(error,
            denied ? TransferDocumentError::fileReadNoPermission : TransferDocumentError::fileReadUnknown,
            denied ? QStringLiteral(
                "The file “%1” couldn’t be opened because you don’t have permission to view it.")
                         .arg(name)
                   : QStringLiteral("The file “%1” couldn’t be opened.").arg(name));
        return std::nullopt;
    }
    SettingsTransferDocument document;
    document.data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fail(error, TransferDocumentError::fileReadUnknown,
            QStringLiteral("The file “%1” couldn’t be opened.").arg(name));
        return std::nullopt;
    }
    document.suggestedFilename = defaultSuggestedFilename();
    return document;
}

bool SettingsTransferDocument::writeToFile(const QString& path, QString* error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace lumarel

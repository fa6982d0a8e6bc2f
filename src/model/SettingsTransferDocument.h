#pragma once

#include "platform/Error.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumarel {

// The bytes of one transfer file (a whole settings record or a Mini-Dock package) on their way
// between the settings window and the file panels. The document never looks into them.
struct SettingsTransferDocument
{
    QByteArray data;
    QString suggestedFilename;

    bool operator==(const SettingsTransferDocument&) const = default;

    // "com.orlendt.lumarel", files ending ".lumarel".
    static QString settingsDocumentType();
    // Our own type, then JSON; the same list for reading and writing.
    static QStringList readableContentTypes();
    static QStringList writableContentTypes();
    // "lumarel", "json": the extensions of those types, for the file panels.
    static QStringList fileExtensions();
    // Whether a file name carries one of those extensions (any case).
    static bool isAcceptedFileName(const QString& fileName);
    // "Lumarel Settings"
    static QString defaultSuggestedFilename();

    // The file's bytes as they are, named "Lumarel Settings". Only a regular file (or a link to one)
    // can be read: a folder, a package or a device is refused as a corrupt file.
    static Result<SettingsTransferDocument, Error> readFromFile(const QString& path);
    // The codes of its errors.
    enum ReadErrorCode
    {
        fileReadUnknown = 256,
        fileReadNoPermission = 257,
        fileReadCorruptFile = 259,
        fileReadNoSuchFile = 260,
    };
    // Writes `data` unchanged, atomically.
    Result<void> writeToFile(const QString& path) const;
};

} // namespace lumarel

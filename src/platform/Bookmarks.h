#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace lumarel {

// Bookmarks of files: our own small record (path, device, inode and whether it was made for a
// sandboxed process), so that a later run can find the file again and tell whether the thing at
// that path is still the same file. Access start/stop exist for callers written against sandboxed
// access; outside a sandbox they always succeed.
class Bookmarks
{
public:
    enum class Options : unsigned
    {
        none = 0,
        creationSecurityScope = 2048,
        resolutionSecurityScope = 1024,
    };

    // Why a bookmark could not be made or resolved, with what the file system said about the file.
    struct Error : lumarel::Error
    {
        QVariantMap userInfo;

        // "{Key = value; Key2 = value2}", keys sorted.
        QString userInfoText() const;
    };

    struct Creation
    {
        std::optional<QByteArray> data;
        Error error; // when data is absent
    };

    struct Resolution
    {
        std::optional<QString> path; // the file's absolute path
        bool isStale = false; // a different file now lies at the bookmarked path
        Error error; // when path is absent
    };

    // True only inside a Flatpak sandbox (/.flatpak-info exists); read again on every call.
    static bool isAppSandboxed();

    static bool startAccessingSecurityScopedResource(const QString& path);
    static void stopAccessingSecurityScopedResource(const QString& path);

    // Fails when nothing exists at `path`. `options` is none or creationSecurityScope.
    static Creation bookmarkData(const QString& path, Options options);
    // `options` is none or resolutionSecurityScope. A bookmark resolves only with the options that
    // match how it was made; a file missing at the bookmarked path fails.
    static Resolution resolve(const QByteArray& data, Options options);

    // Strict standard base64: alphabet and padding only, no line breaks; nothing otherwise.
    static std::optional<QByteArray> decodeBase64(const QString& text);

    // Tests point the sandbox probe at another marker file; an empty path restores the default.
    static void setSandboxMarkerPathForTesting(const QString& path);
};

} // namespace lumarel

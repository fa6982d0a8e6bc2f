#include "platform/Bookmarks.h"

#include "platform/DiskPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("Bookmarks", text);
}

const QString errorDomain = QStringLiteral("LumarelBookmarks");
const QString posixDomain = QStringLiteral("POSIX");

enum ErrorCode
{
    corruptData = 1,
    wrongOptions = 2,
    notAbsolute = 3,
};

QMutex markerMutex;
QString& markerOverride()
{
    static QString path;
    return path;
}

struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
};

// stat() follows symbolic links: a bookmark stands for the file the user reaches through the path.
std::optional<FileIdentity> identityOf(const QString& path, int* errorNumber)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        *errorNumber = errno;
        return std::nullopt;
    }
    return FileIdentity {quint64(info.st_dev), quint64(info.st_ino)};
}

Bookmarks::Error posixError(const QString& path, int errorNumber, const QString& sentence)
{
    Bookmarks::Error error;
    error.message
        = sentence.arg(QFileInfo(path).fileName(), QString::fromLocal8Bit(std::strerror(errorNumber)));
    error.domain = posixDomain;
    error.code = errorNumber;
    error.userInfo.insert(QStringLiteral("FilePath"), path);
    return error;
}

Bookmarks::Error ownError(ErrorCode code, const QString& description)
{
    Bookmarks::Error error;
    error.message = description;
    error.domain = errorDomain;
    error.code = code;
    return error;
}

} // namespace

QString Bookmarks::Error::userInfoText() const
{
    QStringList keys = userInfo.keys();
    std::sort(keys.begin(), keys.end());
    QStringList parts;
    for (const QString& key : keys)
        parts.append(key + QStringLiteral(" = ") + userInfo.value(key).toString());
    return QLatin1Char('{') + parts.join(QStringLiteral("; ")) + QLatin1Char('}');
}

bool Bookmarks::isAppSandboxed()
{
    QString marker;
    {
        QMutexLocker lock(&markerMutex);
        marker = markerOverride();
    }
    if (marker.isEmpty())
        marker = QStringLiteral("/.flatpak-info");
    return QFileInfo::exists(marker);
}

bool Bookmarks::startAccessingSecurityScopedResource(const QString&)
{
    return true;
}

void Bookmarks::stopAccessingSecurityScopedResource(const QString&) { }

Bookmarks::Creation Bookmarks::bookmarkData(const QString& path, Options options)
{
    Creation creation;
    if (!isAbsoluteDiskPath(path)) {
        creation.error = ownError(notAbsolute, tr("The path “%1” is not an absolute path.").arg(path));
        creation.error.userInfo.insert(QStringLiteral("FilePath"), path);
        return creation;
    }
    int errorNumber = 0;
    const std::optional<FileIdentity> identity = identityOf(path, &errorNumber);
    if (!identity) {
        creation.error = posixError(path, errorNumber, tr("The file “%1” couldn’t be bookmarked: %2."));
        return creation;
    }
    QJsonObject record;
    record.insert(QStringLiteral("path"), QDir::cleanPath(path));
    // As text: device and inode numbers may exceed what a JSON number holds exactly.
    record.insert(QStringLiteral("device"), QString::number(identity->device));
    record.insert(QStringLiteral("inode"), QString::number(identity->inode));
    record.insert(QStringLiteral("securityScope"), options == Options::creationSecurityScope);
    creation.data = QJsonDocument(record).toJson(QJsonDocument::Compact);
    return creation;
}

Bookmarks::Resolution Bookmarks::resolve(const QByteArray& data, Options options)
{
    Resolution resolution;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    const QJsonObject record = document.object();
    bool deviceOk = false;
    bool inodeOk = false;
    const QString path = record.value(QStringLiteral("path")).toString();
    const quint64 device = record.value(QStringLiteral("device")).toString().toULongLong(&deviceOk);
    const quint64 inode = record.value(QStringLiteral("inode")).toString().toULongLong(&inodeOk);
    const QJsonValue scope = record.value(QStringLiteral("securityScope"));
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || !isAbsoluteDiskPath(path)
        || !deviceOk || !inodeOk || !scope.isBool()) {
        resolution.error = ownError(corruptData, tr("The bookmark data is corrupted."));
        return resolution;
    }
    if (scope.toBool() != (options == Options::resolutionSecurityScope)) {
        resolution.error = ownError(wrongOptions,
            scope.toBool() ? tr("The bookmark was made with a security scope and must be resolved with one.")
                           : tr("The bookmark was made without a security scope and must be resolved "
                                "without one."));
        return resolution;
    }
    int errorNumber = 0;
    const std::optional<FileIdentity> identity = identityOf(path, &errorNumber);
    if (!identity) {
        resolution.error = posixError(path, errorNumber, tr("The file “%1” couldn’t be found: %2."));
        return resolution;
    }
    resolution.path = path;
    resolution.isStale = identity->device != device || identity->inode != inode;
    return resolution;
}

std::optional<QByteArray> Bookmarks::decodeBase64(const QString& text)
{
    // The standard alphabet, then up to two "=". Checked by hand: compiling a regular expression cost a
    // script helper more than the rest of reading its request.
    if (text.size() % 4 != 0)
        return std::nullopt;
    const qsizetype padding = text.endsWith(QLatin1String("==")) ? 2
        : text.endsWith(QLatin1Char('='))                        ? 1
                                                                 : 0;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        const char16_t c = text.at(i).unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+'
                || c == u'/'))
            return std::nullopt;
    }
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

void Bookmarks::setSandboxMarkerPathForTesting(const QString& path)
{
    QMutexLocker lock(&markerMutex);
    markerOverride() = path;
}

} // namespace lumarel

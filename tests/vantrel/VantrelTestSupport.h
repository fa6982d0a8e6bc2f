#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace lumarel::vantrel::test {

// Writes `content` at `root`/`relative`, creating the folders on the way.
inline QString writeFile(const QString& root, const QString& relative, const QByteArray& content = {})
{
    const QString path = root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

inline QString makeFolder(const QString& root, const QString& relative)
{
    const QString path = root + QLatin1Char('/') + relative;
    QDir().mkpath(path);
    return path;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace lumarel::vantrel::test

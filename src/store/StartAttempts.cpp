#include "store/StartAttempts.h"

#include "platform/RegularFile.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace lumarel {

namespace {

constexpr int failuresBeforeSettingAside = 2;

} // namespace

StartAttempts::StartAttempts(QString dataFolder)
    : m_dataFolder(std::move(dataFolder))
{ }

QString StartAttempts::markerPath() const
{
    return QDir(m_dataFolder).filePath(markerFileName);
}

StartAttempts::Recovery StartAttempts::begin(const QDateTime& now)
{
    // A marker that cannot be read counts as none: it must never stop a start.
    const RegularFileRead read = readRegularFile(markerPath(), 64);
    bool number = false;
    const int counted = read ? QString::fromLatin1(read.data).trimmed().toInt(&number) : 0;
    m_failedStarts = number ? std::max(counted, 0) : 0;

    QDir().mkpath(m_dataFolder);
    if (const Result<void> written = writeRegularFile(markerPath(), QByteArray::number(m_failedStarts + 1));
        !written)
        SystemLog::log(QStringLiteral("Lumarel could not write its start marker: ") + written.error());

    if (m_failedStarts < failuresBeforeSettingAside)
        return Recovery::none;
    SystemLog::log(QStringLiteral("Lumarel did not finish starting %1 times in a row; the settings file "
                                  "is set aside")
                       .arg(m_failedStarts));
    setAsideSettingsFile(now);
    return m_failedStarts == failuresBeforeSettingAside ? Recovery::setAsideSettingsFile
                                                        : Recovery::useFactorySettings;
}

void StartAttempts::finished()
{
    QFile::remove(markerPath());
    m_failedStarts = 0;
}

void StartAttempts::setAsideSettingsFile(const QDateTime& now) const
{
    const QDir folder(m_dataFolder);
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return;
    // Beside the unreadable files the store keeps, under a name that says why.
    const QString stem = QStringLiteral("settings.failed-start-")
        + now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
    QString aside = folder.filePath(stem + QStringLiteral(".json"));
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = folder.filePath(stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".json"));
    // rename(2) moves a link as it is, never what it leads to, and never falls back to copying a FIFO.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        SystemLog::log(QStringLiteral("Lumarel could not set the settings file aside"));
}

} // namespace lumarel

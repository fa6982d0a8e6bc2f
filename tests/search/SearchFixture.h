#pragma once

#include "search/GrepSearchRunnerService.h"
#include "search/GrepSearchSession.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel::test {

// A temporary folder to build small trees in.
class SearchTree
{
public:
    SearchTree() { EXPECT_TRUE(m_dir.isValid()); }

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    QString write(const QString& relative, const QByteArray& bytes) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return full;
    }
    QString mkdir(const QString& relative) const
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }

private:
    QTemporaryDir m_dir;
};

// A configuration with the items' defaults over `root`, limit raised so that tests see every hit.
inline GrepSearchConfiguration searchConfiguration(const QString& root, const QString& query)
{
    GrepSearchConfiguration configuration;
    configuration.title = QStringLiteral("Test");
    configuration.query = query;
    configuration.rootURL = QUrl::fromLocalFile(root);
    configuration.filePattern = QStringLiteral("*");
    configuration.fileTypeFilters = {GrepSearchFileTypeFilter::allTextFiles};
    configuration.maxResults = 10000;
    configuration.contextLineCount = 0;
    return configuration;
}

// Starts the search and runs the event loop until it has ended.
inline std::shared_ptr<GrepSearchSession> runSearch(
    GrepSearchRunnerService& service, const GrepSearchConfiguration& configuration)
{
    const Result<std::shared_ptr<GrepSearchSession>, Error> start = service.start(configuration);
    EXPECT_TRUE(start.ok()) << qPrintable(start.error().message);
    if (!start)
        return nullptr;
    const std::shared_ptr<GrepSearchSession> session = *start;
    // A bound on a hang, not a measurement: a scan of gigabytes on a loaded machine takes its time.
    EXPECT_TRUE(waitUntil([&] { return !session->isRunning(); }, 480000));
    return session;
}

// "relative-path:line" for every result, in order.
inline QStringList hitList(const std::shared_ptr<GrepSearchSession>& session, const QString& root)
{
    QStringList out;
    for (const GrepSearchResult& result : session->results())
        out.append(QDir(root).relativeFilePath(result.fileURL.toLocalFile()) + QLatin1Char(':')
            + QString::number(result.lineNumber));
    return out;
}

} // namespace lumarel::test

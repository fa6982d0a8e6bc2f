/*
 * Answers an item's questions about applications from tables a test fills in, without touching the
 * system. The setters write the tables and the overridden lookups read them; what was not set
 * comes back as an empty list, no browser, or a name made from the path.
 */
#pragma once

#include "dockview/ApplicationCatalog.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace lumarel {

// Applications by file suffix and URL scheme, set by the test.
class FakeApplicationCatalog final : public ApplicationCatalog
{
public:
    QStringList applicationsForFile(const QUrl& fileURL) override
    {
        // The suffix is lowered before the lookup while the setter stores its key as given, so
        // tests must register "pdf", not "PDF". Only the last suffix counts: "a.tar.gz" looks up
        // "gz".
        return m_bySuffix.value(QFileInfo(fileURL.toLocalFile()).suffix().toLower());
    }
    QStringList applicationsForURL(const QUrl& url) override
    {
        // As with suffixes, the scheme has to be registered in lower case.
        return m_byScheme.value(url.scheme().toLower());
    }
    std::optional<QString> defaultBrowserApplication() override { return m_defaultBrowser; }
    bool declaresWebBrowser(const QString& applicationPath) override
    {
        return m_declaredBrowsers.contains(applicationPath);
    }
    QString displayName(const QString& applicationPath) override
    {
        // Without a set name, the file name up to its last dot is used: "/Applications/Foo.app"
        // becomes "Foo".
        return m_names.value(applicationPath, QFileInfo(applicationPath).completeBaseName());
    }
    QIcon icon(const QString&) override { return {}; }

    void setApplicationsForSuffix(const QString& suffix, QStringList applications)
    {
        m_bySuffix.insert(suffix, std::move(applications));
    }
    void setApplicationsForScheme(const QString& scheme, QStringList applications)
    {
        m_byScheme.insert(scheme, std::move(applications));
    }
    void setDefaultBrowser(std::optional<QString> path) { m_defaultBrowser = std::move(path); }
    void declareBrowser(const QString& path) { m_declaredBrowsers.insert(path); }
    void setName(const QString& path, const QString& name) { m_names.insert(path, name); }

private:
    QHash<QString, QStringList> m_bySuffix;
    QHash<QString, QStringList> m_byScheme;
    std::optional<QString> m_defaultBrowser;
    QSet<QString> m_declaredBrowsers;
    QHash<QString, QString> m_names;
};

} // namespace lumarel

#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lumarel {

// Which installed applications can open a document or an address, and how an application is named
// and drawn. An application is named by its path (a .desktop file, or one of our ".app" applets).
class ApplicationCatalog
{
public:
    virtual ~ApplicationCatalog() = default;

    // The desktop entries that declare the file's MIME type (or a type it derives from): the
    // default application first, then the others; each once.
    virtual QStringList applicationsForFile(const QUrl& fileURL) = 0;
    // The entries that declare the address's scheme ("x-scheme-handler/https"), default first.
    virtual QStringList applicationsForURL(const QUrl& url) = 0;
    // The application that opens web addresses.
    virtual std::optional<QString> defaultBrowserApplication() = 0;
    // Whether the entry calls itself a web browser (its Categories list WebBrowser).
    virtual bool declaresWebBrowser(const QString& applicationPath) = 0;
    // The entry's Name, else the file name without ".desktop" or ".app".
    virtual QString displayName(const QString& applicationPath) = 0;
    virtual QIcon icon(const QString& applicationPath) = 0;
};

// The desktop's catalogue: reads the XDG application folders afresh at every question.
class DesktopApplicationCatalog final : public ApplicationCatalog
{
public:
    QStringList applicationsForFile(const QUrl& fileURL) override;
    QStringList applicationsForURL(const QUrl& url) override;
    std::optional<QString> defaultBrowserApplication() override;
    bool declaresWebBrowser(const QString& applicationPath) override;
    QString displayName(const QString& applicationPath) override;
    QIcon icon(const QString& applicationPath) override;

    // The entries whose MimeType lists one of `mimeTypes`, with `preferred` (a default handler) first.
    static QStringList applicationsForMimeTypes(
        const QStringList& mimeTypes, const std::optional<QString>& preferred);
};

} // namespace lumarel

#pragma once

#include <QList>
#include <QUrl>

#include <memory>

namespace lumarel {

// Opening documents and addresses with the desktop's default applications, and showing files in the
// file manager.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // Hands the URL (a file, a folder, a web or mail address) to its default application; false when
    // nothing could be started for it.
    virtual bool openURL(const QUrl& url) = 0;
    // Shows the files selected in a file-manager window; a folder is shown selected in its parent,
    // not opened. Without a file manager that can select, the parent folder is opened instead.
    virtual void activateFileViewerSelectingURLs(const QList<QUrl>& urls) = 0;

    // The desktop's default applications and file manager. The program makes one and hands it on; tests
    // hand fakes.
    static std::unique_ptr<Workspace> createSystem();
};

} // namespace lumarel

/*
 * Presents the login-item service to the settings window. Reads and writes go straight to the
 * service with no copy kept here, and its three change signals are merged into one, after which a
 * listener reads the values again.
 */
#include "app/LaunchAtLoginStateAdapter.h"

#include "app/LaunchAtLoginService.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace lumarel {

LaunchAtLoginStateAdapter::LaunchAtLoginStateAdapter(
    LaunchAtLoginService& service, Workspace& workspace, QObject* parent)
    : LaunchAtLoginState(parent)
    , m_service(service)
    , m_workspace(workspace)
{
    // One choice can raise changed() three times: switching on after a failed attempt to switch
    // off can change the wish, clear the error and then change the status.
    connect(&m_service, &LaunchAtLoginService::requestedEnabledChanged, this, &LaunchAtLoginState::changed);
    connect(&m_service, &LaunchAtLoginService::statusChanged, this, &LaunchAtLoginState::changed);
    connect(&m_service, &LaunchAtLoginService::lastErrorChanged, this, &LaunchAtLoginState::changed);
}

bool LaunchAtLoginStateAdapter::requestedEnabled() const
{
    return m_service.requestedEnabled();
}

LoginItem::Status LaunchAtLoginStateAdapter::status() const
{
    return m_service.status();
}

std::optional<QString> LaunchAtLoginStateAdapter::lastError() const
{
    return m_service.lastError();
}

void LaunchAtLoginStateAdapter::setRequestedEnabled(bool enabled)
{
    m_service.setRequestedEnabled(enabled);
}

void LaunchAtLoginStateAdapter::refreshStatus()
{
    m_service.refreshStatus();
}

void LaunchAtLoginStateAdapter::openLoginItemsSettings()
{
    // Looked up at each call, as the entry may come and go. Without the entry its folder is
    // opened, and without the folder nothing happens.
    const QFileInfo entry(XdgAutostartLoginItem::defaultEntryPath());
    if (entry.exists())
        m_workspace.activateFileViewerSelectingURLs({QUrl::fromLocalFile(entry.absoluteFilePath())});
    else if (entry.dir().exists())
        m_workspace.openURL(QUrl::fromLocalFile(entry.absolutePath()));
}

} // namespace lumarel

/*
 * Turns shortcut actions into URLs of the program's own scheme and opens them, and lists the
 * Mini-Docks that a shortcut can choose from. The public action methods all go through perform(),
 * which builds the URL, hands it to the openURL service and returns a failure or nothing. The
 * lists are read from the running store, or for the configured docks from the settings file when
 * there is no store. They are then copied into an object that needs neither of them any more.
 */
#include "app/ShortcutActions.h"

#include "app/DockManagerHandle.h"
#include "app/ShortcutURLHandler.h"
#include "model/SettingsCoding.h"
#include "platform/DataPaths.h"
#include "platform/RegularFile.h"
#include "store/SettingsStore.h"

#include <QFile>
#include <QFileInfo>

namespace lumarel {

namespace {

// Far beyond any real settings file; a larger one is not read for a list of names.
constexpr qint64 maximumSettingsFileSize = 64 * 1024 * 1024;

QString host(ShortcutAction action)
{
    switch (action) {
    case ShortcutAction::showMiniDock:
        return ShortcutURLHandler::showMiniDockHost;
    case ShortcutAction::showMiniDocks:
        return ShortcutURLHandler::showMiniDocksHost;
    case ShortcutAction::hideMiniDock:
        return ShortcutURLHandler::hideMiniDockHost;
    case ShortcutAction::hideMiniDocks:
        return ShortcutURLHandler::hideMiniDocksHost;
    case ShortcutAction::toggleMiniDock:
        return ShortcutURLHandler::toggleMiniDockHost;
    case ShortcutAction::showSettings:
        return ShortcutURLHandler::showSettingsHost;
    }
    // Reached only by a value outside the six above. The switch has no default, so a compiler can
    // warn when an action is added without a host.
    return {};
}

// The actions aimed at a single dock. For the others actionURL() leaves out the query and ignores
// the identifier.
bool takesMiniDock(ShortcutAction action)
{
    return action == ShortcutAction::showMiniDock || action == ShortcutAction::hideMiniDock
        || action == ShortcutAction::toggleMiniDock;
}

// An unreadable file and one that does not decode give the same empty answer; the decoding error
// is dropped.
std::optional<AppSettings> readSettingsFile(const QString& path)
{
    // Only a regular file of sensible size: a pipe or a device must not stall the answer.
    const RegularFileRead read = readRegularFile(path, maximumSettingsFileSize);
    if (!read)
        return std::nullopt;
    return SettingsStore::decodeSettingsData(read.data).toOptional();
}

// Copies of the configured and the visible Mini-Docks; read-only, so any thread may answer from them.
class MiniDockLists final : public InstanceLists
{
public:
    MiniDockLists(QList<Entity> configured, QList<Entity> visible)
        : m_configured(std::move(configured))
        , m_visible(std::move(visible))
    { }

    QList<Entity> miniDockEntities(const QStringList& ids) const override
    {
        // In stored order, each at most once; identifiers are compared exactly.
        QList<Entity> found;
        // Walking the stored list and not the request gives the order. With A, B, C stored, a
        // request for C, X, A answers A, C, and the unknown X is passed over without an error.
        for (const Entity& entity : m_configured)
            if (ids.contains(entity.id) && !found.contains(entity))
                found.append(entity);
        return found;
    }

    QList<Entity> suggestedMiniDocks() const override { return m_configured; }

    QList<Entity> visibleMiniDockEntities(const QStringList& ids) const override
    {
        QList<Entity> found;
        // The entry for all docks is not part of the stored list, so it is recognised by its
        // identifier and put first. It is answered however many docks are visible, so a shortcut
        // that chose it earlier still finds it when one or none is left.
        if (ids.contains(ShortcutActions::allVisibleMiniDocksID))
            found.append(ShortcutActions::allVisibleMiniDocks());
        for (const Entity& entity : m_visible)
            if (ids.contains(entity.id))
                found.append(entity);
        return found;
    }

    QList<Entity> suggestedVisibleMiniDocks() const override
    {
        // A copy, so the entry added below does not reach the stored list that other threads may
        // be reading.
        QList<Entity> visible = m_visible;
        // With a single visible dock, the entry for all would mean the same as that dock. One dock
        // gives one suggestion, two give three.
        if (visible.size() >= 2)
            visible.prepend(ShortcutActions::allVisibleMiniDocks());
        return visible;
    }

private:
    const QList<Entity> m_configured;
    const QList<Entity> m_visible;
};

} // namespace

ShortcutActions::ShortcutActions(Services services)
    : m_services(std::move(services))
{ }

QString ShortcutActions::title(ShortcutAction action)
{
    switch (action) {
    case ShortcutAction::showMiniDock:
        return tr("Show Mini-Dock");
    case ShortcutAction::showMiniDocks:
        return tr("Show Active Mini-Docks");
    case ShortcutAction::hideMiniDock:
        return tr("Hide Mini-Dock");
    case ShortcutAction::hideMiniDocks:
        return tr("Hide Mini-Docks");
    case ShortcutAction::toggleMiniDock:
        return tr("Toggle a Mini-Dock's Visibility");
    case ShortcutAction::showSettings:
        return tr("Show Lumarel Settings");
    }
    return {};
}

InstanceActions::Entity ShortcutActions::allVisibleMiniDocks()
{
    // The identifier is a fixed constant that actionURL() compares against, while the name is
    // translated at each call.
    return {allVisibleMiniDocksID, tr("All Visible Mini-Docks")};
}

std::optional<QUrl> ShortcutActions::actionURL(ShortcutAction action, const QString& id)
{
    // This identifier belongs to no dock, so hiding it becomes the action that hides them all. The
    // call goes one level deep, since the action passed on does not meet this condition again.
    if (action == ShortcutAction::hideMiniDock && id == allVisibleMiniDocksID)
        return actionURL(ShortcutAction::hideMiniDocks);
    QString text = ShortcutURLHandler::scheme + QStringLiteral("://") + host(action);
    if (takesMiniDock(action)) {
        // Encoding keeps the identifier a single value: "a&b=c" becomes "a%26b%3Dc" and cannot add
        // a parameter of its own. The result is plain ASCII, so reading it as Latin-1 loses
        // nothing.
        text += QStringLiteral("?id=") + QString::fromLatin1(QUrl::toPercentEncoding(id));
        if (action == ShortcutAction::showMiniDock)
            text += QStringLiteral("&enable=true");
    }
    // Strict parsing refuses malformed text, where Qt's default mode would try to repair it and
    // open something other than what was built.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The name is a fixed string and only the message is translated, so failures are to be told apart
// by name. The two show actions share one name, and the remaining four share another.
InstanceActions::Failure ShortcutActions::buildFailure(ShortcutAction action)
{
    switch (action) {
    case ShortcutAction::showMiniDock:
        return {errorNamePrefix + QStringLiteral("LumarelShortcuts.Error1001"),
            tr("Could not build Show Mini-Dock URL.")};
    case ShortcutAction::showMiniDocks:
        return {errorNamePrefix + QStringLiteral("LumarelShortcuts.Error1001"),
            tr("Could not build Show Mini-Docks URL.")};
    default:
        return {errorNamePrefix + QStringLiteral("LumarelAppIntentError.invalidURL"),
            tr("Lumarel could not build the settings URL.")};
    }
}

// Grouped like buildFailure(), but with names of its own, so a caller can tell a URL that was not
// built from one that was not opened.
InstanceActions::Failure ShortcutActions::openFailure(ShortcutAction action)
{
    switch (action) {
    case ShortcutAction::showMiniDock:
        return {
            errorNamePrefix + QStringLiteral("LumarelShortcuts.Error1002"), tr("Could not launch Lumarel.")};
    case ShortcutAction::showMiniDocks:
        return {
            errorNamePrefix + QStringLiteral("LumarelShortcuts.Error1002"), tr("Could not open Lumarel.")};
    default:
        return {errorNamePrefix + QStringLiteral("LumarelAppIntentError.couldNotOpenApp"),
            tr("Lumarel could not be opened.")};
    }
}

// An empty result means success and a filled one failure, so testing it like a bool reads the
// wrong way round. Success says that the URL was opened, not that the dock has already changed.
std::optional<InstanceActions::Failure> ShortcutActions::perform(ShortcutAction action, const QString& id)
{
    const std::optional<QUrl> url = actionURL(action, id);
    if (!url)
        return buildFailure(action);
    // A missing function counts as a failure to open; calling an empty std::function would throw.
    if (!m_services.openURL || !m_services.openURL(*url))
        return openFailure(action);
    return std::nullopt;
}

std::optional<InstanceActions::Failure> ShortcutActions::showMiniDock(const QString& id)
{
    return perform(ShortcutAction::showMiniDock, id);
}

std::optional<InstanceActions::Failure> ShortcutActions::showMiniDocks()
{
    return perform(ShortcutAction::showMiniDocks);
}

std::optional<InstanceActions::Failure> ShortcutActions::hideMiniDock(const QString& id)
{
    return perform(ShortcutAction::hideMiniDock, id);
}

std::optional<InstanceActions::Failure> ShortcutActions::hideMiniDocks()
{
    return perform(ShortcutAction::hideMiniDocks);
}

std::optional<InstanceActions::Failure> ShortcutActions::toggleMiniDock(const QString& id)
{
    return perform(ShortcutAction::toggleMiniDock, id);
}

std::optional<InstanceActions::Failure> ShortcutActions::showSettings()
{
    return perform(ShortcutAction::showSettings);
}

QList<InstanceActions::Entity> ShortcutActions::configuredMiniDocks() const
{
    // Declared outside the branch because the settings reference below may point into it until the
    // loop has ended.
    std::optional<AppSettings> fromFile;
    const SettingsStore* store = m_services.settingsStore ? m_services.settingsStore() : nullptr;
    if (!store) {
        fromFile = readSettingsFile(
            m_services.settingsFilePath.isEmpty() ? DataPaths::settingsFile() : m_services.settingsFilePath);
        // A file that cannot be read gives an empty list, which the caller cannot tell from
        // settings without docks.
        if (!fromFile)
            return {};
    }
    const AppSettings& settings = store ? store->settings() : *fromFile;
    QList<Entity> entities;
    for (const LumarelConfig& dock : settings.docks)
        entities.append({uuidText(dock.id), dock.name});
    return entities;
}

QList<InstanceActions::Entity> ShortcutActions::visibleMiniDocks() const
{
    const SettingsStore* store = m_services.settingsStore ? m_services.settingsStore() : nullptr;
    const DockManagerHandle* manager = m_services.dockManager ? m_services.dockManager() : nullptr;
    // There is no fallback to the file here: it could name the docks, but only the manager knows
    // which panels are showing.
    if (!store || !manager)
        return {};
    QList<Entity> visible;
    for (const LumarelConfig& dock : store->settings().docks) {
        const Entity entity {uuidText(dock.id), dock.name};
        // Repeated entries are dropped here because visibleMiniDockEntities() does not look for
        // them, whereas miniDockEntities() does so itself for the configured list.
        if (manager->isPanelVisible(dock.id) && !visible.contains(entity))
            visible.append(entity);
    }
    return visible;
}

std::shared_ptr<const InstanceLists> ShortcutActions::lists() const
{
    // Both lists are read now, on the calling thread, and the result does not follow later
    // changes. Call lists() again for a fresh answer.
    return std::make_shared<const MiniDockLists>(configuredMiniDocks(), visibleMiniDocks());
}

} // namespace lumarel

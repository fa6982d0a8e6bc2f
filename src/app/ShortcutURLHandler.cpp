/*
 * Turns the text of one URL into one command on the Mini-Docks or the settings window and notes
 * the result in the history. handleShortcutURL tests the text in stages (readable, scheme, host)
 * and picks a branch by host; the branch opens a history entry, acts, and completes that entry
 * with the Outcome. Showing one Mini-Dock takes the longest path: enable it in the store, request
 * a backup, then show its panel, applying the settings first when the panel does not exist yet.
 * The store, the dock manager and the settings window are fetched again where they are needed and
 * tested for null before use.
 */
#include "app/ShortcutURLHandler.h"

#include "app/DockManagerHandle.h"
#include "app/RedactedURL.h"
#include "app/SettingsWindowPresenter.h"
#include "launcher/AppleScriptCommandHistory.h"
#include "model/SettingsCoding.h"
#include "platform/RequiredService.h"
#include "store/SettingsStore.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

namespace lumarel {

namespace {

// Marks the history entries made for a URL. The entries that showSettings, showMiniDocks and
// hideMiniDocks record for the command itself go without it.
const QString prefix = QStringLiteral("shortcut url: ");

QString actionWord(MiniDockShortcutAction action)
{
    switch (action) {
    case MiniDockShortcutAction::show:
        return QStringLiteral("show");
    case MiniDockShortcutAction::hide:
        return QStringLiteral("hide");
    case MiniDockShortcutAction::toggle:
        return QStringLiteral("toggle");
    }
    // Reached only by a value that is no named enumerator. With no default label, a compiler can
    // warn when a new action lacks its case.
    return {};
}

// False for a disabled Mini-Dock and also for an id the store does not hold, so a caller cannot
// tell the two apart.
bool isEnabled(const SettingsStore& store, const QUuid& dockID)
{
    const QList<LumarelConfig>& docks = store.settings().docks;
    return std::any_of(docks.cbegin(), docks.cend(),
        [&](const LumarelConfig& config) { return config.id == dockID && config.isEnabled; });
}

} // namespace

ShortcutURLHandler::ShortcutURLHandler(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // The accessors below dereference the history pointer and call these functions without a test
    // of their own, so all five must be set. What the three look-up functions return may still be
    // null.
    constexpr const char* owner = "The URL command handler";
    requireService(m_services.history, owner, "command history");
    requireService(m_services.settingsStore, owner, "settings store");
    requireService(m_services.dockManager, owner, "dock manager");
    requireService(m_services.settingsWindow, owner, "settings window");
    requireService(m_services.activateApplication, owner, "activation");
}

AppleScriptCommandHistory& ShortcutURLHandler::history() const
{
    return *m_services.history;
}

SettingsStore* ShortcutURLHandler::store() const
{
    return m_services.settingsStore();
}

DockManagerHandle* ShortcutURLHandler::dockManager() const
{
    return m_services.dockManager();
}

// Opens a pending entry. Its id has to reach complete() once the command has run, which is why
// callers keep it across the action.
std::optional<QUuid> ShortcutURLHandler::record(const QString& command)
{
    return history().beginCommand(command);
}

void ShortcutURLHandler::complete(const std::optional<QUuid>& entry, const Outcome& outcome)
{
    // Only by the entry's own id: without one (recording suppressed) the outcome would land on whatever
    // entry another command left pending.
    if (entry)
        history().completeCommand(outcome.success, outcome.message, entry);
}

// For requests refused before anything is done: the entry is opened and closed in one step.
void ShortcutURLHandler::recordFailure(const QString& command, const QString& message)
{
    complete(record(command), {false, message});
}

QString ShortcutURLHandler::writtenScheme(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : text.left(colon);
}

std::optional<QString> ShortcutURLHandler::writtenHost(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0 || text.mid(colon + 1, 2) != QLatin1String("//"))
        return std::nullopt;
    QString authority = text.mid(colon + 3);
    static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
    const qsizetype end = authority.indexOf(authorityEnd);
    if (end >= 0)
        authority.truncate(end);
    // User info goes before the port is looked for, because it can hold a colon itself, as in
    // `user:word@host`.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority.remove(0, at + 1);
    const qsizetype port = authority.indexOf(QLatin1Char(':'));
    if (port >= 0)
        authority.truncate(port);
    if (authority.isEmpty())
        return std::nullopt;
    return authority;
}

QString ShortcutURLHandler::absoluteText(const QString& text)
{
    // Keeps what the URL syntax uses and escapes that are already there; escapes the rest.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral(":/?#[]@!$&'()*+,;=%")));
}

// Items are compared after decoding, and `ID=` does not match. Only the first match is read: with
// `?id=x&id=y` the result is whatever uuidFromText makes of "x", and "y" is not tried.
std::optional<QUuid> ShortcutURLHandler::miniDockID(const QUrl& url)
{
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    const auto item = std::find_if(
        items.cbegin(), items.cend(), [](const auto& pair) { return pair.first == QLatin1String("id"); });
    if (item == items.cend())
        return std::nullopt;
    return uuidFromText(item->second);
}

void ShortcutURLHandler::handleShortcutURL(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (text.isEmpty() || !url.isValid()) {
        recordFailure(prefix + QStringLiteral("invalid URL event"), tr("The URL could not be read."));
        return;
    }
    if (writtenScheme(text) != scheme) {
        // Another program's URL may carry a password or a token: the history keeps neither.
        recordFailure(prefix + QStringLiteral("ignored non-lumarel URL ") + redactedURLText(text),
            tr("Lumarel only handles lumarel:// URLs."));
        return;
    }
    const std::optional<QString> host = writtenHost(text);
    // Quotes the whole text, query included. URLs of other schemes have returned above and do not
    // get here.
    const QString unhandled = prefix + QStringLiteral("unhandled URL ") + absoluteText(text);
    if (!host) {
        recordFailure(unhandled, tr("Lumarel has no command for this URL."));
        return;
    }

    // Show takes a detour through handleShowRequest, which has to enable the Mini-Dock in the
    // store first; hide and toggle need no such step.
    if (*host == showMiniDockHost) {
        handleShowRequest(url);
    } else if (*host == hideMiniDockHost) {
        performMiniDockShortcut(url, MiniDockShortcutAction::hide);
    } else if (*host == toggleMiniDockHost) {
        performMiniDockShortcut(url, MiniDockShortcutAction::toggle);
    } else if (*host == showSettingsHost) {
        showSettings();
    } else if (*host == showMiniDocksHost) {
        // One URL makes two entries here: this one, and the one showMiniDocks records inside. Both
        // get the same outcome, the inner one first.
        const std::optional<QUuid> entry = record(prefix + QStringLiteral("show mini docks"));
        complete(entry, showMiniDocks());
    } else if (*host == hideMiniDocksHost) {
        const std::optional<QUuid> entry = record(prefix + QStringLiteral("hide mini docks"));
        complete(entry, hideMiniDocks());
    } else {
        recordFailure(unhandled, tr("Lumarel has no command for this URL."));
    }
}

// Prepares the store for a show request, then passes the same URL on to performMiniDockShortcut,
// which reads the id again and records the entry. A refusal here records its own entry and
// returns, so that second entry is not made.
void ShortcutURLHandler::handleShowRequest(const QUrl& url)
{
    const std::optional<QUuid> dockID = miniDockID(url);
    if (!dockID) {
        recordFailure(prefix + QStringLiteral("show mini dock missing/invalid id"),
            tr("Shortcut mini dock action failed because the mini dock id is missing or invalid."));
        return;
    }
    SettingsStore* settingsStore = store();
    if (!settingsStore) {
        recordFailure(prefix + QStringLiteral("show mini dock failed because settingsStore is nil"),
            tr("Show mini dock failed because SettingsStore is unavailable."));
        return;
    }
    const QList<LumarelConfig>& docks = settingsStore->settings().docks;
    const auto dock = std::find_if(
        docks.cbegin(), docks.cend(), [&](const LumarelConfig& config) { return config.id == *dockID; });
    // An unknown id stops here, before the store is asked to enable anything or to make a backup.
    if (dock == docks.cend()) {
        recordFailure(prefix + QStringLiteral("show mini dock id not found ") + uuidText(*dockID),
            tr("Show mini dock failed because no mini dock has this id."));
        return;
    }
    // Through the store's own rule, which also frees the edge from other Mini-Docks and saves at once. An
    // enabled Mini-Dock that has a panel needs nothing; one shown only by app pairing is enabled for good.
    DockManagerHandle* manager = dockManager();
    // Skipped only when the Mini-Dock is enabled and has a panel; an enabled one without a panel
    // is set again. The iterator is not used after this call, which may change the store's docks.
    if (!dock->isEnabled || !manager || !manager->hasPanel(*dockID))
        settingsStore->setMiniDockEnabled(*dockID, true);
    settingsStore->createAutomaticBackup(enabledBackupReason);
    performMiniDockShortcut(url, MiniDockShortcutAction::show);
}

// Shared by all three actions. It can be called directly, so it checks the id itself even though
// handleShowRequest has done so for show.
void ShortcutURLHandler::performMiniDockShortcut(const QUrl& url, MiniDockShortcutAction action)
{
    const std::optional<QUuid> dockID = miniDockID(url);
    if (!dockID) {
        recordFailure(prefix + actionWord(action) + QStringLiteral(" mini dock missing/invalid id"),
            tr("Shortcut mini dock action failed because the mini dock id is missing or invalid."));
        return;
    }
    // Recorded before the action runs, with the id in the form uuidText gives it rather than as it
    // was sent.
    const std::optional<QUuid> entry
        = record(prefix + actionWord(action) + QStringLiteral(" mini dock ") + uuidText(*dockID));
    switch (action) {
    case MiniDockShortcutAction::show:
        complete(entry, showMiniDockFromShortcut(*dockID));
        break;
    case MiniDockShortcutAction::hide:
        complete(entry, hideMiniDockFromShortcut(*dockID));
        break;
    case MiniDockShortcutAction::toggle:
        complete(entry, toggleMiniDockFromShortcut(*dockID));
        break;
    }
}

// A Mini-Dock with a panel is shown without the store. The store is needed only when the panel
// still has to be created.
ShortcutURLHandler::Outcome ShortcutURLHandler::showMiniDockFromShortcut(const QUuid& dockID)
{
    if (DockManagerHandle* manager = dockManager(); manager && manager->hasPanel(dockID)) {
        manager->showPanelPinnedOpen(dockID);
        return {true, tr("Mini dock shown.")};
    }
    SettingsStore* settingsStore = store();
    if (!settingsStore)
        return {false, tr("Show mini dock failed because SettingsStore is unavailable.")};
    // After handleShowRequest the Mini-Dock is normally enabled already, and this test spares a
    // second store change. A direct call of performMiniDockShortcut relies on it to enable the
    // Mini-Dock.
    if (!isEnabled(*settingsStore, dockID))
        settingsStore->setMiniDockEnabled(dockID, true);
    return showMiniDockAfterEnabling(dockID);
}

ShortcutURLHandler::Outcome ShortcutURLHandler::showMiniDockAfterEnabling(const QUuid& dockID)
{
    // The panel of a Mini-Dock enabled just now exists only after an apply; run it at once rather than
    // after the usual delay, so that the request can show it.
    DockManagerHandle* manager = dockManager();
    // Fails without a manager, or when the apply has produced no panel for this id. The enabling
    // is not undone in either case.
    if (manager) {
        manager->applyNow();
        if (manager->hasPanel(dockID)) {
            manager->showPanelPinnedOpen(dockID);
            return {true, tr("Mini dock shown.")};
        }
    }
    return {false, tr("Show mini dock failed because the mini dock could not be shown after enabling.")};
}

// Only reads the store: no code here disables the Mini-Dock.
ShortcutURLHandler::Outcome ShortcutURLHandler::hideMiniDockFromShortcut(const QUuid& dockID)
{
    DockManagerHandle* manager = dockManager();
    if (!manager)
        return {false, tr("Hide mini dock failed because DockManager is unavailable.")};
    if (manager->hideDock(dockID))
        return {true, tr("Mini dock hidden.")};
    // Without a panel there is nothing on screen to hide; that is a success only for a Mini-Dock that
    // exists.
    const SettingsStore* settingsStore = store();
    // A missing store counts as "does not exist", so that case reports the unknown id message.
    const bool exists = settingsStore
        && std::any_of(settingsStore->settings().docks.cbegin(), settingsStore->settings().docks.cend(),
            [&](const LumarelConfig& config) { return config.id == dockID; });
    if (!exists)
        return {false, tr("Hide mini dock failed because no mini dock has this id.")};
    return {true, tr("Mini dock hidden.")};
}

ShortcutURLHandler::Outcome ShortcutURLHandler::toggleMiniDockFromShortcut(const QUuid& dockID)
{
    DockManagerHandle* manager = dockManager();
    if (manager && manager->hasPanel(dockID)) {
        // Read before toggling, because afterwards it would tell the new state. The message is
        // derived from this value: visible before means hidden now.
        const bool wasVisible = manager->isPanelVisible(dockID);
        manager->toggleDock(dockID);
        return wasVisible ? Outcome {true, tr("Mini dock hidden.")} : Outcome {true, tr("Mini dock shown.")};
    }
    SettingsStore* settingsStore = store();
    if (!settingsStore)
        return {false, tr("Toggle mini dock failed because SettingsStore is unavailable.")};
    // With no panel on screen a toggle can only mean show, so the Mini-Dock is enabled rather than
    // switched over.
    settingsStore->setMiniDockEnabled(dockID, true);
    if (manager) {
        manager->applyNow();
        if (manager->hasPanel(dockID)) {
            manager->showPanelPinnedOpen(dockID);
            return {true, tr("Mini dock shown.")};
        }
    }
    return {false, tr("Toggle mini dock failed because the mini dock could not be shown.")};
}

void ShortcutURLHandler::showSettings()
{
    // The URL and the command get an entry each, opened one inside the other. Each is completed by
    // its own id, so both can be pending at once.
    const std::optional<QUuid> urlEntry = record(prefix + QStringLiteral("show settings"));
    const std::optional<QUuid> entry = record(QStringLiteral("show settings"));
    // Runs before the window is looked up, and therefore also when there is none.
    m_services.activateApplication();
    SettingsWindowPresenter* window = m_services.settingsWindow();
    // Tells whether a window was there to show; it is settled before showWindow runs.
    const Outcome outcome = window
        ? Outcome {true, tr("Settings window shown.")}
        : Outcome {false, tr("Show settings failed because the settings window is unavailable.")};
    if (window)
        window->showWindow();
    complete(entry, outcome);
    complete(urlEntry, outcome);
}

ShortcutURLHandler::Outcome ShortcutURLHandler::showMiniDocks()
{
    const std::optional<QUuid> entry = record(QStringLiteral("show mini docks"));
    DockManagerHandle* manager = dockManager();
    // Starts as the failure, so a missing manager falls through to the one completion below.
    Outcome outcome {false, tr("Show mini docks failed because DockManager is unavailable.")};
    if (manager) {
        m_services.activateApplication();
        manager->showAllPanelsPinnedOpen();
        outcome = {true, tr("Mini docks shown.")};
    }
    complete(entry, outcome);
    return outcome;
}

ShortcutURLHandler::Outcome ShortcutURLHandler::hideMiniDocks()
{
    const std::optional<QUuid> entry = record(QStringLiteral("hide mini docks"));
    DockManagerHandle* manager = dockManager();
    Outcome outcome {false, tr("Hide mini docks failed because DockManager is unavailable.")};
    if (manager) {
        // Unlike showMiniDocks, hiding does not bring the application to the front.
        manager->hideAllDocks();
        outcome = {true, tr("Mini docks hidden.")};
    }
    complete(entry, outcome);
    return outcome;
}

} // namespace lumarel

/*
 * Builds an item's context menu as plain data first and turns it into a QMenu afterwards.
 * entries() picks the entries from the item's kind and state and gives them closures holding
 * copies of what they need, which send an action or edit to the sink or call the services.
 * populate() maps the entries to QActions, and show() runs the menu, remembers the chosen one and
 * performs it after the menu has closed. The services are captured by pointer, so they must
 * outlive the menu and the answers that arrive later, such as a picked icon file.
 */
#include "dockview/ItemContextMenu.h"

#include "dockview/ApplicationBundle.h"
#include "dockview/ApplicationCatalog.h"
#include "dockview/DockItemIcons.h"
#include "dockview/DockItemView.h"
#include "dockview/OptionSortedDockMenuController.h"
#include "launcher/CustomIconFolder.h"
#include "launcher/IconImageDecoder.h"
#include "launcher/MenuActionTarget.h"
#include "launcher/MenuActionTargetStorage.h"
#include "model/ActiveDocks.h"
#include "model/ItemRules.h"
#include "platform/Applications.h"
#include "platform/ShownText.h"
#include "platform/SystemLog.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    // Translations are looked up under this context name, so renaming it detaches the existing
    // ones.
    return QCoreApplication::translate("ItemContextMenu", text);
}

// Appended outside tr(), so one translated text serves with and without it, as "Open With" does
// for the submenu's entry and its inner title.
const QString ellipsis = QStringLiteral("\u2026");

// The target as a URL with a scheme, or nothing.
std::optional<QUrl> targetURL(const DockItem& item)
{
    const QUrl url(item.target, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

bool hasScheme(const DockItem& item, std::initializer_list<const char*> schemes)
{
    if (item.kind != DockItemKind::url)
        return false;
    const std::optional<QUrl> url = targetURL(item);
    if (!url)
        return false;
    // The wanted names must be written in lower case, because the target's scheme is lowered
    // before the comparison.
    const QString scheme = url->scheme().toLower();
    for (const char* wanted : schemes)
        if (scheme == QLatin1String(wanted))
            return true;
    return false;
}

// Makes paths comparable as text: "/opt/a/../b" becomes "/opt/b". Symbolic links are not resolved,
// so two links to one application stay different. An empty path stays empty.
QString standardizedPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString trimmedTitle(const DockItem& item)
{
    return item.title.trimmed();
}

// Built-in content names macOS applications; the desktop's equivalent stands in for them.
QString applicationPathOf(const DockItem& item)
{
    return applicationItemPath(item).value_or(item.target);
}

QList<ItemMenuEntry> optionsEntries(const ItemContextMenuContext& context, ItemContextMenuServices& services)
{
    const DockItem& item = context.item;
    const bool folderLike = isFolderTarget(item);
    const bool package = isPackageItem(item);
    const bool reveal = DockItemView::canRevealInFinder(item);
    QList<ItemMenuEntry> entries;
    // An empty list tells entries() to leave out the Options submenu altogether.
    if (!folderLike && !package && !reveal)
        return entries;
    // Names the plain folder mode that an item returns to when a special mode is switched off. An
    // item without a target is a Lumarel Folder, one with a target a Finder Folder.
    const QString otherMode
        = tr("Use as %1").arg(item.target.isEmpty() ? tr("Lumarel Folder") : tr("Finder Folder"));
    if (folderLike) {
        // The same toggle edit is sent in both states; just the title changes, naming the mode
        // that the item would switch to.
        const bool automation = item.folderDisplayMode == DockItemFolderDisplayMode::automationMenu;
        entries.append(ItemMenuEntry::makeAction(automation ? otherMode : tr("Use as Lumarel Auto Folder"),
            [context] { context.send(ItemEdit::Kind::toggleAutomationFolder); }));
        const bool bbedit = item.openWith == DockItemOpenWith::bbedit;
        entries.append(ItemMenuEntry::makeAction(bbedit ? otherMode : tr("Use as BBEdit Project Folder"),
            [context] { context.send(ItemEdit::Kind::toggleBBEditProjectFolder); }));
    }
    if (package) {
        // The pointer is copied into the closure, since the reference parameter itself ends with
        // this call while the entry runs later.
        ItemContextMenuServices* svc = &services;
        entries.append(ItemMenuEntry::makeAction(
            tr("Show Package Contents"), [item, svc] { ItemContextMenu::showPackageContents(item, *svc); }));
    }
    if (reveal) {
        const QString title
            = item.kind == DockItemKind::unsupported ? tr("Show in Finder") : tr("Reveal in Finder");
        entries.append(
            ItemMenuEntry::makeAction(title, [context] { context.send(ItemAction::Kind::revealInFinder); }));
    }
    return entries;
}

void call(const std::function<void()>& callback)
{
    if (callback)
        callback();
}

} // namespace

ItemAction ItemContextMenuContext::action(ItemAction::Kind kind) const
{
    return {kind, item, currentDockID};
}

ItemAction ItemContextMenuContext::toggleDockActivation(const QUuid& dockID) const
{
    // The action's own dock stays the one whose menu was opened; targetDockID names the dock to
    // switch on or off.
    ItemAction toggle = action(ItemAction::Kind::toggleDockActivation);
    toggle.targetDockID = dockID;
    return toggle;
}

void ItemContextMenuContext::send(ItemAction::Kind kind) const
{
    send(action(kind));
}

ItemEdit ItemContextMenuContext::edit(ItemEdit::Kind kind) const
{
    return {kind, currentDockID, item};
}

void ItemContextMenuContext::send(ItemEdit::Kind kind) const
{
    // The edit is wrapped in an ItemAction, which selects the overload below, so edits and actions
    // reach the sink by one path.
    send(ItemAction(edit(kind)));
}

// Gives the sink's answer, or true when there is no sink. Callers that warn about a vanished item
// therefore do so only when a sink has refused the edit.
bool ItemContextMenuContext::send(const ItemAction& action) const
{
    // The sink may be gone by the time a chosen entry runs; the action is then dropped.
    return !actions || actions->perform(action);
}

ItemMenuEntry ItemMenuEntry::makeAction(QString title, std::function<void()> action, bool isEnabled)
{
    ItemMenuEntry entry;
    entry.kind = Kind::action;
    entry.title = std::move(title);
    entry.action = std::move(action);
    entry.isEnabled = isEnabled;
    return entry;
}

ItemMenuEntry ItemMenuEntry::makeSeparator()
{
    ItemMenuEntry entry;
    entry.kind = Kind::separator;
    return entry;
}

ItemMenuEntry ItemMenuEntry::makeSubmenu(QString title, QString submenuTitle, QList<ItemMenuEntry> entries)
{
    ItemMenuEntry entry;
    entry.kind = Kind::submenu;
    entry.title = std::move(title);
    entry.submenuTitle = std::move(submenuTitle);
    entry.submenu = std::move(entries);
    return entry;
}

// The order of the tests matters within a kind. A mailto or shortcuts URL is caught before the
// general "Open URL", and a reference to Apple Music before the video test, so a video playlist
// there reads "Open in Music" and not "Preview". Kinds without a case of their own read "Open".
QString ItemContextMenu::primaryActionTitle(const DockItem& item)
{
    switch (item.kind) {
    case DockItemKind::url:
        if (isMailItem(item))
            return tr("Send eMail") + ellipsis;
        if (isShortcutRunItem(item))
            return tr("Run Shortcut");
        return tr("Open URL");
    case DockItemKind::automatorWorkflow:
        return tr("Run");
    case DockItemKind::media:
        if (item.mediaReferenceKind == MediaReferenceKind::appleMusicSong
            || item.mediaReferenceKind == MediaReferenceKind::appleMusicPlaylist)
            return tr("Open in Music");
        if (item.mediaContentKind == MediaContentKind::video)
            return tr("Preview");
        return tr("Play");
    case DockItemKind::clipping:
        return tr("Insert Clipping at Cursor Position");
    default:
        return tr("Open");
    }
}

QString ItemContextMenu::quitTitle(const DockItem& item)
{
    const QString title = trimmedTitle(item);
    // A title of blanks counts as missing: "  " gives "Quit Application", while " Notes " gives
    // "Quit Notes".
    return title.isEmpty() ? tr("Quit Application") : tr("Quit %1").arg(title);
}

QString ItemContextMenu::removeTitle(const DockItem& item)
{
    const QString title = trimmedTitle(item);
    return tr("Remove %1 from Mini-Dock").arg(title.isEmpty() ? tr("Item") : title);
}

QString ItemContextMenu::settingsTitle()
{
    return tr("Show %1 Settings").arg(productDisplayName());
}

bool ItemContextMenu::isWebPageItem(const DockItem& item)
{
    return hasScheme(item, {"http", "https"});
}

bool ItemContextMenu::isShortcutRunItem(const DockItem& item)
{
    return hasScheme(item, {"shortcuts"});
}

bool ItemContextMenu::isMailItem(const DockItem& item)
{
    return hasScheme(item, {"mailto"});
}

QString ItemContextMenu::applicationMenuName(ApplicationCatalog& catalog, const QString& applicationPath)
{
    QString name = catalog.displayName(applicationPath);
    // The suffix is dropped for display, so "Notes.app" reads "Notes". The match is
    // case-sensitive.
    name.remove(QStringLiteral(".app"));
    return name;
}

// Tests from the surest sign to the broadest: the default browser counts whatever its name, then
// known words in the identifier or name, then what the application declares about itself.
bool ItemContextMenu::isBrowserApplication(ApplicationCatalog& catalog, const QString& applicationPath)
{
    if (const std::optional<QString> browser = catalog.defaultBrowserApplication())
        if (standardizedPath(*browser) == standardizedPath(applicationPath))
            return true;
    const std::optional<ApplicationBundle> bundle = ApplicationBundle::open(applicationPath);
    // An application that cannot be opened as a bundle, or has no identifier, leaves this empty.
    // An empty text contains none of the words, so the name and the declaration decide.
    const QString identifier = bundle ? bundle->bundleIdentifier.value_or(QString()).toLower() : QString();
    const QString name = applicationMenuName(catalog, applicationPath).toLower();
    static const char* const keywords[] = {"safari", "chrome", "firefox", "edge", "brave", "opera", "vivaldi",
        "arc", "dia", "orion", "duckduckgo", "waterfox", "librewolf", "floorp", "zen.browser"};
    for (const char* keyword : keywords) {
        // The words are lower case because the identifier and name were lowered above: "Google
        // Chrome" becomes "google chrome" and matches "chrome".
        const QLatin1String word(keyword);
        if (identifier.contains(word) || name.contains(word))
            return true;
    }
    // Browsers that none of the names above catch (Chromium, Epiphany, Konqueror…) say what they are.
    return catalog.declaresWebBrowser(applicationPath);
}

// Gives the browsers for a web URL in menu order, or nothing when there is no real choice to
// offer. Other schemes give an empty list at once.
QStringList ItemContextMenu::openWithApplications(ApplicationCatalog& catalog, const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    QStringList browsers;
    QSet<QString> seen;
    for (const QString& application : catalog.applicationsForURL(url)) {
        if (!isBrowserApplication(catalog, application))
            continue;
        // Duplicates are found by the cleaned path, but the application is kept as the catalog
        // spelled it. "/opt/x/./b" after "/opt/x/b" is skipped.
        const QString path = standardizedPath(application);
        if (seen.contains(path))
            continue;
        seen.insert(path);
        browsers.append(application);
    }
    const QCollator collator = OptionSortedDockMenuController::nameCollator();
    // Each name is fetched once and kept beside its path, so that the sort does not ask the
    // catalog again at every comparison.
    QList<std::pair<QString, QString>> named;
    for (const QString& browser : std::as_const(browsers))
        named.append({applicationMenuName(catalog, browser), browser});
    // A stable sort keeps applications with equal names in the order in which the catalog listed
    // them.
    std::stable_sort(named.begin(), named.end(),
        [&collator](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    // The count is taken after filtering and removing duplicates: two spellings of one browser
    // leave one entry, so the list comes back empty and no "Open With" submenu appears.
    if (named.size() < 2)
        return {};
    QStringList result;
    for (const auto& [name, path] : std::as_const(named))
        result.append(path);
    return result;
}

std::optional<RunningApplication> ItemContextMenu::runningApplicationForItem(
    const DockItem& item, const QList<RunningApplication>& running)
{
    if (item.kind != DockItemKind::application)
        return std::nullopt;
    const QString path = applicationPathOf(item);
    const std::optional<ApplicationBundle> bundle = ApplicationBundle::open(path);
    // A bundle identifier settles the question alone: if no live application has it, the answer is
    // none, without trying paths. Terminated applications are passed over, so an old record cannot
    // hide a newer instance further down the list.
    if (bundle && bundle->bundleIdentifier) {
        for (const RunningApplication& application : running)
            if (!application.isTerminated && application.bundleIdentifier == bundle->bundleIdentifier)
                return application;
        return std::nullopt;
    }
    for (const RunningApplication& application : running)
        if (!application.isTerminated && application.bundlePath && *application.bundlePath == item.target)
            return application;
    return std::nullopt;
}

bool ItemContextMenu::canQuitRunningApplication(const DockItem& item, ItemContextMenuServices& services)
{
    // In a sandbox the Quit entry is withheld before the running applications are even listed.
    if (item.kind != DockItemKind::application || services.isAppSandboxed())
        return false;
    return runningApplicationForItem(item, services.runningApplications()).has_value();
}

void ItemContextMenu::chooseCustomIcon(
    const ItemContextMenuContext& context, ItemContextMenuServices& services)
{
    // Failure to create the folder does not stop the choice; the chooser is then given an empty
    // path.
    const Result<QString> folder = CustomIconFolder::ensureCustomIconFolder();
    // The context is captured by value because the answer may come after this call has returned. A
    // cancelled choice or an empty path changes nothing.
    services.chooseCustomIconFile(folder.ok() ? folder.value() : QString(),
        [context, svc = &services](const std::optional<QString>& chosen) {
            if (chosen && !chosen->isEmpty())
                useCustomIconFile(context, *svc, *chosen);
        });
}

void ItemContextMenu::useCustomIconFile(
    const ItemContextMenuContext& context, ItemContextMenuServices& services, const QString& chosen)
{
    // The image must both decode and encode as PNG before anything is changed. If either step
    // fails, base64 is empty, the user sees the alert and the item keeps its icon.
    const std::optional<QImage> image = IconImageDecoder::decodeFile(chosen);
    const std::optional<QString> base64
        = image ? CustomIconFolder::encodeIconImageAsPNGBase64(*image) : std::nullopt;
    if (!base64) {
        services.showInvalidIconAlert();
        return;
    }
    // The copy in the icon folder is an extra: the edit below carries the image data itself, so a
    // failed copy is logged and the icon is still set.
    const Result<QString> copy = CustomIconFolder::copyImageToCustomIconFolder(chosen);
    if (!copy.ok())
        SystemLog::log(QStringLiteral("Lumarel could not preserve custom icon: ") + copy.error());
    // The edit names the item by id; the user is told if it has gone meanwhile.
    ItemEdit icon = context.edit(ItemEdit::Kind::setCustomIcon);
    icon.customIconPNGBase64 = base64;
    if (!context.send(icon))
        services.showGoneAlert(GoneTarget::itemIcon);
}

void ItemContextMenu::showPackageContents(const DockItem& item, ItemContextMenuServices& services)
{
    QString path = item.target;
    // A bookmark that resolves takes precedence over the stored target, so the location it gives
    // is the one shown.
    if (const auto resolved = DockItem::resolveBookmark(item))
        path = resolved->url.toLocalFile();
    const QString contents = QDir(path).filePath(QStringLiteral("Contents"));
    // With a "Contents" entry present, the viewer opens with it selected; without one, the package
    // path itself is opened.
    if (QFileInfo::exists(contents))
        services.activateFileViewerSelecting(QUrl::fromLocalFile(contents));
    else
        services.openFileViewer(QUrl::fromLocalFile(path));
}

// Builds the whole menu afresh from the context, so titles, check marks and optional entries
// reflect the moment of the call. The sequence of appends is the order on screen, with separators
// between the groups for the item, its icon, the settings, removal and the docks.
QList<ItemMenuEntry> ItemContextMenu::entries(
    const ItemContextMenuContext& context, ItemContextMenuServices& services, bool alphabeticalDocks)
{
    const DockItem& item = context.item;
    ItemContextMenuServices* svc = &services;
    QList<ItemMenuEntry> menu;

    menu.append(ItemMenuEntry::makeAction(
        primaryActionTitle(item), [context] { context.send(ItemAction::Kind::open); }));

    if (item.kind == DockItemKind::url && isWebPageItem(item)) {
        // The optional holds a value here, because isWebPageItem() has just parsed the same target
        // successfully.
        const QUrl url = *targetURL(item);
        const QStringList browsers = openWithApplications(services.applicationCatalog(), url);
        if (!browsers.isEmpty()) {
            QList<ItemMenuEntry> submenu;
            for (const QString& browser : browsers) {
                ItemMenuEntry entry
                    = ItemMenuEntry::makeAction(applicationMenuName(services.applicationCatalog(), browser),
                        [svc, url, browser] { svc->openURLWithApplication(url, browser); });
                entry.icon = services.applicationCatalog().icon(browser);
                submenu.append(entry);
            }
            menu.append(ItemMenuEntry::makeSubmenu(tr("Open With") + ellipsis, tr("Open With"), submenu));
        }
    }

    if (item.kind == DockItemKind::clipping) {
        menu.append(ItemMenuEntry::makeAction(tr("Edit Clipping") + ellipsis, [context, svc] {
            // Answered later: the edit names the item by id; the user is told if it has gone meanwhile.
            svc->promptClippingText(context.item, [context, svc](const std::optional<QString>& text) {
                if (!text)
                    return;
                ItemEdit clipping = context.edit(ItemEdit::Kind::setClippingText);
                clipping.text = *text;
                if (!context.send(clipping))
                    svc->showGoneAlert(GoneTarget::clipping);
            });
        }));
        // Stays listed for an empty clipping, but disabled.
        menu.append(ItemMenuEntry::makeAction(
            tr("Copy Clipping to Clipboard"),
            [item, svc] {
                if (!item.target.isEmpty())
                    svc->copyTextToClipboard(item.target);
            },
            !item.target.isEmpty()));
    }

    if (item.kind == DockItemKind::appleScript)
        menu.append(ItemMenuEntry::makeAction(tr("Reload Script from File") + ellipsis,
            [context] { context.send(ItemAction::Kind::reloadAppleScript); }));

    if (item.isLocalMediaFile()) {
        menu.append(ItemMenuEntry::makeAction(tr("Stop"), [item, svc] {
            // Videos and other media are stopped through different services, so the content kind
            // decides which one is called.
            if (item.mediaContentKind == MediaContentKind::video)
                svc->closeVideoPreview(item);
            else
                svc->stopMediaPlayback(item);
        }));
        const QString title = item.isTrimmedLocalMedia() ? tr("Export Media Clip") + ellipsis
                                                         : tr("Export Media File") + ellipsis;
        // A missing reference kind counts as a local file. For any other kind the export entry is
        // shown disabled.
        const bool local
            = !item.mediaReferenceKind || item.mediaReferenceKind == MediaReferenceKind::localFile;
        // A clip that took the place of its own file is the whole file now: its range goes.
        menu.append(ItemMenuEntry::makeAction(
            title,
            [context, svc] {
                // The edit is handed over as a callback, so the exporter decides whether and when
                // the item's range is dropped.
                svc->exportMedia(context.item, [context] { context.send(ItemEdit::Kind::wholeMediaFile); });
            },
            local));
    }

    if (item.kind == DockItemKind::automatorWorkflow)
        menu.append(ItemMenuEntry::makeAction(
            tr("Edit in Automator"), [context] { context.send(ItemAction::Kind::editInAutomator); }));

    // Checked when the menu is built, so the entry appears only for an application running at that
    // time; the closure looks it up again when chosen.
    if (canQuitRunningApplication(item, services)) {
        menu.append(ItemMenuEntry::makeAction(quitTitle(item), [item, svc] {
            // The application may have ended since the menu opened.
            if (const auto application = runningApplicationForItem(item, svc->runningApplications()))
                svc->terminateApplication(*application);
        }));
    }

    const QList<ItemMenuEntry> options = optionsEntries(context, services);
    if (!options.isEmpty())
        menu.append(ItemMenuEntry::makeSubmenu(tr("Options"), tr("Options"), options));

    menu.append(ItemMenuEntry::makeSeparator());

    if (isWebPageItem(item)) {
        // An item on which monitoring was never set counts as not monitored and is offered the
        // start title.
        const bool monitoring = item.websiteChangeMonitoringEnabled.value_or(false);
        menu.append(ItemMenuEntry::makeAction(
            monitoring ? tr("Stop Monitoring Web Page Changes") : tr("Monitor Web Page Changes"),
            [item, svc] { svc->toggleWebsiteMonitoring(item); }));
        menu.append(ItemMenuEntry::makeAction(
            tr("Refresh Icon"), [context] { context.send(ItemEdit::Kind::refreshFavicon); }));
    }

    menu.append(ItemMenuEntry::makeAction(
        tr("Choose Custom Icon") + ellipsis, [context, svc] { chooseCustomIcon(context, *svc); }));
    // Sends the same edit as a newly chosen icon but leaves its image unset, which is how the two
    // requests differ.
    if (item.customIconDataBase64)
        menu.append(ItemMenuEntry::makeAction(
            tr("Restore Default Icon"), [context] { context.send(ItemEdit::Kind::setCustomIcon); }));

    menu.append(ItemMenuEntry::makeSeparator());

    menu.append(ItemMenuEntry::makeAction(
        settingsTitle(), [context] { context.send(ItemAction::Kind::openSettings); }));
    const QUuid dockID = context.currentDockID;
    menu.append(ItemMenuEntry::makeSubmenu(tr("Mini-Dock Options"), tr("Mini-Dock Options"),
        {
            ItemMenuEntry::makeAction(tr("Open all items in this Mini-Dock"),
                [context] {
                    // "Open all" carries the dock's items with the action, taken from the context
                    // as it was when the menu was built.
                    ItemAction action = context.action(ItemAction::Kind::openAll);
                    action.dockItems = context.dockItems;
                    context.send(action);
                }),
            ItemMenuEntry::makeAction(tr("Open Mini-Dock Control Panel"),
                [svc, context, dockID] {
                    // When the requested editor cannot be shown, the general settings are opened
                    // instead, so the entry still leads somewhere. The contents editor entry below
                    // does the same.
                    if (!svc->showMiniDockInSettings(dockID, MiniDockEditorDestination::controlPanel))
                        context.send(ItemAction::Kind::openSettings);
                }),
            ItemMenuEntry::makeAction(tr("Open Mini-Dock Contents Editor"),
                [svc, context, dockID] {
                    if (!svc->showMiniDockInSettings(dockID, MiniDockEditorDestination::contentsEditor))
                        context.send(ItemAction::Kind::openSettings);
                }),
        }));

    menu.append(ItemMenuEntry::makeSeparator());

    menu.append(
        ItemMenuEntry::makeAction(removeTitle(item), [context] { context.send(ItemEdit::Kind::remove); }));

    // The separator belongs to the dock list, so both are left out when there are no docks and the
    // menu ends with the Remove entry.
    if (!context.allDocks.isEmpty()) {
        menu.append(ItemMenuEntry::makeSeparator());
        for (const LumarelConfig& dock :
            OptionSortedDockMenuController::orderedDocks(context.allDocks, alphabeticalDocks)) {
            const QUuid id = dock.id;
            ItemMenuEntry entry = ItemMenuEntry::makeAction(OptionSortedDockMenuController::entryTitle(dock),
                [context, id] { context.send(context.toggleDockActivation(id)); });
            // Set to false for an inactive dock rather than left unset; populate() relies on that
            // difference to make the entry checkable.
            entry.isOn = context.activeDockIDs.contains(id);
            // Marks the entry as a dock entry, which populate() hands to the dock callback instead
            // of giving it an action target.
            entry.representedDockID = id;
            menu.append(entry);
        }
    }
    return menu;
}

QString ItemContextMenu::menuText(const QString& title)
{
    QString text = shownText(title);
    // Qt reads a single "&" in a menu text as the mark of a shortcut letter. Doubling it makes
    // "R&D" appear as written. It is done last, on the text that will really be shown.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Fills `menu` recursively and appends a target for each ordinary action to `targets`, submenus
// included. The caller must keep that list alive while the menu is open, because the connections
// made without `chosen` do not own their target.
void ItemContextMenu::populate(QMenu* menu, const QList<ItemMenuEntry>& entries,
    QList<std::shared_ptr<MenuActionTarget>>& targets, const std::function<void(QAction* action)>& dockEntry,
    const std::function<void(const std::shared_ptr<MenuActionTarget>& target)>& chosen)
{
    for (const ItemMenuEntry& entry : entries) {
        switch (entry.kind) {
        case ItemMenuEntry::Kind::separator:
            menu->addSeparator();
            break;
        case ItemMenuEntry::Kind::submenu: {
            QMenu* submenu = menu->addMenu(menuText(entry.title));
            submenu->setTitle(menuText(entry.title));
            // The object name takes the submenu's inner title, which can differ from the visible
            // one: "Open With" against "Open With…".
            submenu->setObjectName(entry.submenuTitle);
            populate(submenu, entry.submenu, targets, dockEntry, chosen);
            break;
        }
        case ItemMenuEntry::Kind::action: {
            QAction* action = menu->addAction(entry.icon, menuText(entry.title));
            action->setEnabled(entry.isEnabled);
            // Tests whether a state was given, not whether it is on: false yields an unchecked
            // checkable entry, and unset yields a plain one.
            if (entry.isOn) {
                action->setCheckable(true);
                action->setChecked(*entry.isOn);
            }
            // Dock entries leave the switch here without an action target. Their id travels in the
            // action's data, and the callback does the rest. Without a callback they are treated
            // as ordinary actions.
            if (entry.representedDockID && dockEntry) {
                action->setData(QVariant::fromValue(*entry.representedDockID));
                dockEntry(action);
                break;
            }
            std::shared_ptr<MenuActionTarget> target = MenuActionTarget::make(entry.action);
            targets.append(target);
            // With `chosen` the trigger just reports the target, leaving the moment of running it
            // to the caller, and the closure's shared pointer keeps the target alive. Otherwise
            // the target performs directly.
            if (chosen)
                QObject::connect(action, &QAction::triggered, menu, [chosen, target] { chosen(target); });
            else
                QObject::connect(action, &QAction::triggered, target.get(), &MenuActionTarget::performAction);
            break;
        }
        }
    }
}

void ItemContextMenu::show(const ItemContextMenuContext& context, std::optional<QPoint> globalPosition,
    ItemContextMenuServices& services)
{
    // Read once, before the callbacks run, so that the order of the entries and the controller
    // start from the same key state.
    const bool optionHeld = services.modifierFlags().testFlag(Qt::AltModifier);
    call(context.onMenuWillOpen);
    call(context.onMenuOpening);

    {
        // The block ends the menu's life before onMenuDidClose is called. The controller is
        // declared after the menu and therefore destroyed before it.
        QMenu menu;
        menu.setSeparatorsCollapsible(false);
        QList<std::shared_ptr<MenuActionTarget>> targets;
        OptionSortedDockMenuController controller(context.allDocks, context.activeDockIDs, optionHeld,
            [&context](const QUuid& id) { context.send(context.toggleDockActivation(id)); });
        // At most one of the two is set when exec() returns; a dismissed menu leaves both empty,
        // and nothing is performed. The dock action is held by QPointer, which turns null if the
        // action is deleted.
        std::shared_ptr<MenuActionTarget> chosenTarget;
        QPointer<QAction> chosenDock;
        populate(
            &menu, entries(context, services, optionHeld), targets,
            [&controller, &chosenDock, &menu](QAction* action) {
                controller.appendMenuItem(action, false);
                QObject::connect(
                    action, &QAction::triggered, &menu, [&chosenDock, action] { chosenDock = action; });
            },
            [&chosenTarget](const std::shared_ptr<MenuActionTarget>& target) { chosenTarget = target; });
        // Attached after populate() has handed the controller its dock entries and before the menu
        // opens.
        controller.attachToMenu(&menu);
        // The targets are registered before the menu opens and removed only after the chosen one
        // has run, under the menu's address as key.
        services.menuTargets().keepTargets(targets, &menu);
        menu.exec(globalPosition.value_or(QCursor::pos()));
        // The chosen entry runs once the menu's own event loop has ended, still before this call
        // returns: an entry that rebuilds the panel then only schedules the old content's deletion,
        // instead of having it deleted under the view that asked for the menu.
        if (chosenTarget)
            chosenTarget->performAction();
        else if (chosenDock)
            controller.handleToggleDock(chosenDock);
        services.menuTargets().removeTargets(&menu);
    }

    call(context.onMenuDidClose);
}

void ItemContextMenu::showAfterLongPress(const ItemContextMenuContext& context,
    const std::function<void()>& setLongPressOpenedMenu, std::optional<QPoint> globalPosition,
    ItemContextMenuServices& services)
{
    // Must come before show(), which does not return until the menu has closed; the flag would
    // otherwise be set too late for events handled meanwhile.
    call(setLongPressOpenedMenu);
    show(context, globalPosition, services);
}

} // namespace lumarel

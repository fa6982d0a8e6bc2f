#include "launcher/ItemMenus.h"

#include "launcher/IconImageDecoder.h"
#include "launcher/MenuActionTargetStorage.h"
#include "launcher/SymbolImages.h"
#include "model/ItemRules.h"
#include "platform/ShownText.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QPixmap>

#include <algorithm>

namespace lumarel {

namespace {

const QSize menuIconSize(16, 16);

QString tr(const char* text, int n = -1)
{
    return QCoreApplication::translate("ItemMenus", text, nullptr, n);
}

QIcon symbolIcon(const QString& name)
{
    static QHash<QString, QIcon> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    const QColor color = QGuiApplication::palette().color(QPalette::WindowText);
    const QPixmap pixmap
        = SymbolImages::pixmap(name, QSizeF(menuIconSize), color, qGuiApp->devicePixelRatio());
    QIcon icon = pixmap.isNull() ? QIcon() : QIcon(pixmap);
    cache.insert(name, icon);
    return icon;
}

QString trimmedTarget(const DockItem& item)
{
    return item.target.trimmed();
}

QAction* addActionEntry(QMenu& menu, const QString& title, const QIcon& icon, std::function<void()> block,
    QList<std::shared_ptr<MenuActionTarget>>& targets)
{
    auto target = MenuActionTarget::make(std::move(block));
    targets.append(target);
    QAction* action = menu.addAction(icon, shownText(title));
    action->setEnabled(true);
    QObject::connect(action, &QAction::triggered, target.get(), &MenuActionTarget::performAction);
    return action;
}

void addDisabledEntry(QMenu& menu, const QString& title)
{
    menu.addAction(shownText(title))->setEnabled(false);
}

// The Finder's order: letter case ignored, runs of digits compared by their value ("9" before "10").
// Written out because the collator's numeric mode is not there in every locale (not in "C").
int finderCompare(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros do not count; a longer run of digits is the larger number.
            QStringView na = QStringView(a).mid(i, ei - i), nb = QStringView(b).mid(j, ej - j);
            while (na.size() > 1 && na.front() == u'0')
                na = na.mid(1);
            while (nb.size() > 1 && nb.front() == u'0')
                nb = nb.mid(1);
            if (na.size() != nb.size())
                return na.size() < nb.size() ? -1 : 1;
            if (const int c = na.compare(nb); c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Equal but for case or zeros: a fixed order all the same.
    return a.compare(b);
}

// The folder's visible entries in the Finder's order, folders first when asked. Hidden files are left
// out; a folder that cannot be listed gives none.
QFileInfoList listFolder(const QString& folder, bool foldersFirst)
{
    QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    struct Keyed
    {
        bool folder;
        QString name;
        QFileInfo info;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(entries.size()));
    for (const QFileInfo& info : entries)
        keyed.push_back({foldersFirst && info.isDir() && !isPackage(info), info.fileName(), info});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.folder != b.folder)
            return a.folder;
        return finderCompare(a.name, b.name) < 0;
    });
    QFileInfoList sorted;
    sorted.reserve(entries.size());
    for (const Keyed& entry : keyed)
        sorted.append(entry.info);
    return sorted;
}

void addMoreEntriesNote(QMenu& menu, qsizetype count)
{
    if (count > 0)
        addDisabledEntry(menu, tr("%n more items not shown", int(count)));
}

} // namespace

ItemMenus::ItemMenus(Actions actions, MenuActionTargetStorage& menuTargets)
    : m_actions(std::make_shared<const Actions>(std::move(actions)))
    , m_menuTargets(menuTargets)
{ }

std::optional<QString> ItemMenus::folderPath(const DockItem& item)
{
    if (trimmedTarget(item).isEmpty())
        return std::nullopt;
    if (const auto resolved = DockItem::resolveBookmark(item))
        return resolved->url.toLocalFile();
    const QUrl url(item.target);
    return url.isLocalFile() ? url.toLocalFile() : item.target;
}

bool ItemMenus::isAutomationFile(const QFileInfo& file)
{
    static const QStringList runnable = {QStringLiteral("applescript"), QStringLiteral("scpt"),
        QStringLiteral("scptd"), QStringLiteral("workflow"), QStringLiteral("sh"), QStringLiteral("zsh"),
        QStringLiteral("bash"), QStringLiteral("command"), QStringLiteral("shortcut"), QStringLiteral("app"),
        QStringLiteral("desktop")};
    if (runnable.contains(file.suffix().toLower()))
        return true;
    return file.isFile() && file.isExecutable();
}

QIcon ItemMenus::itemMenuIcon(const DockItem& item)
{
    if (item.customIconDataBase64) {
        if (const std::optional<QImage> image = IconImageDecoder::decodeBase64(*item.customIconDataBase64))
            return QIcon(QPixmap::fromImage(image->scaled(menuIconSize * qGuiApp->devicePixelRatio(),
                Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
    QString symbol;
    switch (item.kind) {
    case DockItemKind::application:
        symbol = QStringLiteral("app");
        break;
    case DockItemKind::file:
        symbol = QStringLiteral("doc");
        break;
    case DockItemKind::folder:
        symbol = item.childItems && !item.childItems->isEmpty() ? QStringLiteral("folder.fill")
                                                                : QStringLiteral("folder");
        break;
    case DockItemKind::url:
        symbol = QStringLiteral("globe");
        break;
    case DockItemKind::separator:
        return {};
    case DockItemKind::appleScript:
        symbol = QStringLiteral("applescript");
        break;
    case DockItemKind::shellScript:
        symbol = QStringLiteral("terminal");
        break;
    case DockItemKind::grepSearch:
        symbol = QStringLiteral("doc.text.magnifyingglass");
        break;
    case DockItemKind::automatorWorkflow:
        symbol = QStringLiteral("gearshape.2");
        break;
    case DockItemKind::media:
        if (item.isLocalMediaFile())
            symbol = item.mediaContentKind == MediaContentKind::video ? QStringLiteral("film")
                                                                      : QStringLiteral("waveform");
        else
            symbol = QStringLiteral("music.note");
        break;
    case DockItemKind::clipping:
        symbol = QStringLiteral("doc.on.clipboard");
        break;
    case DockItemKind::unsupported:
        symbol = QStringLiteral("questionmark.square");
        break;
    }
    return symbolIcon(symbol);
}

void ItemMenus::removeTrailingSeparator(QMenu& menu)
{
    const QList<QAction*> actions = menu.actions();
    if (!actions.isEmpty() && actions.last()->isSeparator()) {
        menu.removeAction(actions.last());
        delete actions.last();
    }
}

std::optional<ItemMenus::Menu> ItemMenus::buildFolderMenu(const DockItem& item) const
{
    return buildMenu(item, false);
}

std::optional<ItemMenus::Menu> ItemMenus::buildAutomationMenu(const DockItem& item) const
{
    return buildMenu(item, true);
}

std::optional<ItemMenus::Menu> ItemMenus::buildMenu(const DockItem& item, bool automation) const
{
    const std::optional<QString> folder = folderPath(item);
    if (folder && !QFileInfo::exists(*folder))
        return std::nullopt;

    Menu built;
    built.menu = std::make_unique<QMenu>(item.title);
    QMenu& menu = *built.menu;
    if (folder) {
        addOpenFolderInFinderEntry(menu, *folder, built.targets);
        menu.addSeparator();
    }
    const QList<DockItem> children = item.childItems.value_or(QList<DockItem>());
    addChildItemEntries(menu, children, built.targets);
    if (!children.isEmpty() && folder)
        menu.addSeparator();
    if (folder) {
        if (automation)
            addAutomationEntries(menu, *folder, built.targets);
        else
            addFolderEntries(menu, *folder, built.targets);
    }
    if (menu.actions().isEmpty())
        addDisabledEntry(menu, automation ? tr("No automation items") : tr("No items"));
    removeTrailingSeparator(menu);
    return built;
}

void ItemMenus::addOpenFolderInFinderEntry(
    QMenu& menu, const QString& folder, QList<std::shared_ptr<MenuActionTarget>>& targets) const
{
    std::weak_ptr<const Actions> actions = m_actions;
    QAction* action = addActionEntry(
        menu, tr("Open Folder in Finder"), symbolIcon(QStringLiteral("folder")),
        [actions, folder] {
            if (const auto a = actions.lock(); a && a->openFolderInFinder)
                a->openFolderInFinder(QUrl::fromLocalFile(folder));
        },
        targets);
    action->setIconText(tr("Open Folder in Finder"));
}

void ItemMenus::addChildItemEntries(
    QMenu& menu, const QList<DockItem>& items, QList<std::shared_ptr<MenuActionTarget>>& targets) const
{
    std::weak_ptr<const Actions> actions = m_actions;
    for (const DockItem& item : items) {
        if (item.kind == DockItemKind::separator)
            continue;
        if (item.kind == DockItemKind::folder && item.childItems && !item.childItems->isEmpty()) {
            // Nested items are in the settings already: filled at once, not lazily.
            auto* submenu = new QMenu(item.title, &menu);
            addChildItemEntries(*submenu, *item.childItems, targets);
            if (!trimmedTarget(item).isEmpty()) {
                submenu->addSeparator();
                addActionEntry(
                    *submenu, tr("Open ") + item.title, {},
                    [actions, item] {
                        if (const auto a = actions.lock(); a && a->openFile)
                            a->openFile(item);
                    },
                    targets);
            }
            QAction* entry = submenu->menuAction();
            entry->setIcon(itemMenuIcon(item));
            menu.addAction(entry);
            continue;
        }
        addActionEntry(
            menu, item.title, itemMenuIcon(item),
            [actions, item] {
                if (const auto a = actions.lock(); a && a->open)
                    a->open(item);
            },
            targets);
    }
}

void ItemMenus::makeLazy(
    QMenu* submenu, std::function<QList<std::shared_ptr<MenuActionTarget>>(QMenu&)> load) const
{
    auto didLoad = std::make_shared<bool>(false);
    QObject::connect(submenu, &QMenu::aboutToShow, submenu,
        [submenu, didLoad, storage = &m_menuTargets, load = std::move(load)] {
            if (*didLoad)
                return;
            *didLoad = true;
            storage->keepTargets(load(*submenu), submenu);
        });
}

void ItemMenus::addFolderEntries(
    QMenu& menu, const QString& folder, QList<std::shared_ptr<MenuActionTarget>>& targets) const
{
    std::weak_ptr<const Actions> weakActions = m_actions;
    const QFileInfoList entries = listFolder(folder, true);
    const qsizetype shown = std::min<qsizetype>(entries.size(), maximumFolderEntries);
    for (qsizetype i = 0; i < shown; ++i) {
        const QFileInfo& entry = entries[i];
        const QString name = entry.fileName();
        const QString path = entry.filePath();
        if (entry.isDir() && !isPackage(entry)) {
            auto* submenu = new QMenu(name, &menu);
            makeLazy(submenu, [this, weakActions, path](QMenu& sub) {
                QList<std::shared_ptr<MenuActionTarget>> subTargets;
                if (!weakActions.lock())
                    return subTargets;
                addOpenFolderInFinderEntry(sub, path, subTargets);
                sub.addSeparator();
                addFolderEntries(sub, path, subTargets);
                removeTrailingSeparator(sub);
                return subTargets;
            });
            QAction* entryAction = submenu->menuAction();
            entryAction->setIcon(symbolIcon(QStringLiteral("folder")));
            menu.addAction(entryAction);
            continue;
        }
        addActionEntry(
            menu, name, symbolIcon(QStringLiteral("doc")),
            [weakActions, path] {
                if (const auto a = weakActions.lock(); a && a->openURL)
                    a->openURL(QUrl::fromLocalFile(path));
            },
            targets);
    }
    addMoreEntriesNote(menu, entries.size() - shown);
}

void ItemMenus::addAutomationEntries(
    QMenu& menu, const QString& folder, QList<std::shared_ptr<MenuActionTarget>>& targets) const
{
    std::weak_ptr<const Actions> weakActions = m_actions;
    const QFileInfoList entries = listFolder(folder, false);
    qsizetype shown = 0;
    qsizetype notShown = 0;
    for (const QFileInfo& entry : entries) {
        const bool isFolder = entry.isDir() && !isPackage(entry);
        if (!isFolder && !isAutomationFile(entry))
            continue;
        if (shown == maximumFolderEntries) {
            ++notShown;
            continue;
        }
        ++shown;
        const QString name = entry.completeBaseName().isEmpty() ? entry.fileName() : entry.completeBaseName();
        const QString path = entry.filePath();
        if (isFolder) {
            auto* submenu = new QMenu(entry.fileName(), &menu);
            addDisabledEntry(*submenu, tr("Loading…"));
            makeLazy(submenu, [this, weakActions, path](QMenu& sub) {
                sub.clear();
                QList<std::shared_ptr<MenuActionTarget>> subTargets;
                if (!weakActions.lock())
                    return subTargets;
                addAutomationEntries(sub, path, subTargets);
                if (sub.actions().isEmpty())
                    addDisabledEntry(sub, tr("No automation items"));
                return subTargets;
            });
            menu.addAction(submenu->menuAction());
            continue;
        }
        addActionEntry(
            menu, name, {},
            [weakActions, path] {
                if (const auto a = weakActions.lock(); a && a->runAutomationEntry)
                    a->runAutomationEntry(path);
            },
            targets);
    }
    addMoreEntriesNote(menu, notShown);
}

} // namespace lumarel

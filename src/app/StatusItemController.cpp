/*
 * Keeps the status menu as parallel lists, where one index gives the entry, its action and, for a
 * Mini-Dock, its id. rebuildMenu fills the lists and hands the entries to the StatusItem;
 * relabelDockItems and setUpdateAvailable later rewrite single entries in place, so indexes hold
 * until the next rebuild. A chosen entry comes back as an index, which performEntry turns into a
 * callback.
 */
#include "app/StatusItemController.h"

#include "model/ActiveDocks.h"

#include <QCollator>

#include <algorithm>

namespace lumarel {

StatusItemController::StatusItemController(
    std::unique_ptr<StatusItem> statusItem, Callbacks callbacks, QObject* parent)
    : QObject(parent)
    , m_statusItem(std::move(statusItem))
    , m_callbacks(std::move(callbacks))
{
    connect(m_statusItem.get(), &StatusItem::entryTriggered, this, &StatusItemController::performEntry);
    connect(m_statusItem.get(), &StatusItem::menuWillOpen, this, &StatusItemController::menuWillOpen);
    connect(m_statusItem.get(), &StatusItem::menuDidClose, this, &StatusItemController::menuDidClose);
    connect(m_statusItem.get(), &StatusItem::optionKeyChanged, this, &StatusItemController::optionKeyChanged);
    // A tray that starts after the program (or restarts) gets the button then.
    connect(m_statusItem.get(), &StatusItem::buttonAvailabilityChanged, this, [this](bool available) {
        if (available)
            setUpButton();
    });
    // Comes after the connections, so a change in the button's availability from here on is
    // noticed.
    configureButton();
}

StatusItemController::~StatusItemController() = default;

QString StatusItemController::updateTitle(bool available)
{
    return available ? tr("Update Available…") : tr("Check for Updates…");
}

// The menu is delivered even while there is no button. A button that appears later gets only
// setUpButton, without a rebuild.
void StatusItemController::configureButton()
{
    if (m_statusItem->hasButton())
        setUpButton();
    rebuildMenu();
}

void StatusItemController::setUpButton()
{
    m_statusItem->setButton(
        QStringLiteral("lumarel-status"), QStringLiteral("Lumarel"), QStringLiteral("Lumarel"));
}

// Each call adds one element to all three lists; adding to one alone would shift actions and ids
// against the entries.
void StatusItemController::append(const StatusMenuEntry& entry, Action action, QVariant representedObject)
{
    m_entries.append(entry);
    m_actions.append(action);
    m_representedObjects.append(std::move(representedObject));
}

void StatusItemController::rebuildMenu()
{
    const QString product = productDisplayName();
    m_entries.clear();
    m_actions.clear();
    m_representedObjects.clear();
    m_dockMenuItems.clear();

    append({false, tr("About %1").arg(product), {}, false}, Action::showAbout);
    // The size before an append is the index the new entry gets, here 1.
    m_updateMenuItem = static_cast<int>(m_entries.size());
    append({false, updateTitle(m_isUpdateAvailable), {}, false}, Action::checkForUpdates);
    append({false, tr("Show %1 Settings…").arg(product), QStringLiteral(","), false}, Action::openSettings);
    append({false, tr("Quit %1").arg(product), QStringLiteral("q"), false}, Action::quitApp);
    append(StatusMenuEntry::separator(), Action::none);
    // With two Mini-Docks these entries take indexes 5 and 6, the separator 7, and Show and Hide 8
    // and 9.
    for (const StatusDockMenuItem& item : m_dockItems) {
        m_dockMenuItems.append(static_cast<int>(m_entries.size()));
        append({false, item.title, {}, item.isActive}, Action::toggleDock, QVariant::fromValue(item.dockID));
    }
    // Without Mini-Docks a second separator would directly follow the first.
    if (!m_dockItems.isEmpty())
        append(StatusMenuEntry::separator(), Action::none);
    append({false, tr("Show Mini-Docks"), {}, false}, Action::showDock);
    append({false, tr("Hide Mini-Docks"), {}, false}, Action::hideDock);

    m_statusItem->setMenu(m_entries);
}

void StatusItemController::setUpdateAvailable(bool available)
{
    // Kept as well as shown, because rebuildMenu makes the title anew from it.
    m_isUpdateAvailable = available;
    if (!m_updateMenuItem)
        return;
    m_entries[*m_updateMenuItem].title = updateTitle(available);
    m_statusItem->updateEntry(*m_updateMenuItem, m_entries.at(*m_updateMenuItem));
}

QList<StatusDockMenuItem> StatusItemController::alphabeticalOrder(const QList<StatusDockMenuItem>& items)
{
    // Qt compares plainly, without digit runs, under the C locale; the neutral English order stands in.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    // Puts "Dock 2" before "Dock 10", which a comparison by character would reverse.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<StatusDockMenuItem> sorted = items;
    // Equal names keep their stored order.
    std::stable_sort(sorted.begin(), sorted.end(),
        [&collator](const auto& a, const auto& b) { return collator.compare(a.sortName, b.sortName) < 0; });
    return sorted;
}

// Entries stay where they are and swap contents. With B and A stored at indexes 5 and 6, holding
// Option makes 5 show A and 6 show B.
void StatusItemController::relabelDockItems(bool optionHeld)
{
    const QList<StatusDockMenuItem> order = optionHeld ? alphabeticalOrder(m_dockItems) : m_dockItems;
    // setDockItems may have changed the items without a rebuild yet. With three items and two menu
    // entries, only two are rewritten.
    const qsizetype count = std::min(order.size(), m_dockMenuItems.size());
    for (qsizetype i = 0; i < count; ++i) {
        const int index = m_dockMenuItems.at(i);
        const StatusDockMenuItem& item = order.at(i);
        StatusMenuEntry& entry = m_entries[index];
        entry.title = item.title;
        entry.isOn = item.isActive;
        // The id moves with the title; otherwise choosing the entry would toggle the Mini-Dock
        // that stood there before.
        m_representedObjects[index] = QVariant::fromValue(item.dockID);
        m_statusItem->updateEntry(index, entry);
    }
}

// An index outside the menu counts as none, so performEntry does nothing for it.
StatusItemController::Action StatusItemController::actionOfEntry(int index) const
{
    return index >= 0 && index < m_actions.size() ? m_actions.at(index) : Action::none;
}

std::optional<QUuid> StatusItemController::representedDockOfEntry(int index) const
{
    if (index < 0 || index >= m_representedObjects.size())
        return std::nullopt;
    const QVariant& object = m_representedObjects.at(index);
    // Entries other than Mini-Docks hold an empty QVariant, which value() would turn into a null
    // id instead of nothing.
    if (object.metaType() != QMetaType::fromType<QUuid>())
        return std::nullopt;
    return object.value<QUuid>();
}

void StatusItemController::performEntry(int index)
{
    // A callback that was not set is skipped, since calling an empty std::function throws.
    auto run = [](const std::function<void()>& callback) {
        if (callback)
            callback();
    };
    switch (actionOfEntry(index)) {
    case Action::none:
        break;
    case Action::showAbout:
        run(m_callbacks.onShowAbout);
        break;
    case Action::checkForUpdates:
        run(m_callbacks.onCheckForUpdates);
        break;
    case Action::openSettings:
        run(m_callbacks.onOpenSettings);
        break;
    case Action::quitApp:
        run(m_callbacks.onQuit);
        break;
    case Action::toggleDock:
        if (const auto id = representedDockOfEntry(index); id && m_callbacks.onToggleDock)
            m_callbacks.onToggleDock(*id);
        break;
    case Action::showDock:
        run(m_callbacks.onShowDock);
        break;
    case Action::hideDock:
        run(m_callbacks.onHideDock);
        break;
    }
}

void StatusItemController::menuWillOpen()
{
    m_isMenuOpen = true;
    // Option may already be down at this point, and changes made while the menu was closed were
    // ignored, so the key is read afresh.
    relabelDockItems(m_statusItem->isOptionKeyDown());
}

void StatusItemController::menuDidClose()
{
    m_isMenuOpen = false;
    relabelDockItems(false);
}

void StatusItemController::optionKeyChanged(bool optionHeld)
{
    // Only while open, as the key monitors exist only then.
    if (m_isMenuOpen)
        relabelDockItems(optionHeld);
}

} // namespace lumarel

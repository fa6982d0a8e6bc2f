/*
 * Builds the warning shown before an import and lists the items that would run code. Raw file data
 * is first decoded to docks, then both forms of input share the same path: collect the executable
 * items, word the question by dock count, and append the list.
 */
#include "settings_ui/ImportConfirmation.h"

#include "model/DockItemTree.h"
#include "platform/ShownText.h"
#include "store/DockTransferPackage.h"
#include "store/SettingsStore.h"

#include <QCoreApplication>

namespace lumarel {

namespace {

// ImportConfirmation has no tr() of its own, so this helper supplies the translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("ImportConfirmation", text);
}

// A new item kind that executes code has to be added here, or the warning won't list it.
bool runsCode(DockItemKind kind)
{
    return kind == DockItemKind::appleScript || kind == DockItemKind::shellScript
        || kind == DockItemKind::automatorWorkflow;
}

// Tries a whole settings record first, then a dock export. Data that is neither gives an empty
// list, and so a question without any code warning.
QList<LumarelConfig> docksInFile(const QByteArray& data)
{
    if (const Result<AppSettings> settings = SettingsStore::decodeSettingsData(data))
        return settings->docks;
    if (const StoreResult<DockTransferPackage> package = DockTransferPackage::decode(data))
        return package.value().docks;
    return {};
}

} // namespace

QList<ImportConfirmation::ExecutableItem> ImportConfirmation::executableItems(const QByteArray& data)
{
    return executableItems(docksInFile(data));
}

QList<ImportConfirmation::ExecutableItem> ImportConfirmation::executableItems(
    const QList<LumarelConfig>& docks)
{
    QList<ExecutableItem> found;
    for (const LumarelConfig& dock : std::as_const(docks))
        DockItemTree::forEach(dock.items, [&found](const DockItem& item) {
            if (runsCode(item.kind))
                found.append({item.kind, item.title});
        });
    return found;
}

Alert ImportConfirmation::make(const QByteArray& data, const std::optional<int>& dockCount)
{
    return make(docksInFile(data), dockCount);
}

// The count only selects the wording and isn't compared with the docks passed in. Zero takes the
// plural branch.
Alert ImportConfirmation::make(const QList<LumarelConfig>& docks, const std::optional<int>& dockCount)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    if (!dockCount) {
        alert.messageText = tr("Import these Lumarel settings?");
        alert.informativeText = tr("This will replace your current Lumarel settings.");
    } else if (*dockCount == 1) {
        alert.messageText = tr("Import this Lumarel Mini-Dock?");
        alert.informativeText = tr("This will add one Mini-Dock to your current Lumarel setup.");
    } else {
        alert.messageText = tr("Import these Lumarel Mini-Docks?");
        alert.informativeText = tr("This will add ") + QString::number(*dockCount)
            + tr(" Mini-Docks to your current Lumarel setup.");
    }
    const QList<ExecutableItem> executable = executableItems(docks);
    if (!executable.isEmpty()) {
        QStringList lines;
        // Caps the list to keep the alert readable: with 23 items, 20 are listed and the last line
        // reads "…and 3 more".
        for (qsizetype index = 0; index < executable.size() && index < listedItemsLimit; ++index) {
            const ExecutableItem& item = executable.at(index);
            lines.append(
                QStringLiteral("• ") + displayName(item.kind) + QStringLiteral(": ") + shownText(item.title));
        }
        if (executable.size() > listedItemsLimit)
            lines.append(tr("…and %1 more").arg(executable.size() - listedItemsLimit));
        alert.informativeText += QStringLiteral("\n\n")
            + tr("These items run code on your computer when clicked:") + QLatin1Char('\n')
            + lines.join(QLatin1Char('\n'));
    }
    alert.buttons = {tr("Import"), tr("Cancel")};
    return alert;
}

} // namespace lumarel

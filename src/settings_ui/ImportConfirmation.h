#pragma once

#include "model/Enums.h"
#include "model/LumarelConfig.h"
#include "platform/AlertPresenter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace lumarel {

// The question asked before an import. Besides the count it names every item of the file that runs
// code on one click (AppleScripts, shell scripts, Automator workflows), so that nothing executable
// arrives unseen.
class ImportConfirmation
{
public:
    struct ExecutableItem
    {
        DockItemKind kind;
        QString title;
    };
    static constexpr int listedItemsLimit = 20;

    // `dockCount`: nothing for a whole settings record, else the number of Mini-Docks in the export.
    static Alert make(const QByteArray& data, const std::optional<int>& dockCount);
    // The same for the Mini-Docks of a file decoded already.
    static Alert make(const QList<LumarelConfig>& docks, const std::optional<int>& dockCount);
    // In the file's order, depth first through folders.
    static QList<ExecutableItem> executableItems(const QByteArray& data);
    static QList<ExecutableItem> executableItems(const QList<LumarelConfig>& docks);
};

} // namespace lumarel

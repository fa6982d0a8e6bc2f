#pragma once

#include "docks/DockItemNamePresenter.h"

class QDialog;

namespace lumarel {

// The name prompt as a modal dialog: the title in bold, the explanation below, a 360 by 24 point
// name field and the two buttons, the confirm button being the default.
class DialogDockItemNamePresenter final : public DockItemNamePresenter
{
public:
    std::optional<QString> askName(const Request& request) override;

    // The dialog without running it; `askName` runs it modally.
    static QDialog* makeDialog(const Request& request);
    static inline const QString nameFieldObjectName = QStringLiteral("dockItemNameField");
};

} // namespace lumarel

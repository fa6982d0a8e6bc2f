#pragma once

#include "docks/DockItemNamePresenter.h"
#include "platform/ShownDialogs.h"

class QDialog;

namespace lumarel {

// The name prompt as a modal dialog: the title in bold, the explanation below, a 360 by 24 point
// name field and the two buttons, the confirm button being the default.
class DialogDockItemNamePresenter final : public DockItemNamePresenter
{
public:
    void askName(const Request& request, std::function<void(std::optional<QString>)> answered) override;

    // The dialog without showing it; `askName` shows it modally.
    static QDialog* makeDialog(const Request& request);
    static inline const QString nameFieldObjectName = QStringLiteral("dockItemNameField");

private:
    ShownDialogs m_dialogs;
};

} // namespace lumarel

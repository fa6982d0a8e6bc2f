#include "docks/GoneTargetAlert.h"

#include <QCoreApplication>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("GoneTargetAlert", text);
}

} // namespace

Alert goneTargetAlert(GoneTarget target)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = tr("Edit Failed");
    switch (target) {
    case GoneTarget::urlItem:
        alert.informativeText = tr("The URL item no longer exists in this Mini-Dock.");
        break;
    case GoneTarget::clipping:
        alert.informativeText = tr("The Clipping no longer exists in this Mini-Dock.");
        break;
    case GoneTarget::itemIcon:
        alert.messageText = tr("Icon Update Failed");
        alert.informativeText = tr("The dock item no longer exists.");
        break;
    case GoneTarget::miniDock:
        alert.informativeText = tr("The Mini-Dock no longer exists.");
        break;
    }
    alert.buttons = {tr("OK")};
    return alert;
}

} // namespace lumarel

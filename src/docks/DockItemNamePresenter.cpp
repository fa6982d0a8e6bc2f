#include "docks/DockItemNamePresenter.h"

#include "docks/DialogDockItemNamePresenter.h"

namespace lumarel {

namespace {

DockItemNamePresenter* installedPresenter = nullptr;

} // namespace

DockItemNamePresenter& DockItemNamePresenter::shared()
{
    if (installedPresenter)
        return *installedPresenter;
    static DialogDockItemNamePresenter dialogPresenter;
    return dialogPresenter;
}

void DockItemNamePresenter::setShared(DockItemNamePresenter* presenter)
{
    installedPresenter = presenter;
}

} // namespace lumarel

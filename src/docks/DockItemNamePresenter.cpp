/*
 * Hands out one shared dialog-based name prompt, built on the first call.
 */
#include "docks/DockItemNamePresenter.h"

#include "docks/DialogDockItemNamePresenter.h"

namespace lumarel {

DockItemNamePresenter& DockItemNamePresenter::desktop()
{
    static DialogDockItemNamePresenter dialogPresenter;
    return dialogPresenter;
}

} // namespace lumarel

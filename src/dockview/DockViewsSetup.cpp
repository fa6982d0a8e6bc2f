/*
 * Builds the factory that gives each panel its dock content widget, and picks a fallback icon
 * theme.
 */
#include "dockview/DockViewsSetup.h"

#include "dockview/DockContentWidget.h"
#include "dockview/ItemContextMenuPresenter.h"

#include <QDir>
#include <QIcon>

namespace lumarel {

DockContentHostingView::Factory dockContentViewFactory(
    DockItemView::Services services, ItemContextMenuServices& menuServices, DragState& drag)
{
    if (!services.contextMenu)
        services.contextMenu = ItemContextMenuPresenter::presenter(menuServices);
    // Every widget gets its own copy of the services but shares the one drag state, which is
    // captured by reference and must outlive the factory.
    return [services, &drag](const DockContentView& rootView, QWidget* parent) -> DockContentHostingView* {
        return new DockContentWidget(rootView, parent, services, drag);
    };
}

void useFullIconTheme()
{
    // The first installed theme wins; with neither directory present the current theme stays.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("breeze")})
            if (QDir(QStringLiteral("/usr/share/icons/") + theme).exists()) {
                QIcon::setThemeName(theme);
                break;
            }
}

} // namespace lumarel

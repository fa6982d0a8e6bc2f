#include "dockview/DockViewsSetup.h"

#include "dockview/DockContentWidget.h"
#include "dockview/ItemContextMenuPresenter.h"

#include <QDir>
#include <QIcon>

namespace lumarel {

void installDockViews()
{
    // Without a desktop theme setting the icons would come from hicolor alone; use a full theme then.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("breeze")})
            if (QDir(QStringLiteral("/usr/share/icons/") + theme).exists()) {
                QIcon::setThemeName(theme);
                break;
            }
    ItemContextMenuPresenter::install();
    DockContentHostingView::setFactory(
        [](const DockContentView& rootView, QWidget* parent) -> DockContentHostingView* {
            return new DockContentWidget(rootView, parent);
        });
}

} // namespace lumarel

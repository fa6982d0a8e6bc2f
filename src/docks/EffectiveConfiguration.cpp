/*
 * Derives the configuration a panel displays from a stored one, and computes the sizes that follow
 * from it. effectiveConfig adds the Shift items and header when Shift is held, then has the icon
 * size fitted to the screen height. The fitting and the size functions share DockLayoutMetrics and
 * sideDockContentHeight, so a fitted size agrees with the height later laid out. The size
 * functions do no fitting themselves: a configuration with auto-sized icons has to go through
 * applyAutoFitIconSize first.
 */
#include "docks/EffectiveConfiguration.h"

#include "model/BuiltInContent.h"
#include "model/DockItemTree.h"
#include "platform/PointerState.h"
#include "platform/ScreenGeometry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace lumarel {

namespace {

bool isSideEdge(ScreenEdge edge)
{
    return edge != ScreenEdge::bottom;
}

double screenLimit(double visibleHeight)
{
    // Keeps 20 points of the visible height free, but never goes below 160: 900 gives 880, while
    // 150 still gives 160.
    return std::max(visibleHeight - 20, 160.0);
}

DockItem makeApplicationDefault(const QString& title, const QString& path)
{
    DockItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.kind = DockItemKind::application;
    item.target = path;
    item.childItems = QList<DockItem> {};
    return item;
}

// The application's file name without the extension that marks it as an application.
QString applicationTitle(const QString& path)
{
    // Only the last extension is dropped, so "org.example.Mail.desktop" becomes
    // "org.example.Mail"; a name such as "tool-1.2" is kept whole.
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("app") || suffix == QLatin1String("desktop"))
        return info.completeBaseName();
    return info.fileName();
}

} // namespace

DockLayoutMetrics DockLayoutMetrics::make(const LumarelConfig& config, double s)
{
    DockLayoutMetrics m;
    m.iconSize = s;
    m.pad = std::max(s * 0.1, 8.0);
    // Constant at 27 below an icon size of 80, then 0.3375 times the size. Both formulas give 27
    // at 80, so the gap doesn't jump there; 100 gives 33.75.
    m.slot = s * 0.45 < 36 ? 27.0 : std::max(s * 0.45 * 0.75, 22.0);
    const bool hasHeader = config.shiftHeaderTitle.has_value();
    if (isSideEdge(config.edge)) {
        m.cell = s + 16;
        m.header = hasHeader ? 58 : 0;
    } else {
        // Bottom cells are at least 120 wide, so an icon size of 65 gets 120 rather than 113.
        m.cell = std::max(s + 48, 120.0);
        m.header = hasHeader ? 218 : 0;
    }
    return m;
}

EffectiveConfigEnvironment EffectiveConfigEnvironment::current(PointerState& pointer, ScreenGeometry& screens)
{
    EffectiveConfigEnvironment env;
    // Holds references, so the pointer and screen services must outlive the environment. The
    // height is read at each call, not when the environment is made.
    env.visibleHeight = [&pointer, &screens]() -> std::optional<double> {
        const std::optional<ScreenGeometry::Screen> screen
            = screens.screenContainingPoint(pointer.mouseLocation());
        if (!screen)
            return std::nullopt;
        return screen->visibleFrame.height();
    };
    const BuiltInContent::Environment machine = BuiltInContent::systemEnvironment();
    env.defaultMailApplication = machine.defaultMailApplication;
    env.programPath = machine.ownApplicationPath;
    env.shortVersion = QStringLiteral(LUMAREL_VERSION);
#ifdef LUMAREL_BUILD_NUMBER
    env.buildVersion = QStringLiteral(LUMAREL_BUILD_NUMBER);
#endif
    return env;
}

bool accessibilityModeInForce(const LumarelConfig& config)
{
    return config.accessibilityIconSizeOverride.value_or(config.accessibilityMode);
}

double layoutIconSize(const LumarelConfig& config)
{
    return accessibilityModeInForce(config) ? 80.0 : config.iconSize;
}

double autoFitIconSize(const LumarelConfig& config, double visibleHeight)
{
    // The bottom edge isn't fitted: neither the item count nor the screen matters.
    if (config.edge == ScreenEdge::bottom)
        return 65;
    const double limit = screenLimit(visibleHeight);
    // Takes the largest whole size that fits. Five plain items without a header need 178 + 5 * s,
    // so a visible height of 500 (limit 480) gives 60, needing 478. If even 38 is too tall, 38 is
    // returned all the same.
    for (int s = 65; s >= 38; --s)
        if (sideDockContentHeight(config, s) <= limit)
            return s;
    return 38;
}

LumarelConfig applyAutoFitIconSize(const LumarelConfig& config, const std::optional<double>& visibleHeight)
{
    LumarelConfig copy = config;
    // The accessibility size of 80 would override a fitted size anyway, and without a screen there
    // is nothing to fit to; the stored size stays in these cases.
    if (!config.autoSizeIcons || accessibilityModeInForce(config) || !visibleHeight)
        return copy;
    copy.iconSize = autoFitIconSize(copy, *visibleHeight);
    return copy;
}

double sideDockContentHeight(const LumarelConfig& config, double s)
{
    LumarelConfig side = config;
    if (!isSideEdge(side.edge))
        side.edge = ScreenEdge::left; // the side header height applies
    const DockLayoutMetrics m = DockLayoutMetrics::make(side, s);
    const qsizetype n = config.items.size();
    // n items have n + 1 gaps, one at each end included; an empty dock has none. Separators count
    // as items here, though they add only half an icon, at least 12, to the height.
    double total = (n == 0 ? 0.0 : m.slot * double(n + 1)) + 2 * m.pad + m.header;
    for (const DockItem& item : config.items)
        total += item.kind == DockItemKind::separator ? std::max(s * 0.5, 12.0) : s;
    return total;
}

QSizeF dockContentSize(const LumarelConfig& config, double, double visibleHeight, bool naturalHeight)
{
    const double s = layoutIconSize(config);
    const DockLayoutMetrics m = DockLayoutMetrics::make(config, s);
    if (isSideEdge(config.edge)) {
        const double width = 2 * m.pad + m.cell;
        const double h = sideDockContentHeight(config, s);
        // A natural height is h itself. Otherwise a short dock is made at least as tall as it is
        // wide, and the screen limit has the last word: an empty one at size 65 has h = 16 but
        // becomes 97 by 97.
        const double limit = naturalHeight ? h : screenLimit(visibleHeight);
        return QSizeF(width, std::min(limit, std::max(h, width)));
    }
    // An empty bottom dock is sized as if it held one item: at size 65 without a header, 190 by
    // 136.
    const double count = double(std::max<qsizetype>(config.items.size(), 1));
    const double height = 2 * m.pad + m.cell;
    return QSizeF(std::max(2 * m.pad + m.header + m.cell * count + m.slot * (count + 1), height), height);
}

QSizeF dockPanelSize(
    const LumarelConfig& config, double visibleWidth, double visibleHeight, bool naturalHeight)
{
    const QSizeF content = dockContentSize(config, visibleWidth, visibleHeight, naturalHeight);
    if (isSideEdge(config.edge))
        return QSizeF(content.width() + 412,
            naturalHeight ? content.height() : std::min(content.height(), screenLimit(visibleHeight)));
    return QSizeF(content.width(), content.height() + 130);
}

QString standardizedPath(const QString& path)
{
    QString expanded = path;
    // Only the current user's tilde is expanded; "~name/x" stays as written.
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded.replace(0, 1, QDir::homePath());
    if (expanded.isEmpty())
        return expanded;
    // Works on the text alone: symbolic links aren't resolved and a relative path stays relative.
    return QDir::cleanPath(expanded);
}

bool itemsContainApplicationPath(const QList<DockItem>& items, const QString& path)
{
    const QString wanted = standardizedPath(path);
    return std::any_of(items.begin(), items.end(), [&](const DockItem& item) {
        // Other kinds of item with the same path don't count as the application being present.
        return item.kind == DockItemKind::application
            && standardizedPath(item.target).compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

LumarelConfig effectiveConfig(const LumarelConfig& config, const QList<LumarelConfig>& allDocks,
    bool shiftHeld, const EffectiveConfigEnvironment& environment)
{
    const std::optional<double> visibleHeight
        = environment.visibleHeight ? environment.visibleHeight() : std::optional<double>();
    if (!shiftHeld)
        return applyAutoFitIconSize(config, visibleHeight);

    const QList<DockItem>& own = config.items;
    QList<DockItem> shiftItems;
    // If several docks carry the flag, the first in the list wins.
    const auto shiftDock = std::find_if(
        allDocks.begin(), allDocks.end(), [](const LumarelConfig& dock) { return dock.isShiftItemsDock; });
    if (shiftDock != allDocks.end()) {
        // Fresh ids matter because the shown dock may itself be the Shift dock, whose items then
        // appear twice in the result. Unlike the defaults below, these items aren't checked
        // against the dock's own.
        shiftItems = DockItemTree::copyWithNewIDs(shiftDock->items);
    } else {
        QList<std::pair<QString, QString>> defaults {
            {QStringLiteral("Finder"), QStringLiteral("/System/Library/CoreServices/Finder.app")},
            {QStringLiteral("Notes"), QStringLiteral("/System/Applications/Notes.app")},
        };
        if (environment.defaultMailApplication)
            if (const std::optional<QString> mail = environment.defaultMailApplication();
                mail && !mail->isEmpty())
                defaults.append({applicationTitle(*mail), *mail});
        defaults.append(
            {QStringLiteral("Lumarel"), environment.programPath ? environment.programPath() : QString()});
        // Defaults the dock already holds at its top level are left out, so they don't show twice.
        for (const auto& [title, path] : defaults)
            if (!itemsContainApplicationPath(own, path))
                shiftItems.append(makeApplicationDefault(title, path));
    }

    LumarelConfig result = config;
    result.items = shiftItems + own;
    result.shiftHeaderTitle = config.name;
    const auto orUnknown = [](const std::optional<QString>& value) {
        return value && !value->isEmpty() ? *value : QStringLiteral("?");
    };
    // Both values go into one arg() call, so a "%2" inside the first is not taken for a
    // placeholder.
    result.shiftHeaderSubtitle
        = QStringLiteral("Lumarel\n%1\n(%2)")
              .arg(orUnknown(environment.shortVersion), orUnknown(environment.buildVersion));
    // Fitting comes last because the added items and the header, 58 high on a side edge, take up
    // height. At a visible height of 800, five plain items fit at 65; with three more and the
    // header the size drops to 57.
    return applyAutoFitIconSize(result, visibleHeight);
}

} // namespace lumarel

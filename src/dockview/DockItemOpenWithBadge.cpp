/*
 * Decides which small picture and tooltip tell how an item opens, and paints the picture in a dark
 * disc with a shadow and a rim. The constructor reads the item once and keeps picture, text and
 * size, so a changed item needs a new badge. badgeImage and helpText go by the same fields and
 * test them in the same order, so a new open-with choice needs a case in both. paint fits the
 * stored picture to whatever rectangle it is given.
 */
#include "dockview/DockItemOpenWithBadge.h"

#include "dockview/DockItemIcons.h"
#include "platform/Bookmarks.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace lumarel {

namespace {

// The translation context differs from the one in DockItemIcons.cpp, so the texts of the two are
// looked up separately.
QString tr(const char* text)
{
    return QCoreApplication::translate("DockItemOpenWithBadge", text);
}

// The desktop's stand-ins for the applications a folder or file can open with.
ItemIcon fixedApplicationIcon(const QString& themeName, const QString& symbolName)
{
    ItemIcon icon;
    icon.source = ItemIcon::Source::file;
    // The symbol is stored as well, so that a theme without this name still leaves something to
    // draw.
    icon.desktopIcon = QIcon::hasThemeIcon(themeName) ? QIcon::fromTheme(themeName) : QIcon();
    icon.symbolName = symbolName;
    icon.description = themeName;
    return icon;
}

// Prefers the bookmark and falls back to the stored path. A bookmark that does not decode, or
// resolves under neither option, is passed over silently, and an empty stored path counts as none.
std::optional<QString> chosenApplicationPath(const DockItem& item)
{
    if (item.openWithApplicationBookmarkDataBase64)
        if (const std::optional<QByteArray> data
            = Bookmarks::decodeBase64(*item.openWithApplicationBookmarkDataBase64)) {
            // Being sandboxed only decides which option is tried first; the other one still gets
            // its turn, and the first that yields a path wins.
            const bool sandboxed = Bookmarks::isAppSandboxed();
            const auto first
                = sandboxed ? Bookmarks::Options::resolutionSecurityScope : Bookmarks::Options::none;
            const auto second
                = sandboxed ? Bookmarks::Options::none : Bookmarks::Options::resolutionSecurityScope;
            for (const Bookmarks::Options options : {first, second})
                if (const Bookmarks::Resolution resolved = Bookmarks::resolve(*data, options); resolved.path)
                    return resolved.path;
        }
    if (item.openWithApplicationPath && !item.openWithApplicationPath->isEmpty())
        return item.openWithApplicationPath;
    return std::nullopt;
}

} // namespace

DockItemOpenWithBadge::DockItemOpenWithBadge(const DockItem& item, double badgeSize)
    : m_image(badgeImage(item))
    , m_helpText(helpText(item))
    , m_badgeSize(badgeSize)
{ }

std::optional<ItemIcon> DockItemOpenWithBadge::badgeImage(const DockItem& item)
{
    // Tested before openWith, so an automation folder shows the gear whatever application is
    // chosen for it.
    if (item.kind == DockItemKind::folder
        && item.folderDisplayMode == DockItemFolderDisplayMode::automationMenu)
        return ItemIcon::fromSymbol(QStringLiteral("gearshape.fill"), QString());
    switch (item.openWith.value_or(DockItemOpenWith::default_)) {
    case DockItemOpenWith::finder:
        return fixedApplicationIcon(QStringLiteral("system-file-manager"), QStringLiteral("folder"));
    case DockItemOpenWith::bbedit:
        return fixedApplicationIcon(QStringLiteral("accessories-text-editor"), QStringLiteral("doc"));
    case DockItemOpenWith::xcode:
        return fixedApplicationIcon(QStringLiteral("applications-development"), QStringLiteral("hammer"));
    case DockItemOpenWith::other:
        // workspaceIcon also answers for a path that does not exist, so a chosen application that
        // has been removed keeps a badge.
        if (const std::optional<QString> path = chosenApplicationPath(item))
            return workspaceIcon(*path);
        return std::nullopt;
    case DockItemOpenWith::default_:
        break;
    }
    return std::nullopt;
}

QString DockItemOpenWithBadge::helpText(const DockItem& item)
{
    if (item.kind == DockItemKind::folder
        && item.folderDisplayMode == DockItemFolderDisplayMode::automationMenu)
        return tr("Lumarel Auto Folder");
    switch (item.openWith.value_or(DockItemOpenWith::default_)) {
    case DockItemOpenWith::finder:
        return tr("Opens in Finder");
    case DockItemOpenWith::bbedit:
        return tr("Opens in BBEdit");
    case DockItemOpenWith::xcode:
        return tr("Opens in Xcode");
    case DockItemOpenWith::other:
        return tr("Opens with selected app");
    case DockItemOpenWith::default_:
        break;
    }
    return {};
}

double DockItemOpenWithBadge::padding(double badgeSize)
{
    // 12 percent on each side, but at least 2: a size of 14 would give 1.68 and gets 2, a size of
    // 20 gets 2.4.
    return std::max(badgeSize * 0.12, 2.0);
}

double DockItemOpenWithBadge::diameter(double badgeSize)
{
    // For a size of 14 this is 14 + 2 * 2 = 18.
    return badgeSize + 2 * padding(badgeSize);
}

void DockItemOpenWithBadge::paint(QPainter& painter, const QRectF& rect) const
{
    if (!m_image)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Shadow: 2 points soft, 1 down.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    // The wider, fainter ellipse goes down first, and the one below darkens its middle, which
    // gives the soft edge.
    painter.drawEllipse(rect.translated(0, 1).adjusted(-1, -1, 1, 1));
    painter.setBrush(QColor(0, 0, 0, 45));
    painter.drawEllipse(rect.translated(0, 1));

    QPainterPath circle;
    circle.addEllipse(rect);
    painter.fillPath(circle, QColor(58, 58, 64, 235));
    // Keeps the corners of a square icon inside the disc.
    painter.setClipPath(circle);
    // Scales the padding with the rectangle: at badge size 14 a rectangle 36 wide gets 36 * 2 / 18
    // = 4 on each side.
    const double pad = rect.width() * padding(m_badgeSize) / diameter(m_badgeSize);
    m_image->paint(painter, rect.adjusted(pad, pad, -pad, -pad), Qt::white);
    // The rim is centred on the edge of the circle, so the clip would cut off its outer half. The
    // restore() at the end brings back the caller's own clip.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(255, 255, 255, 115), 0.75));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(rect);
    painter.restore();
}

} // namespace lumarel

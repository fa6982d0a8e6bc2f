#pragma once

#include "docks/DockExternalDropState.h"
#include "docks/DragState.h"
#include "docks/MouseUpMonitors.h"
#include "dockview/DropDelegate.h"

#include <QMimeData>
#include <QUrl>

#include <memory>

namespace lumarel::testing {

// Monitors that never fire: these tests deliver drops through the targets.
class SilentMouseUpMonitors final : public MouseUpMonitors
{
public:
    Token addLeftMouseUpMonitor(Scope, std::function<void()>) override { return ++m_last; }
    void removeMonitor(Token) override { }

private:
    Token m_last = 0;
};

inline std::unique_ptr<QMimeData> fileDrag(const QList<QUrl>& urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

inline std::unique_ptr<QMimeData> textDrag(const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

inline std::unique_ptr<QMimeData> webLinkDrag(const QString& url, const QString& title)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/x-moz-url"), (url + QStringLiteral("\n") + title).toUtf8());
    return data;
}

inline std::unique_ptr<QMimeData> imageOnlyDrag()
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    return data;
}

// A Dock Item dragged out of a panel, as the drag source records (in `drag`) and carries it.
inline std::unique_ptr<QMimeData> itemDrag(
    DragState& drag, const QUuid& itemID, const QUuid& sourceDockID, const QList<QUuid>& palette = {})
{
    beginInternalItemDrag(drag.record, itemID, sourceDockID, palette);
    return makeInternalItemDragMimeData({itemID});
}

// The drag as the targets see it; it is also put on the drag pasteboard, as the router does.
inline DropInfo enter(
    DragState& drag, const QMimeData& data, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    drag.pasteboard.dragEntered(data);
    return DropInfo::fromMimeData(&data, modifiers);
}

// Back to no drag, for the next case of a table within one test.
inline void resetDragState(DragState& drag)
{
    clearInternalItemDrag(drag.record);
    drag.pasteboard.clear();
    drag.handledDragChangeCounts.clear();
}

inline DropInfo withModifiers(DropInfo info, Qt::KeyboardModifiers modifiers)
{
    info.modifiers = modifiers;
    return info;
}

} // namespace lumarel::testing

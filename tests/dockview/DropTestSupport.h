#pragma once

#include "docks/DockExternalDropState.h"
#include "docks/DragPasteboard.h"
#include "docks/InternalItemDragRecord.h"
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

// A Dock Item dragged out of a panel, as the drag source records and carries it.
inline std::unique_ptr<QMimeData> itemDrag(
    const QUuid& itemID, const QUuid& sourceDockID, const QList<QUuid>& palette = {})
{
    beginInternalItemDrag(itemID, sourceDockID, palette);
    return makeInternalItemDragMimeData({itemID});
}

// The drag as the targets see it; it is also put on the shared drag pasteboard, as the router does.
inline DropInfo enter(const QMimeData& data, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    DragPasteboard::shared().dragEntered(data);
    return DropInfo::fromMimeData(&data, modifiers);
}

inline DropInfo withModifiers(DropInfo info, Qt::KeyboardModifiers modifiers)
{
    info.modifiers = modifiers;
    return info;
}

// Fresh process-wide drag state for every test.
inline void resetDragState()
{
    clearInternalItemDrag();
    DragPasteboard::shared().clear();
    clearHandledDragChangeCountsForTesting();
}

} // namespace lumarel::testing

#pragma once

#include "model/AppSettings.h"

#include <QAbstractListModel>
#include <QSet>

#include <functional>

namespace lumarel {

// The Mini-Dock list of the settings window: one row per Mini-Dock in the displayed order. Rows can
// be dragged to new places while the list is unsorted; Dock Items and files can be dropped onto rows.
class MiniDockListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        DockIDRole = Qt::UserRole + 1,
        ActiveRole,
        PairedRole,
        PaletteRole,
        ShiftItemsRole,
        MyDefaultRole,
        EdgeTextRole,
    };
    // Rows dragged within the list carry their displayed positions under this type.
    static inline const QString rowsMimeType = QStringLiteral("application/x-lumarel-mini-dock-rows");

    struct DropHandlers
    {
        // Moves the rows (displayed positions) before the row at `destination` (the count for the end).
        std::function<void(const QList<int>& rows, int destination)> moveRows;
        // A drop onto a row: Dock Items or files. Returns whether anything was taken.
        std::function<bool(const QMimeData* data, const QUuid& targetDockID)> dropOntoRow;
    };

    explicit MiniDockListModel(QObject* parent = nullptr);

    void setDropHandlers(DropHandlers handlers) { m_handlers = std::move(handlers); }
    void setDocks(const QList<LumarelConfig>& displayed, const AppSettings& settings, bool sorted);
    const QList<LumarelConfig>& docks() const { return m_docks; }
    int rowOf(const QUuid& dockID) const;
    bool isSorted() const { return m_sorted; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) override;

private:
    QList<LumarelConfig> m_docks;
    QSet<QUuid> m_active;
    std::optional<QUuid> m_userDefault;
    bool m_sorted = false;
    DropHandlers m_handlers;
};

QString edgeDisplayText(ScreenEdge edge);

} // namespace lumarel

/*
 * Presents a snapshot of the Mini-Docks to a view and turns drops into calls to two handlers; the
 * model never edits its own rows. setDocks() replaces the whole snapshot, and a drop only shows in
 * the list once its handler has led to another setDocks(). Drops take two paths, told apart by
 * MIME type: rows of this list go between rows, while Dock Items, text and URLs go onto a row.
 */
#include "settings_ui/MiniDockListModel.h"

#include "docks/InternalItemDragRecord.h"
#include "model/ActiveDocks.h"
#include "platform/ShownText.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace lumarel {

QString edgeDisplayText(ScreenEdge edge)
{
    switch (edge) {
    case ScreenEdge::left:
        return MiniDockListModel::tr("Left");
    case ScreenEdge::right:
        return MiniDockListModel::tr("Right");
    case ScreenEdge::bottom:
        break;
    }
    return MiniDockListModel::tr("Bottom");
}

MiniDockListModel::MiniDockListModel(QObject* parent)
    : QAbstractListModel(parent)
{ }

void MiniDockListModel::setDocks(
    const QList<LumarelConfig>& displayed, const AppSettings& settings, bool sorted)
{
    // Every member that data() reads changes inside the reset, so a view never sees new rows with
    // old flags. A reset invalidates all model indexes, so callers that need a row afterwards find
    // it again by id with rowOf().
    beginResetModel();
    m_docks = displayed;
    m_active = activeDockIDs(settings);
    m_userDefault = settings.userDefaultMiniDockID;
    m_sorted = sorted;
    endResetModel();
}

int MiniDockListModel::rowOf(const QUuid& dockID) const
{
    for (int row = 0; row < m_docks.size(); ++row) {
        if (m_docks[row].id == dockID)
            return row;
    }
    return -1;
}

int MiniDockListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so a valid parent must report zero rows.
    return parent.isValid() ? 0 : int(m_docks.size());
}

QVariant MiniDockListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_docks.size())
        return {};
    const LumarelConfig& dock = m_docks.at(index.row());
    const bool active = m_active.contains(dock.id);
    const bool paired = dock.pairedApplicationBundleIdentifier || dock.pairedApplicationPath;
    const bool myDefault = m_userDefault && *m_userDefault == dock.id;
    switch (role) {
    case Qt::DisplayRole:
        return shownText(dock.name);
    // Joins the row's markers into one spoken text, such as "Work, active, Palette, Left". An
    // active dock is not also announced as paired.
    case Qt::AccessibleTextRole: {
        QStringList parts {shownText(dock.name)};
        if (active)
            parts << tr("active");
        else if (paired)
            parts << tr("Activated by app pairing");
        if (dock.isPalette)
            parts << tr("Palette");
        if (dock.isShiftItemsDock)
            parts << tr("Shift Items");
        if (myDefault)
            parts << tr("My Default");
        parts << edgeDisplayText(dock.edge);
        return parts.join(QStringLiteral(", "));
    }
    case Qt::ToolTipRole:
        return m_sorted ? QVariant() : QVariant(tr("Drag from this side to reorder Mini-Docks"));
    case DockIDRole:
        return dock.id;
    case ActiveRole:
        return active;
    case PairedRole:
        return bool(paired);
    case PaletteRole:
        return dock.isPalette;
    case ShiftItemsRole:
        return dock.isShiftItemsDock;
    case MyDefaultRole:
        return myDefault;
    case EdgeTextRole:
        return edgeDisplayText(dock.edge);
    default:
        return {};
    }
}

Qt::ItemFlags MiniDockListModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the space between and around rows; without the drop flag there,
    // the view would refuse to drop between rows.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (!m_sorted)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

Qt::DropActions MiniDockListModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction | Qt::LinkAction;
}

Qt::DropActions MiniDockListModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

QStringList MiniDockListModel::mimeTypes() const
{
    return {rowsMimeType, internalDragTypeIdentifier, QStringLiteral("text/plain"),
        QStringLiteral("text/uri-list")};
}

QMimeData* MiniDockListModel::mimeData(const QModelIndexList& indexes) const
{
    QByteArray encoded;
    // Holds plain row numbers, which are meaningful only against the current snapshot;
    // dropMimeData() reads them back as the same int type.
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    for (const QModelIndex& index : indexes)
        stream << index.row();
    auto* data = new QMimeData;
    data->setData(rowsMimeType, encoded);
    return data;
}

bool MiniDockListModel::canDropMimeData(
    const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) const
{
    if (!data)
        return false;
    // Reordering needs a gap: a drop onto a row has a valid parent, and one on the empty area has
    // row -1, so both are refused. In a sorted list the order is not the user's to change.
    if (data->hasFormat(rowsMimeType))
        return !m_sorted && !parent.isValid() && row >= 0;
    // Dock Items and files go onto a row, never between rows.
    return parent.isValid()
        && (data->hasFormat(internalDragTypeIdentifier) || data->hasText() || data->hasUrls());
}

bool MiniDockListModel::dropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    if (data->hasFormat(rowsMimeType)) {
        QDataStream stream(data->data(rowsMimeType));
        QList<int> rows;
        while (!stream.atEnd()) {
            int value = -1;
            stream >> value;
            // Skips positions that do not exist in the current list, since the data may not match
            // it.
            if (value >= 0 && value < m_docks.size())
                rows.append(value);
        }
        // Calling an empty std::function would throw, so a missing handler refuses the drop.
        if (rows.isEmpty() || !m_handlers.moveRows)
            return false;
        // The list is told nothing was moved: it is rebuilt from the store's new order instead.
        QMetaObject::invokeMethod(
            this, [this, rows, row] { m_handlers.moveRows(rows, row); }, Qt::QueuedConnection);
        return false;
    }
    if (!m_handlers.dropOntoRow || parent.row() >= m_docks.size())
        return false;
    // A copy: the drop changes the store, which gives this list new rows while the handler still runs.
    const QUuid target = m_docks.at(parent.row()).id;
    return m_handlers.dropOntoRow(data, target);
}

} // namespace lumarel

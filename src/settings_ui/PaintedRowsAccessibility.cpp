/*
 * Builds an accessible tree for item views whose rows draw their own buttons: the view on top, its
 * rows below it and each row's buttons below that. Attaching stores the callbacks in a registry,
 * and when Qt first asks for the interface of a registered view, the factory wraps them in a list
 * interface. That list makes row and button interfaces on demand, keeps them by number and deletes
 * them when it goes. Rows and buttons hold only numbers and the shared callbacks, so names,
 * rectangles and states are worked out afresh on each query.
 */
#include "settings_ui/PaintedRowsAccessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTreeView>
#include <QWindow>

#include <memory>

namespace lumarel {

namespace {

using Rows = std::shared_ptr<const PaintedRowsAccessibility>;

// Keyed by the QObject address, because that is what the factory is handed. An entry stays until
// its view is destroyed.
QHash<const QObject*, Rows>& registry()
{
    static QHash<const QObject*, Rows> views;
    return views;
}

class PaintedListAccessible;

PaintedListAccessible* listInterface(QAbstractItemView* view);

// The parts every row and button share: the view, the row number and the window.
class PaintedPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // The shared pointer keeps the callbacks alive for this part even after the registry entry has
    // been removed or replaced.
    PaintedPartAccessible(QAbstractItemView* view, Rows rows, int row)
        : m_view(view)
        , m_rows(std::move(rows))
        , m_row(row)
    { }

    // Validity follows the model: a part made for row 5 turns invalid when the model shrinks to 5
    // rows and valid again when it grows to 6.
    bool isValid() const override { return rowValid(); }
    // No QObject stands behind a painted part, so Qt cannot find it by object; the list registers
    // it under an id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        // The handle is null until the top-level widget has a native window.
        return m_view && m_view->window() ? m_view->window()->windowHandle() : nullptr;
    }
    void setText(QAccessible::Text, const QString&) override { }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast has to come before the conversion to void*: the action base sits at another
        // address within the object than the interface base, and Qt casts the result straight back
        // to the action type.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    // Counts top-level rows only. Callbacks and model lookups go behind this check, so that they
    // are not given a row the model no longer has.
    bool rowValid() const { return m_view && m_view->model() && m_row < m_view->model()->rowCount(); }
    QRect globalRect(const QRect& inViewport) const
    {
        // An empty rectangle stays empty instead of becoming a spot on the screen, so hit tests
        // against it fail.
        if (!rowValid() || inViewport.isEmpty())
            return {};
        return QRect(m_view->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    }
    QRect rowRect() const
    {
        // Column 0 stands for the whole row, and the result is in viewport coordinates, as the
        // button rectangles are.
        return rowValid() ? m_view->visualRect(m_view->model()->index(m_row, 0)) : QRect();
    }
    QList<PaintedRowsAccessibility::Button> buttons() const
    {
        // Asks the callback on every call and keeps nothing, so two calls in a row can differ if
        // the model changed between them.
        return rowValid() && m_rows->buttons ? m_rows->buttons(m_row)
                                             : QList<PaintedRowsAccessibility::Button>();
    }
    QAccessible::State partState(const QRect& inViewport) const
    {
        QAccessible::State s;
        if (!rowValid()) {
            s.invalid = true;
            return s;
        }
        s.invisible = !m_view->isVisible();
        // A row touching the viewport by a single pixel still counts as on screen. In a viewport
        // 300 high, a row starting at y 290 is on screen and one starting at 320 is not. A null
        // rectangle intersects nothing and so counts as offscreen.
        s.offscreen = !inViewport.intersects(m_view->viewport()->rect());
        return s;
    }

    QPointer<QAbstractItemView> m_view;
    Rows m_rows;
    int m_row;
};

class PaintedButtonAccessible final : public PaintedPartAccessible
{
public:
    PaintedButtonAccessible(QAbstractItemView* view, Rows rows, int row, int index)
        : PaintedPartAccessible(view, std::move(rows), row)
        , m_index(index)
    { }

    // The index is a position in the row's current button list. If that list gets shorter the last
    // buttons turn invalid, and if it is reordered this interface speaks for whichever button now
    // stands there.
    bool isValid() const override { return rowValid() && m_index < buttons().size(); }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return button().name;
        if (t == QAccessible::Description)
            return button().description;
        return {};
    }
    QRect rect() const override { return isValid() ? globalRect(button().rect) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return partState(isValid() ? button().rect : QRect()); }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name != pressAction() || !isValid())
            return;
        // Works on a copy, so the function object stays alive while it runs even if the press
        // changes the model or the row's buttons.
        if (const PaintedRowsAccessibility::Button b = button(); b.press)
            b.press();
    }

private:
    // Precondition: isValid() has just held, since at() does not accept an index outside the list.
    PaintedRowsAccessibility::Button button() const { return buttons().at(m_index); }

    int m_index;
};

class PaintedRowAccessible final : public PaintedPartAccessible
{
public:
    using PaintedPartAccessible::PaintedPartAccessible;

    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override { return int(buttons().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Comparing pointers works because the list hands out the same kept interface for the same
        // row and button. Buttons not asked for before are made on the way.
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Takes screen coordinates, as rect() gives them. Where buttons overlap, the earlier one
        // in the list wins.
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* button = child(i); button && button->rect().contains(x, y))
                return button;
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        if (m_rows->rowName)
            if (const QString name = m_rows->rowName(m_row); !name.isEmpty())
                return name;
        const QModelIndex index = m_view->model()->index(m_row, 0);
        const QString accessible = index.data(Qt::AccessibleTextRole).toString();
        return accessible.isEmpty() ? index.data(Qt::DisplayRole).toString() : accessible;
    }
    QRect rect() const override { return globalRect(rowRect()); }
    QAccessible::Role role() const override
    {
        // The presence of the callback marks an outline; the list picks its own role by the same
        // test, so tree items sit in a tree and list items in a list.
        return m_rows->isExpanded ? QAccessible::TreeItem : QAccessible::ListItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = partState(rowRect());
        if (!isValid())
            return s;
        // With the callback set, the view's selection model is not consulted and the row counts as
        // selectable even while unselected. Without it, a view in NoSelection mode reports neither
        // flag.
        if (m_rows->isSelected) {
            s.selectable = true;
            s.selected = m_rows->isSelected(m_row);
        } else if (const QItemSelectionModel* selection = m_view->selectionModel();
                   selection && m_view->selectionMode() != QAbstractItemView::NoSelection) {
            s.selectable = true;
            s.selected = selection->isRowSelected(m_row, m_view->rootIndex());
        }
        // A row that cannot expand gets none of the three flags. For one that can, expanded and
        // collapsed are always opposites.
        if (const std::optional<bool> expanded = expandedState()) {
            s.expandable = true;
            s.expanded = *expanded;
            s.collapsed = !*expanded;
        }
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        // The names offered here follow the same conditions as doAction(); change both together,
        // or a reader is offered an action that does nothing.
        if (m_rows->pressRow)
            names.append(pressAction());
        if (expandedState() && m_rows->toggleExpanded)
            names.append(toggleAction());
        return names;
    }
    void doAction(const QString& name) override
    {
        if (!isValid())
            return;
        // The conditions are tested again because the row may have changed since the action names
        // were read.
        if (name == pressAction() && m_rows->pressRow)
            m_rows->pressRow(m_row);
        else if (name == toggleAction() && m_rows->toggleExpanded && expandedState())
            m_rows->toggleExpanded(m_row);
    }

private:
    std::optional<bool> expandedState() const
    {
        return m_rows->isExpanded && isValid() ? m_rows->isExpanded(m_row) : std::nullopt;
    }
};

// The view itself: a list whose children are its rows.
class PaintedListAccessible final : public QAccessibleWidget
{
public:
    // The role is read from the callbacks before they are moved away: base classes are initialized
    // before members.
    PaintedListAccessible(QAbstractItemView* view, Rows rows)
        : QAccessibleWidget(view, rows->isExpanded ? QAccessible::Tree : QAccessible::List)
        , m_rows(std::move(rows))
    { }

    ~PaintedListAccessible() override
    {
        // The parts have no QObject whose end would make Qt drop them, so their owner has to
        // delete them by id.
        for (const QAccessible::Id id : std::as_const(m_parts))
            QAccessible::deleteAccessibleInterface(id);
    }

    // The cast holds because the factory makes this interface only for registered objects, and
    // attach() accepts only item views.
    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }

    int childCount() const override
    {
        // The header counts as a child even when hidden: a tree with 3 rows has 4 children, a list
        // with 3 rows has 3.
        return view()->model() ? headerChildren() + view()->model()->rowCount() : 0;
    }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (index < headerChildren())
            return QAccessible::queryAccessibleInterface(treeHeader());
        // In a tree, child 3 is row 2, child 0 being the header.
        return part(index - headerChildren(), -1);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The header is recognized by its object; rows and buttons return null there and so never
        // match it.
        if (headerChildren() > 0 && child && child->object() == treeHeader())
            return 0;
        // Only interfaces already made are searched, which is enough, since a row interface comes
        // from part() in the first place. A kept row beyond the model's present end gives -1.
        for (auto it = m_parts.cbegin(); it != m_parts.cend(); ++it)
            if (it.key().second < 0 && QAccessible::accessibleInterface(it.value()) == child)
                return it.key().first + headerChildren() < childCount() ? it.key().first + headerChildren()
                                                                        : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The view wants viewport coordinates and Qt passes screen ones. A point on no item, such
        // as the space below the last row, gives null.
        const QPoint point = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(point);
        return index.isValid() ? child(headerChildren() + index.row()) : nullptr;
    }

    // The interface of a row (`button` < 0) or of one of its buttons, made once and kept.
    QAccessibleInterface* part(int row, int button) const
    {
        // Rows use -1 as their button number, so row 2 is (2, -1) and its first button is (2, 0).
        const QPair<int, int> key(row, button);
        // The id is looked up again each time instead of trusting a stored pointer; if Qt no
        // longer knows it, a new interface is made and its id replaces the old one.
        if (const auto it = m_parts.constFind(key); it != m_parts.cend())
            if (QAccessibleInterface* existing = QAccessible::accessibleInterface(*it))
                return existing;
        QAccessibleInterface* made = button < 0
            ? static_cast<QAccessibleInterface*>(new PaintedRowAccessible(view(), m_rows, row))
            : new PaintedButtonAccessible(view(), m_rows, row, button);
        m_parts.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

private:
    // A tree view numbers its rows after its header, shown or hidden, in the focus and selection events it
    // sends (a list view does not): its children are numbered alike, the header first, or those events
    // would name the next row, and none at all after the last.
    QHeaderView* treeHeader() const
    {
        const auto* tree = qobject_cast<const QTreeView*>(view());
        return tree ? tree->header() : nullptr;
    }
    int headerChildren() const { return treeHeader() ? 1 : 0; }

    Rows m_rows;
    // Holds ids for rows that have since left the model too; they are reused if the model grows
    // back. Mutable because Qt's const queries fill it.
    mutable QHash<QPair<int, int>, QAccessible::Id> m_parts;
};

PaintedListAccessible* listInterface(QAbstractItemView* view)
{
    // The dynamic cast gives null when the view answers through some other interface, and the
    // parts then report no parent or child.
    return view ? dynamic_cast<PaintedListAccessible*>(QAccessible::queryAccessibleInterface(view)) : nullptr;
}

QAccessibleInterface* PaintedButtonAccessible::parent() const
{
    PaintedListAccessible* list = listInterface(m_view);
    // Goes through the list to get the kept row interface; a new one here would break the pointer
    // comparison in indexOfChild().
    return list ? list->part(m_row, -1) : nullptr;
}

QAccessibleInterface* PaintedRowAccessible::parent() const
{
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

QAccessibleInterface* PaintedRowAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    PaintedListAccessible* list = listInterface(m_view);
    return list ? list->part(m_row, index) : nullptr;
}

QAccessibleInterface* paintedRowsFactory(const QString&, QObject* object)
{
    // Qt offers the factory other objects as well. Null means not ours and lets Qt go on to other
    // factories.
    const auto it = registry().constFind(object);
    if (it == registry().cend())
        return nullptr;
    return new PaintedListAccessible(static_cast<QAbstractItemView*>(object), *it);
}

} // namespace

void PaintedRowsAccessibility::attach(QAbstractItemView* view, PaintedRowsAccessibility rows)
{
    // The static initializer runs on the first call only, so the factory is installed once however
    // many views are attached.
    static const bool installed = [] {
        QAccessible::installFactory(paintedRowsFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Attaching a view again replaces its callbacks here, but a list interface already made keeps
    // those it was built with.
    registry().insert(view, std::make_shared<const PaintedRowsAccessibility>(std::move(rows)));
    // Without this, a later object at the same address would be taken for the view. The pointer
    // serves only as a key, as the view is already being torn down when the signal comes.
    QObject::connect(view, &QObject::destroyed, [view] { registry().remove(view); });
}

} // namespace lumarel

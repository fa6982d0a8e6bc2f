/*
 * Connects a panel widget and its items to Qt's accessibility system. Qt calls the installed
 * factory with an object, and a panel content widget gets a list interface that creates item
 * interfaces on demand and remembers them by item id. An item interface stores no position: each
 * question looks the id up among the widget's current items, so reordering does no harm and a
 * removed item turns invalid. Presses travel back to the widget through its event queue.
 */
#include "dockview/DockContentAccessibility.h"

#include "dockview/DockContentWidget.h"
#include "platform/ShownText.h"

#include <QCoreApplication>
#include <QWidget>

namespace lumarel {

namespace {

// The context must match the one under which the translations are filed; the literals passed in
// serve as lookup keys.
QString stateText(const char* text)
{
    return QCoreApplication::translate("DockContentAccessible", text);
}

// One item of a panel, found again by its id on every question, so that it stays right while the
// panel's items change under it.
class DockItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    DockItemAccessible(DockContentWidget* content, const QUuid& itemID)
        : m_content(content)
        , m_itemID(itemID)
    { }

    // False once the item has left the panel or the widget has been destroyed, since index() gives
    // -1 in both cases.
    bool isValid() const override { return index() >= 0; }
    QObject* object() const override { return nullptr; }
    // The native window handle can be null while the top-level widget has not been created on
    // screen.
    QWindow* window() const override
    {
        return m_content && m_content->window() ? m_content->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return m_content ? QAccessible::queryAccessibleInterface(m_content.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        const int i = index();
        if (i < 0)
            return {};
        const DockItemView& view = m_content->itemView(i);
        switch (t) {
        case QAccessible::Name: {
            const QString title = view.item().title;
            // An untitled item is still announced, by the label its view supplies.
            return title.isEmpty() ? view.labelText() : shownText(title);
        }
        // Both questions get the same answer: an unread page that is also running gives "Web page
        // has changed, Running", and an item with neither state gives an empty string.
        case QAccessible::Description:
        case QAccessible::Value: {
            QStringList states;
            if (view.showsUnreadPageDot())
                states.append(stateText("Web page has changed"));
            if (view.showsRunningScriptBadge() || view.isRunningApplicationItem())
                states.append(stateText("Running"));
            return states.join(QStringLiteral(", "));
        }
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        const int i = index();
        if (i < 0)
            return {};
        // The layout frame is shifted by the cell's current offset so that the reported place
        // follows the drawn one. The result is in screen coordinates, which childAt() relies on.
        const QRectF frame
            = m_content->contentLayout().itemFrames.value(i).translated(m_content->cellOffset(i));
        return QRect(m_content->mapToGlobal(frame.topLeft().toPoint()), frame.size().toSize());
    }
    QAccessible::Role role() const override
    {
        // An item that is gone reports Button here; state() is what marks it invalid.
        const int i = index();
        if (i >= 0 && m_content->itemView(i).item().kind == DockItemKind::separator)
            return QAccessible::Separator;
        return QAccessible::Button;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const int i = index();
        if (i < 0) {
            s.invalid = true;
            return s;
        }
        s.focusable = false;
        s.invisible = !m_content->isVisible();
        s.hotTracked = m_content->itemView(i).isHovering();
        return s;
    }

    // Qt reaches the press action through this call. The cast is needed because the action
    // interface is a second base class, whose address differs from that of the first.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        if (role() == QAccessible::Separator)
            return {};
        return {pressAction()};
    }
    // The role is checked here too, so a separator ignores a press even if a caller skips
    // actionNames().
    void doAction(const QString& name) override
    {
        if (index() < 0 || name != pressAction() || role() == QAccessible::Separator)
            return;
        // Pressed once the call has returned, as Qt's own buttons are: a press that opens a menu runs the
        // menu until it closes, and the screen reader waiting for its answer would hang meanwhile.
        QMetaObject::invokeMethod(
            m_content.data(),
            [content = m_content, id = m_itemID] {
                // The item is looked up again because it may have moved or gone while the call was
                // queued. An index taken earlier could press its neighbour. With the widget as
                // context, the call is dropped if the widget is destroyed first.
                const int i = indexOf(content, id);
                if (i >= 0)
                    content->itemView(i).handlePrimaryClick();
            },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Static, so that the queued press can use it without this interface, which may be deleted
    // before the press runs. Gives -1 for a destroyed widget or an unknown id.
    static int indexOf(const DockContentWidget* content, const QUuid& itemID)
    {
        if (!content)
            return -1;
        for (int i = 0; i < content->itemCount(); ++i)
            if (content->itemView(i).item().id == itemID)
                return i;
        return -1;
    }
    int index() const { return indexOf(m_content, m_itemID); }

    QPointer<DockContentWidget> m_content;
    QUuid m_itemID;
};

// Returning null for other objects lets Qt go on to its other factories.
QAccessibleInterface* dockContentFactory(const QString&, QObject* object)
{
    if (auto* content = dynamic_cast<DockContentWidget*>(object))
        return new DockContentAccessible(content);
    return nullptr;
}

} // namespace

DockContentAccessible::DockContentAccessible(DockContentWidget* widget)
    : QAccessibleWidget(widget, QAccessible::List)
{ }

DockContentWidget* DockContentAccessible::content() const
{
    return static_cast<DockContentWidget*>(widget());
}

int DockContentAccessible::childCount() const
{
    return content()->itemCount();
}

// Reuses the interface registered for the item's id, so a moved item keeps its identity for screen
// readers. If the accessibility cache has since dropped that interface, the stored id finds
// nothing, and a new one is made and replaces it. Registration hands ownership to the cache, so
// nothing here deletes the interface.
QAccessibleInterface* DockContentAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    const QUuid id = content()->itemView(index).item().id;
    const auto it = m_children.constFind(id);
    if (it != m_children.constEnd())
        if (QAccessibleInterface* existing = QAccessible::accessibleInterface(*it))
            return existing;
    auto* item = new DockItemAccessible(content(), id);
    m_children.insert(id, QAccessible::registerAccessibleInterface(item));
    return item;
}

// Comparing pointers works because child() returns the same object for the same item while it
// stays registered. Asking also creates interfaces for the items passed on the way.
int DockContentAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < childCount(); ++i)
        if (this->child(i) == child)
            return i;
    return -1;
}

// Takes screen coordinates, as rect() returns them. The first item whose rectangle holds the point
// wins; a point in a gap gives null.
QAccessibleInterface* DockContentAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* item = child(i);
        if (item && item->rect().contains(x, y))
            return item;
    }
    return nullptr;
}

QString DockContentAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return shownText(content()->rootView().config.name);
    return QAccessibleWidget::text(t);
}

// The local static runs its initialiser on the first call and skips it on later ones, so repeated
// calls are harmless.
void DockContentAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(dockContentFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace lumarel

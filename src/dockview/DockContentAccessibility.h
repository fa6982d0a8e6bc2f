#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QUuid>

namespace lumarel {

class DockContentWidget;

// What screen readers see of a panel: the Mini-Dock as a list whose children are its items, each with
// its title, its state ("Web page has changed", "Running") and a press action that opens it, as a
// click does. Installed once as an accessibility factory.
class DockContentAccessible final : public QAccessibleWidget
{
public:
    explicit DockContentAccessible(DockContentWidget* widget);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;

    DockContentWidget* content() const;

    // Makes every panel content widget answer through this interface.
    static void installFactory();

private:
    // One interface per item id, kept for the life of the program's accessibility cache.
    mutable QHash<QUuid, QAccessible::Id> m_children;
};

} // namespace lumarel

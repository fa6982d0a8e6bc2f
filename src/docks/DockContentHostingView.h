#pragma once

#include "docks/DockContentView.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace lumarel {

// The widget that draws a DockContentView inside a panel. The program hands the panels a factory that
// makes the dock views' full drawing; without one they draw the plain view.
class DockContentHostingView : public QWidget
{
public:
    using Factory = std::function<DockContentHostingView*(const DockContentView& rootView, QWidget* parent)>;

    const DockContentView& rootView() const { return m_rootView; }

    // With `factory` when there is one and it makes a view, else the plain view.
    static DockContentHostingView* make(
        const Factory& factory, const DockContentView& rootView, QWidget* parent);

    // A menu or dialog opened from this view runs its own event loop while the view's handlers are on
    // the stack. Anything the panel does meanwhile (a rebuild, a hide) must not delete the view.
    class ModalScope
    {
    public:
        explicit ModalScope(DockContentHostingView* view)
            : m_view(view)
        {
            if (m_view)
                ++m_view->m_modalDepth;
        }
        ~ModalScope()
        {
            if (m_view && --m_view->m_modalDepth == 0 && m_view->m_releaseWhenModalsEnd)
                m_view->deleteLater();
        }
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;

    private:
        QPointer<DockContentHostingView> m_view;
    };

    bool hasModalRunning() const { return m_modalDepth > 0; }

    // The panel is done with this view: deleted on a later turn of the event loop, or, while a menu or
    // dialog runs from it, once the last one has ended.
    void release()
    {
        hide();
        if (m_modalDepth == 0) {
            deleteLater();
            return;
        }
        m_releaseWhenModalsEnd = true;
        // Out of the panel's window, which may go before the menu ends.
        setParent(nullptr);
    }

protected:
    DockContentHostingView(DockContentView rootView, QWidget* parent)
        : QWidget(parent)
        , m_rootView(std::move(rootView))
    { }

private:
    DockContentView m_rootView;
    int m_modalDepth = 0;
    bool m_releaseWhenModalsEnd = false;
};

} // namespace lumarel

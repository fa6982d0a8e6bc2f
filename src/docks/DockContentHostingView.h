#pragma once

#include "docks/DockContentView.h"

#include <QWidget>

#include <functional>

namespace lumarel {

// The widget that draws a DockContentView inside a panel. The dock views install the factory that
// makes their full drawing at start-up; until then panels draw the plain view.
class DockContentHostingView : public QWidget
{
public:
    using Factory = std::function<DockContentHostingView*(const DockContentView& rootView, QWidget* parent)>;

    const DockContentView& rootView() const { return m_rootView; }

    static DockContentHostingView* make(const DockContentView& rootView, QWidget* parent);
    // Null restores the plain view.
    static void setFactory(Factory factory);

protected:
    DockContentHostingView(DockContentView rootView, QWidget* parent)
        : QWidget(parent)
        , m_rootView(std::move(rootView))
    { }

private:
    DockContentView m_rootView;
};

} // namespace lumarel

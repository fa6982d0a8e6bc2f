#pragma once

#include <QLabel>

namespace lumarel {

class MiniDockControlBindings;

// "Mini-Dock Items: " and the number of top-level items of the Mini-Dock as the store holds it (items inside
// folders are not counted).
class MiniDockItemCountLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MiniDockItemCountLabel(MiniDockControlBindings& bindings, QWidget* parent = nullptr);

    static QString miniDockItemCountText(qsizetype count);
    void refresh();

private:
    MiniDockControlBindings& m_bindings;
};

} // namespace lumarel

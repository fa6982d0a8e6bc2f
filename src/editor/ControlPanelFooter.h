#pragma once

#include <QWidget>

class QPushButton;

namespace lumarel {

// The Control Panel's last row: the logo, "Edit Contents" and "Done" (the default button).
class ControlPanelFooter : public QWidget
{
    Q_OBJECT
public:
    explicit ControlPanelFooter(QWidget* parent = nullptr);

    QPushButton* editContentsButton() const { return m_editContents; }
    QPushButton* doneButton() const { return m_done; }

private:
    QPushButton* m_editContents = nullptr;
    QPushButton* m_done = nullptr;
};

} // namespace lumarel

#pragma once

#include <QFrame>

class QVBoxLayout;

namespace lumarel {

// One section of the Control Panel: the full width, 12 × 8 points of padding, on a faint rounded card.
class ControlPanelCard : public QFrame
{
    Q_OBJECT
public:
    explicit ControlPanelCard(QWidget* parent = nullptr);

    // The card's column (spacing 8).
    QVBoxLayout* column() const { return m_column; }
    // A header: the text in bold at `pixelSize`, then its help button when given.
    QWidget* addHeader(const QString& text, int pixelSize, QWidget* helpButton = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column = nullptr;
};

} // namespace lumarel

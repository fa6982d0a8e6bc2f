#pragma once

#include <QPushButton>

namespace lumarel {

// A green link button: white semibold text on a rounded top-to-bottom green gradient, 24 points high,
// 12 points of room on each side of the title.
class GreenGradientButton : public QPushButton
{
    Q_OBJECT
public:
    explicit GreenGradientButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The label of a green link button for `title`, shown as given (not translated).
GreenGradientButton* makeGreenGradientButtonLabel(const QString& title, QWidget* parent = nullptr);

} // namespace lumarel

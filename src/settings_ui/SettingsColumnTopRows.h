#pragma once

#include <QWidget>

namespace lumarel {

// The top block of a settings column: headline (28), description (20), a faint divider, controls
// (28) and a 2-point bar, at fixed heights so every column's rows line up.
class SettingsColumnTopRows : public QWidget
{
    Q_OBJECT
public:
    SettingsColumnTopRows(
        QWidget* headline, QWidget* description, QWidget* controls, QWidget* parent = nullptr);
};

// A row container without margins for the top rows' slots.
QWidget* makeRow(QWidget* parent, int spacing, const QList<QWidget*>& widgets, bool trailingStretch = true);

} // namespace lumarel

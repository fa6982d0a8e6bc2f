/*
 * Stacks three given widgets and two colored lines into a block of fixed row heights, and builds
 * the horizontal rows that can fill its slots. The layouts make the widgets children of the block
 * or row they are added to.
 */
#include "settings_ui/SettingsColumnTopRows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lumarel {

namespace {

QFrame* line(QWidget* parent, int height, const QColor& color)
{
    // A plain frame draws nothing by itself; the line is its background, so it needs both the auto
    // fill and the Window color.
    auto* frame = new QFrame(parent);
    frame->setFixedHeight(height);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, color);
    frame->setPalette(palette);
    return frame;
}

} // namespace

SettingsColumnTopRows::SettingsColumnTopRows(
    QWidget* headline, QWidget* description, QWidget* controls, QWidget* parent)
    : QWidget(parent)
{
    // All three widgets must be non-null. The rows add up to 79, the four gaps to 32 and the top
    // margin to 4, so 115 in height.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(8);
    headline->setFixedHeight(28);
    description->setFixedHeight(20);
    controls->setFixedHeight(28);
    QFont callout = description->font();
    callout.setPixelSize(12);
    description->setFont(callout);
    layout->addWidget(headline);
    layout->addWidget(description);
    QColor divider = palette().color(QPalette::Mid);
    layout->addWidget(line(this, 1, divider));
    layout->addWidget(controls);
    QColor bar = palette().color(QPalette::PlaceholderText);
    bar.setAlphaF(0.35);
    layout->addWidget(line(this, 2, bar));
}

QWidget* makeRow(QWidget* parent, int spacing, const QList<QWidget*>& widgets, bool trailingStretch)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets) {
        if (widget)
            layout->addWidget(widget);
        else
            layout->addStretch(1); // a null entry is flexible space
    }
    // Takes up the spare width, which keeps the widgets together at the leading edge.
    if (trailingStretch)
        layout->addStretch(1);
    return row;
}

} // namespace lumarel

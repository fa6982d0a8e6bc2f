/*
 * Builds the row of logo and buttons; nothing is connected here, so the owner gives the buttons
 * their effect through the accessors.
 */
#include "editor/ControlPanelFooter.h"

#include "settings_ui/AccessibilityOverrideSheet.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>

namespace lumarel {

ControlPanelFooter::ControlPanelFooter(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new LumarelHorizontalLogoView(this));
    row->addStretch(1);
    m_editContents
        = new QPushButton(QIcon::fromTheme(QStringLiteral("format-indent-more")), tr("Edit Contents"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and with focus this one
    // would take Return from Done.
    m_editContents->setAutoDefault(false);
    row->addWidget(m_editContents);
    m_done = new QPushButton(tr("Done"), this);
    // Return presses it.
    m_done->setDefault(true);
    m_done->setAutoDefault(true);
    row->addWidget(m_done);
}

} // namespace lumarel

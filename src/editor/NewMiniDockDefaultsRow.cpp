#include "editor/NewMiniDockDefaultsRow.h"

#include "editor/MiniDockControlBindings.h"
#include "widgets/SettingsHelpButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumarel {

NewMiniDockDefaultsRow::NewMiniDockDefaultsRow(MiniDockControlBindings& bindings, QWidget* parent)
    : QWidget(parent)
    , m_bindings(bindings)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_button = new QPushButton(tr("Use These Settings as Default for New Mini-Docks"), this);
    m_button->setAutoDefault(false);
    row->addWidget(m_button);
    row->addWidget(new SettingsHelpButton(tr("Default Mini-Dock Settings"),
        tr("Saves this Mini-Dock’s label, accessibility, icon-size, trigger, and auto-hide settings for "
           "Mini-Docks "
           "created later. Existing Mini-Docks and default item contents are not changed."),
        this));
    row->addStretch(1);
    column->addLayout(row);

    m_confirmation = new QLabel(this);
    m_confirmation->setText(QStringLiteral("<span style=\"color:#2f9e44\">✔ %1</span>")
                                .arg(tr("Default settings saved").toHtmlEscaped()));
    m_confirmation->setAccessibleName(tr("Default settings saved"));
    QFont caption = m_confirmation->font();
    caption.setPixelSize(11);
    m_confirmation->setFont(caption);
    m_confirmation->setFixedHeight(18);
    QSizePolicy keepRoom = m_confirmation->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_confirmation->setSizePolicy(keepRoom);
    m_confirmation->hide();
    column->addWidget(m_confirmation);

    connect(m_button, &QPushButton::clicked, this, [this] {
        m_bindings.useAsNewMiniDockDefaults();
        setDidSaveNewMiniDockDefaults(true);
        Q_EMIT defaultsSaved();
    });
}

void NewMiniDockDefaultsRow::setDidSaveNewMiniDockDefaults(bool saved)
{
    m_saved = saved;
    m_confirmation->setVisible(saved);
}

} // namespace lumarel

/*
 * Assembles the Control Panel dialog from its cards, defaults row and footer, which share one set
 * of bindings. When the bindings report a changed dock, refresh() reads it again and updates the
 * title and the cards. A change in the store first makes the bindings reload. Showing the sheet
 * starts the editing preview; hiding or destroying it ends the preview, with m_previewing pairing
 * each end with a start.
 */
#include "editor/ControlPanelSheet.h"

#include "editor/AccessibilityCard.h"
#include "editor/ControlPanelFooter.h"
#include "editor/DisplayAndTimingCard.h"
#include "editor/LiveEditingCard.h"
#include "editor/MiniDockControlBindings.h"
#include "editor/NewMiniDockDefaultsRow.h"
#include "platform/ShownText.h"
#include "store/SettingsStore.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace lumarel {

namespace {
// One line, cut at the tail with an ellipsis; the whole text stays in the accessible name.
class ElidedTitle : public QLabel
{
public:
    using QLabel::QLabel;

    // The full text is kept apart from the label's own, which may be the shortened form, so a
    // label that grows can show more of it again.
    void setFullText(const QString& text)
    {
        m_fullText = text;
        updateElision();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        updateElision();
    }
    // A zero minimum width lets the layout make the label narrower than its text; the height still
    // comes from the label.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    void updateElision()
    {
        const QString elided = fontMetrics().elidedText(m_fullText, Qt::ElideRight, qMax(0, width()));
        // Setting the text asks for a new layout, so an unchanged text is not set again from
        // within a resize.
        if (elided != text())
            setText(elided);
    }

    QString m_fullText;
};

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
} // namespace

// The bindings are held by reference and must outlive the sheet, whose destructor may still call
// them.
ControlPanelSheet::ControlPanelSheet(
    MiniDockControlBindings& bindings, ControlPanelSheetServices services, QWidget* parent)
    : QDialog(parent)
    , m_bindings(bindings)
    , m_services(std::move(services))
{
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* title = new ElidedTitle(this);
    // The title contains a user-chosen name, which must not be read as rich text.
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_title = title;
    layout->addWidget(m_title);
    layout->addWidget(divider(this));

    m_accessibility = new AccessibilityCard(bindings, this);
    m_liveEditing = new LiveEditingCard(bindings, this);
    // Read from m_services, because the parameter was already moved from in the initializer list.
    m_displayAndTiming = new DisplayAndTimingCard(bindings, m_services.visibleHeight, this);
    m_appPairing = new AppPairingCard(bindings, m_services.appPairing, this);
    for (QWidget* card :
        std::initializer_list<QWidget*> {m_accessibility, m_liveEditing, m_displayAndTiming, m_appPairing})
        layout->addWidget(card);
    // Takes up the spare height of the fixed-size sheet, so the cards stay at the top and the last
    // rows at the bottom.
    layout->addStretch(1);
    layout->addWidget(divider(this));
    m_defaults = new NewMiniDockDefaultsRow(bindings, this);
    layout->addWidget(m_defaults);
    m_footer = new ControlPanelFooter(this);
    layout->addWidget(m_footer);

    connect(m_footer->doneButton(), &QPushButton::clicked, this, &QDialog::accept);
    connect(m_footer->editContentsButton(), &QPushButton::clicked, this,
        [this] { m_services.openContentsEditor(); });
    connect(&m_bindings, &MiniDockControlBindings::editableDockChanged, this, &ControlPanelSheet::refresh);
    // The working copy follows the store while the sheet is up (nothing else edits it meanwhile).
    connect(
        &m_bindings.store(), &SettingsStore::settingsChanged, this, [this] { m_bindings.reloadFromStore(); });
    refresh();
}

ControlPanelSheet::~ControlPanelSheet()
{
    // Covers a sheet destroyed while shown: once this destructor has finished, a hide event no
    // longer reaches the override below.
    endPreview();
}

void ControlPanelSheet::refresh()
{
    const QString name = shownText(m_bindings.editableDock().name);
    // The cast holds because the constructor puts an ElidedTitle in m_title.
    static_cast<ElidedTitle*>(m_title)->setFullText(tr("Control Panel: %1").arg(name));
    // A sentence for screen readers instead of the colon.
    m_title->setAccessibleName(tr("Control Panel for %1").arg(name));
    setWindowTitle(tr("Control Panel: %1").arg(name));
    m_accessibility->refresh();
    m_liveEditing->refresh();
    m_displayAndTiming->refresh();
    m_appPairing->refresh();
}

bool ControlPanelSheet::didSaveNewMiniDockDefaults() const
{
    return m_defaults->didSaveNewMiniDockDefaults();
}

void ControlPanelSheet::setDidSaveNewMiniDockDefaults(bool saved)
{
    m_defaults->setDidSaveNewMiniDockDefaults(saved);
}

void ControlPanelSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimised window, and
    // leave the preview as it is.
    if (event->spontaneous())
        return;
    m_previewing = true;
    m_bindings.updateEditingPreview();
}

void ControlPanelSheet::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        endPreview();
}

void ControlPanelSheet::endPreview()
{
    // Reached from both hideEvent and the destructor; the flag makes a second call, or one for a
    // sheet that was not shown, do nothing.
    if (!m_previewing)
        return;
    m_previewing = false;
    m_bindings.endEditingPreview();
}

} // namespace lumarel

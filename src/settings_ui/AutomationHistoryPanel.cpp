/*
 * Lets the user pick one recorded automation history, read it, and copy or clear it alone or
 * together with the others. The chosen kind in m_selected drives everything: changing it rebuilds
 * the menu, whose wording names the kind, and reloads the text. AppleScript text comes from the
 * command history object, the other two from the defaults through AutomationHistoryService.
 * Clearing flushes the AppleScript history first, then erases, then reloads the view from the top.
 */
#include "settings_ui/AutomationHistoryPanel.h"

#include "launcher/AppleScriptCommandHistory.h"
#include "launcher/AutomationHistoryService.h"
#include "widgets/MenuButton.h"
#include "widgets/SettingsHelpButton.h"
#include "widgets/StoringControls.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumarel {

AutomationHistoryPanel::AutomationHistoryPanel(
    UserDefaults& defaults, AppleScriptCommandHistory& appleScriptHistory, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_appleScriptHistory(appleScriptHistory)
{
    setAccessibleName(tr("Automation History"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* title = new QLabel(tr("Automation History"), this);
    QFont font = title->font();
    font.setPixelSize(15);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);

    // A segmented picker: one checkable button per kind.
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(6);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_picker = new QButtonGroup(this);
    m_picker->setExclusive(true);
    for (const AutomationHistoryKind kind : allAutomationHistoryKinds()) {
        auto* segment = new QToolButton(this);
        segment->setText(displayName(kind));
        segment->setAccessibleName(displayName(kind));
        segment->setCheckable(true);
        // The initial check mark follows the default of m_selected, so picker and text agree from
        // the start.
        segment->setChecked(kind == m_selected);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The enum value serves as the button id, which lets the kind be cast back from an id and
        // its segment be looked up later.
        m_picker->addButton(segment, int(kind));
        segments->addWidget(segment);
    }
    // The binding gets the stored kind to read and the setter to call, so a choice in the picker
    // takes the same route as one made in code.
    bindStoringButtonGroup(
        m_picker, [this] { return int(m_selected); },
        [this](int id) { setSelectedAutomationHistory(AutomationHistoryKind(id)); });
    pickerRow->addLayout(segments);
    pickerRow->addWidget(new SettingsHelpButton(tr("Automation History Type"),
        tr("Selects which recorded automation history is displayed: AppleScript, Automator, or Shell "
           "Script."),
        this));
    pickerRow->addStretch(1);
    layout->addLayout(pickerRow);

    auto* menuRow = new QHBoxLayout;
    menuRow->setSpacing(6);
    auto* menuButton = new MenuButton(QString(), nullptr, this);
    m_menuButton = menuButton;
    m_menuButton->setAutoRaise(true);
    m_menu = menuButton->popupMenu();
    menuRow->addWidget(m_menuButton);
    menuRow->addWidget(new SettingsHelpButton(tr("Automation History Menu"),
        tr("Copies or clears the selected automation history, or copies or clears every available "
           "automation history."),
        this));
    menuRow->addStretch(1);
    layout->addLayout(menuRow);

    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setAccessibleName(tr("Automation History"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    m_text->setFont(mono);
    m_text->setMinimumHeight(120);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->document()->setDocumentMargin(10);
    m_text->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid rgba(255, 255, 255, 20); border-radius: 10px; }"));
    layout->addWidget(m_text, 1);

    // Both calls use widgets created above, the menu button, its menu and the text view, so they
    // have to stay last.
    rebuildMenu();
    refresh();
}

// Kinds without entries yield a readable message instead of an empty string. The copy actions use
// this method too, so copying an empty history puts that message on the clipboard.
QString AutomationHistoryPanel::historyText(AutomationHistoryKind kind) const
{
    switch (kind) {
    case AutomationHistoryKind::appleScript: {
        const QString text = m_appleScriptHistory.historySummaryText();
        return text.isEmpty() ? tr("No AppleScript commands recorded.") : text;
    }
    case AutomationHistoryKind::automator:
        return AutomationHistoryService::historyText(m_defaults,
            AutomationHistoryService::automatorHistoryKey, tr("No Automator workflow runs recorded."));
    case AutomationHistoryKind::shellScript:
        break;
    }
    // Shell scripts are handled after the switch, so every path returns a value.
    return AutomationHistoryService::historyText(
        m_defaults, AutomationHistoryService::shellScriptHistoryKey, tr("No Shell Script runs recorded."));
}

void AutomationHistoryPanel::setSelectedAutomationHistory(AutomationHistoryKind kind)
{
    m_selected = kind;
    // The button is null for a kind that has no segment. In the exclusive group, checking one
    // segment unchecks the previous one.
    if (QAbstractButton* segment = m_picker->button(int(kind)))
        segment->setChecked(true);
    rebuildMenu();
    refresh();
}

// Button text, accessible names and the first two actions contain the name of the selected kind,
// so this has to run after each change of m_selected.
void AutomationHistoryPanel::rebuildMenu()
{
    const QString name = displayName(m_selected);
    m_menuButton->setText(name + tr(" History"));
    m_menuButton->setAccessibleName(m_menuButton->text());
    m_menu->setAccessibleName(m_menuButton->text());
    // Clearing deletes the actions the menu owns, so repeated rebuilds don't pile up entries.
    m_menu->clear();
    m_menu->addAction(
        tr("Copy ") + name + tr(" History"), this, &AutomationHistoryPanel::copySelectedAutomationHistory);
    m_menu->addAction(
        tr("Clear ") + name + tr(" History"), this, &AutomationHistoryPanel::clearSelectedAutomationHistory);
    m_menu->addSeparator();
    m_menu->addAction(tr("Copy All Histories"), this, &AutomationHistoryPanel::copyAllAutomationHistories);
    m_menu->addAction(tr("Clear All Histories"), this, &AutomationHistoryPanel::clearAllAutomationHistories);
}

// The text is replaced only when it differs, because setPlainText would drop the reader's
// selection and scroll position even for identical content.
void AutomationHistoryPanel::refresh()
{
    const QString text = historyText(m_selected);
    if (m_text->toPlainText() != text)
        m_text->setPlainText(text);
}

// Used after clearing. Unlike refresh() it sets the text unconditionally and returns to the top,
// and it changes the id that appleScriptHistoryRefreshID() exposes.
void AutomationHistoryPanel::renewRefreshID()
{
    m_refreshID = QUuid::createUuid();
    m_text->setPlainText(historyText(m_selected));
    m_text->verticalScrollBar()->setValue(0);
}

// Nothing signals new entries to this panel, so runs recorded while it was hidden are picked up
// when it is shown.
void AutomationHistoryPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void AutomationHistoryPanel::copySelectedAutomationHistory()
{
    // Reads the history afresh, so the clipboard can hold entries newer than the text on display.
    QGuiApplication::clipboard()->setText(historyText(m_selected));
}

void AutomationHistoryPanel::clearSelectedAutomationHistory()
{
    // Entries still held back would otherwise be written over the cleared history.
    m_appleScriptHistory.flushHistory();
    AutomationHistoryService::clearHistory(m_defaults, m_selected);
    renewRefreshID();
}

void AutomationHistoryPanel::copyAllAutomationHistories()
{
    // The same sections as the service writes, with this panel's AppleScript history.
    QStringList sections;
    for (const AutomationHistoryKind kind : allAutomationHistoryKinds()) {
        const QString heading = displayName(kind) + QStringLiteral(" History");
        // The underline is as long as its heading: "Automator History" has 17 characters and gets
        // 17 dashes. Sections are later joined with one blank line between them.
        sections.append(heading + QLatin1Char('\n') + QString(heading.size(), QLatin1Char('-'))
            + QLatin1Char('\n') + historyText(kind));
    }
    QGuiApplication::clipboard()->setText(sections.join(QStringLiteral("\n\n")));
}

void AutomationHistoryPanel::clearAllAutomationHistories()
{
    // As when clearing one history, pending AppleScript entries have to be written before the
    // erase, not after it.
    m_appleScriptHistory.flushHistory();
    AutomationHistoryService::clearHistories(m_defaults, allAutomationHistoryKinds());
    renewRefreshID();
}

} // namespace lumarel

/*
 * Builds a modal dialog that edits a shared set of script fields and can start a test run of them.
 * Changes typed into a control are written to the fields at once, then only the parts computed
 * from them are redrawn. Changes made in code, such as a template or an inserted command, go the
 * other way: they set the fields first, then refill the controls from them while m_updating mutes
 * the controls' own handlers. Both paths end in refreshDerived and the fieldsChanged signal. A
 * test run copies the fields into a configuration, but its completion handler keeps the shared
 * fields and not the dialog, so the dialog may be gone by then.
 */
#include "shell/ShellScriptEditorView.h"

#include "launcher/AutomationHistoryService.h"
#include "launcher/ShellScriptHelpers.h"
#include "launcher/ShellScriptRunner.h"
#include "launcher/SymbolImages.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/RequiredService.h"
#include "shell/ShellIconOptions.h"
#include "shell/ShellScriptInterpreters.h"
#include "shell/ShellScriptRunWindowController.h"
#include "shell/ShellScriptRunnerService.h"
#include "widgets/EditorHeadings.h"
#include "widgets/MenuButton.h"
#include "widgets/StoringControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumarel {

namespace {

// The order here is also the order of the menu rows. buildLayout adds the items from this list,
// the activated handler turns a row back into a value, and refreshFromFields turns a value into a
// row, so python3 is row 3 in all three. A value absent from the list would give -1 and leave the
// menu blank.
const QList<ShellScriptInterpreter> interpreters = {ShellScriptInterpreter::bash, ShellScriptInterpreter::zsh,
    ShellScriptInterpreter::sh, ShellScriptInterpreter::python3, ShellScriptInterpreter::ruby};
// Tied to the rows of the input menu in the same way: fixedValues is row 4.
const QList<ShellScriptInputMode> inputModes
    = {ShellScriptInputMode::none, ShellScriptInputMode::prompt, ShellScriptInputMode::finderSelection,
        ShellScriptInputMode::clipboardText, ShellScriptInputMode::fixedValues};

QColor accentColor(const QWidget* widget)
{
    return widget->palette().color(QPalette::Highlight);
}

// Renders at the widget's own pixel ratio, so the result fits the screen the widget is on at the
// time of the call.
QPixmap symbolPixmap(const QString& name, qreal size, const QColor& color, const QWidget* widget)
{
    QPixmap pixmap = SymbolImages::pixmap(name, QSizeF(size, size), color, widget->devicePixelRatioF());
    // The name may be free text from the custom icon field, half typed for instance, so a name
    // that yields no picture falls back to the terminal symbol.
    if (pixmap.isNull())
        pixmap = SymbolImages::pixmap(
            QStringLiteral("terminal"), QSizeF(size, size), color, widget->devicePixelRatioF());
    return pixmap;
}

// For buttons and menu rows. Unlike symbolPixmap it has no fallback picture and asks for a fixed
// ratio of 2.
QIcon symbolIcon(const QString& name, const QWidget* widget)
{
    return QIcon(
        SymbolImages::pixmap(name, QSizeF(16, 16), widget->palette().color(QPalette::ButtonText), 2));
}

// Gives a text field a height range in place of a fixed height: from `lines` lines up to three
// more, plus 12 pixels. With a line spacing of 16 and one line that is 28 to 76 pixels.
QPlainTextEdit* growingField(QWidget* parent, int lines)
{
    auto* field = new QPlainTextEdit(parent);
    // Tab moves on to the next control, as in the single-line fields, and types no tab character.
    field->setTabChangesFocus(true);
    const int lineHeight = field->fontMetrics().lineSpacing();
    field->setMinimumHeight(lineHeight * lines + 12);
    field->setMaximumHeight(lineHeight * (lines + 3) + 12);
    return field;
}

// setPlainText sends the cursor back to the start and drops the undo history, so it is called only
// when the text really differs. Text the user has just typed is already equal to the field's value
// and is left alone.
void setPlainTextKeepingCursor(QPlainTextEdit* field, const QString& text)
{
    if (field->toPlainText() != text)
        field->setPlainText(text);
}

} // namespace

// The methods below use these services without testing them first, so the constructor runs this
// check before it creates a single control.
void checkShellScriptEditorServices(const ShellScriptEditorServices& services, const char* owner)
{
    requireService(services.runner, owner, "shell runner");
    requireService(services.windows, owner, "output window");
    requireService(services.alerts, owner, "alert");
    requireService(services.userDefaults, owner, "user defaults");
    requireService(services.clock, owner, "clock");
    // The folder chooser is a callable and not a pointer, so its address stands in for it, and an
    // empty one is passed on as null.
    requireService(services.chooseFolder ? &services.chooseFolder : nullptr, owner, "folder chooser");
}

// Null `fields` are replaced by a fresh set, so m_fields can be dereferenced everywhere without a
// test; the edits then live only as long as something holds that set.
ShellScriptEditorView::ShellScriptEditorView(std::shared_ptr<ShellScriptEditorFields> fields,
    ShellScriptEditorServices services, std::function<void()> onSave, QWidget* parent)
    : QDialog(parent)
    , m_fields(fields ? std::move(fields) : std::make_shared<ShellScriptEditorFields>())
    , m_services(std::move(services))
    , m_onSave(std::move(onSave))
{
    // Checks the member, because the parameter has already been moved from.
    checkShellScriptEditorServices(m_services, "The shell script editor");
    setWindowTitle(tr("Shell Script Editor"));
    setMinimumSize(760, 680);
    buildLayout();
    // Must come after buildLayout and before refreshFromFields: the latter ends in refreshDerived,
    // which reads m_usesCustomIcon to pick the icon row and to show or hide the name field.
    refreshUsesCustomIcon();
    refreshFromFields();
}

ShellScriptEditorView::~ShellScriptEditorView() = default;

void ShellScriptEditorView::present()
{
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    // Returns at once and does not wait for an answer. The outcome reaches the caller through
    // onSave and the dialog's own signals.
    open();
}

// Creates and connects the controls but leaves most of them without values; refreshFromFields
// fills them in afterwards. The handlers read m_fields when they fire, not now.
void ShellScriptEditorView::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    m_headerIcon = new QLabel(this);
    header->addWidget(m_headerIcon);
    const QFont caption = editorCaptionFont(this);
    header->addLayout(
        makeEditorHeadings(this, tr("Shell Script Editor"), tr("Create and test shell script dock items.")));
    header->addStretch(1);
    layout->addLayout(header);

    auto* templateButton = new MenuButton(tr("Apply Template"), buildTemplateMenu(), this);
    templateButton->setIcon(symbolIcon(QStringLiteral("doc.badge.plus"), this));
    templateButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(templateButton, 0, Qt::AlignLeft);

    // Kept as a member because refreshDerived shows and hides the arguments row through it.
    m_form = new QFormLayout;
    m_titleField = new QLineEdit(this);
    m_form->addRow(tr("Title"), m_titleField);

    auto* iconBlock = new QVBoxLayout;
    iconBlock->setSpacing(6);
    auto* iconRow = new QHBoxLayout;
    m_iconMenu = new QComboBox(this);
    m_iconMenu->setAccessibleName(tr("Icon"));
    // The symbol name is stored as the row's data. chooseIcon receives it from there, and
    // refreshDerived finds the row again by it, whatever language the label is in.
    for (const ShellIconOption& option : shellIconOptions())
        m_iconMenu->addItem(symbolIcon(option.symbolName, this), option.label, option.symbolName);
    m_iconMenu->insertSeparator(m_iconMenu->count());
    // Carries a tag in place of a symbol name, which is how chooseIcon tells this row from a real
    // icon.
    m_iconMenu->addItem(tr("Other…"), customShellIconTag);
    iconRow->addWidget(m_iconMenu);
    m_iconPreview = new QLabel(this);
    m_iconPreview->setFixedWidth(24);
    iconRow->addWidget(m_iconPreview);
    iconRow->addStretch(1);
    iconBlock->addLayout(iconRow);
    m_customIconField = new QLineEdit(this);
    m_customIconField->setPlaceholderText(tr("SF Symbol Name"));
    m_customIconField->setAccessibleName(tr("SF Symbol Name"));
    iconBlock->addWidget(m_customIconField);
    m_form->addRow(tr("Icon"), iconBlock);
    // A combo box's accessible name is its value; screen readers name it from its label.
    if (auto* iconLabel = qobject_cast<QLabel*>(m_form->labelForField(iconBlock)))
        iconLabel->setBuddy(m_iconMenu);

    m_descriptionField = growingField(this, 1);
    m_form->addRow(tr("Description"), m_descriptionField);

    m_interpreterMenu = new QComboBox(this);
    for (const ShellScriptInterpreter interpreter : interpreters)
        m_interpreterMenu->addItem(interpreterDisplayName(interpreter));
    m_form->addRow(tr("Interpreter"), m_interpreterMenu);

    m_inputMenu = new QComboBox(this);
    for (const ShellScriptInputMode mode : inputModes)
        m_inputMenu->addItem(shellInputModeDisplayName(mode));
    m_form->addRow(tr("Input"), m_inputMenu);

    m_argumentsField = growingField(this, 1);
    m_form->addRow(tr("Arguments"), m_argumentsField);

    auto* directoryRow = new QHBoxLayout;
    m_workingDirectoryField = new QLineEdit(this);
    m_workingDirectoryField->setAccessibleName(tr("Working Directory"));
    auto* chooseButton = new QPushButton(tr("Choose…"), this);
    directoryRow->addWidget(m_workingDirectoryField, 1);
    directoryRow->addWidget(chooseButton);
    m_form->addRow(tr("Working Directory"), directoryRow);

    m_environmentField = growingField(this, 1);
    m_form->addRow(tr("Environment"), m_environmentField);

    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(0);
    m_directButton = new QPushButton(tr("Direct Script"), this);
    m_terminalButton = new QPushButton(tr("Terminal Draft"), this);
    auto* modeGroup = new QButtonGroup(this);
    for (QPushButton* button : {m_directButton, m_terminalButton}) {
        button->setCheckable(true);
        // Ids by run mode: 1 runs in the terminal.
        modeGroup->addButton(button, button == m_terminalButton ? 1 : 0);
        modeRow->addWidget(button);
    }
    bindStoringButtonGroup(
        modeGroup, [this] { return m_fields->runInTerminal ? 1 : 0; },
        [this](int id) {
            m_fields->runInTerminal = id == 1;
            fieldsEdited();
        });
    modeRow->addStretch(1);
    m_form->addRow(tr("Run Mode"), modeRow);

    m_confirmToggle = new QCheckBox(tr("Confirm before running"), this);
    m_form->addRow(QString(), m_confirmToggle);

    // Starts empty. refreshDerived fills this block with the script's warnings and hides it when
    // there are none.
    m_warningsBlock = new QWidget(this);
    m_warningsLayout = new QVBoxLayout(m_warningsBlock);
    m_warningsLayout->setContentsMargins(0, 0, 0, 0);
    m_warningsLayout->setSpacing(4);
    m_form->addRow(QString(), m_warningsBlock);
    layout->addLayout(m_form);

    // Has neither a title nor entries yet: the title names the interpreter and is set by
    // refreshDerived, and the entries are made when the menu opens.
    m_insertButton = new MenuButton(QString(), nullptr, this);
    m_insertButton->setIcon(symbolIcon(QStringLiteral("chevron.left.forwardslash.chevron.right"), this));
    m_insertButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QMenu* insertMenu = m_insertButton->popupMenu();
    // Rebuilt each time it opens: the recent commands may have changed.
    connect(insertMenu, &QMenu::aboutToShow, this, [this, insertMenu] { populateInsertMenu(insertMenu); });
    layout->addWidget(m_insertButton, 0, Qt::AlignLeft);

    m_scriptEditor = new QPlainTextEdit(this);
    m_scriptEditor->setAccessibleName(tr("Script"));
    m_scriptEditor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_scriptEditor->setMinimumHeight(190);
    // Script lines stay on one row each, so a wrapped line cannot be mistaken for two commands.
    m_scriptEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_scriptEditor, 1);

    m_runResultLabel = new QLabel(this);
    m_runResultLabel->setFont(caption);
    m_runResultLabel->setForegroundRole(QPalette::PlaceholderText);
    // The text can be an error message from the runner, and plain format shows characters such as
    // < and & as they are.
    m_runResultLabel->setTextFormat(Qt::PlainText);
    m_runResultLabel->hide();
    layout->addWidget(m_runResultLabel);

    auto* buttons = new QHBoxLayout;
    auto* runButton = new QPushButton(symbolIcon(QStringLiteral("play"), this), tr("Run Test"), this);
    auto* cancelButton = new QPushButton(tr("Cancel"), this);
    auto* saveButton = new QPushButton(tr("Save"), this);
    // Buttons in a dialog start out as auto-default, which would let Return in a single-line field
    // press one of these three.
    for (QPushButton* button : {runButton, cancelButton, saveButton})
        button->setAutoDefault(false);
    buttons->addWidget(runButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(saveButton);
    layout->addLayout(buttons);

    bindStoringTextField(
        m_titleField, [this] { return m_fields->itemName; },
        [this](const QString& text) {
            m_fields->itemName = text;
            fieldsEdited();
        });
    // The activated signal fires only when the user picks a row. refreshDerived can therefore call
    // setCurrentIndex without ending up in chooseIcon again; the interpreter and input menus rely
    // on the same thing.
    connect(m_iconMenu, &QComboBox::activated, this,
        [this](int index) { chooseIcon(m_iconMenu->itemData(index).toString()); });
    // Typing here leaves m_usesCustomIcon as it is, so the field does not vanish under the cursor
    // when the typed name happens to match a listed icon.
    bindStoringTextField(
        m_customIconField, [this] { return m_fields->iconName; },
        [this](const QString& text) {
            m_fields->iconName = text;
            fieldsEdited();
        });
    // textChanged also fires when the program sets the text. Without the m_updating test,
    // refreshFromFields would store the value again and emit fieldsChanged while other controls
    // still show old values.
    connect(m_descriptionField, &QPlainTextEdit::textChanged, this, [this] {
        if (m_updating)
            return;
        m_fields->scriptDescription = m_descriptionField->toPlainText();
        fieldsEdited();
    });
    connect(m_interpreterMenu, &QComboBox::activated, this,
        [this](int index) { setInterpreter(interpreters.value(index)); });
    connect(m_inputMenu, &QComboBox::activated, this,
        [this](int index) { setInputMode(inputModes.value(index)); });
    connect(m_argumentsField, &QPlainTextEdit::textChanged, this, [this] {
        if (m_updating)
            return;
        m_fields->fixedArguments = m_argumentsField->toPlainText();
        fieldsEdited();
    });
    bindStoringTextField(
        m_workingDirectoryField, [this] { return m_fields->workingDirectory; },
        [this](const QString& text) {
            m_fields->workingDirectory = text;
            fieldsEdited();
        });
    connect(chooseButton, &QPushButton::clicked, this, &ShellScriptEditorView::chooseWorkingDirectory);
    connect(m_environmentField, &QPlainTextEdit::textChanged, this, [this] {
        if (m_updating)
            return;
        m_fields->environmentText = m_environmentField->toPlainText();
        fieldsEdited();
    });
    // toggled fires for setChecked too, unlike activated on the menus, so it needs the same guard
    // as the text fields.
    connect(m_confirmToggle, &QCheckBox::toggled, this, [this](bool on) {
        if (m_updating)
            return;
        m_fields->requiresConfirmation = on;
        fieldsEdited();
    });
    connect(m_scriptEditor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_updating)
            return;
        m_fields->scriptSource = m_scriptEditor->toPlainText();
        fieldsEdited();
    });
    connect(runButton, &QPushButton::clicked, this, &ShellScriptEditorView::runTest);
    // Closes the dialog without undoing anything here: the edits are in the shared fields already,
    // and what becomes of them is up to their owner.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, [this] {
        // Runs before accept, so the handler sees the final fields while the dialog is still open.
        if (m_onSave)
            m_onSave();
        accept();
    });
}

// The last step after a control has stored its own value. That control already shows the new
// value, so only the computed parts are refreshed, and they are up to date before listeners hear
// of the change.
void ShellScriptEditorView::fieldsEdited()
{
    refreshDerived();
    Q_EMIT fieldsChanged();
}

// Copies the fields into the controls. Call it after changing m_fields in code; it emits no
// fieldsChanged itself, so callers do that afterwards.
void ShellScriptEditorView::refreshFromFields()
{
    // Mutes the handlers that test this flag until all controls agree with the fields. An early
    // return before it is cleared would make them ignore the user's typing from then on.
    m_updating = true;
    const ShellScriptEditorFields& f = *m_fields;
    // setText moves the cursor to the end, so an equal text is not set again; the other line
    // fields follow suit.
    if (m_titleField->text() != f.itemName)
        m_titleField->setText(f.itemName);
    if (m_customIconField->text() != f.iconName)
        m_customIconField->setText(f.iconName);
    setPlainTextKeepingCursor(m_descriptionField, f.scriptDescription);
    m_interpreterMenu->setCurrentIndex(int(interpreters.indexOf(f.interpreter)));
    m_inputMenu->setCurrentIndex(int(inputModes.indexOf(f.inputMode)));
    setPlainTextKeepingCursor(m_argumentsField, f.fixedArguments);
    if (m_workingDirectoryField->text() != f.workingDirectory)
        m_workingDirectoryField->setText(f.workingDirectory);
    setPlainTextKeepingCursor(m_environmentField, f.environmentText);
    // The two buttons form an exclusive group, which refuses to uncheck its checked button
    // directly. Setting both works in either direction, because checking one unchecks the other.
    m_directButton->setChecked(!f.runInTerminal);
    m_terminalButton->setChecked(f.runInTerminal);
    m_confirmToggle->setChecked(f.requiresConfirmation);
    setPlainTextKeepingCursor(m_scriptEditor, f.scriptSource);
    m_updating = false;
    refreshDerived();
}

// Updates what follows from the fields, m_usesCustomIcon and m_runResultText, and never writes to
// the fields. It runs after each edit, so it has to stay cheap.
void ShellScriptEditorView::refreshDerived()
{
    const ShellScriptEditorFields& f = *m_fields;
    // An empty icon name is shown as the interpreter's default, but the field itself stays empty.
    const QString shownIcon = f.iconName.isEmpty() ? defaultShellIconName(f.interpreter) : f.iconName;
    m_headerIcon->setPixmap(symbolPixmap(shownIcon, 30, accentColor(this), this));
    m_iconPreview->setPixmap(symbolPixmap(shownIcon, 20, accentColor(this), this));

    // In custom mode the menu stays on its last row even if the typed name is a listed one.
    // Otherwise the name is looked up, and one the menu lacks gives -1, which leaves no row
    // chosen.
    const int iconIndex
        = m_usesCustomIcon ? m_iconMenu->findData(customShellIconTag) : m_iconMenu->findData(f.iconName);
    m_iconMenu->setCurrentIndex(iconIndex);
    m_customIconField->setVisible(m_usesCustomIcon);
    // Hiding the row keeps its text, so the arguments are back when the user returns to fixed
    // values.
    m_form->setRowVisible(m_argumentsField, f.inputMode == ShellScriptInputMode::fixedValues);

    const QStringList warnings = ShellScriptRunnerService::riskWarnings(f.scriptSource);
    // Script edits land here on each keystroke, so the labels are built anew only when the list of
    // warnings has changed.
    if (warnings != m_shownWarnings) {
        m_shownWarnings = warnings;
        while (QLayoutItem* item = m_warningsLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!warnings.isEmpty()) {
            auto* title = new QLabel(m_warningsBlock);
            const QColor orange(0xf0, 0x8c, 0x00);
            title->setText(tr("Confirmation will be required"));
            QPalette orangePalette = title->palette();
            orangePalette.setColor(QPalette::WindowText, orange);
            title->setPalette(orangePalette);
            auto* row = new QHBoxLayout;
            auto* icon = new QLabel(m_warningsBlock);
            icon->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle"), 12, orange, this));
            row->addWidget(icon);
            row->addWidget(title);
            row->addStretch(1);
            m_warningsLayout->addLayout(row);
            for (const QString& warning : warnings) {
                auto* label = new QLabel(warning, m_warningsBlock);
                label->setForegroundRole(QPalette::PlaceholderText);
                m_warningsLayout->addWidget(label);
            }
        }
    }
    m_warningsBlock->setVisible(!warnings.isEmpty());
    m_insertButton->setText(insertMenuTitle());
    m_insertButton->popupMenu()->setAccessibleName(insertMenuTitle());
    m_runResultLabel->setText(m_runResultText);
    m_runResultLabel->setVisible(!m_runResultText.isEmpty());
}

// Derives the mode from the name alone. That suits a freshly loaded name but not later edits,
// since a user who picked the last row may well type a listed name; hence the separate flag.
void ShellScriptEditorView::refreshUsesCustomIcon()
{
    m_usesCustomIcon = !isListedShellIcon(m_fields->iconName);
}

// Lets the icon follow the interpreter as long as the present one is a default. An icon that is
// not a default counts as deliberately chosen and is kept. Call it after the new interpreter is
// stored, because it reads it from the fields.
void ShellScriptEditorView::adoptInterpreterDefaultIcon()
{
    if (!isDefaultShellIconName(m_fields->iconName))
        return;
    m_fields->iconName = defaultShellIconName(m_fields->interpreter);
    m_usesCustomIcon = false;
}

void ShellScriptEditorView::chooseIcon(const QString& value)
{
    // Choosing the last row leaves iconName untouched, so the name field opens with the current
    // symbol in it, ready to be changed.
    if (value == customShellIconTag) {
        m_usesCustomIcon = true;
    } else {
        m_usesCustomIcon = false;
        m_fields->iconName = value;
    }
    refreshFromFields();
    Q_EMIT fieldsChanged();
}

void ShellScriptEditorView::setInterpreter(ShellScriptInterpreter interpreter)
{
    // Picking the interpreter already chosen changes nothing, the icon included.
    if (m_fields->interpreter == interpreter)
        return;
    m_fields->interpreter = interpreter;
    adoptInterpreterDefaultIcon();
    refreshFromFields();
    Q_EMIT fieldsChanged();
}

// The full refresh also shows the arguments row for fixedValues and hides it for the other modes.
void ShellScriptEditorView::setInputMode(ShellScriptInputMode mode)
{
    m_fields->inputMode = mode;
    refreshFromFields();
    Q_EMIT fieldsChanged();
}

// Overwrites all eleven fields, the script included, without asking.
void ShellScriptEditorView::applyShellScriptTemplate(const ShellScriptTemplate& scriptTemplate)
{
    ShellScriptEditorFields& f = *m_fields;
    // Taken before the fields are overwritten, to tell below whether the template changes the
    // interpreter.
    const ShellScriptInterpreter previous = f.interpreter;
    f.itemName = scriptTemplate.title;
    f.scriptDescription = scriptTemplate.description;
    f.interpreter = scriptTemplate.interpreter;
    f.inputMode = scriptTemplate.inputMode;
    f.fixedArguments = scriptTemplate.fixedArguments;
    f.workingDirectory = scriptTemplate.workingDirectory;
    f.environmentText = scriptTemplate.environment;
    f.runInTerminal = scriptTemplate.runInTerminal;
    f.requiresConfirmation = scriptTemplate.requiresConfirmation;
    f.iconName = scriptTemplate.iconName;
    f.scriptSource = scriptTemplate.source;
    // Has to be set before the call below, which returns early for an icon that is not a default
    // and then leaves this flag as it stands.
    m_usesCustomIcon = !isListedShellIcon(f.iconName);
    // When going from bash to python3, for example, a template whose icon is one of the defaults
    // gets the python3 default, while a template with an icon of its own keeps it.
    if (f.interpreter != previous)
        adoptInterpreterDefaultIcon();
    refreshFromFields();
    Q_EMIT fieldsChanged();
}

// Adds the command at the end of the script, not at the cursor, and on a line of its own: both
// "ls" and "ls" with a line break become "ls", line break, "pwd" when "pwd" is inserted. A script
// of nothing but white space is replaced.
void ShellScriptEditorView::insertShellCommand(const QString& command)
{
    // Recorded on insertion, whether or not the script is ever run; it turns up under the recent
    // commands the next time the menu opens.
    recordRecentShellCommand(*m_services.userDefaults, command);
    QString& source = m_fields->scriptSource;
    if (source.trimmed().isEmpty())
        source = command;
    else if (source.endsWith(QLatin1Char('\n')))
        source += command;
    else
        source += QLatin1Char('\n') + command;
    refreshFromFields();
    Q_EMIT fieldsChanged();
}

void ShellScriptEditorView::chooseWorkingDirectory()
{
    // The answer comes through a callback, possibly after the dialog has been destroyed, so the
    // callback holds a QPointer and tests it. No value means no folder was chosen, and the old
    // directory stays.
    m_services.chooseFolder(this, m_fields->workingDirectory,
        [self = QPointer<ShellScriptEditorView>(this)](std::optional<QString> chosen) {
            if (!self || !chosen)
                return;
            self->m_fields->workingDirectory = *chosen;
            self->refreshFromFields();
            Q_EMIT self->fieldsChanged();
        });
}

QString ShellScriptEditorView::iconMenuValue() const
{
    return m_iconMenu->currentIndex() >= 0 ? m_iconMenu->currentData().toString() : QString();
}

bool ShellScriptEditorView::isCustomIconFieldVisible() const
{
    // Asks isHidden and not isVisible, because isVisible is also false while the dialog itself is
    // not on screen. This answer is right before present() as well.
    return !m_customIconField->isHidden();
}

bool ShellScriptEditorView::isArgumentsFieldVisible() const
{
    return m_form->isRowVisible(m_argumentsField);
}

QStringList ShellScriptEditorView::shownWarnings() const
{
    // m_shownWarnings is the list the labels were last built from, so this reports what is
    // displayed without running the check again.
    return m_warningsBlock->isHidden() ? QStringList() : m_shownWarnings;
}

QString ShellScriptEditorView::insertMenuTitle() const
{
    return tr("Insert %1 Command").arg(interpreterDisplayName(m_fields->interpreter));
}

// Makes a separate menu, filled once and owned by the dialog. It does not refresh itself on
// opening as the button's menu does.
QMenu* ShellScriptEditorView::buildInsertMenu()
{
    auto* menu = new QMenu(this);
    populateInsertMenu(menu);
    return menu;
}

void ShellScriptEditorView::populateInsertMenu(QMenu* menu)
{
    menu->clear();
    // clear() removes the entries but not the submenus, which are children of the menu. Without
    // this they would pile up with each opening; deeper menus go with their parents.
    qDeleteAll(menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    const QStringList recent = recentShellCommands(*m_services.userDefaults);
    if (!recent.isEmpty()) {
        QMenu* recentMenu = menu->addMenu(tr("Recent Commands"));
        for (const QString& command : recent) {
            QAction* action = recentMenu->addAction(command);
            connect(action, &QAction::triggered, this, [this, command] { insertShellCommand(command); });
        }
        menu->addSeparator();
    }
    // Only the commands of the current interpreter are offered, which is another reason to refill
    // the menu on opening.
    for (const ShellCommandCategory& category : commandCategoriesFor(m_fields->interpreter)) {
        QMenu* categoryMenu = menu->addMenu(category.name);
        for (const ShellCommandEntry& entry : category.commands) {
            QAction* action
                = categoryMenu->addAction(entry.command + QStringLiteral(": ") + entry.description);
            // The entry reads "command: description", but only the command is inserted. The
            // handler keeps its own copy, as it runs long after this loop.
            const QString command = entry.command;
            connect(action, &QAction::triggered, this, [this, command] { insertShellCommand(command); });
        }
    }
}

// Filled once, since the built-in templates do not depend on the fields. Each action holds a copy
// of its template and does not need the list to stay alive.
QMenu* ShellScriptEditorView::buildTemplateMenu()
{
    auto* menu = new QMenu(this);
    for (const ShellScriptTemplateCategory& category : builtInShellScriptTemplateCategories()) {
        QMenu* categoryMenu = menu->addMenu(category.name);
        for (const ShellScriptTemplate& scriptTemplate : category.templates) {
            QAction* action = categoryMenu->addAction(scriptTemplate.title);
            connect(action, &QAction::triggered, this,
                [this, scriptTemplate] { applyShellScriptTemplate(scriptTemplate); });
        }
    }
    return menu;
}

// Asks first only when the script's text gives warnings. The requiresConfirmation field is stored
// for the item but not consulted for a test.
void ShellScriptEditorView::runTest()
{
    const QStringList warnings = ShellScriptRunnerService::riskWarnings(m_fields->scriptSource);
    if (warnings.isEmpty()) {
        runConfirmedTest();
        return;
    }
    QStringList bullets;
    for (const QString& warning : warnings)
        bullets.append(QStringLiteral("• ") + warning);
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = tr("Run Shell Script Test?");
    alert.informativeText = tr("Lumarel found commands that may modify files or system state:\n\n")
        + bullets.join(QLatin1Char('\n'));
    alert.buttons = {tr("Run"), tr("Cancel")};
    // The answer is the index of the pressed button: 0 is Run, and anything else counts as a
    // cancel and is noted below the script.
    presentFor(this, *m_services.alerts, alert, [this](int answer) {
        if (answer == 0) {
            runConfirmedTest();
            return;
        }
        m_runResultText = tr("Run cancelled before execution.");
        refreshDerived();
    });
}

void ShellScriptEditorView::runConfirmedTest()
{
    const ShellScriptEditorFields& f = *m_fields;
    // Only one line of the script goes into the recent commands, and it does so before the run,
    // even if the run then fails to start.
    recordRecentShellCommand(*m_services.userDefaults, firstShellCommandLine(f.scriptSource));

    ShellScriptRunConfiguration configuration;
    configuration.title = f.itemName.isEmpty() ? tr("Shell Script Test") : f.itemName;
    configuration.source = f.scriptSource;
    configuration.interpreter = f.interpreter;
    // Text left over in the hidden arguments field from an earlier mode is not passed on.
    if (f.inputMode == ShellScriptInputMode::fixedValues)
        configuration.arguments = splitShellArguments(f.fixedArguments);
    // An empty field leaves the configuration's own default directory in place.
    if (!f.workingDirectory.isEmpty())
        configuration.workingDirectory = f.workingDirectory;
    configuration.environment = parseEnvironmentText(f.environmentText);
    configuration.runInTerminal = f.runInTerminal;

    // The run may outlive the sheet: it reads the fields, not the sheet, when it ends.
    const std::shared_ptr<ShellScriptEditorFields> fields = m_fields;
    // The handler captures single values and never `this`. Because it reads the fields at the end,
    // a script started as "A" and renamed to "B" meanwhile is recorded as "B".
    const ShellScriptRunnerService::Result result = m_services.runner->run(configuration,
        [fields, defaults = m_services.userDefaults, clock = m_services.clock](
            const std::shared_ptr<ShellScriptLiveSession>& session) {
            const ShellScriptRunSession::State state = session->state();
            const QString output = session->output();
            AutomationHistoryService::HistoryEntry entry;
            entry.date = clock->now();
            entry.itemName = fields->itemName.isEmpty() ? tr("Shell Script Test") : fields->itemName;
            entry.command = fields->scriptSource;
            // Both must hold: a run in the succeeded phase with exit status 1 is recorded as a
            // failure.
            entry.success
                = state.phase == ShellScriptRunSession::State::Phase::succeeded && state.exitStatus == 0;
            // A run that printed nothing but white space is recorded with its status text, so the
            // entry is not blank.
            entry.message = output.trimmed().isEmpty() ? session->statusText() : output;
            AutomationHistoryService::recordEntry(
                *defaults, entry, AutomationHistoryService::shellScriptHistoryKey);
        });
    // The run did not start, so there is no session to show; the reason appears below the script.
    if (!result) {
        m_runResultText = result.error().message;
        refreshDerived();
        return;
    }
    m_services.windows->show(result.value());
    // This text stays when the run ends, because the handler above writes only to the history. The
    // output window shows the outcome.
    m_runResultText = tr("Running in output window.");
    refreshDerived();
}

} // namespace lumarel

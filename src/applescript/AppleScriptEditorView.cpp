/*
 * Builds the script editor dialog and runs its actions. The controls write edits straight into the
 * fields shared with the presenter, and the actions read the script from those fields, so an
 * imported script reaches them by way of the editor widget. Compiling, test runs and the import of
 * compiled scripts are coroutines that can finish long after the button handler has returned; the
 * dialog may be gone by then, so they check a guarded pointer before touching a member again.
 * Their outcomes all end in one result text.
 */
#include "applescript/AppleScriptEditorView.h"

#include "applescript/AppleScriptRunnerService.h"
#include "launcher/AutomationHistoryService.h"
#include "launcher/SymbolImages.h"
#include "platform/RequiredService.h"
#include "widgets/EditorHeadings.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace lumarel {

AppleScriptEditorView::AppleScriptEditorView(std::shared_ptr<AppleScriptEditorFields> fields,
    AppleScriptEditorServices services, std::function<void()> onSave, QWidget* parent)
    : QDialog(parent)
    , m_fields(std::move(fields))
    , m_services(std::move(services))
    , m_onSave(std::move(onSave))
{
    requireService(m_services.runner, "The AppleScript editor", "AppleScript runner");
    if (!m_services.chooseScriptFile || !m_services.openScriptEditorURL)
        qFatal("The AppleScript editor was built without its file chooser or script editor service");
    setWindowTitle(tr("AppleScript Editor"));
    setMinimumSize(700, 520);
    buildLayout();
}

AppleScriptEditorView::~AppleScriptEditorView() = default;

void AppleScriptEditorView::present()
{
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    open();
}

// The controls are filled from the fields before their signals are connected, so filling writes
// nothing back. From then on edits go into the shared fields at once: Save has nothing to collect,
// and Cancel does not undo what was typed.
void AppleScriptEditorView::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(SymbolImages::pixmap(QStringLiteral("applescript"), QSizeF(32, 32),
        palette().color(QPalette::Highlight), devicePixelRatioF()));
    icon->setFixedSize(32, 32);
    header->addWidget(icon);
    const QFont caption = editorCaptionFont(this);
    header->addLayout(
        makeEditorHeadings(this, tr("AppleScript Editor"), tr("Create and test AppleScript dock items.")));
    header->addStretch(1);
    layout->addLayout(header);

    m_nameField = new QLineEdit(m_fields->itemName, this);
    m_nameField->setPlaceholderText(tr("Script Name"));
    m_nameField->setAccessibleName(tr("Script Name"));
    // Also text set through the accessibility bus, which no key press announces.
    connect(m_nameField, &QLineEdit::textChanged, this,
        [this](const QString& text) { m_fields->itemName = text; });
    layout->addWidget(m_nameField);

    m_sourceEditor = new QPlainTextEdit(this);
    m_sourceEditor->setPlainText(m_fields->scriptSource);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_sourceEditor->setFont(mono);
    m_sourceEditor->setMinimumHeight(220);
    m_sourceEditor->setAccessibleName(tr("AppleScript source"));
    connect(m_sourceEditor, &QPlainTextEdit::textChanged, this,
        [this] { m_fields->scriptSource = m_sourceEditor->toPlainText(); });
    layout->addWidget(m_sourceEditor, 1);

    m_appletToggle = new QCheckBox(tr("Save as a standalone AppleScript applet"), this);
    m_appletToggle->setChecked(m_fields->runAsApplet);
    m_appletToggle->setToolTip(
        tr("Creates an application bundle instead of an AppleScript dock item. This is an "
           "explicit alternative to Vantrel execution."));
    connect(m_appletToggle, &QCheckBox::toggled, this, [this](bool on) { m_fields->runAsApplet = on; });
    layout->addWidget(m_appletToggle);

    m_resultLabel = new QLabel(this);
    QFont monoCaption = mono;
    monoCaption.setPointSizeF(caption.pointSizeF());
    m_resultLabel->setFont(monoCaption);
    m_resultLabel->setWordWrap(true);
    m_resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_resultLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_resultLabel->setContentsMargins(8, 8, 8, 8);
    m_resultArea = new QScrollArea(this);
    m_resultArea->setWidget(m_resultLabel);
    // The label follows the width of the area, so a long result wraps and scrolls down instead of
    // sideways.
    m_resultArea->setWidgetResizable(true);
    m_resultArea->setMinimumHeight(80);
    m_resultArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_resultArea->setAccessibleName(tr("Result"));
    m_resultArea->setStyleSheet(
        QStringLiteral("QScrollArea { background: rgba(0, 0, 0, 5); border-radius: 8px; }"));
    m_resultArea->setVisible(false);
    layout->addWidget(m_resultArea);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const QString& title) {
        auto* b = new QPushButton(title, this);
        // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus
        // would take the Enter key from Save.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(
        button(tr("Import Script\u2026")), &QPushButton::clicked, this, &AppleScriptEditorView::importScript);
    connect(button(tr("Open in Script Editor\u2026")), &QPushButton::clicked, this,
        &AppleScriptEditorView::openInScriptEditor);
    buttons->addStretch(1);
    m_compileButton = button(tr("Compile"));
    // Dropping the task does not cancel it: the coroutine runs on by itself, and its outcome shows
    // up in the result area.
    connect(m_compileButton, &QPushButton::clicked, this, [this] {
        QCoro::Task<> task = compileScript();
        Q_UNUSED(task);
    });
    connect(button(tr("Run Test")), &QPushButton::clicked, this, [this] {
        QCoro::Task<> task = runTestScript();
        Q_UNUSED(task);
    });
    connect(button(tr("Cancel")), &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* saveButton = button(tr("Save"));
    saveButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, &AppleScriptEditorView::save);
    layout->addLayout(buttons);
}

bool AppleScriptEditorView::isResultAreaVisible() const
{
    // isVisible() would be false for as long as the dialog itself is not shown; isHidden() tells
    // only whether the area was hidden on its own.
    return !m_resultArea->isHidden();
}

// Outcomes go through here, which keeps the stored text, the label and the visibility in step. An
// empty text hides the area.
void AppleScriptEditorView::setCompileResultText(const QString& text)
{
    m_compileResultText = text;
    m_resultLabel->setText(text);
    m_resultArea->setVisible(!text.isEmpty());
}

// The flag turns away a direct call to compileScript(), the disabled button a second click, so the
// two must change together.
void AppleScriptEditorView::setIsCompiling(bool value)
{
    m_isCompiling = value;
    m_compileButton->setEnabled(!value);
}

// For the source "a & b" the script part becomes a%20%26%20b. The encoded text is plain ASCII, so
// the Latin-1 conversion loses nothing; a character outside ASCII is encoded as its UTF-8 bytes, é
// as %C3%A9.
QUrl AppleScriptEditorView::scriptEditorURL(const QString& source)
{
    const QString text = QStringLiteral("applescript://com.apple.scripteditor?action=new&script=")
        + QString::fromLatin1(QUrl::toPercentEncoding(source));
    return QUrl(text, QUrl::StrictMode);
}

void AppleScriptEditorView::importScript()
{
    // The answer may come after the dialog is destroyed, so the callback holds a guarded pointer.
    // A cancelled or empty choice changes nothing, not even the result text.
    m_services.chooseScriptFile(
        this, [self = QPointer<AppleScriptEditorView>(this)](std::optional<QString> chosen) {
            if (!self || !chosen || chosen->isEmpty())
                return;
            QCoro::Task<> task = self->importScriptFile(*chosen);
            Q_UNUSED(task);
        });
}

QCoro::Task<> AppleScriptEditorView::importScriptFile(QString path)
{
    if (QFileInfo(path).suffix().toLower() == QLatin1String("applescript")) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            setCompileResultText(file.errorString());
            co_return;
        }
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(file.readAll());
        // Bad bytes are known only after decoding, so the check stands between the decoder and the
        // editor. Without it, replacement characters would silently enter the script.
        if (decoder.hasError()) {
            setCompileResultText(
                tr("The file \u201C%1\u201D is not UTF-8 text.").arg(QFileInfo(path).fileName()));
            co_return;
        }
        // Setting the editor's text raises textChanged, which copies it into the shared fields.
        m_sourceEditor->setPlainText(text);
        setCompileResultText(tr("Imported text AppleScript."));
        co_return;
    }
    const QPointer<AppleScriptEditorView> self(this);
    const OsaToolRun run = co_await m_services.runner->decompile(path);
    if (!self)
        co_return;
    // The exit status means something only when the tool ran to its end, so the other ends are
    // dealt with first.
    if (run.end != OsaToolRun::End::exited) {
        setCompileResultText(AppleScriptRunnerService::toolFailureText(run));
        co_return;
    }
    if (run.exitStatus == 0) {
        m_sourceEditor->setPlainText(AppleScriptRunnerService::trimmedToolText(run.standardOutput));
        setCompileResultText(tr("Imported compiled AppleScript."));
        co_return;
    }
    const QString error = AppleScriptRunnerService::trimmedToolText(run.standardError);
    setCompileResultText(error.isEmpty() ? tr("Import failed.") : error);
}

void AppleScriptEditorView::openInScriptEditor()
{
    const QUrl url = scriptEditorURL(m_fields->scriptSource);
    if (!url.isValid()) {
        setCompileResultText(tr("Could not create AppleScript editor URL."));
        return;
    }
    const Result<void, Error> opened = m_services.openScriptEditorURL(url);
    setCompileResultText(
        opened ? tr("Sent script to the default AppleScript editor.") : opened.error().message);
}

QCoro::Task<> AppleScriptEditorView::compileScript()
{
    if (m_isCompiling)
        co_return;
    setIsCompiling(true);
    setCompileResultText(tr("Compiling..."));
    const QPointer<AppleScriptEditorView> self(this);
    const RunOutcome outcome = co_await m_services.runner->compileCheck(m_fields->scriptSource);
    // Checked before any member is used: the dialog may have been destroyed during the wait, and
    // then there is no button left to enable.
    if (!self)
        co_return;
    setIsCompiling(false);
    setCompileResultText(outcome.succeeded() ? tr("Compile succeeded.") : outcome.errorDescription);
}

QCoro::Task<> AppleScriptEditorView::runTestScript()
{
    setCompileResultText(tr("Running..."));
    const QPointer<AppleScriptEditorView> self(this);
    const RunOutcome outcome
        = co_await m_services.runner->runIsolated(m_fields->scriptSource, m_fields->itemName);
    if (!self)
        co_return;
    if (!outcome.succeeded()) {
        setCompileResultText(outcome.errorDescription);
        co_return;
    }
    // Cut before it reaches the label, which would take minutes to lay out a result of hundreds of MB.
    const QString output
        = AutomationHistoryService::summary(*outcome.output, AppleScriptRunnerService::shownTextLimit)
              .trimmed();
    // Trimmed by now, so a result of nothing but white space counts as no output.
    setCompileResultText(output.isEmpty() ? tr("Script completed with no output.") : output);
}

// onSave runs before accept(), so the presenter is told before the dialog reports that it
// finished. The name and the script are not checked here; an empty one is passed on.
void AppleScriptEditorView::save()
{
    if (m_onSave)
        m_onSave();
    accept();
}

} // namespace lumarel

/*
 * Builds the dialog in which a text search is set up, and keeps its widgets and one set of search
 * fields in step. The constructor lays out and connects the widgets, then reload() copies the
 * fields into them; from then on edits are written back as they happen. The m_loading flag marks
 * changes made by code, so that the handlers wrapped by `write` ignore them; whoever sets a widget
 * from a field has to raise it first. A test run turns the current fields into a search
 * configuration of its own, starts it and hands the session to a result window. Reset and Save are
 * left to callbacks given by the owner.
 */
#include "search/ui/GrepSearchEditorView.h"

#include "platform/Bookmarks.h"
#include "search/GrepSearchRunnerService.h"
#include "search/GrepSearchSession.h"
#include "search/ui/GrepSearchResultWindowController.h"
#include "search/ui/SearchSymbols.h"
#include "widgets/StoringControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace lumarel {

namespace {

// Inclusive bounds for what the two number boxes store, applied when a box changes and not when
// the fields are loaded.
constexpr qint64 contextLower = 0, contextUpper = 100;
constexpr qint64 maxResultsLower = 1, maxResultsUpper = 50000;

// This order ties a filter to its check box: box i in m_typeBoxes belongs to entry i here, and
// build(), reload(), fileTypeBox() and setFileTypeFilter() all rely on it.
const QList<GrepSearchFileTypeFilter> fileTypeOrder = allCases<GrepSearchFileTypeFilter>();

QString fileTypeLabel(GrepSearchFileTypeFilter filter)
{
    switch (filter) {
    case GrepSearchFileTypeFilter::allTextFiles:
        return GrepSearchEditorView::tr("All Text Files");
    case GrepSearchFileTypeFilter::appleScript:
        return GrepSearchEditorView::tr("AppleScript Files");
    case GrepSearchFileTypeFilter::automator:
        return GrepSearchEditorView::tr("Automator Workflows");
    case GrepSearchFileTypeFilter::shortcuts:
        return GrepSearchEditorView::tr("Shortcuts");
    case GrepSearchFileTypeFilter::shellScripts:
        return GrepSearchEditorView::tr("Shell Scripts");
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // warn when a new filter has no label.
    return {};
}

// The position of an option is what the callers store and load, as an index into allCases of the
// matching enum, so `options` must be listed in that same order. The name is given for screen
// readers.
QComboBox* popUp(QWidget* parent, const QString& name, const QStringList& options)
{
    auto* box = new QComboBox(parent);
    box->addItems(options);
    box->setAccessibleName(name);
    return box;
}

// Narrows a stored 64-bit number to what a spin box can hold by stopping at the ends of int, where
// a plain cast could change it into an unrelated number: 5000000000 shows as 2147483647.
int toSpin(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// build() has to come before reload(), which writes to the widgets that build() creates. The
// callbacks may be empty, as both are tested before they are called.
GrepSearchEditorView::GrepSearchEditorView(GrepSearchEditorDefaults& fields, Services services,
    std::function<void()> onReset, std::function<void()> onSave, QWidget* parent)
    : QDialog(parent)
    , m_fields(fields)
    , m_services(std::move(services))
    , m_onReset(std::move(onReset))
    , m_onSave(std::move(onSave))
{
    setWindowTitle(tr("Lumarel Search Editor"));
    setMinimumSize(700, 520);
    build();
    reload();
}

// Creates the widgets first and connects most of them at the end, so their handlers can count on
// the other widgets being there. The file type boxes are the exception and are connected in the
// loop that makes them.
void GrepSearchEditorView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(searchSymbol(QStringLiteral("doc.text.magnifyingglass"), 30,
        palette().color(QPalette::Highlight), devicePixelRatioF()));
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    auto* headline = new QLabel(tr("Lumarel Search Editor"), this);
    QFont bold = font();
    bold.setBold(true);
    headline->setFont(bold);
    auto* caption = new QLabel(tr("Create repeatable text searches across files and folders."), this);
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.85);
    caption->setFont(small);
    titles->addWidget(headline);
    titles->addWidget(caption);
    header->addLayout(titles);
    header->addStretch(1);
    m_reset = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-undo")), tr("Reset"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in a
    // line edit would then click one of them. Each button made here has this turned off, so Enter
    // in the title cannot reset or save.
    m_reset->setAutoDefault(false);
    header->addWidget(m_reset);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* formHost = new QWidget(scroll);
    auto* form = new QFormLayout(formHost);
    scroll->setWidget(formHost);
    column->addWidget(scroll, 1);

    m_title = new QLineEdit(formHost);
    form->addRow(tr("Title"), m_title);
    m_query = new QPlainTextEdit(formHost);
    // Without this the Tab key would put a tab character into the query instead of moving on to
    // the next field.
    m_query->setTabChangesFocus(true);
    // Room for about three lines of text plus 12 pixels for the frame and margins: a line spacing
    // of 16 gives 16 * 3 + 12 = 60.
    m_query->setFixedHeight(m_query->fontMetrics().lineSpacing() * 3 + 12);
    form->addRow(tr("The Text String to search for"), m_query);

    auto* folderRow = new QHBoxLayout;
    m_folder = new QLineEdit(formHost);
    auto* choose = new QPushButton(tr("Choose…"), formHost);
    choose->setAutoDefault(false);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(choose);
    form->addRow(tr("Search Folder"), folderRow);
    m_folder->setAccessibleName(tr("Search Folder"));
    // QFormLayout makes a label the buddy of its field only when the field is a widget. This row's
    // field is a layout, so the label is tied to the line edit by hand.
    if (auto* folderLabel = qobject_cast<QLabel*>(form->labelForField(folderRow)))
        folderLabel->setBuddy(m_folder);

    m_scope = new QButtonGroup(this);
    auto* scopeRow = new QHBoxLayout;
    const QStringList scopes = {tr("This folder only"), tr("This folder and sub-directories")};
    for (int i = 0; i < scopes.size(); ++i) {
        auto* button = new QRadioButton(scopes[i], formHost);
        // The ids carry the meaning: 0 is the folder alone, 1 takes in sub-directories. reload()
        // and the binding below use the same two numbers.
        m_scope->addButton(button, i);
        scopeRow->addWidget(button);
    }
    scopeRow->addStretch(1);
    form->addRow(tr("Search Scope"), scopeRow);

    m_filePattern = new QLineEdit(formHost);
    form->addRow(tr("File Pattern"), m_filePattern);
    m_excludePattern = new QLineEdit(formHost);
    form->addRow(tr("Exclude Pattern"), m_excludePattern);

    auto* types = new QVBoxLayout;
    types->setSpacing(6);
    auto* typesCaption = new QLabel(tr("File Types"), formHost);
    typesCaption->setFont(small);
    types->addWidget(typesCaption);
    for (const GrepSearchFileTypeFilter filter : fileTypeOrder) {
        auto* box = new QCheckBox(fileTypeLabel(filter), formHost);
        m_typeBoxes.append(box);
        types->addWidget(box);
        // The guard matters here because setFileTypeFilter() itself ticks and unticks these boxes,
        // which emits toggled again.
        connect(box, &QCheckBox::toggled, this, [this, filter](bool on) {
            if (!m_loading)
                setFileTypeFilter(filter, on);
        });
    }
    form->addRow(QString(), types);

    m_matchMode = new QButtonGroup(this);
    auto* modeRow = new QHBoxLayout;
    const QStringList modes = {tr("Names"), tr("Contents"), tr("Names and Contents")};
    for (int i = 0; i < modes.size(); ++i) {
        auto* button = new QRadioButton(modes[i], formHost);
        // The id is the index of the mode in allCases<GrepSearchMatchMode>(), so the labels above
        // must keep to that order.
        m_matchMode->addButton(button, i);
        modeRow->addWidget(button);
    }
    modeRow->addStretch(1);
    form->addRow(tr("Search In"), modeRow);

    m_appleScriptMode = popUp(formHost, tr("AppleScript Contents"),
        {tr("Search AppleScripts' Contents"), tr("Ignore AppleScripts' Contents"),
            tr("Search Only AppleScripts' Contents")});
    form->addRow(tr("AppleScript Contents"), m_appleScriptMode);
    m_workflowMode = popUp(formHost, tr("Workflow Contents"),
        {tr("Search Workflow Contents"), tr("Ignore Workflow Contents"),
            tr("Search Only Workflow Contents")});
    form->addRow(tr("Workflow Contents"), m_workflowMode);
    m_shortcutMode = popUp(formHost, tr("Shortcut Contents"),
        {tr("Search Shortcut Contents"), tr("Ignore Shortcut Contents"),
            tr("Search Only Shortcut Contents")});
    form->addRow(tr("Shortcut Contents"), m_shortcutMode);
    m_emailMode = popUp(formHost, tr("Email Messages"),
        {tr("Include Email Messages"), tr("Exclude Email Messages"), tr("Search Only Email Messages")});
    form->addRow(tr("Email Messages"), m_emailMode);

    m_caseSensitive = new QCheckBox(tr("Case sensitive"), formHost);
    m_usesRegex = new QCheckBox(tr("Regular expression"), formHost);
    m_hidden = new QCheckBox(tr("Include hidden files"), formHost);
    form->addRow(QString(), m_caseSensitive);
    form->addRow(QString(), m_usesRegex);
    form->addRow(QString(), m_hidden);

    // The fields accept any number; what is stored is clamped to the range.
    const auto integerRow = [&](const QString& label, QSpinBox*& spin, int width, int step) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(label, formHost));
        spin = new QSpinBox(formHost);
        // The whole int range is allowed so that an out-of-range value from the fields can be
        // shown as it is; a narrower range would make setValue() alter it on loading.
        spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        spin->setSingleStep(step);
        spin->setFixedWidth(width + 30);
        spin->setAccessibleName(label);
        row->addWidget(spin);
        row->addStretch(1);
        form->addRow(QString(), row);
    };
    integerRow(tr("Context Lines"), m_contextLines, 70, 1);
    integerRow(tr("Max Results"), m_maxResults, 80, 25);

    m_status = new QLabel(this);
    m_status->setFont(small);
    // Messages from a failed start are shown here; as plain text, characters such as < in them are
    // not taken for markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->hide();
    column->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    m_runTest = new QPushButton(QIcon::fromTheme(QStringLiteral("system-search")), tr("Run Test"), this);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_save = new QPushButton(tr("Save"), this);
    for (QPushButton* button : {m_runTest, m_cancel, m_save})
        button->setAutoDefault(false);
    buttons->addWidget(m_runTest);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // Two-way: every edit goes straight into the fields.
    const auto write = [this](auto apply) {
        // Wraps a handler so that it does nothing while m_loading is set. The parameter pack lets
        // one wrapper serve signals that carry a value, such as toggled, and those that carry
        // none, such as QPlainTextEdit::textChanged.
        return [this, apply](auto... value) {
            if (!m_loading)
                apply(value...);
        };
    };
    connect(m_title, &QLineEdit::textChanged, this, write([this](const QString& t) { m_fields.name = t; }));
    connect(m_query, &QPlainTextEdit::textChanged, this,
        write([this] { m_fields.query = m_query->toPlainText(); }));
    connect(
        m_folder, &QLineEdit::textChanged, this, write([this](const QString& t) { m_fields.rootPath = t; }));
    connect(m_filePattern, &QLineEdit::textChanged, this,
        write([this](const QString& t) { m_fields.filePattern = t; }));
    connect(m_excludePattern, &QLineEdit::textChanged, this,
        write([this](const QString& t) { m_fields.excludePattern = t; }));
    bindStoringButtonGroup(
        m_scope, [this] { return m_fields.includesSubfolders ? 1 : 0; },
        write([this](int id) { m_fields.includesSubfolders = id == 1; }));
    bindStoringButtonGroup(
        m_matchMode, [this] { return int(allCases<GrepSearchMatchMode>().indexOf(m_fields.matchMode)); },
        write([this](int id) {
            // value() gives a default-made mode for an index outside the list instead of reading
            // past its end. The content rows depend on the mode, so their visibility is brought up
            // to date at once.
            m_fields.matchMode = allCases<GrepSearchMatchMode>().value(id);
            updateVisibility();
        }));
    // QComboBox::activated is emitted for a choice by the user and not for setCurrentIndex(), so
    // reload() does not set off the four pop-up handlers.
    connect(m_appleScriptMode, &QComboBox::activated, this, write([this](int i) {
        m_fields.appleScriptContentMode = allCases<GrepSearchAppleScriptContentMode>().value(i);
    }));
    connect(m_workflowMode, &QComboBox::activated, this, write([this](int i) {
        m_fields.workflowContentMode = allCases<GrepSearchWorkflowContentMode>().value(i);
    }));
    connect(m_shortcutMode, &QComboBox::activated, this, write([this](int i) {
        m_fields.shortcutContentMode = allCases<GrepSearchShortcutContentMode>().value(i);
    }));
    connect(m_emailMode, &QComboBox::activated, this,
        write([this](int i) { m_fields.emailMode = allCases<GrepSearchEmailMode>().value(i); }));
    connect(
        m_caseSensitive, &QCheckBox::toggled, this, write([this](bool on) { m_fields.caseSensitive = on; }));
    connect(m_usesRegex, &QCheckBox::toggled, this, write([this](bool on) { m_fields.usesRegex = on; }));
    connect(
        m_hidden, &QCheckBox::toggled, this, write([this](bool on) { m_fields.includesHiddenFiles = on; }));
    // Entering 250 stores 100, and the box is then set back to 100. That setValue() emits
    // valueChanged again before it returns, which is why m_loading is raised around it.
    connect(m_contextLines, &QSpinBox::valueChanged, this, write([this](int v) {
        m_fields.contextLineCount = clamped(v, contextLower, contextUpper);
        if (m_contextLines->value() != m_fields.contextLineCount) {
            m_loading = true;
            m_contextLines->setValue(toSpin(m_fields.contextLineCount));
            m_loading = false;
        }
    }));
    // Works as for the context lines, with the other bounds: 0 becomes 1 and 60000 becomes 50000.
    connect(m_maxResults, &QSpinBox::valueChanged, this, write([this](int v) {
        m_fields.maxResults = clamped(v, maxResultsLower, maxResultsUpper);
        if (m_maxResults->value() != m_fields.maxResults) {
            m_loading = true;
            m_maxResults->setValue(toSpin(m_fields.maxResults));
            m_loading = false;
        }
    }));

    connect(choose, &QPushButton::clicked, this, &GrepSearchEditorView::chooseSearchFolder);
    // The callback runs first, so that reload() shows what it has put into the fields.
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (m_onReset)
            m_onReset();
        reload();
    });
    connect(m_runTest, &QPushButton::clicked, this, &GrepSearchEditorView::runTest);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Save closes the sheet whatever the presenter decides; a refusal is its own alert.
        const auto onSave = m_onSave;
        // The callback was copied to a local before closing, so calling it afterwards does not
        // depend on the dialog's member. It runs once the dialog is closed, which leaves the way
        // free for an alert.
        accept();
        if (onSave)
            onSave();
    });
}

// Copies the fields into the widgets with the handlers muted, so that loading writes nothing back
// and an out-of-range number is not clamped just by being shown.
void GrepSearchEditorView::reload()
{
    m_loading = true;
    m_title->setText(m_fields.name);
    // setPlainText() clears the undo history and moves the cursor to the start, so it is skipped
    // when the text is already the same.
    if (m_query->toPlainText() != m_fields.query)
        m_query->setPlainText(m_fields.query);
    m_folder->setText(m_fields.rootPath);
    m_scope->button(m_fields.includesSubfolders ? 1 : 0)->setChecked(true);
    m_filePattern->setText(m_fields.filePattern);
    m_excludePattern->setText(m_fields.excludePattern);
    for (int i = 0; i < fileTypeOrder.size(); ++i)
        m_typeBoxes[i]->setChecked(m_fields.fileTypeFilters.count(fileTypeOrder[i]) > 0);
    // The mode must be one that allCases lists: its index is used as a button id, and an id that
    // is not in the group yields no button to check.
    m_matchMode->button(int(allCases<GrepSearchMatchMode>().indexOf(m_fields.matchMode)))->setChecked(true);
    m_appleScriptMode->setCurrentIndex(
        int(allCases<GrepSearchAppleScriptContentMode>().indexOf(m_fields.appleScriptContentMode)));
    m_workflowMode->setCurrentIndex(
        int(allCases<GrepSearchWorkflowContentMode>().indexOf(m_fields.workflowContentMode)));
    m_shortcutMode->setCurrentIndex(
        int(allCases<GrepSearchShortcutContentMode>().indexOf(m_fields.shortcutContentMode)));
    m_emailMode->setCurrentIndex(int(allCases<GrepSearchEmailMode>().indexOf(m_fields.emailMode)));
    m_caseSensitive->setChecked(m_fields.caseSensitive);
    m_usesRegex->setChecked(m_fields.usesRegex);
    m_hidden->setChecked(m_fields.includesHiddenFiles);
    // A value from the item outside the range shows unchanged until the user changes it.
    m_contextLines->setValue(toSpin(m_fields.contextLineCount));
    m_maxResults->setValue(toSpin(m_fields.maxResults));
    m_loading = false;
    // The match mode handler was muted during loading, so the rows have to be adjusted here.
    updateVisibility();
}

// Shows the AppleScript, workflow and shortcut rows when the match mode takes in contents. The
// form is found through the layout of the pop-up's parent, so the three pop-ups must stay direct
// fields of that form. The email row is left visible in each mode.
void GrepSearchEditorView::updateVisibility()
{
    const bool contents = includesContents(m_fields.matchMode);
    auto* form = m_appleScriptMode->parentWidget()
        ? qobject_cast<QFormLayout*>(m_appleScriptMode->parentWidget()->layout())
        : nullptr;
    if (!form)
        return;
    // setRowVisible() takes the label along with the field, which hiding the pop-up alone would
    // not do. The stored modes are kept, so they are back when the rows return.
    for (QWidget* row : {static_cast<QWidget*>(m_appleScriptMode), static_cast<QWidget*>(m_workflowMode),
             static_cast<QWidget*>(m_shortcutMode)})
        form->setRowVisible(row, contents);
}

// A filter missing from fileTypeOrder has index -1, for which value() returns a null pointer.
QCheckBox* GrepSearchEditorView::fileTypeBox(GrepSearchFileTypeFilter filter) const
{
    return m_typeBoxes.value(int(fileTypeOrder.indexOf(filter)));
}

// Keeps at least one filter chosen. With only shell scripts ticked, unticking them empties the
// set, so allTextFiles goes in and its box is ticked; unticking allTextFiles when it stands alone
// ticks it again.
void GrepSearchEditorView::setFileTypeFilter(GrepSearchFileTypeFilter filter, bool on)
{
    if (on) {
        m_fields.fileTypeFilters.insert(filter);
    } else {
        m_fields.fileTypeFilters.erase(filter);
        if (m_fields.fileTypeFilters.empty())
            m_fields.fileTypeFilters.insert(GrepSearchFileTypeFilter::allTextFiles);
    }
    // The boxes are set from the stored set because it may now differ from what the user clicked.
    // Without the flag each changed box would call back into this method.
    m_loading = true;
    for (int i = 0; i < fileTypeOrder.size(); ++i)
        m_typeBoxes[i]->setChecked(m_fields.fileTypeFilters.count(fileTypeOrder[i]) > 0);
    m_loading = false;
}

void GrepSearchEditorView::chooseSearchFolder()
{
    if (!m_services.chooseFolder)
        return;
    // The answer may come after the dialog is gone, which the QPointer detects. No answer or an
    // empty path leaves the fields as they were.
    m_services.chooseFolder(
        this, [self = QPointer<GrepSearchEditorView>(this)](std::optional<QString> chosen) {
            if (self && chosen && !chosen->isEmpty())
                self->setSearchFolder(*chosen);
        });
}

// Stores the path and, when one can be made, a bookmark for it, which resolvedSearchFolderURL()
// tries before the path.
void GrepSearchEditorView::setSearchFolder(const QString& chosen)
{
    m_fields.rootPath = chosen;
    const bool sandboxed = Bookmarks::isAppSandboxed();
    // Access is opened only in the sandbox and must stay open while the bookmark is made. The
    // result is kept because a stop may only follow a start that succeeded.
    const bool access = sandboxed && Bookmarks::startAccessingSecurityScopedResource(chosen);
    const Bookmarks::Creation bookmark = Bookmarks::bookmarkData(
        chosen, sandboxed ? Bookmarks::Options::creationSecurityScope : Bookmarks::Options::none);
    if (access)
        Bookmarks::stopAccessingSecurityScopedResource(chosen);
    // Base64 is pure ASCII, so fromLatin1 loses nothing.
    if (bookmark.data)
        m_fields.rootBookmarkDataBase64 = QString::fromLatin1(bookmark.data->toBase64());
    m_loading = true;
    m_folder->setText(m_fields.rootPath);
    m_loading = false;
}

// Tries the stored bookmark first and falls back to the path text when there is no bookmark, it
// does not decode or it does not resolve. A path of nothing but spaces counts as none and gives no
// URL.
std::optional<QUrl> GrepSearchEditorView::resolvedSearchFolderURL() const
{
    if (!m_fields.rootBookmarkDataBase64.isEmpty()) {
        if (const auto data = Bookmarks::decodeBase64(m_fields.rootBookmarkDataBase64)) {
            const bool sandboxed = Bookmarks::isAppSandboxed();
            const auto scoped = Bookmarks::Options::resolutionSecurityScope;
            const auto plain = Bookmarks::Options::none;
            // The kind of bookmark that fits the present process is tried first, then the other
            // kind, so a bookmark that resolves only the other way can still be used.
            Bookmarks::Resolution resolution = Bookmarks::resolve(*data, sandboxed ? scoped : plain);
            if (!resolution.path)
                resolution = Bookmarks::resolve(*data, sandboxed ? plain : scoped);
            if (resolution.path)
                return QUrl::fromLocalFile(*resolution.path);
        }
    }
    const QString path = m_fields.rootPath.trimmed();
    if (path.isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

// Runs the search on the fields as they stand, without saving them or closing the dialog. A
// missing folder or a failed start ends in the status line, and no result window is opened.
void GrepSearchEditorView::runTest()
{
    const std::optional<QUrl> folder = resolvedSearchFolderURL();
    if (!folder) {
        setTestResultText(tr("Choose a search folder first."));
        return;
    }
    GrepSearchConfiguration configuration;
    // Copies just the options part that both types share, so later edits in the dialog do not
    // reach this configuration. The title and root folder are filled in separately below.
    static_cast<ItemSearchOptions&>(configuration) = m_fields;
    configuration.title = m_fields.name.isEmpty() ? tr("Lumarel Search Test") : m_fields.name;
    configuration.rootURL = *folder;
    // setFileTypeFilter() never leaves the set empty, but fields that came in empty and were not
    // touched still can be. The default goes into the configuration and the fields stay as they
    // are.
    if (configuration.fileTypeFilters.empty())
        configuration.fileTypeFilters = {GrepSearchFileTypeFilter::allTextFiles};
    const Result<std::shared_ptr<GrepSearchSession>, Error> start = m_services.runner.start(configuration);
    if (!start) {
        setTestResultText(start.error().message);
        return;
    }
    m_services.resultWindows.show(*start);
    setTestResultText(tr("Searching in result window."));
}

// An empty text hides the label, so that it takes no space in the column.
void GrepSearchEditorView::setTestResultText(const QString& text)
{
    m_testResultText = text;
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

} // namespace lumarel

/*
 * Builds and drives the window of one search session: a header, a row of buttons, and a stack that
 * shows either a placeholder or the tree of results. Signals of the session and of the tree's
 * selection lead to refresh(), which reads the session afresh and sets the texts, colours and
 * enabled buttons that depend on it. The rows come from a model over the same session and are
 * painted by ResultDelegate. A click on a file row's icon, a double click on a result and the Open
 * File button all end in openUrl(), which hands the file to the workspace.
 */
#include "search/ui/GrepSearchResultWindow.h"

#include "platform/ShownText.h"
#include "platform/Workspace.h"
#include "search/GrepSearchSession.h"
#include "search/ui/GrepSearchResultModel.h"
#include "search/ui/SearchSymbols.h"

#include <QApplication>
#include <QClipboard>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace lumarel {

namespace {

using StateKind = GrepSearchSession::State::Kind;

// Running takes the palette's highlight and so follows the theme, while the finished states have
// fixed colours. The switch has no default label, so a compiler can warn when a kind is added; the
// last return serves a value that is not listed.
QColor stateColor(StateKind kind, const QPalette& palette)
{
    switch (kind) {
    case StateKind::running:
        return palette.color(QPalette::Highlight);
    case StateKind::succeeded:
        return QColor(0x28, 0xA7, 0x45);
    case StateKind::cancelled:
        return QColor(0xF0, 0x8C, 0x00);
    case StateKind::failed:
        return QColor(0xD7, 0x26, 0x1E);
    }
    return palette.color(QPalette::Text);
}

// Scales the point size, so a base of 10 points gives 8.5. The base must have a point size: a font
// set in pixels reports -1, which setPointSizeF() refuses.
QFont captionFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

QFont headlineFont(const QFont& base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

// Paints file rows as icon, name and path, and result rows as their label over the preview.
class ResultDelegate : public QStyledItemDelegate
{
public:
    // openFile must not be empty, since editorEvent() calls it without a check and an empty
    // std::function throws.
    ResultDelegate(QObject* parent, std::function<void(const QUrl&)> openFile)
        : QStyledItemDelegate(parent)
        , m_openFile(std::move(openFile))
    { }

    // Shared by paint() and editorEvent(), so the clickable area is exactly where the icon is
    // drawn. The square is centred in what remains below the top 6 pixels: a row 46 high puts it 6
    // + (46 - 6 - 18) / 2 = 17 below the row's top.
    static QRect iconRect(const QRect& row)
    {
        return QRect(row.left() + 2, row.top() + 6 + (row.height() - 6 - 18) / 2, 18, 18);
    }

    // The heights add up the same gaps and font heights that paint() steps through. Change both
    // together, or the text is cut off or leaves a hole.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFontMetrics caption(captionFont(option.font));
        if (index.data(GrepSearchResultModel::IsGroupRole).toBool()) {
            const QFontMetrics headline(headlineFont(option.font));
            // With a headline 17 high and a caption 14 high, this is 6 + 17 + 2 + 14 + 4 = 43.
            return QSize(200, 6 + headline.height() + 2 + caption.height() + 4);
        }
        const QFontMetrics mono(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // An empty preview still counts as one line, which agrees with split() in paint(): it
        // returns one empty string for empty text.
        const int lines
            = int(index.data(GrepSearchResultModel::PreviewRole).toString().count(QLatin1Char('\n'))) + 1;
        // For a caption 14 high and three preview lines spaced 16 apart, this is 4 + 14 + 4 + 48 +
        // 4 = 74.
        return QSize(200, 4 + caption.height() + 4 + lines * mono.lineSpacing() + 4);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // initStyleOption() fills in text and icon from the model. Both are emptied again so that
        // the style draws just the background and selection; otherwise its text would lie under
        // the text painted below.
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        base.icon = QIcon();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QColor primary = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // Derived from the primary colour, so the dimmer text suits both a plain and a highlighted
        // row.
        QColor secondary = primary;
        secondary.setAlphaF(0.6);
        const QRect r = option.rect;
        const QFont caption = captionFont(option.font);
        if (index.data(GrepSearchResultModel::IsGroupRole).toBool()) {
            const QString path = index.data(GrepSearchResultModel::FileUrlRole).toUrl().toLocalFile();
            // Made at the first paint of a file row and then kept for all later ones.
            static QFileIconProvider provider;
            provider.icon(QFileInfo(path)).paint(painter, iconRect(r));
            const QFont headline = headlineFont(option.font);
            // The text starts 28 pixels in: 2 before the icon, 18 for the icon and 8 after it.
            const int x = r.left() + 2 + 18 + 8;
            const QFontMetrics hm(headline);
            painter->setFont(headline);
            painter->setPen(primary);
            painter->drawText(QRect(x, r.top() + 6, r.right() - x, hm.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                hm.elidedText(QFileInfo(path).fileName(), Qt::ElideRight, r.right() - x));
            // The path is cut in the middle, which keeps its beginning and the file name readable.
            const QFontMetrics cm(caption);
            painter->setFont(caption);
            painter->setPen(secondary);
            painter->drawText(QRect(x, r.top() + 6 + hm.height() + 2, r.right() - x, cm.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                cm.elidedText(path, Qt::ElideMiddle, r.right() - x));
        } else {
            const QFontMetrics cm(caption);
            const int x = r.left() + 4;
            painter->setFont(caption);
            painter->setPen(secondary);
            painter->drawText(QRect(x, r.top() + 4, r.width() - 8, cm.height()),
                Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
            const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            painter->setFont(mono);
            painter->setPen(primary);
            const QFontMetrics mm(mono);
            int y = r.top() + 4 + cm.height() + 4;
            for (const QString& line :
                index.data(GrepSearchResultModel::PreviewRole).toString().split(QLatin1Char('\n'))) {
                // Each line is shortened by itself, so one long line leaves the others whole.
                painter->drawText(QRect(x, y, r.width() - 8, mm.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs | Qt::TextDontClip,
                    mm.elidedText(line, Qt::ElideRight, r.width() - 8));
                // Must advance by lineSpacing(), the unit in which sizeHint() counts the lines.
                y += mm.lineSpacing();
            }
        }
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override
    {
        // The file icon of a file row is a button that opens the file.
        if (event->type() == QEvent::MouseButtonRelease
            && index.data(GrepSearchResultModel::IsGroupRole).toBool()) {
            // The event type is tested before this cast, because key events arrive here too and
            // are not QMouseEvents.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton
                && iconRect(option.rect).contains(mouse->position().toPoint())) {
                m_openFile(index.data(GrepSearchResultModel::FileUrlRole).toUrl());
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    std::function<void(const QUrl&)> m_openFile;
};

} // namespace

// Builds the widgets, then connects the signals, and calls refresh() last because it touches
// widgets from every part of the window. The session must not be null, as its title is read at
// once. The workspace is kept by reference and must outlive the window.
GrepSearchResultWindow::GrepSearchResultWindow(
    std::shared_ptr<GrepSearchSession> session, Workspace& workspace, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_session(std::move(session))
    , m_workspace(workspace)
{
    setWindowTitle(shownText(m_session->title()));
    setMinimumSize(700, 440);
    resize(860, 560);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(30, 30);
    header->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new QLabel(m_session->title(), this);
    m_title->setFont(headlineFont(font()));
    m_subtitle = new QLabel(this);
    m_subtitle->setFont(captionFont(font()));
    // With the Ignored policy a long path cannot force the window wider: the label takes the width
    // it is given, and refresh() shortens the text to fit.
    m_subtitle->setMinimumWidth(100);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_status = new QLabel(this);
    m_status->setFont(captionFont(font()));
    m_failure = new QLabel(this);
    m_failure->setFont(captionFont(font()));
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden until refresh() finds a failed search that has a message.
    m_failure->hide();
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addWidget(m_status);
    texts->addWidget(m_failure);
    header->addLayout(texts, 1);
    column->addLayout(header);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    m_counts = new QLabel(this);
    m_counts->setFont(captionFont(font()));
    buttons->addWidget(m_counts);
    buttons->addStretch(1);
    m_copy = new QPushButton(tr("Copy Results"), this);
    m_copy->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
    m_reveal = new QPushButton(tr("Reveal File"), this);
    m_reveal->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
    m_open = new QPushButton(tr("Open File"), this);
    m_open->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    // Has no text yet; refresh() names it Cancel or OK by the state of the search.
    m_last = new QPushButton(this);
    for (QPushButton* button : {m_copy, m_reveal, m_open, m_last}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    // Results, or the placeholder while there are none.
    m_stack = new QStackedWidget(this);
    auto* placeholder = new QWidget(m_stack);
    auto* placeholderColumn = new QVBoxLayout(placeholder);
    placeholderColumn->setSpacing(10);
    placeholderColumn->addStretch(1);
    m_placeholderIcon = new QLabel(placeholder);
    m_placeholderIcon->setAlignment(Qt::AlignCenter);
    m_placeholderText = new QLabel(placeholder);
    m_placeholderText->setAlignment(Qt::AlignCenter);
    placeholderColumn->addWidget(m_placeholderIcon);
    placeholderColumn->addWidget(m_placeholderText);
    placeholderColumn->addStretch(1);
    // Added first, so the placeholder is page 0 and the tree page 1. refresh() and
    // showsPlaceholder() rely on these numbers.
    m_stack->addWidget(placeholder);

    m_model = new GrepSearchResultModel(m_session, this);
    m_view = new QTreeView(m_stack);
    m_view->setModel(m_model);
    m_view->setHeaderHidden(true);
    // The user cannot fold a file's results away: there are no arrows, and neither a click nor a
    // double click expands a row. File rows must therefore be expanded by code, as is done below.
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    // File rows differ in height from result rows, which in turn vary with the lines of their
    // preview. With uniform heights the view would measure one row and use it for all.
    m_view->setUniformRowHeights(false);
    m_view->setIndentation(0);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setExpandsOnDoubleClick(false);
    // setItemDelegate() takes no ownership, so the view is also made the delegate's parent and
    // deletes it.
    m_view->setItemDelegate(new ResultDelegate(m_view, [this](const QUrl& url) { openUrl(url); }));
    m_view->setAccessibleName(tr("Results"));
    m_stack->addWidget(m_view);
    column->addWidget(m_stack, 1);

    // A new file row starts collapsed, and its results would stay out of sight. Rows added below a
    // file have a valid parent and need nothing, as that file is already expanded.
    connect(m_model, &QAbstractItemModel::rowsInserted, m_view,
        [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid()) {
                for (int row = first; row <= last; ++row)
                    m_view->expand(m_model->index(row, 0));
            }
        });
    // File rows that were in the model before the connection above caused no call to it, so they
    // are expanded here.
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_view->expand(m_model->index(row, 0));
    // Must follow setModel(), which gives the view a new selection model.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &GrepSearchResultWindow::refresh);
    // A file row yields no result, so a double click on it does nothing.
    connect(m_view, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const auto result = m_model->resultAt(index))
            openUrl(result->fileURL);
    });
    connect(m_copy, &QPushButton::clicked, this, &GrepSearchResultWindow::copyResults);
    connect(m_reveal, &QPushButton::clicked, this, &GrepSearchResultWindow::revealFile);
    connect(m_open, &QPushButton::clicked, this, &GrepSearchResultWindow::openFile);
    connect(m_last, &QPushButton::clicked, this, &GrepSearchResultWindow::lastButtonClicked);

    // The session may outlive the window. With this window as the context object, Qt drops the
    // connections when the window is destroyed.
    connect(m_session.get(), &GrepSearchSession::resultsChanged, this, &GrepSearchResultWindow::refresh);
    connect(
        m_session.get(), &GrepSearchSession::scannedFileCountChanged, this, &GrepSearchResultWindow::refresh);
    connect(m_session.get(), &GrepSearchSession::stateChanged, this, &GrepSearchResultWindow::refresh);
    refresh();
}

// The widgets, the model and the delegate are deleted through their Qt parents; the window gives
// up just its own share of the session.
GrepSearchResultWindow::~GrepSearchResultWindow() = default;

// Asks the view each time instead of remembering a choice, so the buttons and refresh() judge by
// the same row. Single selection leaves at most one row, so the first index is enough.
std::optional<GrepSearchResult> GrepSearchResultWindow::selectedResult() const
{
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    const std::optional<GrepSearchResult> result = m_model->resultAt(selected.first());
    if (!result)
        return std::nullopt;
    return *result;
}

// Replaces the selection and moves the keyboard position to the row as well. An unknown id clears
// the selection but leaves the keyboard position where it was. If the selection changes, refresh()
// follows through the signal and updates the buttons.
void GrepSearchResultWindow::selectResult(const QUuid& id)
{
    const QModelIndex index = m_model->indexOfResult(id);
    if (index.isValid())
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        m_view->selectionModel()->clearSelection();
}

// Copies the results of every file, whatever is selected. The previews are all made during this
// call, so its cost grows with the number of results.
void GrepSearchResultWindow::copyResults()
{
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(GrepSearchResultModel::copyText(m_model->groups()));
}

// Checks for a selection itself: the button is disabled without one, but the method is public and
// can be called at any time.
void GrepSearchResultWindow::revealFile()
{
    if (const auto result = selectedResult())
        m_workspace.activateFileViewerSelectingURLs({result->fileURL});
}

void GrepSearchResultWindow::openFile()
{
    if (const auto result = selectedResult())
        openUrl(result->fileURL);
}

void GrepSearchResultWindow::openUrl(const QUrl& url)
{
    m_workspace.openURL(url);
}

// Asks the session and not the button's text, so a click that comes just as the search ends acts
// on the true state. Cancelling leaves the window open, with the results found so far.
void GrepSearchResultWindow::lastButtonClicked()
{
    if (m_session->isRunning())
        m_session->cancel();
    else
        close();
}

QString GrepSearchResultWindow::statusText() const
{
    return m_status->text();
}

// Uses isHidden() because isVisible() is also false while the window itself has not been shown,
// and would then lose a message that is due.
QString GrepSearchResultWindow::failureText() const
{
    return m_failure->isHidden() ? QString() : m_failure->text();
}

// Returns the text even while the results cover it; showsPlaceholder() tells whether it is the
// current page.
QString GrepSearchResultWindow::placeholderText() const
{
    return m_placeholderText->text();
}

bool GrepSearchResultWindow::showsPlaceholder() const
{
    return m_stack->currentIndex() == 0;
}

// Works from the session's present state alone and not from what changed, so the signals may
// arrive in any order or be repeated. It needs every widget to exist.
void GrepSearchResultWindow::refresh()
{
    const GrepSearchSession::State state = m_session->state();
    const QColor color = stateColor(state.kind, palette());
    // The last symbol is the fallback: failed has no test of its own, and a kind added later would
    // get it too.
    const QString symbol = state.kind == StateKind::running ? QStringLiteral("magnifyingglass")
        : state.kind == StateKind::succeeded                ? QStringLiteral("checkmark.circle.fill")
        : state.kind == StateKind::cancelled                ? QStringLiteral("stop.circle.fill")
                                                            : QStringLiteral("xmark.octagon.fill");
    m_icon->setPixmap(searchSymbol(symbol, 30, color, devicePixelRatioF()));
    m_icon->setAccessibleName(m_session->statusText());

    // WindowText is the role in which a label draws its text, so changing its alpha dims the label
    // and leaves its background alone.
    QPalette secondary = palette();
    QColor grey = palette().color(QPalette::WindowText);
    grey.setAlphaF(0.6);
    secondary.setColor(QPalette::WindowText, grey);
    m_subtitle->setPalette(secondary);
    m_counts->setPalette(secondary);
    m_placeholderIcon->setPalette(secondary);
    m_placeholderText->setPalette(secondary);
    // Both values go into one arg() call. With chained calls, a query that contains %2 would
    // itself be filled with the path.
    const QString subtitle
        = QStringLiteral("\"%1\" in %2").arg(m_session->query(), m_session->rootURL().toLocalFile());
    // Before the first layout the label's width means little, so anything under 100 counts as 100.
    // The tooltip holds the full text.
    m_subtitle->setText(
        m_subtitle->fontMetrics().elidedText(subtitle, Qt::ElideMiddle, std::max(100, m_subtitle->width())));
    m_subtitle->setToolTip(subtitle);
    m_status->setText(m_session->statusText());
    // The status and the failure message take the colour of the header icon.
    QPalette statePalette = palette();
    statePalette.setColor(QPalette::WindowText, color);
    m_status->setPalette(statePalette);
    // The reason of a failure is shown too; the status alone would say only "Failed".
    m_failure->setVisible(state.kind == StateKind::failed && !state.message.isEmpty());
    m_failure->setText(state.message);
    m_failure->setPalette(statePalette);

    const qsizetype count = m_session->results().size();
    m_counts->setText(tr("%1 matches, %2 files scanned").arg(count).arg(m_session->scannedFileCount()));
    m_copy->setEnabled(count > 0);
    const bool hasSelection = selectedResult().has_value();
    m_reveal->setEnabled(hasSelection);
    m_open->setEnabled(hasSelection);
    const bool running = state.kind == StateKind::running;
    m_last->setText(running ? tr("Cancel") : tr("OK"));
    m_last->setDefault(!running);

    const bool empty = count == 0;
    // The first result switches a running search from the placeholder to the tree.
    m_stack->setCurrentIndex(empty ? 0 : 1);
    const QColor grey2 = grey;
    // A pixmap does not follow the label's palette, so it is drawn again in the present grey.
    m_placeholderIcon->setPixmap(
        searchSymbol(running ? QStringLiteral("magnifyingglass") : QStringLiteral("doc.text.magnifyingglass"),
            34, grey2, devicePixelRatioF()));
    m_placeholderText->setText(running ? tr("Searching...") : tr("No matches found."));
}

} // namespace lumarel

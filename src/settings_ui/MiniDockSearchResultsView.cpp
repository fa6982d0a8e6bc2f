#include "settings_ui/MiniDockSearchResultsView.h"

#include "settings_ui/PaintedRowsAccessibility.h"

#include "docks/DockSearch.h"
#include "model/Enums.h"
#include "platform/ShownText.h"
#include "store/SettingsStore.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>

#include <QVBoxLayout>
#include <utility>

namespace lumarel {

namespace {

constexpr int rowHeight = 46;
constexpr int buttonWidth = 118;
constexpr int buttonHeight = 24;

QRect buttonRectIn(const QRect& rowRect)
{
    return QRect(rowRect.right() - 6 - buttonWidth, rowRect.center().y() - buttonHeight / 2, buttonWidth,
        buttonHeight);
}

class SearchResultDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {200, rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const QRect rect = option.rect;
        if (index.data(MiniDockSearchResultsModel::SelectedRole).toBool()) {
            QColor accent = option.palette.color(QPalette::Highlight);
            accent.setAlphaF(0.16);
            painter->fillRect(rect, accent);
        }
        const QRect button = buttonRectIn(rect);
        const QRect text = rect.adjusted(6, 4, -(buttonWidth + 16), -4);
        QFont title = option.font;
        title.setPixelSize(13);
        title.setWeight(QFont::DemiBold);
        painter->setFont(title);
        painter->setPen(option.palette.color(QPalette::Text));
        const QFontMetrics titleMetrics(title);
        painter->drawText(QRect(text.left(), text.top(), text.width(), titleMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
        QFont second = option.font;
        second.setPixelSize(13);
        painter->setFont(second);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        const QFontMetrics secondMetrics(second);
        painter->drawText(
            QRect(text.left(), text.top() + titleMetrics.height() + 2, text.width(), secondMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            secondMetrics.elidedText(index.data(MiniDockSearchResultsModel::SecondLineRole).toString(),
                Qt::ElideRight, text.width()));
        QStyleOptionButton buttonOption;
        buttonOption.rect = button;
        buttonOption.text = MiniDockSearchResultsView::tr("Show Mini-Dock");
        buttonOption.state = QStyle::State_Enabled | QStyle::State_Raised;
        buttonOption.palette = option.palette;
        buttonOption.fontMetrics = option.fontMetrics;
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())
            ->drawControl(QStyle::CE_PushButton, &buttonOption, painter, widget);
        painter->restore();
    }
};

} // namespace

int MiniDockSearchResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_results.size());
}

QVariant MiniDockSearchResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_results.size())
        return {};
    const DockSearchResult& result = m_results.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shownText(result.itemTitle);
    case SecondLineRole:
        return MiniDockSearchResultsView::tr("%1   •   %2")
            .arg(shownText(result.dockName), MiniDockSearchResultsView::kindLabel(result.itemKind));
    case Qt::AccessibleTextRole:
        return MiniDockSearchResultsView::tr("%1, %2   •   %3")
            .arg(shownText(result.itemTitle), shownText(result.dockName),
                MiniDockSearchResultsView::kindLabel(result.itemKind));
    case ResultIDRole:
        return result.id;
    case SelectedRole:
        return m_selectedResultID && *m_selectedResultID == result.id;
    default:
        return {};
    }
}

void MiniDockSearchResultsModel::setResults(QList<DockSearchResult> results)
{
    if (results == m_results)
        return;
    beginResetModel();
    m_results = std::move(results);
    endResetModel();
}

void MiniDockSearchResultsModel::setSelectedResultID(const std::optional<QString>& id)
{
    m_selectedResultID = id;
    if (!m_results.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_results.size()) - 1), {SelectedRole});
}

MiniDockSearchResultsView::MiniDockSearchResultsView(SettingsStore& store, std::function<void()> onClose,
    std::function<void(const DockSearchResult&)> onSelect, std::function<void(const QUuid&)> reveal,
    QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_onClose(std::move(onClose))
    , m_onSelect(std::move(onSelect))
    , m_reveal(std::move(reveal))
{
    setAccessibleName(tr("Search results"));
    setAutoFillBackground(true);
    QPalette background = palette();
    QColor fill = background.color(QPalette::PlaceholderText);
    fill.setAlphaF(0.08);
    background.setColor(QPalette::Window, fill);
    setPalette(background);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    auto* headerRow = new QHBoxLayout;
    m_header = new QLabel(this);
    QFont caption = m_header->font();
    caption.setPixelSize(11);
    m_header->setFont(caption);
    m_header->setForegroundRole(QPalette::PlaceholderText);
    auto* close = new QPushButton(tr("Close"), this);
    close->setFont(caption);
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    headerRow->addWidget(m_header);
    headerRow->addStretch(1);
    headerRow->addWidget(close);
    layout->addLayout(headerRow);

    m_list = new QListView(this);
    // Screen readers get each hit as a row that selects like a click, with its "Show Mini-Dock" button;
    // attached before anything (a name change) makes the default interface.
    PaintedRowsAccessibility rows;
    rows.pressRow = [this](int row) { clickRow(row); };
    rows.isSelected = [this](int row) {
        return m_model.index(row).data(MiniDockSearchResultsModel::SelectedRole).toBool();
    };
    rows.buttons = [this](int row) {
        return QList<PaintedRowsAccessibility::Button> {
            {tr("Show Mini-Dock"), {}, showButtonRect(row), [this, row] { pressShowButton(row); }}};
    };
    PaintedRowsAccessibility::attach(m_list, std::move(rows));
    m_list->setAccessibleName(tr("Search results"));
    m_list->setModel(&m_model);
    m_list->setItemDelegate(new SearchResultDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSpacing(3);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    m_list->setFocusPolicy(Qt::StrongFocus);
    // The keyboard: the arrows select the hit they move to, Return shows its Mini-Dock.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) {
            if (!m_movingCurrent && current.isValid())
                clickRow(current.row());
        });
    layout->addWidget(m_list, 1);

    m_singleClickTimer.setSingleShot(true);
    connect(&m_singleClickTimer, &QTimer::timeout, this, [this] {
        const int row = std::exchange(m_pendingClickRow, -1);
        clickRow(row);
    });
    connect(&m_store, &SettingsStore::settingsChanged, this, [this] { refresh(); });
    refresh();
}

QString MiniDockSearchResultsView::kindLabel(DockItemKind kind)
{
    // Results are narrow: applications show as "App", every other kind by its usual name.
    return kind == DockItemKind::application ? tr("App") : displayName(kind);
}

QString MiniDockSearchResultsView::headerText(const QList<DockSearchResult>& results)
{
    QSet<QUuid> docks;
    for (const DockSearchResult& result : results)
        docks.insert(result.dockID);
    return tr("%1 Mini-Dock items found in %2 Mini-Docks").arg(results.size()).arg(docks.size());
}

void MiniDockSearchResultsView::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    refresh();
}

QString MiniDockSearchResultsView::header() const
{
    return m_header->text();
}

void MiniDockSearchResultsView::refresh()
{
    m_model.setResults(searchDockItems(m_searchText, m_store.settings()));
    m_model.setSelectedResultID(m_selectedResultID);
    m_header->setText(headerText(m_model.results()));
}

void MiniDockSearchResultsView::highlight(int row)
{
    m_selectedResultID = m_model.results().at(row).id;
    m_model.setSelectedResultID(m_selectedResultID);
    // The keyboard goes on from the chosen hit.
    const bool moving = std::exchange(m_movingCurrent, true);
    m_list->selectionModel()->setCurrentIndex(m_model.index(row), QItemSelectionModel::NoUpdate);
    m_movingCurrent = moving;
}

void MiniDockSearchResultsView::clickRow(int row)
{
    if (row < 0 || row >= m_model.results().size())
        return;
    highlight(row);
    // A copy: selecting may change the store (a name typed in the editor is kept), which refreshes the hits.
    const DockSearchResult hit = m_model.results().at(row);
    if (m_onSelect)
        m_onSelect(hit);
}

void MiniDockSearchResultsView::doubleClickRow(int row)
{
    if (row < 0 || row >= m_model.results().size())
        return;
    highlight(row);
    revealLater(m_model.results().at(row).dockID);
}

void MiniDockSearchResultsView::pressShowButton(int row)
{
    if (row < 0 || row >= m_model.results().size())
        return;
    highlight(row);
    const DockSearchResult hit = m_model.results().at(row);
    if (m_onSelect)
        m_onSelect(hit);
    revealLater(hit.dockID);
}

QRect MiniDockSearchResultsView::showButtonRect(int row) const
{
    return buttonRectIn(m_list->visualRect(m_model.index(row)));
}

void MiniDockSearchResultsView::revealLater(const QUuid& dockID)
{
    QTimer::singleShot(0, this, [this, dockID] {
        if (m_reveal)
            m_reveal(dockID);
    });
}

bool MiniDockSearchResultsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = m_list->currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid()) {
            pressShowButton(current.row());
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    // Clicks are told apart below; the press only takes the focus, so it never selects on its own.
    if (event->type() == QEvent::MouseButtonPress) {
        m_list->setFocus(Qt::MouseFocusReason);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        // The release that ends a double click is part of it, never the start of a single click.
        if (std::exchange(m_releaseEndsDoubleClick, false))
            return true;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        if (mouse->button() != Qt::LeftButton || !index.isValid())
            return false;
        if (showButtonRect(index.row()).contains(mouse->position().toPoint())) {
            m_singleClickTimer.stop();
            pressShowButton(index.row());
            return true;
        }
        if (!m_singleClickTimer.isActive()) {
            m_pendingClickRow = index.row();
            m_singleClickTimer.start(QApplication::doubleClickInterval());
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        if (mouse->button() != Qt::LeftButton || !index.isValid()
            || showButtonRect(index.row()).contains(mouse->position().toPoint()))
            return false;
        m_singleClickTimer.stop();
        m_pendingClickRow = -1;
        m_releaseEndsDoubleClick = true;
        doubleClickRow(index.row());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumarel

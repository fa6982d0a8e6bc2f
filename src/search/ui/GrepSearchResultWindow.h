#pragma once

#include "search/GrepSearchResult.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeView;

namespace lumarel {

class GrepSearchResultModel;
class GrepSearchSession;
class Workspace;

// The window of one search: state, counts, the results grouped by file, and copy, reveal, open and
// cancel. Follows its session live; closing it never stops the search.
class GrepSearchResultWindow : public QWidget
{
    Q_OBJECT

public:
    GrepSearchResultWindow(
        std::shared_ptr<GrepSearchSession> session, Workspace& workspace, QWidget* parent = nullptr);
    ~GrepSearchResultWindow() override;

    const std::shared_ptr<GrepSearchSession>& session() const { return m_session; }
    // The selected result, if a result row (not a file row) is selected.
    std::optional<GrepSearchResult> selectedResult() const;
    void selectResult(const QUuid& id);

    void copyResults();
    void revealFile();
    void openFile();

    // For tests and assistive technology alike.
    QString statusText() const;
    QString failureText() const;
    QString placeholderText() const;
    bool showsPlaceholder() const;
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* revealButton() const { return m_reveal; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* lastButton() const { return m_last; }
    QTreeView* resultView() const { return m_view; }
    GrepSearchResultModel* model() const { return m_model; }

private:
    void refresh();
    void lastButtonClicked();
    void openUrl(const QUrl& url);

    std::shared_ptr<GrepSearchSession> m_session;
    Workspace& m_workspace;
    GrepSearchResultModel* m_model = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_failure = nullptr;
    QLabel* m_counts = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_reveal = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_last = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_placeholderIcon = nullptr;
    QLabel* m_placeholderText = nullptr;
    QTreeView* m_view = nullptr;
};

} // namespace lumarel

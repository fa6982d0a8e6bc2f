#pragma once

#include "search/GrepSearchEditorDefaults.h"

#include <QDialog>
#include <QUrl>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace lumarel {

class GrepSearchResultWindowController;
class GrepSearchRunnerService;

// The sheet in which a search item is created or edited. It keeps no copy of what it edits: every
// control writes straight into the presenter's fields, and Reset and Save are the presenter's.
class GrepSearchEditorView : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        GrepSearchRunnerService& runner;
        GrepSearchResultWindowController& resultWindows;
        // Asks for a folder without waiting: `chosen` gets it, or none when the user cancels.
        std::function<void(QWidget* parent, std::function<void(std::optional<QString>)> chosen)> chooseFolder;
    };

    GrepSearchEditorView(GrepSearchEditorDefaults& fields, Services services, std::function<void()> onReset,
        std::function<void()> onSave, QWidget* parent = nullptr);

    // Lets the user pick the folder: once chosen, sets the path, and the bookmark when one can be made.
    void chooseSearchFolder();
    // The bookmark's folder while it resolves, else the typed path; none when both are empty.
    std::optional<QUrl> resolvedSearchFolderURL() const;
    // Starts the search with the current values in a result window; sets the status line.
    void runTest();
    // A file-type check box: unchecking the last one leaves "All Text Files" on.
    void setFileTypeFilter(GrepSearchFileTypeFilter filter, bool on);
    static qint64 clamped(qint64 value, qint64 lower, qint64 upper)
    {
        return std::min(std::max(value, lower), upper);
    }

    QString testResultText() const { return m_testResultText; }
    // Shows the fields' values again (after a reset).
    void reload();

    // The controls, by their labels, for tests and assistive technology.
    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* queryField() const { return m_query; }
    QLineEdit* folderField() const { return m_folder; }
    QLineEdit* filePatternField() const { return m_filePattern; }
    QLineEdit* excludePatternField() const { return m_excludePattern; }
    QCheckBox* fileTypeBox(GrepSearchFileTypeFilter filter) const;
    QComboBox* appleScriptContentsMenu() const { return m_appleScriptMode; }
    QSpinBox* contextLinesField() const { return m_contextLines; }
    QSpinBox* maxResultsField() const { return m_maxResults; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* runTestButton() const { return m_runTest; }
    QPushButton* resetButton() const { return m_reset; }

private:
    void build();
    void setSearchFolder(const QString& chosen);
    void updateVisibility();
    void setTestResultText(const QString& text);

    GrepSearchEditorDefaults& m_fields;
    Services m_services;
    std::function<void()> m_onReset;
    std::function<void()> m_onSave;
    QString m_testResultText;
    bool m_loading = false;

    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_query = nullptr;
    QLineEdit* m_folder = nullptr;
    QButtonGroup* m_scope = nullptr;
    QLineEdit* m_filePattern = nullptr;
    QLineEdit* m_excludePattern = nullptr;
    QList<QCheckBox*> m_typeBoxes;
    QButtonGroup* m_matchMode = nullptr;
    QWidget* m_contentRows = nullptr;
    QComboBox* m_appleScriptMode = nullptr;
    QComboBox* m_workflowMode = nullptr;
    QComboBox* m_shortcutMode = nullptr;
    QComboBox* m_emailMode = nullptr;
    QCheckBox* m_caseSensitive = nullptr;
    QCheckBox* m_usesRegex = nullptr;
    QCheckBox* m_hidden = nullptr;
    QSpinBox* m_contextLines = nullptr;
    QSpinBox* m_maxResults = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_runTest = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace lumarel

#pragma once

#include "platform/Error.h"
#include "platform/Result.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QLabel;

namespace lumarel {

class AppleScriptRunnerService;

// The three values the presenter owns and the sheet edits.
struct AppleScriptEditorFields
{
    QString itemName;
    QString scriptSource;
    bool runAsApplet = false;
};

// What the sheet uses besides its fields; all required.
struct AppleScriptEditorServices
{
    // Compile checks, test runs and decompiling of imported compiled scripts.
    AppleScriptRunnerService* runner = nullptr;
    // Asks for a script file to import without waiting: `chosen` gets it, or nothing when cancelled.
    std::function<void(QWidget* parent, std::function<void(std::optional<QString>)> chosen)> chooseScriptFile;
    // Hands the script editor URL to the desktop's script editor; fails with why it could not.
    std::function<Result<void, Error>(const QUrl& url)> openScriptEditorURL;
};

// The sheet in which the script of an AppleScript item is written, checked, tried, imported and handed
// to the desktop's script editor: a window-modal dialog over the presenter's fields. Save calls `onSave`
// and closes; Cancel only closes. Every outcome is a text in the result area; the sheet shows no alerts
// and never touches the settings itself.
class AppleScriptEditorView final : public QDialog
{
    Q_OBJECT

public:
    AppleScriptEditorView(std::shared_ptr<AppleScriptEditorFields> fields, AppleScriptEditorServices services,
        std::function<void()> onSave, QWidget* parent = nullptr);
    ~AppleScriptEditorView() override;

    // Opens the sheet window-modal over its parent and returns at once.
    void present();

    const AppleScriptEditorFields& fields() const { return *m_fields; }
    QString compileResultText() const { return m_compileResultText; }
    bool isCompiling() const { return m_isCompiling; }
    bool isResultAreaVisible() const;

    // The actions of the buttons.
    // Asks for the file; the import runs once one is chosen.
    void importScript();
    void openInScriptEditor();
    QCoro::Task<> compileScript();
    QCoro::Task<> runTestScript();
    void save();

    // "applescript://com.apple.scripteditor?action=new&script=…" with every character of the source but
    // the unreserved ones percent-encoded, so "&", "=", "+" and "#" stay part of the script.
    static QUrl scriptEditorURL(const QString& source);

private:
    void buildLayout();
    QCoro::Task<> importScriptFile(QString path);
    void setCompileResultText(const QString& text);
    void setIsCompiling(bool value);

    std::shared_ptr<AppleScriptEditorFields> m_fields;
    AppleScriptEditorServices m_services;
    std::function<void()> m_onSave;
    QString m_compileResultText;
    bool m_isCompiling = false;

    QLineEdit* m_nameField = nullptr;
    QPlainTextEdit* m_sourceEditor = nullptr;
    QCheckBox* m_appletToggle = nullptr;
    QScrollArea* m_resultArea = nullptr;
    QLabel* m_resultLabel = nullptr;
    QPushButton* m_compileButton = nullptr;
};

} // namespace lumarel

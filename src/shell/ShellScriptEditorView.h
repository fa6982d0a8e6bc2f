#pragma once

#include "shell/ShellCommandCatalogues.h"
#include "shell/ShellScriptEditorFields.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace lumarel {

class MenuButton;

class AlertPresenter;
class Clock;
class ShellScriptRunnerService;
class ShellScriptRunWindowController;
class UserDefaults;

// What the editor uses besides its fields.
struct ShellScriptEditorServices
{
    // Required: the test runs and their output windows; the risky-test question and the missing-script
    // alert; the recent commands and the run history; the history's dates.
    ShellScriptRunnerService* runner = nullptr;
    ShellScriptRunWindowController* windows = nullptr;
    AlertPresenter* alerts = nullptr;
    UserDefaults* userDefaults = nullptr;
    Clock* clock = nullptr;
    // Required: asks for a folder ("Choose…") without waiting; `chosen` gets it, or nothing when cancelled.
    std::function<void(
        QWidget* parent, const QString& current, std::function<void(std::optional<QString>)> chosen)>
        chooseFolder;
};

// Ends the program when a required member of `services` is missing.
void checkShellScriptEditorServices(const ShellScriptEditorServices& services, const char* owner);

// The sheet in which a shell-script item is created or edited and tried: a window-modal dialog over
// the presenter's fields. Save calls `onSave` and closes; Cancel only closes. The sheet never touches
// the settings itself.
class ShellScriptEditorView final : public QDialog
{
    Q_OBJECT

public:
    ShellScriptEditorView(std::shared_ptr<ShellScriptEditorFields> fields, ShellScriptEditorServices services,
        std::function<void()> onSave, QWidget* parent = nullptr);
    ~ShellScriptEditorView() override;

    // Opens the sheet window-modal over its parent and returns at once.
    void present();

    const ShellScriptEditorFields& fields() const { return *m_fields; }
    QString runResultText() const { return m_runResultText; }
    bool usesCustomIcon() const { return m_usesCustomIcon; }

    // The actions of the sheet's controls.
    void runTest();
    void applyShellScriptTemplate(const ShellScriptTemplate& scriptTemplate);
    void insertShellCommand(const QString& command);
    void chooseWorkingDirectory();
    // An entry of the icon menu: a symbol name, or `customShellIconTag` for "Other…".
    void chooseIcon(const QString& value);
    void setInterpreter(ShellScriptInterpreter interpreter);
    void setInputMode(ShellScriptInputMode mode);

    // What the controls show (tests and screen readers read the same).
    QString iconMenuValue() const;
    bool isCustomIconFieldVisible() const;
    bool isArgumentsFieldVisible() const;
    QStringList shownWarnings() const; // empty while the block is hidden
    QString insertMenuTitle() const;
    // The insert menu as it would open now: "Recent Commands" and the catalogue's categories.
    QMenu* buildInsertMenu();
    QMenu* buildTemplateMenu();

Q_SIGNALS:
    void fieldsChanged();

private:
    void buildLayout();
    void populateInsertMenu(QMenu* menu);
    void refreshUsesCustomIcon();
    void adoptInterpreterDefaultIcon();
    void refreshFromFields();
    void refreshDerived();
    void fieldsEdited();
    // Runs the sheet's script once any risk it carries has been confirmed.
    void runConfirmedTest();

    std::shared_ptr<ShellScriptEditorFields> m_fields;
    ShellScriptEditorServices m_services;
    std::function<void()> m_onSave;
    QString m_runResultText;
    bool m_usesCustomIcon = false;
    bool m_updating = false;

    QLabel* m_headerIcon = nullptr;
    QLineEdit* m_titleField = nullptr;
    QComboBox* m_iconMenu = nullptr;
    QLabel* m_iconPreview = nullptr;
    QLineEdit* m_customIconField = nullptr;
    QPlainTextEdit* m_descriptionField = nullptr;
    QComboBox* m_interpreterMenu = nullptr;
    QComboBox* m_inputMenu = nullptr;
    QPlainTextEdit* m_argumentsField = nullptr;
    QLineEdit* m_workingDirectoryField = nullptr;
    QPlainTextEdit* m_environmentField = nullptr;
    QPushButton* m_directButton = nullptr;
    QPushButton* m_terminalButton = nullptr;
    QCheckBox* m_confirmToggle = nullptr;
    QWidget* m_warningsBlock = nullptr;
    QVBoxLayout* m_warningsLayout = nullptr;
    QStringList m_shownWarnings;
    MenuButton* m_insertButton = nullptr;
    QPlainTextEdit* m_scriptEditor = nullptr;
    QLabel* m_runResultLabel = nullptr;
    QFormLayout* m_form = nullptr;
};

} // namespace lumarel

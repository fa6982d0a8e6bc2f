/*
 * Carries a shell-script item into an editing sheet and back to the store. present() fills shared
 * fields from the item, or with starting values, and hands them to the sheet; when the sheet
 * saves, saveShellScriptItem() checks the script, rebuilds the item from the same fields and
 * replaces or appends it. The sheet's callback uses this object, which must therefore outlive the
 * sheets it opens.
 */
#include "shell/ShellScriptItemEditor.h"

#include "platform/AlertPresenter.h"
#include "shell/ShellIconOptions.h"
#include "store/SettingsStore.h"

#include <QCoreApplication>

namespace lumarel {

namespace {

// The editor class is not a QObject and has no tr() of its own, so the translation context is
// named here.
QString tr(const char* text)
{
    return QCoreApplication::translate("ShellScriptItemEditor", text);
}

} // namespace

ShellScriptItemEditor::ShellScriptItemEditor(
    SettingsStore& store, ShellScriptEditorServices services, std::function<void()> willAppendItem)
    : m_store(store)
    , m_services(std::move(services))
    , m_willAppendItem(std::move(willAppendItem))
{
    // Checks the member, as the parameter has already been moved from.
    checkShellScriptEditorServices(m_services, "The shell script item editor");
}

ShellScriptEditorFields ShellScriptItemEditor::fieldsFor(const std::optional<DockItem>& item)
{
    ShellScriptEditorFields fields;
    if (!item) {
        // A new item starts as a named bash script that says hello.
        fields.itemName = QStringLiteral("Shell Script");
        fields.scriptSource = QStringLiteral("echo \"Hello from Lumarel\"");
        fields.iconName = defaultShellIconName(fields.interpreter);
        return fields;
    }
    fields.itemName = item->title;
    // An item with no stored source shows its target as the script; a stored but empty source
    // stays empty.
    fields.scriptSource = item->scriptSource.value_or(item->target);
    fields.scriptDescription = item->scriptDescription.value_or(QString());
    fields.interpreter = item->shellScriptInterpreter.value_or(ShellScriptInterpreter::bash);
    // Comes after the interpreter, which decides the default icon.
    fields.iconName = item->shellScriptIconName.value_or(defaultShellIconName(fields.interpreter));
    fields.inputMode = item->shellScriptInputMode.value_or(ShellScriptInputMode::none);
    fields.fixedArguments = item->shellScriptFixedArguments.value_or(QString());
    fields.workingDirectory = item->shellScriptWorkingDirectory.value_or(QString());
    fields.environmentText = item->shellScriptEnvironment.value_or(QString());
    fields.runInTerminal = item->shellScriptRunsInTerminal.value_or(false);
    fields.requiresConfirmation = item->shellScriptRequiresConfirmation.value_or(false);
    return fields;
}

// Starts from the given item, so whatever is not set here, such as the id, is carried over.
DockItem ShellScriptItemEditor::itemFromFields(const ShellScriptEditorFields& fields, DockItem item)
{
    const QString title = fields.itemName.trimmed();
    const QString icon = fields.iconName.trimmed();
    item.title = title.isEmpty() ? tr("Shell Script") : title;
    item.kind = DockItemKind::shellScript;
    item.target = QString();
    item.scriptSource = fields.scriptSource.trimmed();
    item.scriptDescription = fields.scriptDescription.trimmed();
    item.shellScriptIconName = icon.isEmpty() ? defaultShellIconName(fields.interpreter) : icon;
    item.shellScriptInterpreter = fields.interpreter;
    item.shellScriptInputMode = fields.inputMode;
    item.shellScriptFixedArguments = fields.fixedArguments;
    item.shellScriptWorkingDirectory = fields.workingDirectory;
    item.shellScriptEnvironment = fields.environmentText;
    item.shellScriptRunsInTerminal = fields.runInTerminal;
    item.shellScriptRequiresConfirmation = fields.requiresConfirmation;
    return item;
}

bool ShellScriptItemEditor::saveShellScriptItem(
    const ShellScriptEditorFields& fields, const QUuid& miniDockID, const std::optional<DockItem>& editedItem)
{
    // Trimmed as in itemFromFields(), so a script of only spaces or line breaks is refused rather
    // than stored empty.
    if (fields.scriptSource.trimmed().isEmpty()) {
        m_services.alerts->presentWarning(
            tr("Missing Shell Script"), tr("Enter shell script source before saving."));
        return false;
    }
    if (editedItem) {
        DockItem edited = itemFromFields(fields, *editedItem);
        // A script kept in the item no longer points at a file.
        edited.bookmarkDataBase64.reset();
        m_store.applyItemEdit({ItemEdit::Kind::replace, miniDockID, edited});
    } else {
        DockItem fresh;
        fresh.id = QUuid::createUuid();
        // The hook is optional, and calling an empty std::function would throw.
        if (m_willAppendItem)
            m_willAppendItem();
        m_store.appendItem(miniDockID, itemFromFields(fields, fresh));
    }
    return true;
}

ShellScriptEditorView* ShellScriptItemEditor::present(
    QWidget* parent, const QUuid& miniDockID, const std::optional<DockItem>& item)
{
    auto fields = std::make_shared<ShellScriptEditorFields>(fieldsFor(item));
    // The callback shares the fields with the sheet, so it saves their values at the time of
    // saving. The item is a copy taken at opening, and the edit is built on that copy.
    auto* view = new ShellScriptEditorView(
        fields, m_services,
        [this, fields, miniDockID, item] { saveShellScriptItem(*fields, miniDockID, item); }, parent);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->present();
    return view;
}

} // namespace lumarel

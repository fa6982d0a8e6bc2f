#include "search/ui/GrepSearchItemEditor.h"

#include "model/ItemRules.h"
#include "platform/AlertPresenter.h"
#include "platform/UserDefaults.h"
#include "store/SettingsStore.h"

namespace lumarel {

GrepSearchItemEditor::GrepSearchItemEditor(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_fields(GrepSearchEditorDefaults::factory())
{ }

GrepSearchEditorView* GrepSearchItemEditor::addGrepSearchItem(const QUuid& miniDockID, QWidget* parent)
{
    m_editing.reset();
    m_miniDockID = miniDockID;
    applyGrepSearchEditorDefaults(true);
    return present(parent);
}

GrepSearchEditorView* GrepSearchItemEditor::editGrepSearchItem(
    const QUuid& miniDockID, const DockItem& item, QWidget* parent)
{
    if (item.kind != DockItemKind::grepSearch)
        return nullptr;
    m_editing = item;
    m_miniDockID = miniDockID;
    GrepSearchEditorDefaults f;
    static_cast<ItemSearchOptions&>(f) = searchOptions(item);
    f.name = item.title;
    f.rootPath = item.grepSearchRootPath.value_or(QString());
    f.rootBookmarkDataBase64 = item.grepSearchRootBookmarkDataBase64.value_or(QString());
    m_fields = f;
    return present(parent);
}

GrepSearchEditorView* GrepSearchItemEditor::present(QWidget* parent)
{
    // One sheet at a time.
    if (m_sheet)
        m_sheet->close();
    auto* sheet = new GrepSearchEditorView(
        m_fields, {m_services.runner, m_services.resultWindows, m_services.chooseFolder},
        [this] { applyGrepSearchEditorDefaults(false); }, [this] { saveGrepSearchItem(); }, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    m_sheet = sheet;
    sheet->open();
    return sheet;
}

void GrepSearchItemEditor::applyGrepSearchEditorDefaults(bool useRememberedDefaults)
{
    m_fields = useRememberedDefaults ? loadLastSearchDefaults() : GrepSearchEditorDefaults::factory();
    if (m_fields.fileTypeFilters.empty())
        m_fields.fileTypeFilters = {GrepSearchFileTypeFilter::allTextFiles};
}

GrepSearchEditorDefaults GrepSearchItemEditor::loadLastSearchDefaults() const
{
    return lumarel::loadLastSearchDefaults(m_services.defaults);
}

void GrepSearchItemEditor::saveGrepSearchEditorDefaults(const GrepSearchEditorDefaults& defaults)
{
    lumarel::saveGrepSearchEditorDefaults(m_services.defaults, defaults);
}

void GrepSearchItemEditor::saveGrepSearchItem()
{
    const QString name = m_fields.name.trimmed();
    const QString query = m_fields.query.trimmed();
    const QString folder = m_fields.rootPath.trimmed();
    if (query.isEmpty()) {
        m_services.alerts.present(
            {Alert::Style::warning, tr("Missing Search Text"), tr("Enter search text before saving.")});
        return;
    }
    if (folder.isEmpty()) {
        m_services.alerts.present(
            {Alert::Style::warning, tr("Missing Search Folder"), tr("Choose a folder before saving.")});
        return;
    }
    DockItem item = m_editing.value_or(DockItem {});
    item.title = name.isEmpty() ? tr("Lumarel Search") : name;
    item.kind = DockItemKind::grepSearch;
    item.target = folder;
    item.grepSearchRootPath = folder;
    item.bookmarkDataBase64.reset();
    item.grepSearchQuery = query;
    item.grepSearchRootBookmarkDataBase64 = m_fields.rootBookmarkDataBase64;
    item.grepSearchFilePattern = m_fields.filePattern.trimmed();
    item.grepSearchExcludePattern = m_fields.excludePattern.trimmed();
    item.grepSearchCaseSensitive = m_fields.caseSensitive;
    item.grepSearchUsesRegex = m_fields.usesRegex;
    item.grepSearchIncludesHiddenFiles = m_fields.includesHiddenFiles;
    item.grepSearchIncludesSubfolders = m_fields.includesSubfolders;
    item.grepSearchMatchMode = m_fields.matchMode;
    item.grepSearchFileTypeFilters
        = QList<GrepSearchFileTypeFilter>(m_fields.fileTypeFilters.cbegin(), m_fields.fileTypeFilters.cend());
    item.grepSearchFileTypeFilter = m_fields.fileTypeFilters.empty() ? GrepSearchFileTypeFilter::allTextFiles
                                                                     : *m_fields.fileTypeFilters.cbegin();
    item.grepSearchAppleScriptContentMode = m_fields.appleScriptContentMode;
    item.grepSearchWorkflowContentMode = m_fields.workflowContentMode;
    item.grepSearchShortcutContentMode = m_fields.shortcutContentMode;
    item.grepSearchEmailMode = m_fields.emailMode;
    item.grepSearchMaxResults = m_fields.maxResults;
    item.grepSearchContextLineCount = m_fields.contextLineCount;
    if (m_editing) {
        m_services.store.applyItemEdit({ItemEdit::Kind::replace, m_miniDockID, item});
        m_editing = item;
        return;
    }
    item.id = QUuid::createUuid();
    GrepSearchEditorDefaults remembered = m_fields;
    if (remembered.fileTypeFilters.empty())
        remembered.fileTypeFilters = {GrepSearchFileTypeFilter::allTextFiles};
    saveGrepSearchEditorDefaults(remembered);
    if (m_services.willAppendItem)
        m_services.willAppendItem();
    m_services.store.appendItem(m_miniDockID, item);
}

} // namespace lumarel

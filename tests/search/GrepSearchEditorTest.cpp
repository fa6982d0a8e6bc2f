/*
 * Drives the search editor at two levels. The view writes its controls straight into a
 * GrepSearchEditorDefaults that its caller holds, and can run a trial search from those fields.
 * The item editor opens such a view and, on save, trims and checks the values, then stores them as
 * a DockItem or raises an alert. The tests act through the controls or set the fields directly,
 * and read the outcome from the fields, the store, the recorded alerts and the open result
 * windows. Folder choosing is a callback that answers at once, so no dialog has to be handled.
 */
#include "platform/UserDefaults.h"
#include "search/SearchFixture.h"
#include "search/ui/GrepSearchEditorView.h"
#include "search/ui/GrepSearchItemEditor.h"
#include "search/ui/GrepSearchResultWindow.h"
#include "search/ui/GrepSearchResultWindowController.h"
#include "store/SettingsStore.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeClock.h"
#include "support/FakeWorkspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel::test {
namespace {

using Filter = GrepSearchFileTypeFilter;

// The view alone, without a store. m_view is declared last so that it is destroyed before the
// fields, runner and windows it was built from.
class GrepSearchEditorTest : public ::testing::Test
{
protected:
    // Builds a view over the shared fields and drops the one made before. The pointer is owned by
    // m_view, so it is good until the next call or the end of the test. Values a test puts into
    // the fields before the call are what the controls start with.
    GrepSearchEditorView* view(std::function<void()> onReset = {}, std::function<void()> onSave = {})
    {
        // The chooser reads chosenFolder when it is called, not when the view is built, so a test
        // may set it later.
        m_view = std::make_unique<GrepSearchEditorView>(fields,
            GrepSearchEditorView::Services {runner, windows,
                [this](
                    QWidget*, std::function<void(std::optional<QString>)> chosen) { chosen(chosenFolder); }},
            std::move(onReset), std::move(onSave));
        return m_view.get();
    }

    // Must stay above windows, whose initializer takes it: members are initialized in the order
    // they are declared.
    FakeWorkspace workspace;
    GrepSearchRunnerService runner;
    GrepSearchResultWindowController windows {workspace};
    GrepSearchEditorDefaults fields = GrepSearchEditorDefaults::factory();
    std::optional<QString> chosenFolder;
    std::unique_ptr<GrepSearchEditorView> m_view;
};

TEST_F(GrepSearchEditorTest, ControlsWriteThroughToTheFields)
{
    auto* v = view();
    v->titleField()->setText(QStringLiteral("Todos"));
    // The fields keep the spaces as typed; trimming happens only when the item editor saves.
    v->queryField()->setPlainText(QStringLiteral(" TODO "));
    v->filePatternField()->setText(QStringLiteral("*.cpp"));
    v->appleScriptContentsMenu()->setCurrentIndex(2);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it itself.
    Q_EMIT v->appleScriptContentsMenu()->activated(2);
    EXPECT_EQ(fields.name, QStringLiteral("Todos"));
    EXPECT_EQ(fields.query, QStringLiteral(" TODO "));
    EXPECT_EQ(fields.filePattern, QStringLiteral("*.cpp"));
    EXPECT_EQ(fields.appleScriptContentMode, GrepSearchAppleScriptContentMode::only);
}

// Starts from the factory set, which holds allTextFiles alone. Unchecking that box while shortcuts
// is checked is allowed and leaves {shortcuts}; unchecking shortcuts as well would leave nothing,
// so allTextFiles comes back.
TEST_F(GrepSearchEditorTest, FileTypeBoxesNeverLeaveTheSetEmpty)
{
    auto* v = view();
    v->fileTypeBox(Filter::shortcuts)->click();
    EXPECT_EQ(fields.fileTypeFilters, (std::set<Filter> {Filter::allTextFiles, Filter::shortcuts}));
    v->fileTypeBox(Filter::allTextFiles)->click();
    v->fileTypeBox(Filter::shortcuts)->click();
    EXPECT_EQ(fields.fileTypeFilters, std::set<Filter> {Filter::allTextFiles});
    EXPECT_TRUE(v->fileTypeBox(Filter::allTextFiles)->isChecked());
    // The click unchecks the only checked box, which must end up checked again.
    v->fileTypeBox(Filter::allTextFiles)->click();
    EXPECT_TRUE(v->fileTypeBox(Filter::allTextFiles)->isChecked());
}

TEST_F(GrepSearchEditorTest, IntegerFieldsStoreClampedValues)
{
    fields.maxResults = 0; // from an item: shown unchanged until changed
    auto* v = view();
    // 0 is below the smallest value that can be typed, 1, yet building the view must neither raise
    // it nor write to the field.
    EXPECT_EQ(v->maxResultsField()->value(), 0);
    // stored points into the fixture's fields, so each row checks both what was written through
    // and what the spin box shows.
    struct Case
    {
        QSpinBox* field;
        int typed;
        qint64* stored;
        qint64 expected;
    };
    // The rows build on each other: 60000 first moves maxResults from 0 to 50000, so that the 0 of
    // the second row is a real change. QSpinBox reports no change when it is set to the value it
    // already has.
    for (const Case& c : std::vector<Case> {{v->maxResultsField(), 60000, &fields.maxResults, 50000},
             {v->maxResultsField(), 0, &fields.maxResults, 1},
             {v->contextLinesField(), 250, &fields.contextLineCount, 100},
             {v->contextLinesField(), -5, &fields.contextLineCount, 0}}) {
        c.field->setValue(c.typed);
        EXPECT_EQ(*c.stored, c.expected) << c.typed;
        EXPECT_EQ(c.field->value(), c.expected) << c.typed;
    }
    EXPECT_EQ(v->maxResultsField()->singleStep(), 25);
    EXPECT_EQ(v->contextLinesField()->singleStep(), 1);
    v->maxResultsField()->setValue(50000);
    // Already at the top: a step of 25 would give 50025, and the value has to stay at 50000.
    v->maxResultsField()->stepUp();
    EXPECT_EQ(fields.maxResults, 50000);
}

TEST_F(GrepSearchEditorTest, RunTestReportsInTheSheetOrOpensAWindow)
{
    SearchTree tree;
    tree.write(QStringLiteral("a.txt"), "needle\n");
    auto* v = view();

    // Spaces alone count as no folder. The test sets the fields rather than the controls, since
    // runTest goes by what the fields hold when it is called.
    fields.rootPath = QStringLiteral("   ");
    v->runTest();
    EXPECT_EQ(v->testResultText(), QStringLiteral("Choose a search folder first."));

    fields.rootPath = tree.path(QStringLiteral("missing"));
    fields.query = QStringLiteral("needle");
    v->runTest();
    EXPECT_EQ(
        v->testResultText(), QStringLiteral("Lumarel could not read the search folder: ") + fields.rootPath);
    // Neither of the failed runs may have opened a window.
    EXPECT_EQ(windows.windowCount(), 0);

    fields.query = QString();
    fields.rootPath = tree.root();
    v->runTest();
    EXPECT_EQ(v->testResultText(), QStringLiteral("Enter search text before running this Lumarel Search."));

    fields.query = QStringLiteral("needle");
    fields.name = QString();
    v->runTest();
    // Run twice on purpose: a second run opens another window instead of reusing the first, hence
    // the count of 2 below.
    v->runTest();
    EXPECT_EQ(v->testResultText(), QStringLiteral("Searching in result window."));
    ASSERT_EQ(windows.windowCount(), 2);
    drainEvents(10);

    // A chosen folder's bookmark wins over a path typed afterwards while it resolves.
    chosenFolder = tree.mkdir(QStringLiteral("chosen"));
    // The chooser answers before this returns, so the path and the bookmark can be checked right
    // away.
    v->chooseSearchFolder();
    EXPECT_EQ(fields.rootPath, *chosenFolder);
    EXPECT_FALSE(fields.rootBookmarkDataBase64.isEmpty());
    v->folderField()->setText(tree.root());
    EXPECT_EQ(v->resolvedSearchFolderURL(), QUrl::fromLocalFile(*chosenFolder));
}

// An empty name gets the stock title, while a name of two spaces is used as it stands: the title
// is not trimmed.
TEST_F(GrepSearchEditorTest, TestWindowIsTitledForAnUnnamedSearch)
{
    SearchTree tree;
    auto* v = view();
    fields.rootPath = tree.root();
    fields.query = QStringLiteral("x");
    fields.name = QString();
    // Only the windows this test opens: others may still be open in the same process.
    const QWidgetList before = QApplication::topLevelWidgets();
    v->runTest();
    fields.name = QStringLiteral("  ");
    v->runTest();
    QStringList titles;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<GrepSearchResultWindow*>(widget); window && !before.contains(widget))
            titles.append(window->windowTitle());
    }
    // topLevelWidgets promises no order. Sorted, the title of spaces comes before the one starting
    // with "L".
    titles.sort();
    EXPECT_EQ(titles, (QStringList {QStringLiteral("  "), QStringLiteral("Lumarel Search Test")}));
}

// The item editor over a real store in a temporary folder. The order of the members matters: the
// constructor hands data, defaults, clock and the others to store and editor, so they must be
// declared above them, and they outlive both on destruction.
class GrepSearchItemEditorTest : public ::testing::Test
{
protected:
    GrepSearchItemEditorTest()
        : store(SettingsStore::Options {data.path(), &defaults, &clock, QString()})
        , editor({store, defaults, alerts, runner, windows,
              [](QWidget*, std::function<void(std::optional<QString>)> chosen) { chosen(std::nullopt); }})
    {
        // Relies on a new store already having a dock, because first() must not be called on an
        // empty list.
        dockID = store.settings().docks.first().id;
    }

    // Copies the search items out of the first dock as it is now. A list taken before a save does
    // not follow the store, so tests call this again afterwards.
    QList<DockItem> searchItems() const
    {
        QList<DockItem> out;
        for (const DockItem& item : store.settings().docks.first().items)
            if (item.kind == DockItemKind::grepSearch)
                out.append(item);
        return out;
    }

    QTemporaryDir data;
    UserDefaults defaults {QString()};
    FakeClock clock;
    FakeAlertPresenter alerts;
    FakeWorkspace workspace;
    GrepSearchRunnerService runner;
    GrepSearchResultWindowController windows {workspace};
    SettingsStore store;
    GrepSearchItemEditor editor;
    QUuid dockID;
};

TEST_F(GrepSearchItemEditorTest, CreatesAnItemAndRemembersItsValues)
{
    GrepSearchEditorView* sheet = editor.addGrepSearchItem(dockID, nullptr);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(editor.fields(), GrepSearchEditorDefaults::factory());
    sheet->titleField()->setText(QStringLiteral("  Todos  "));
    sheet->queryField()->setPlainText(QStringLiteral(" TODO "));
    sheet->folderField()->setText(QStringLiteral(" /srv/code "));
    sheet->fileTypeBox(Filter::shellScripts)->click();
    sheet->saveButton()->click();
    EXPECT_TRUE(alerts.alerts().isEmpty());
    const QList<DockItem> items = searchItems();
    ASSERT_EQ(items.size(), 1);
    // Saving trims the title, query and folder, and writes the folder to both target and
    // grepSearchRootPath. The click added shellScripts to the allTextFiles of the factory set.
    const DockItem& item = items.first();
    EXPECT_EQ(item.title, QStringLiteral("Todos"));
    EXPECT_EQ(item.grepSearchQuery, QStringLiteral("TODO"));
    EXPECT_EQ(item.target, QStringLiteral("/srv/code"));
    EXPECT_EQ(item.grepSearchRootPath, QStringLiteral("/srv/code"));
    EXPECT_EQ(item.grepSearchFileTypeFilters, (QList<Filter> {Filter::allTextFiles, Filter::shellScripts}));
    EXPECT_EQ(item.grepSearchMaxResults, 100);
    EXPECT_FALSE(item.id.isNull());

    // The next new item starts from what was saved, untrimmed.
    editor.addGrepSearchItem(dockID, nullptr);
    EXPECT_EQ(editor.fields().name, QStringLiteral("  Todos  "));
    EXPECT_EQ(
        editor.fields().fileTypeFilters, (std::set<Filter> {Filter::allTextFiles, Filter::shellScripts}));
    // Reset gives the factory values and leaves the remembered ones alone.
    editor.applyGrepSearchEditorDefaults(false);
    EXPECT_EQ(editor.fields(), GrepSearchEditorDefaults::factory());
    EXPECT_EQ(editor.loadLastSearchDefaults().name, QStringLiteral("  Todos  "));
}

// One stored item goes through an accepted edit and then two refused ones.
TEST_F(GrepSearchItemEditorTest, EditsAnItemInPlaceAndRefusesMissingValues)
{
    DockItem item;
    item.id = QUuid::createUuid();
    item.kind = DockItemKind::grepSearch;
    item.title = QStringLiteral("Old");
    item.grepSearchQuery = QStringLiteral("q");
    item.grepSearchRootPath = QStringLiteral("/tmp");
    item.grepSearchFileTypeFilters = QList<Filter> {};
    store.appendItem(dockID, item);

    // The same item but for its kind, so the kind alone is what makes the editor return null.
    DockItem other = item;
    other.kind = DockItemKind::file;
    EXPECT_FALSE(editor.editGrepSearchItem(dockID, other, nullptr));

    GrepSearchEditorView* sheet = editor.editGrepSearchItem(dockID, item, nullptr);
    ASSERT_TRUE(sheet);
    // An empty stored list shows no box checked and is stored empty again.
    for (const Filter filter : allCases<Filter>())
        EXPECT_FALSE(sheet->fileTypeBox(filter)->isChecked());
    sheet->titleField()->setText(QStringLiteral("New"));
    sheet->saveButton()->click();
    QList<DockItem> items = searchItems();
    ASSERT_EQ(items.size(), 1);
    // The same id and still a single item: the edit replaced it and did not append.
    EXPECT_EQ(items.first().id, item.id);
    EXPECT_EQ(items.first().title, QStringLiteral("New"));
    EXPECT_EQ(items.first().grepSearchFileTypeFilters, QList<Filter> {});
    // The single filter falls back to allTextFiles although the list stays empty.
    EXPECT_EQ(items.first().grepSearchFileTypeFilter, Filter::allTextFiles);
    // Unlike adding an item, editing one must not change the values remembered for the next new
    // item.
    EXPECT_FALSE(defaults.contains(QLatin1String(GrepSearchItemEditor::defaultsKey)));

    sheet = editor.editGrepSearchItem(dockID, items.first(), nullptr);
    sheet->queryField()->setPlainText(QStringLiteral("  "));
    sheet->saveButton()->click();
    ASSERT_EQ(alerts.alerts().size(), 1);
    EXPECT_EQ(alerts.alerts().first().messageText, QStringLiteral("Missing Search Text"));
    EXPECT_EQ(alerts.alerts().first().informativeText, QStringLiteral("Enter search text before saving."));
    // Opened afresh from the stored item, so the query is "q" again and only the folder is
    // missing.
    sheet = editor.editGrepSearchItem(dockID, items.first(), nullptr);
    sheet->folderField()->setText(QString());
    sheet->saveButton()->click();
    EXPECT_EQ(alerts.alerts().last().messageText, QStringLiteral("Missing Search Folder"));
    // Still "q": the refused saves left the stored item alone.
    EXPECT_EQ(searchItems().first().grepSearchQuery, QStringLiteral("q"));
}

} // namespace
} // namespace lumarel::test

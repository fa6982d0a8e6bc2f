#include "editor/DockEditorViewFixture.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumarel {

namespace {

class SearchDefaultsTest : public DockEditorViewFixture
{
protected:
    void SetUp() override
    {
        DockEditorViewFixture::SetUp();
        m_dock = makeDock(QStringLiteral("Work"), ScreenEdge::left);
        makeStoreWith(settingsWith({m_dock}));
    }

    void store(const QByteArray& json) { m_defaults.setData(lastNewLumarelSearchDefaultsKey, json); }

    LumarelConfig m_dock;
};

TEST_F(SearchDefaultsTest, NothingStoredGivesTheBuiltInValues)
{
    DockEditorView& editor = makeEditor(m_dock.id);
    editor.prepareGrepSearchEditor(true);
    const GrepSearchEditorDefaults& f = editor.grepSearchEditorFields();
    EXPECT_EQ(f.name, QStringLiteral("Lumarel Search"));
    EXPECT_TRUE(f.query.isEmpty());
    EXPECT_EQ(f.rootPath, QDir::homePath());
    EXPECT_TRUE(f.rootBookmarkDataBase64.isEmpty());
    EXPECT_EQ(f.filePattern, QStringLiteral("*"));
    EXPECT_FALSE(f.caseSensitive || f.usesRegex || f.includesHiddenFiles);
    EXPECT_TRUE(f.includesSubfolders);
    EXPECT_EQ(f.matchMode, GrepSearchMatchMode::contents);
    EXPECT_EQ(f.fileTypeFilters, std::set {GrepSearchFileTypeFilter::allTextFiles});
    EXPECT_EQ(f.emailMode, GrepSearchEmailMode::exclude);
    EXPECT_EQ(f.maxResults, 100);
    EXPECT_EQ(f.contextLineCount, 3);
}

TEST_F(SearchDefaultsTest, RememberedValuesComeBackAsTheyWereTyped)
{
    DockEditorView& editor = makeEditor(m_dock.id);
    GrepSearchEditorDefaults& f = editor.grepSearchEditorFields();
    f = GrepSearchEditorDefaults::factory();
    f.name = QStringLiteral("Notes search");
    f.query = QStringLiteral("  todo  ");
    f.rootPath = QStringLiteral("/srv/notes");
    f.rootBookmarkDataBase64 = QStringLiteral("Ym9vaw==");
    f.excludePattern = QStringLiteral("*.bak");
    f.usesRegex = true;
    f.matchMode = GrepSearchMatchMode::namesAndContents;
    f.fileTypeFilters = {GrepSearchFileTypeFilter::shellScripts, GrepSearchFileTypeFilter::appleScript};
    f.shortcutContentMode = GrepSearchShortcutContentMode::only;
    f.maxResults = 7;
    f.contextLineCount = 0;
    const GrepSearchEditorDefaults typed = f;
    editor.rememberSearchEditorDefaults();
    editor.prepareGrepSearchEditor(false);
    EXPECT_EQ(editor.grepSearchEditorFields(), GrepSearchEditorDefaults::factory()); // Reset: built-ins
    editor.prepareGrepSearchEditor(true);
    EXPECT_EQ(editor.grepSearchEditorFields(), typed);
    // Every key under its field's name; enumerations as their case names.
    const QJsonObject stored
        = QJsonDocument::fromJson(*m_defaults.dataValue(lastNewLumarelSearchDefaultsKey)).object();
    EXPECT_EQ(stored.size(), 18);
    EXPECT_EQ(stored.value(QStringLiteral("matchMode")).toString(), QStringLiteral("namesAndContents"));
    EXPECT_EQ(stored.value(QStringLiteral("query")).toString(), QStringLiteral("  todo  "));

    // An empty file-type choice is remembered as all text files.
    editor.grepSearchEditorFields().fileTypeFilters.clear();
    editor.rememberSearchEditorDefaults();
    EXPECT_EQ(
        editor.loadLastSearchDefaults().fileTypeFilters, std::set {GrepSearchFileTypeFilter::allTextFiles});
}

// The stored record lists its eighteen keys in the record's field order, as a plain encoder writes them.
TEST_F(SearchDefaultsTest, TheRecordIsWrittenWithItsKeysInFieldOrder)
{
    GrepSearchEditorDefaults record = GrepSearchEditorDefaults::factory();
    record.fileTypeFilters = {GrepSearchFileTypeFilter::shellScripts};
    const QByteArray json = record.toJson();
    const QStringList fieldOrder {QStringLiteral("name"), QStringLiteral("query"), QStringLiteral("rootPath"),
        QStringLiteral("rootBookmarkDataBase64"), QStringLiteral("filePattern"),
        QStringLiteral("excludePattern"), QStringLiteral("caseSensitive"), QStringLiteral("usesRegex"),
        QStringLiteral("includesHiddenFiles"), QStringLiteral("includesSubfolders"),
        QStringLiteral("matchMode"), QStringLiteral("fileTypeFilters"),
        QStringLiteral("appleScriptContentMode"), QStringLiteral("workflowContentMode"),
        QStringLiteral("shortcutContentMode"), QStringLiteral("emailMode"), QStringLiteral("maxResults"),
        QStringLiteral("contextLineCount")};
    qsizetype previous = -1;
    for (const QString& key : fieldOrder) {
        const qsizetype at = json.indexOf('"' + key.toUtf8() + "\":");
        EXPECT_GT(at, previous) << key.toStdString() << " in " << json.toStdString();
        previous = at;
    }
    // Still the same record when read back.
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(object.keys().size(), fieldOrder.size());
    EXPECT_EQ(object.value(QStringLiteral("fileTypeFilters")).toArray(),
        QJsonArray {QStringLiteral("shellScripts")});
    EXPECT_EQ(object.value(QStringLiteral("maxResults")).toInt(), 100);
}

TEST_F(SearchDefaultsTest, UnreadableRecordsGiveTheBuiltInsWhole)
{
    GrepSearchEditorDefaults remembered = GrepSearchEditorDefaults::factory();
    remembered.query = QStringLiteral("kept?");
    remembered.maxResults = 5;
    QJsonObject complete = QJsonDocument::fromJson(remembered.toJson()).object();
    struct Case
    {
        const char* name;
        std::function<void(QJsonObject&)> spoil;
    };
    const QList<Case> cases {
        {"one key missing", [](QJsonObject& o) { o.remove(QStringLiteral("contextLineCount")); }},
        {"unknown case",
            [](QJsonObject& o) { o.insert(QStringLiteral("matchMode"), QStringLiteral("everything")); }},
        {"wrong type", [](QJsonObject& o) { o.insert(QStringLiteral("usesRegex"), QStringLiteral("yes")); }},
    };
    DockEditorView& editor = makeEditor(m_dock.id);
    for (const Case& c : cases) {
        QJsonObject spoiled = complete;
        c.spoil(spoiled);
        store(QJsonDocument(spoiled).toJson());
        EXPECT_EQ(editor.loadLastSearchDefaults(), GrepSearchEditorDefaults::factory()) << c.name;
    }
    store("not json");
    EXPECT_EQ(editor.loadLastSearchDefaults(), GrepSearchEditorDefaults::factory());
    // Further keys are ignored; an empty file-type array reads as empty and shows as all text files.
    QJsonObject extra = complete;
    extra.insert(QStringLiteral("future"), true);
    extra.insert(QStringLiteral("fileTypeFilters"), QJsonArray());
    store(QJsonDocument(extra).toJson());
    EXPECT_TRUE(editor.loadLastSearchDefaults().fileTypeFilters.empty());
    EXPECT_EQ(editor.loadLastSearchDefaults().maxResults, 5);
    editor.prepareGrepSearchEditor(true);
    EXPECT_EQ(
        editor.grepSearchEditorFields().fileTypeFilters, std::set {GrepSearchFileTypeFilter::allTextFiles});
    EXPECT_EQ(editor.grepSearchEditorFields().query, QStringLiteral("kept?"));
}

} // namespace

} // namespace lumarel

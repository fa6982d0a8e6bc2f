#include "docks/DockSearch.h"

#include "model/SettingsCoding.h"
#include "support/ModelBuilders.h"

#include <gtest/gtest.h>

namespace lumarel {
namespace {

DockItem item(const QString& title, DockItemKind kind, const QString& target)
{
    return makeItem(kind, title, target);
}

LumarelConfig dock(const QString& name, QList<DockItem> items)
{
    return makeMiniDock(name, ScreenEdge::left, std::move(items));
}

class DockSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DockItem folder
            = item(QStringLiteral("Projects"), DockItemKind::folder, QStringLiteral("/home/u/Projects"));
        folder.childItems = QList<DockItem> {item(QStringLiteral("Nested Report"), DockItemKind::file,
            QStringLiteral("/home/u/Projects/report.txt"))};
        LumarelConfig work = dock(QStringLiteral("Work"),
            {item(QStringLiteral("Safari"), DockItemKind::application,
                 QStringLiteral("/usr/share/applications/web.desktop")),
                folder,
                item(QStringLiteral("Greeting"), DockItemKind::clipping, QStringLiteral("Hello there")),
                item(QString(), DockItemKind::separator, QString())});
        LumarelConfig tools = dock(QStringLiteral("Tools"),
            {item(QStringLiteral("Safari"), DockItemKind::url, QStringLiteral("https://example.com/")),
                item(QStringLiteral("Backup"), DockItemKind::shellScript, QStringLiteral("rsync -a"))});
        tools.isEnabled = false;
        LumarelConfig shift = dock(QStringLiteral("Default Shift Items"),
            {item(QStringLiteral("Café Menu"), DockItemKind::appleScript,
                QStringLiteral("/scripts/cafe.scpt"))});
        shift.isShiftItemsDock = true;
        settings.docks = {work, tools, shift};
    }

    QStringList titlesFor(const QString& query) const
    {
        QStringList titles;
        for (const DockSearchResult& hit : searchDockItems(query, settings))
            titles.append(hit.dockName + QLatin1Char('/') + hit.itemTitle);
        return titles;
    }

    AppSettings settings;
};

TEST_F(DockSearchTest, FindsTopLevelItemsByTrimmedLowerCasedSubstring)
{
    const struct
    {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"   \n\t ", {}},
        {"", {}},
        {"safari", {"Work/Safari", "Tools/Safari"}},
        {"  SAFARI \n", {"Work/Safari", "Tools/Safari"}},
        // The Mini-Dock name lists all its top-level items, the separator included.
        {"work", {"Work/Safari", "Work/Projects", "Work/Greeting", "Work/"}},
        // Kind names in any case.
        {"SHELLSCRIPT", {"Tools/Backup"}},
        {"clipping", {"Work/Greeting"}},
        // Items inside folders are not searched; the folder is found by its target.
        {"nested report", {}},
        {"/home/u/projects", {"Work/Projects"}},
        // Inner spaces are part of the query; neighbouring fields meet at one space.
        {"hello there clipping", {"Work/Greeting"}},
        {"greeting hello", {"Work/Greeting"}},
        {"safarihttps", {}},
        // Disabled and Shift-items Mini-Docks are searched too.
        {"rsync", {"Tools/Backup"}},
        {"CAFÉ", {"Default Shift Items/Café Menu"}},
        {"no such thing", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titlesFor(QString::fromUtf8(c.query)), c.expected) << c.query;
}

TEST_F(DockSearchTest, ComposedAndDecomposedAccentsMatch)
{
    const QString decomposed = QStringLiteral("cafe\u0301");
    EXPECT_EQ(titlesFor(decomposed), QStringList {QStringLiteral("Default Shift Items/Café Menu")});
}

TEST_F(DockSearchTest, HitsCarryIdsOfDockAndItem)
{
    const QList<DockSearchResult> hits = searchDockItems(QStringLiteral("safari"), settings);
    ASSERT_EQ(hits.size(), 2);
    const LumarelConfig& work = settings.docks.at(0);
    const DockItem& safari = work.items.at(0);
    EXPECT_EQ(hits[0].id, uuidText(work.id) + QLatin1Char('-') + uuidText(safari.id));
    EXPECT_EQ(hits[0].id.size(), 73);
    EXPECT_EQ(hits[0].id, hits[0].id.toUpper());
    EXPECT_EQ(hits[0].dockID, work.id);
    EXPECT_EQ(hits[0].dockName, QStringLiteral("Work"));
    EXPECT_EQ(hits[0].itemID, safari.id);
    EXPECT_EQ(hits[0].itemKind, DockItemKind::application);
    EXPECT_EQ(hits[0].itemTarget, safari.target);
    EXPECT_NE(hits[0].id, hits[1].id);
    EXPECT_EQ(hits[1].dockID, settings.docks.at(1).id);
    EXPECT_EQ(QSet<DockSearchResult>(hits.begin(), hits.end()).size(), 2);
}

TEST_F(DockSearchTest, EmptyRecordFindsNothing)
{
    EXPECT_TRUE(searchDockItems(QStringLiteral("safari"), AppSettings {}).isEmpty());
}

} // namespace
} // namespace lumarel

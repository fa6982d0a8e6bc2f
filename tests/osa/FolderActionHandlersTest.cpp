// The folder actions' event handlers: named by several words, with a direct and a labelled parameter,
// called by the script itself or sent by a host.

#include "OsaTestSupport.h"

#include <gtest/gtest.h>

using namespace lumarel::osa;
using namespace lumarel::osa::test;

namespace {

// Every form, as a folder action script declares it.
constexpr const char* folderActions = R"(property events : {}
on adding folder items to this_folder after receiving added_items
	set end of events to "added " & (count of added_items) & " to " & this_folder
	return count of added_items
end adding folder items to
on removing folder items from this_folder after losing removed_items
	set end of events to "removed " & (count of removed_items)
	return "lost " & (item 1 of removed_items)
end removing folder items from
on opening folder this_folder
	return "opened " & this_folder
end opening folder
on closing folder window for this_folder
	return "closed " & this_folder
end closing folder window for
on moving folder window for this_folder from original_bounds
	return {this_folder, item 3 of original_bounds}
end moving folder window for
)";

TEST(FolderActionHandlers, CompileAndAnswerTheirCalls)
{
    const ResultCase cases[] = {
        {"adding folder items to \"/in\" after receiving {\"a\", \"b\"}", "2"},
        {"removing folder items from \"/in\" after losing {\"a\"}", "\"lost a\""},
        {"opening folder \"/in\"", "\"opened /in\""},
        {"closing folder window for \"/in\"", "\"closed /in\""},
        {"moving folder window for \"/in\" from {0, 0, 640, 480}", "{\"/in\", 640}"},
        {"set r to adding folder items to \"/in\" after receiving {1}\nreturn {r, events}",
            "{1, {\"added 1 to /in\"}}"},
        // Their first words stay free for variables.
        {"set moving to 3\nset opening to 4\nreturn moving + opening", "7"},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.script);
        const QString script = QString::fromUtf8(folderActions) + QString::fromUtf8(c.script);
        EXPECT_EQ(outcomeText(runScript(script)), QString::fromUtf8(c.expected));
    }
}

TEST(FolderActionHandlers, AHostSendsTheEventsByName)
{
    const ApplicationRegistry none;
    Script script(ScriptEnvironment(none, noDesktop()), QString::fromUtf8(folderActions));
    const RunResult added = script.callHandler(QStringLiteral("adding folder items to"),
        {Value::alias(QStringLiteral("/in/")), Value::list({Value::alias(QStringLiteral("/in/a.txt"))})});
    EXPECT_EQ(outcomeText(added), QStringLiteral("1"));
    EXPECT_EQ(outcomeText(
                  script.callHandler(QStringLiteral("opening folder"), {Value::text(QStringLiteral("/x"))})),
        QStringLiteral("\"opened /x\""));
    EXPECT_EQ(
        outcomeText(script.callHandler(QStringLiteral("moving folder window for"),
            {Value::text(QStringLiteral("/x")),
                Value::list({Value::integer(1), Value::integer(2), Value::integer(3), Value::integer(4)})})),
        QStringLiteral("{\"/x\", 3}"));
    EXPECT_EQ(outcomeText(script.callHandler(QStringLiteral("removing folder items from"),
                  {Value::text(QStringLiteral("/in")), Value::list({Value::text(QStringLiteral("a"))})})),
        QStringLiteral("\"lost a\""));
    EXPECT_EQ(outcomeText(script.callHandler(
                  QStringLiteral("closing folder window for"), {Value::text(QStringLiteral("/c"))})),
        QStringLiteral("\"closed /c\""));

    // Too few parameters and an event the script has no handler for end as errors.
    const RunResult missing = script.callHandler(QStringLiteral("opening folder"), {});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().number, -1721);
    Script plain(ScriptEnvironment(none, noDesktop()), QStringLiteral("return 1"));
    const RunResult unknown
        = plain.callHandler(QStringLiteral("opening folder"), {Value::text(QStringLiteral("/x"))});
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().number, errors::doesNotUnderstand);
}

TEST(FolderActionHandlers, KeepTheirPropertiesBetweenEvents)
{
    const ApplicationRegistry none;
    Script script(ScriptEnvironment(none, noDesktop()),
        QString::fromUtf8(folderActions) + QStringLiteral("on run\nreturn events\nend run"));
    ASSERT_TRUE(
        script
            .callHandler(QStringLiteral("adding folder items to"),
                {Value::text(QStringLiteral("/in")), Value::list({Value::integer(1), Value::integer(2)})})
            .ok());
    ASSERT_TRUE(script
                    .callHandler(QStringLiteral("removing folder items from"),
                        {Value::text(QStringLiteral("/in")), Value::list({Value::text(QStringLiteral("z"))})})
                    .ok());
    EXPECT_EQ(outcomeText(script.execute()), QStringLiteral("{\"added 2 to /in\", \"removed 1\"}"));
}

} // namespace

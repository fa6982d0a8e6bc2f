#include "vantrel/ScriptCapability.h"

#include "FakeCompiledScriptSource.h"
#include "VantrelTestSupport.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel::vantrel {
namespace {

using test::FakeCompiledScriptSource;
using test::writeFile;

QStringList titlesOf(const QList<ScriptCapability>& capabilities)
{
    QStringList titles;
    for (const ScriptCapability& capability : capabilities)
        titles.append(capability.displayTitle());
    return titles;
}

class ScriptCapabilityTest : public ::testing::Test
{
protected:
    QStringList scanSource(const QByteArray& source)
    {
        const QString path
            = writeFile(m_dir.path(), QStringLiteral("s%1.applescript").arg(m_count++), source);
        return titlesOf(ScriptCapability::detect(ScriptDescriptor(QUrl::fromLocalFile(path)), m_compiled));
    }

    QTemporaryDir m_dir;
    FakeCompiledScriptSource m_compiled;
    int m_count = 0;
};

TEST_F(ScriptCapabilityTest, SourcePhrasesGiveTheirCapabilities)
{
    const struct
    {
        const char* source;
        QStringList titles;
    } cases[] = {
        {"TELL Application \"Finder\" to quit\ntell application \"Mail\" to quit\n",
            {QStringLiteral("Application Automation")}},
        {"using terms from application \"Mail\"\nend using terms from\n",
            {QStringLiteral("Application Automation")}},
        {"use framework \"Foundation\"\nuse framework \"AppKit\"\n  USE framework \"Foundation\"\n",
            {QStringLiteral("Framework: AppKit"), QStringLiteral("Framework: Foundation")}},
        {"use framework \xE2\x80\x9C"
         "Foundation\xE2\x80\x9D\n",
            {QStringLiteral("Framework: Foundation")}},
        // Scripts from older editors end their lines with a carriage return.
        {"return 1\ruse framework \"AppKit\"\r", {QStringLiteral("Framework: AppKit")}},
        {"use script \"Dialog Toolkit Plus\"\n", {QStringLiteral("Library: Dialog Toolkit Plus")}},
        {"use scripting additions\n", {QStringLiteral("Scripting Additions")}},
        {"use lib : script \"Myriad Tables Lib\"\n", {}},
        {"set x to 1 -- use framework \"Foundation\"\n", {}},
        {"set progress total steps to 3\n", {QStringLiteral("Built-in Progress")}},
        {"set progress to 3\n", {}},
        {"display alert \"Hi\"\n", {QStringLiteral("User Interface")}},
        {"POSIX path of (path to me)\n", {QStringLiteral("Path to Me")}},
        {"path to resource \"a.txt\"\n", {QStringLiteral("Bundled Resources")}},
        {"use AppleScript version \"2.4\"\nuse scripting additions\nuse framework \"Foundation\"\n"
         "use script \"BridgePlus\"\ntell application \"Finder\" to activate\npath to me\n"
         "display dialog \"x\"\nset progress description to \"y\"\npath to resource \"r\"\n",
            {QStringLiteral("Application Automation"), QStringLiteral("Built-in Progress"),
                QStringLiteral("Bundled Resources"), QStringLiteral("Framework: Foundation"),
                QStringLiteral("Library: BridgePlus"), QStringLiteral("Path to Me"),
                QStringLiteral("Scripting Additions"), QStringLiteral("User Interface")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scanSource(c.source), c.titles) << c.source;
}

TEST_F(ScriptCapabilityTest, CompiledScriptsAreReadThroughTheEngine)
{
    const QString compiled = writeFile(m_dir.path(), QStringLiteral("c.scpt"), "\x01\x02");
    m_compiled.set(compiled, QStringLiteral("tell application \"Finder\" to activate"));
    EXPECT_EQ(titlesOf(ScriptCapability::detect(ScriptDescriptor(QUrl::fromLocalFile(compiled)), m_compiled)),
        QStringList {QStringLiteral("Application Automation")});

    // Text that is not UTF-8 is handed to the engine as well.
    const QString latin
        = writeFile(m_dir.path(), QStringLiteral("latin.applescript"), "display dialog \"caf\xE9\"");
    m_compiled.set(latin, QStringLiteral("path to me"));
    EXPECT_EQ(titlesOf(ScriptCapability::detect(ScriptDescriptor(QUrl::fromLocalFile(latin)), m_compiled)),
        QStringList {QStringLiteral("Path to Me")});

    // An applet is read through its main script; its Scripts folder counts as a bundled resource.
    const QString applet = m_dir.filePath(QStringLiteral("Tool.app"));
    const QString main
        = writeFile(m_dir.path(), QStringLiteral("Tool.app/Contents/Resources/Scripts/main.scpt"), "x");
    m_compiled.set(main, QStringLiteral("display dialog \"x\""));
    EXPECT_EQ(titlesOf(ScriptCapability::detect(ScriptDescriptor(QUrl::fromLocalFile(applet)), m_compiled)),
        (QStringList {QStringLiteral("Bundled Resources"), QStringLiteral("User Interface")}));

    // Nothing the engine can load: nothing found.
    const QString unknown = writeFile(m_dir.path(), QStringLiteral("u.scpt"), "x");
    EXPECT_TRUE(
        ScriptCapability::detect(ScriptDescriptor(QUrl::fromLocalFile(unknown)), m_compiled).isEmpty());
}

TEST_F(ScriptCapabilityTest, BundleResourcesCountOnlyWhenVisible)
{
    const QString hidden = m_dir.filePath(QStringLiteral("Hidden.scptd"));
    writeFile(m_dir.path(), QStringLiteral("Hidden.scptd/Contents/Resources/.DS_Store"), "x");
    m_compiled.set(hidden, QStringLiteral("return 1"));
    EXPECT_TRUE(
        ScriptCapability::detect(ScriptDescriptor(QUrl::fromLocalFile(hidden)), m_compiled).isEmpty());

    const QString visible = m_dir.filePath(QStringLiteral("Visible.scptd"));
    writeFile(m_dir.path(), QStringLiteral("Visible.scptd/Contents/Resources/data.txt"), "x");
    m_compiled.set(visible, QStringLiteral("return 1"));
    EXPECT_EQ(titlesOf(ScriptCapability::detect(ScriptDescriptor(QUrl::fromLocalFile(visible)), m_compiled)),
        QStringList {QStringLiteral("Bundled Resources")});
}

TEST(ScriptCapabilityRecordTest, IdsTitlesAndJson)
{
    using Kind = ScriptCapability::Kind;
    const struct
    {
        ScriptCapability capability;
        const char* id;
        const char* title;
    } cases[] = {
        {{Kind::framework, QStringLiteral("Foundation")}, "framework:Foundation", "Framework: Foundation"},
        {{Kind::framework, std::nullopt}, "framework", "Framework"},
        {{Kind::scriptLibrary, QStringLiteral("Lib")}, "scriptLibrary:Lib", "Library: Lib"},
        {{Kind::scriptLibrary, std::nullopt}, "scriptLibrary", "Script Library"},
        {{Kind::applicationAutomation, QStringLiteral("Finder")}, "applicationAutomation:Finder",
            "Application Automation"},
        {{Kind::builtInProgress, std::nullopt}, "builtInProgress", "Built-in Progress"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.capability.id(), QLatin1String(c.id));
        EXPECT_EQ(c.capability.displayTitle(), QLatin1String(c.title));
        const auto decoded = ScriptCapability::fromJson(c.capability.toJson());
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(*decoded, c.capability);
    }
    EXPECT_FALSE(
        ScriptCapability::fromJson(QJsonDocument::fromJson(R"({"kind":"Framework"})").object()).ok());
    const ScriptCapability upper {Kind::framework, QStringLiteral("A")};
    const ScriptCapability lower {Kind::framework, QStringLiteral("a")};
    EXPECT_NE(upper, lower);
}

TEST(ScriptCapabilityRecordTest, UseClauseNamesKeepOrderAndDuplicates)
{
    const QString source = QStringLiteral("use script \"B\"\nuse script \"A\"\nuse script \"B\"\n");
    EXPECT_EQ(ScriptCapability::useClauseNames(QStringLiteral("script"), source),
        (QStringList {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("B")}));
    // A keyword that breaks the pattern contributes nothing.
    EXPECT_TRUE(ScriptCapability::useClauseNames(QStringLiteral("(("), source).isEmpty());
}

} // namespace
} // namespace lumarel::vantrel

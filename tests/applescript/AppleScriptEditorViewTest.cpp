// The AppleScript editor sheet: its actions and the texts they leave in the result area.

#include "applescript/AppleScriptEditorView.h"
#include "applescript/AppleScriptRunnerService.h"

#include "support/EventLoop.h"
#include "support/FakeClock.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

TEST(AppleScriptEditorURLTest, EverythingButUnreservedCharactersIsEncoded)
{
    // An empty script keeps its parameter, with nothing after the equals sign.
    EXPECT_EQ(AppleScriptEditorView::scriptEditorURL(QString()).toString(QUrl::FullyEncoded),
        QStringLiteral("applescript://com.apple.scripteditor?action=new&script="));
    // Holds the characters that would break a query left as they are: "&" and "=" separate
    // parameters, "+" can be read as a space and "#" starts the fragment. The accented letter
    // becomes its two UTF-8 bytes, %C3%A9, and the line break %0A.
    const QString source = QStringLiteral("set a to \"x&y=z+1#2\" -- caf\u00E9\nreturn a");
    const QUrl url = AppleScriptEditorView::scriptEditorURL(source);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.query(QUrl::FullyEncoded),
        QStringLiteral(
            "action=new&script=set%20a%20to%20%22x%26y%3Dz%2B1%232%22%20--%20caf%C3%A9%0Areturn%20a"));
    // The script comes back whole; with "&", "=" and "+" left bare it would be cut at the first "&".
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("script"), QUrl::FullyDecoded), source);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("action")), QStringLiteral("new"));
}

// Drives a real sheet through its buttons and text fields, with a runner that uses the script
// tools named by the build. The file chooser, the opening of the script editor and the save are
// replaced by callbacks that answer from, or record in, the fixture's members.
class AppleScriptEditorViewTest : public ::testing::Test
{
protected:
    AppleScriptEditorViewTest()
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
        m_runner = std::make_unique<AppleScriptRunnerService>(m_clock,
            AppleScriptRunnerService::Places {m_dir.filePath(QStringLiteral("tmp")),
                QStringLiteral(LUMAREL_OSASCRIPT), QStringLiteral(LUMAREL_OSACOMPILE),
                QStringLiteral(LUMAREL_OSADECOMPILE), m_dir.filePath(QStringLiteral("applets"))},
            AppleScriptRunnerService::hostConfiguration(QStringLiteral(LUMAREL_VOSQUIN), std::nullopt, {}));
        // Filled in before the sheet is built, because the sheet shows these values from the
        // start.
        m_fields->itemName = QStringLiteral("Greeter");
        m_fields->scriptSource = QStringLiteral("return \"hi\"");
        AppleScriptEditorServices services;
        // A plain pointer: the fixture keeps ownership, so the runner has to outlive the sheet.
        services.runner = m_runner.get();
        // Answers inside the click itself with whatever m_chosenFile holds at that moment, so a
        // test sets the file before pressing Import. No value means that the panel was cancelled.
        services.chooseScriptFile
            = [this](QWidget*, std::function<void(std::optional<QString>)> chosen) { chosen(m_chosenFile); };
        services.openScriptEditorURL = [this](const QUrl& url) -> Result<void, Error> {
            m_openedURLs.append(url);
            return {};
        };
        m_sheet = std::make_unique<AppleScriptEditorView>(m_fields, services, [this] { ++m_saves; });
    }

    // The file is closed when the function returns, so the bytes are on disk before the caller
    // uses the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // Finds a button by its exact visible title, including the single ellipsis character where
    // there is one. The callers use the result directly, so a changed title has to be changed in
    // the tests too.
    QPushButton* button(const QString& title) const
    {
        for (QPushButton* b : m_sheet->findChildren<QPushButton*>())
            if (b->text() == title)
                return b;
        return nullptr;
    }
    // Clicks and waits for the result area to show something other than `pending`.
    QString clickAndWait(const QString& title, const QString& pending = QString())
    {
        // One text can be skipped as pending. When an earlier result is still showing after the
        // click, it has to be passed, or the wait would end at once with the old text.
        button(title)->click();
        EXPECT_TRUE(waitUntil(
            [&] {
                // The runner goes by the fake clock, which stands still unless moved, so each poll
                // moves it on by 0.05 seconds.
                m_clock.advance(0.05);
                return !m_sheet->compileResultText().isEmpty() && m_sheet->compileResultText() != pending;
            },
            60000));
        return m_sheet->compileResultText();
    }
    // Goes through the editor widget and not m_fields, so the sheet has to carry the text over to
    // the fields itself.
    void setSource(const QString& source) { m_sheet->findChild<QPlainTextEdit*>()->setPlainText(source); }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    std::unique_ptr<AppleScriptRunnerService> m_runner;
    std::shared_ptr<AppleScriptEditorFields> m_fields = std::make_shared<AppleScriptEditorFields>();
    std::optional<QString> m_chosenFile;
    QList<QUrl> m_openedURLs;
    int m_saves = 0;
    // Declared last and so destroyed first, while the runner, the fields and the members its
    // callbacks use still exist.
    std::unique_ptr<AppleScriptEditorView> m_sheet;
};

TEST_F(AppleScriptEditorViewTest, TheSheetEditsThePresentersFields)
{
    EXPECT_EQ(m_sheet->findChild<QLineEdit*>()->text(), QStringLiteral("Greeter"));
    EXPECT_EQ(m_sheet->findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral("return \"hi\""));
    EXPECT_FALSE(m_sheet->isResultAreaVisible());
    QTest::keyClicks(m_sheet->findChild<QLineEdit*>(), QStringLiteral("!"));
    EXPECT_EQ(m_fields->itemName, QStringLiteral("Greeter!"));
    // A screen reader sets the text without key presses.
    m_sheet->findChild<QLineEdit*>()->setText(QStringLiteral("Renamed"));
    setSource(QStringLiteral("return 2"));
    m_sheet->findChild<QCheckBox*>()->setChecked(true);
    EXPECT_EQ(m_fields->itemName, QStringLiteral("Renamed"));
    EXPECT_EQ(m_fields->scriptSource, QStringLiteral("return 2"));
    EXPECT_TRUE(m_fields->runAsApplet);

    m_sheet->show();
    // The edits above are already in the fields by now. Cancel and Save both close the sheet, and
    // the difference is that Save calls the callback.
    button(QStringLiteral("Cancel"))->click();
    EXPECT_EQ(m_saves, 0);
    EXPECT_FALSE(m_sheet->isVisible());
    // Shown again because Cancel hid it; without this the visibility check after Save would prove
    // nothing.
    m_sheet->show();
    button(QStringLiteral("Save"))->click();
    EXPECT_EQ(m_saves, 1);
    EXPECT_FALSE(m_sheet->isVisible());
}

TEST_F(AppleScriptEditorViewTest, CompileAndRunTestReportInTheResultArea)
{
    button(QStringLiteral("Compile"))->click();
    // Read straight after the click, before the event loop turns, so the progress text has to be
    // set by the click itself.
    EXPECT_EQ(m_sheet->compileResultText(), QStringLiteral("Compiling..."));
    EXPECT_TRUE(m_sheet->isResultAreaVisible());
    // A second press while the check runs starts nothing.
    EXPECT_FALSE(button(QStringLiteral("Compile"))->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !m_sheet->isCompiling(); }, 60000));
    EXPECT_EQ(m_sheet->compileResultText(), QStringLiteral("Compile succeeded."));
    EXPECT_TRUE(button(QStringLiteral("Compile"))->isEnabled());

    // The open parenthesis is left unclosed, so the compiler rejects the source.
    setSource(QStringLiteral("return ("));
    button(QStringLiteral("Compile"))->click();
    ASSERT_TRUE(waitUntil([&] { return !m_sheet->isCompiling(); }, 60000));
    // Just the ending is compared, because the words before the dash are the compile error's own.
    EXPECT_TRUE(m_sheet->compileResultText().endsWith(QStringLiteral(" \u2014 Exit code 1")))
        << m_sheet->compileResultText().toStdString();

    // A bare return hands back no value, even though the script has set a variable.
    setSource(QStringLiteral("set x to 1\nreturn"));
    EXPECT_EQ(clickAndWait(QStringLiteral("Run Test"), QStringLiteral("Running...")),
        QStringLiteral("Script completed with no output."));
    // A text result is shown in source form, with its quotation marks.
    setSource(QStringLiteral("return \"hello\""));
    EXPECT_EQ(
        clickAndWait(QStringLiteral("Run Test"), QStringLiteral("Running...")), QStringLiteral("\"hello\""));
}

TEST_F(AppleScriptEditorViewTest, ImportsTextAndCompiledScriptsButNeverTheName)
{
    // The blank lines around the script must survive: importing text keeps the file's content
    // unchanged.
    m_chosenFile = write(QStringLiteral("a.applescript"), "\n\nreturn 1\n\n");
    EXPECT_EQ(
        clickAndWait(QStringLiteral("Import Script\u2026")), QStringLiteral("Imported text AppleScript."));
    EXPECT_EQ(m_fields->scriptSource, QStringLiteral("\n\nreturn 1\n\n"));

    const QString compiled = m_dir.filePath(QStringLiteral("b.scpt"));
    QProcess compile;
    compile.start(QStringLiteral(LUMAREL_OSACOMPILE),
        {QStringLiteral("-o"), compiled, QStringLiteral("-e"), QStringLiteral("return \"from scpt\"")});
    ASSERT_TRUE(compile.waitForFinished(60000));
    m_chosenFile = compiled;
    // The text of the previous import is still in the result area, so it is named as the one to
    // wait past.
    EXPECT_EQ(
        clickAndWait(QStringLiteral("Import Script\u2026"), QStringLiteral("Imported text AppleScript.")),
        QStringLiteral("Imported compiled AppleScript."));
    EXPECT_EQ(m_fields->scriptSource, QStringLiteral("return \"from scpt\""));

    m_chosenFile = write(QStringLiteral("c.scpt"), "damaged");
    const QString failure = clickAndWait(
        QStringLiteral("Import Script\u2026"), QStringLiteral("Imported compiled AppleScript."));
    EXPECT_FALSE(failure.isEmpty());
    // A failed import leaves the source from the previous successful one in place.
    EXPECT_EQ(m_fields->scriptSource, QStringLiteral("return \"from scpt\""));
    EXPECT_EQ(m_fields->itemName, QStringLiteral("Greeter"));

    // Cancelling the panel changes nothing.
    m_chosenFile.reset();
    button(QStringLiteral("Import Script\u2026"))->click();
    EXPECT_EQ(m_sheet->compileResultText(), failure);
}

TEST_F(AppleScriptEditorViewTest, OpenInScriptEditorSendsTheWholeScript)
{
    setSource(QStringLiteral("return \"a&b=c+d\""));
    button(QStringLiteral("Open in Script Editor\u2026"))->click();
    // Stops the test here if nothing was opened, since the next check takes the first URL.
    ASSERT_EQ(m_openedURLs.size(), 1);
    EXPECT_EQ(QUrlQuery(m_openedURLs[0]).queryItemValue(QStringLiteral("script"), QUrl::FullyDecoded),
        QStringLiteral("return \"a&b=c+d\""));
    EXPECT_EQ(m_sheet->compileResultText(), QStringLiteral("Sent script to the default AppleScript editor."));
}

} // namespace
} // namespace lumarel

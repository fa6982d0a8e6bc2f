// The slice of the Objective-C bridge that scripts use: strings, the system font size, the temporary
// folder and file input and output.

#include "OsaTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumarel::osa;
using namespace lumarel::osa::test;

namespace {

QString run(const QString& source)
{
    return outcomeText(runScript(source));
}

TEST(Bridge, FoundationAndAppKitScriptsRun)
{
    EXPECT_EQ(run(QStringLiteral("use framework \"AppKit\"\nuse scripting additions\n"
                                 "return (current application's NSFont's systemFontSize()) as integer")),
        QStringLiteral("13"));
    EXPECT_EQ(run(QStringLiteral("use framework \"Foundation\"\n"
                                 "set s to current application's NSString's stringWithString:\"ombrecht\"\n"
                                 "return (s's uppercaseString()) as text")),
        QStringLiteral("\"OMBRECHT\""));
    EXPECT_EQ(run(QStringLiteral("return current application's NSTemporaryDirectory() as text")),
        sourceText(Value::text(QDir::tempPath() + QLatin1Char('/'))));
}

TEST(Bridge, WritesReadsAndRemovesAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bridge file.txt"));
    const QString script = QStringLiteral(
        "set p to %1\n"
        "set contentString to current application's NSString's stringWithString:\"Foundation file IO OK — "
        "ü\"\n"
        "set didWrite to contentString's writeToFile:p atomically:%2 encoding:(current application's "
        "NSUTF8StringEncoding) |error|:(missing value)\n"
        "set readBack to current application's NSString's stringWithContentsOfFile:p encoding:(current "
        "application's NSUTF8StringEncoding) |error|:(missing value)\n"
        "set fm to current application's NSFileManager's defaultManager()\n"
        "set existed to (fm's fileExistsAtPath:p) as boolean\n"
        "set removed to (fm's removeItemAtPath:p |error|:(missing value)) as boolean\n"
        "set again to (fm's removeItemAtPath:p |error|:(missing value)) as boolean\n"
        "return {didWrite, readBack as text, existed, removed, again, (fm's fileExistsAtPath:p) as boolean}");
    for (const char* atomically : {"true", "false"}) {
        SCOPED_TRACE(atomically);
        EXPECT_EQ(run(script.arg(quotedText(path), QLatin1String(atomically))),
            QStringLiteral("{true, \"Foundation file IO OK — ü\", true, true, false, false}"));
        EXPECT_FALSE(QFile::exists(path));
    }
    // A missing file reads as missing value, as the bridge reports a failed read.
    EXPECT_EQ(run(QStringLiteral("return current application's NSString's stringWithContentsOfFile:%1 "
                                 "encoding:4 |error|:(missing value)")
                      .arg(quotedText(path))),
        QStringLiteral("missing value"));
}

TEST(Bridge, AnythingElseIsNotUnderstood)
{
    const char* scripts[] = {
        "current application's NSWorkspace's sharedWorkspace()",
        "current application's NSString's stringWithFormat:\"%d\"",
        "(current application's NSString's stringWithString:\"a\")'s lowercaseString()",
        "current application's NSFont's boldSystemFontOfSize:12",
        "current application's NSBeep()",
        "\"text\"'s writeToURL:\"/tmp/x\" atomically:true",
    };
    for (const char* source : scripts) {
        SCOPED_TRACE(source);
        const RunResult result = runScript(QString::fromUtf8(source));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().number, errors::doesNotUnderstand);
    }
}

} // namespace

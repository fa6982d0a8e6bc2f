/*
 * Checks how a settings document moves between memory and disk, with files made in a temporary
 * folder that goes away with its test. Reading takes whatever bytes a regular file holds, without
 * judging them, and turns down other kinds of path with an error that has a domain, a code and a
 * message. Writing is checked by reading the result back. The last test needs no disk and covers
 * the content types and the file names accepted for a transfer.
 */
#include "model/SettingsTransferDocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace lumarel;

TEST(SettingsTransferDocumentTest, ReadsAnyRegularFileAsItsBytes)
{
    QTemporaryDir dir;
    // The explicit length 9 keeps the bytes after the leading zero: two escaped bytes, a space and
    // six letters. Without it the QByteArray would stop at the zero and be empty.
    const struct
    {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"Settings.lumarel", R"({"reservedSystemDockEdge":"bottom","docks":[]})"},
        {"empty.json", QByteArray()},
        {"not-settings.lumarel", QByteArray("\x00\xff binary", 9)},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        // Closing flushes the buffered bytes, so the read below sees the full content.
        file.close();
        const auto document = SettingsTransferDocument::readFromFile(path);
        ASSERT_TRUE(document) << c.name;
        EXPECT_EQ(document->data, c.content);
        EXPECT_EQ(document->suggestedFilename, QStringLiteral("Lumarel Settings"));
    }
}

TEST(SettingsTransferDocumentTest, WrittenDocumentReadsBackUnchanged)
{
    QTemporaryDir dir;
    SettingsTransferDocument document {
        QByteArray("{\"kind\":\"dockCollection\",\"docks\":[]}\n"), QStringLiteral("x")};
    const QString path = dir.filePath(QStringLiteral("out.lumarel"));
    const Result<void> written = document.writeToFile(path);
    ASSERT_TRUE(written) << written.error().toStdString();
    // Just the bytes are compared: a document read from a file gets the fixed suggested name, not
    // "x".
    EXPECT_EQ(SettingsTransferDocument::readFromFile(path)->data, document.data);

    const Result<void> refused
        = document.writeToFile(dir.filePath(QStringLiteral("no/such/folder/out.lumarel")));
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().isEmpty());
}

TEST(SettingsTransferDocumentTest, ThingsThatAreNoRegularFileAreRefused)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Folder.lumarel"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = dir.filePath(QStringLiteral("pipe.json"));
    // Opening a pipe for reading normally blocks until a writer comes, so a reader that simply
    // opened it would hang here instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct
    {
        QString path;
        int code;
        const char* fragment;
    } cases[] = {
        {folder, SettingsTransferDocument::fileReadCorruptFile, "isn’t in the correct format"},
        {fifo, SettingsTransferDocument::fileReadCorruptFile, "isn’t in the correct format"},
        {dir.filePath(QStringLiteral("missing.lumarel")), SettingsTransferDocument::fileReadNoSuchFile,
            "no such file"},
    };
    for (const auto& c : cases) {
        const auto read = SettingsTransferDocument::readFromFile(c.path);
        ASSERT_FALSE(read) << c.path.toStdString();
        const Error& error = read.error();
        EXPECT_EQ(error.code, c.code);
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.fragment))) << error.message.toStdString();
        EXPECT_FALSE(error.domain.isEmpty());
    }
}

TEST(SettingsTransferDocumentTest, AcceptedTypes)
{
    EXPECT_EQ(SettingsTransferDocument::settingsDocumentType(), QStringLiteral("com.orlendt.lumarel"));
    EXPECT_EQ(SettingsTransferDocument::readableContentTypes(),
        (QStringList {QStringLiteral("com.orlendt.lumarel"), QStringLiteral("public.json")}));
    EXPECT_EQ(
        SettingsTransferDocument::writableContentTypes(), SettingsTransferDocument::readableContentTypes());
    // Letter case is ignored and just the last suffix counts: backup.lumarel.txt ends in txt, and
    // a bare lumarel has no suffix.
    const struct
    {
        const char* name;
        bool accepted;
    } cases[] = {
        {"Settings.lumarel", true},
        {"export.json", true},
        {"EXPORT.JSON", true},
        {"backup.lumarel.txt", false},
        {"lumarel", false},
        {"notes.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsTransferDocument::isAcceptedFileName(QLatin1String(c.name)), c.accepted) << c.name;
}

#include "platform/AddPanelFolderMemory.h"
#include "support/ScopedUserDefaults.h"
#include "support/TempHome.h"

#include <QDir>
#include <QJsonValue>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace lumarel;

namespace {
struct FolderCase
{
    const char* name;
    bool fileFolder; // the file add panel's key rather than the folder add panel's
    std::optional<QJsonValue> stored; // absent = key not set
    std::optional<QString> expected; // absent = the fallback folder
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString addFolderKey = QStringLiteral("Lumarel.LastAddFolderURL");
const QString addFileFolderKey = QStringLiteral("Lumarel.LastAddFileFolderURL");

const FolderCase folderCases[] = {
    {"FolderUnset", false, std::nullopt, std::nullopt},
    {"FileFolderUnset", true, std::nullopt, std::nullopt},
    {"FolderEmpty", false, QJsonValue(QString()), std::nullopt},
    {"FileFolderEmpty", true, QJsonValue(QString()), std::nullopt},
    {"FolderPath", false, QJsonValue("/srv/projects"), QStringLiteral("/srv/projects")},
    {"FileFolderPath", true, QJsonValue("/srv/projects/docs"), QStringLiteral("/srv/projects/docs")},
    {"TrailingSlash", false, QJsonValue("/srv/projects/"), QStringLiteral("/srv/projects")},
    {"FileURL", false, QJsonValue("file:///srv/My%20Scripts/"), QStringLiteral("/srv/My Scripts")},
    {"FileURLForFiles", true, QJsonValue("file:///home/u/Caf%C3%A9"), QStringLiteral("/home/u/Café")},
    {"RemoteFileURL", true, QJsonValue("file://fileserver/share"), std::nullopt},
    {"OtherScheme", false, QJsonValue("https://example.com/folder"), std::nullopt},
    {"RelativePath", false, QJsonValue("projects/scripts"), std::nullopt},
    {"NotAText", true, QJsonValue(true), std::nullopt},
};

class AddPanelFolderMemoryTest : public ::testing::TestWithParam<FolderCase>
{ };
} // namespace

TEST_P(AddPanelFolderMemoryTest, RemembersOrFallsBack)
{
    TempHome home;
    ScopedUserDefaults defaults;
    const FolderCase& c = GetParam();
    const QString key = c.fileFolder ? addFileFolderKey : addFolderKey;
    const QString otherKey = c.fileFolder ? addFolderKey : addFileFolderKey;
    if (c.stored)
        defaults.defaults().setJsonValue(key, *c.stored);
    // The other panel's memory must not leak into this one.
    defaults.defaults().setString(otherKey, QStringLiteral("/other/panel"));

    // A fresh home has no Documents folder: the file panel falls back to the home folder too.
    const QString fallback = home.home();
    ASSERT_FALSE(fallback.isEmpty());
    const QString result = c.fileFolder ? AddPanelFolderMemory(defaults.defaults()).lastFileFolderURL()
                                        : AddPanelFolderMemory(defaults.defaults()).lastFolderURL();
    EXPECT_EQ(result, c.expected.value_or(fallback));
    // Reading leaves the stored value as it was.
    EXPECT_EQ(defaults.defaults().jsonValue(key), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddPanelFolderMemoryTest, ::testing::ValuesIn(folderCases),
    [](const auto& info) { return std::string(info.param.name); });

// The file panel starts in Documents where that folder exists, else in the home folder; the folder panel
// starts at home.
TEST(AddPanelFolderMemoryDefaultsTest, FallbacksAreHomeAndAnExistingDocumentsFolder)
{
    for (const bool documentsExist : {false, true}) {
        SCOPED_TRACE(documentsExist);
        TempHome home;
        ScopedUserDefaults defaults;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        ASSERT_NE(documents, home.home());
        if (documentsExist) {
            ASSERT_TRUE(QDir().mkpath(documents));
        }
        const AddPanelFolderMemory folders(defaults.defaults());
        EXPECT_EQ(folders.lastFolderURL(), home.home());
        EXPECT_EQ(folders.lastFileFolderURL(), documentsExist ? documents : home.home());
    }
}

/*
 * Checks which picture a dock item ends up with, by passing items to resolveDockItemIcon and
 * comparing the returned source, asset name and symbol name with tables of expected values. A
 * table row holds a function rather than a finished item, because its paths exist only once the
 * test body has built an IconFixture, a temporary tree of applications, folders and files. Cases
 * that depend on the default browser or on installed applications work in a TempHome and make
 * DefaultApplications reread its environment after writing there. Further cases cover symbol
 * rendering, oversized image data, the open-with badge and the reading of application bundles.
 */
#include "dockview/DockItemIcons.h"
#include "dockview/ApplicationBundle.h"
#include "dockview/DockItemOpenWithBadge.h"
#include "launcher/SymbolImages.h"
#include "platform/Bookmarks.h"
#include "platform/DefaultApplications.h"
#include "support/ModelBuilders.h"
#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace lumarel {

namespace {

using Source = ItemIcon::Source;

// Encodes a PNG of one colour in memory and returns it as Base64 without line breaks, the form the
// custom icon and favicon fields are given here. PNG is lossless, so size and colour can be
// compared exactly after decoding.
QString pngBase64(int width, int height, QColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QBuffer writes straight into bytes, so the array is complete after save and needs no close
    // before it is encoded.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Writes a whole file, replacing one already there. It returns nothing because ASSERT_TRUE needs a
// void function; a failed open leaves only this helper, and the calling test carries on with the
// failure recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // QFile does not create folders, so the parents come first. Writing
    // Runner.app/Contents/Info.plist thereby also makes the bundle folder itself.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A tree of applications, folders and files shared by the cases below.
class IconFixture
{
public:
    // Lays out the whole tree up front. The entries and bundles are variations of one another, so
    // the picture a row expects shows which property of the application decided it.
    IconFixture()
    {
        const QString root = m_dir.path();
        // Declares an icon at a path that does not exist, so the lookup fails although the key is
        // there. The table expects the same generic picture as for plain.desktop, which has no
        // Icon key at all.
        writeFile(root + QStringLiteral("/apps/editor.desktop"),
            "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nIcon=/nonexistent/editor.png\n");
        writeFile(root + QStringLiteral("/apps/plain.desktop"),
            "[Desktop Entry]\nType=Application\nName=Plain\nExec=plain\n");
        // The entry holds only the path of the icon, so it can be written before the picture
        // itself, which follows.
        writeFile(root + QStringLiteral("/apps/iconic.desktop"),
            "[Desktop Entry]\nType=Application\nName=Iconic\nExec=iconic\nIcon=" + iconFile().toUtf8()
                + "\n");
        // The pixels are left unfilled, as no case compares them; what counts is that a picture
        // file exists at the declared path.
        QImage(16, 16, QImage::Format_ARGB32).save(iconFile());
        // The executable is called applet and the bundle declares an icon, but there is no
        // signature. The applet picture has to win over that icon.
        writeFile(root + QStringLiteral("/Runner.app/Contents/Info.plist"), plist("applet", "IconFile"));
        // The reverse of Runner.app: the executable name says nothing, and the signature aplt
        // alone marks the applet.
        writeFile(root + QStringLiteral("/Signed.app/Contents/Info.plist"),
            plist("other", "", "<key>CFBundleSignature</key><string>aplt</string>"));
        // Signature and executable contradict each other here, which shows which of the two has
        // the last word.
        writeFile(root + QStringLiteral("/OtherSigned.app/Contents/Info.plist"),
            plist("applet", "", "<key>CFBundleSignature</key><string>APPL</string>"));
        // Two spaces make a signature that is present but blank, which has to count the same as
        // having none.
        writeFile(root + QStringLiteral("/Blank.app/Contents/Info.plist"),
            plist("applet", "", "<key>CFBundleSignature</key><string>  </string>"));
        writeFile(root + QStringLiteral("/notes.txt"), "text");
        // A folder that exists but is no application. The folder rows, the badge tests and the
        // check that ApplicationBundle::open refuses plain folders rely on both facts.
        QDir().mkpath(root + QStringLiteral("/Projects"));
    }

    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString iconFile() const { return m_dir.path() + QStringLiteral("/icon.png"); }

private:
    // Joins literal pieces without escaping them, so markup may only be passed on purpose, as in
    // extra. An empty iconFile leaves its key out; a null pointer is not allowed, because its
    // first character is read.
    static QByteArray plist(const char* executable, const char* iconFile, const char* extra = "")
    {
        QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>CFBundleExecutable</key><string>";
        text += executable;
        text += "</string>";
        if (*iconFile)
            text += QByteArray("<key>CFBundleIconFile</key><string>") + iconFile + "</string>";
        text += extra;
        // Puts the word aplt into every list, but inside an array under another key. A reader that
        // took any such string for the signature could turn OtherSigned.app into an applet, and
        // its row would fail.
        text += "<key>LSFlags</key><array><string>aplt</string></array></dict></plist>";
        return text;
    }

    // Deletes the tree when the fixture goes, so an item built from these paths has to be resolved
    // while the fixture is alive.
    QTemporaryDir m_dir;
};

// One row: an item and the icon expected for it. The item comes from a function because its target
// lies in a temporary folder whose name is not known when the table is written.
struct IconCase
{
    const char* name;
    std::function<DockItem(const IconFixture&)> item;
    Source source;
    QString assetName; // named
    QString symbolName; // named, symbol
};

// googletest finds this overload through the namespace of the argument and uses it to print a row;
// without it the row would show up as raw bytes.
void PrintTo(const IconCase& c, std::ostream* os)
{
    *os << c.name;
}

DockItem make(DockItemKind kind, const QString& target = QString())
{
    return makeItem(kind, QStringLiteral("Title"), target);
}

// Turns a kind and a setter into the builder a row needs. Both are captured by value because the
// builder is called after this function has returned. The setter runs last, on an item whose
// target is still empty.
template <typename F> std::function<DockItem(const IconFixture&)> with(DockItemKind kind, F adjust)
{
    return [kind, adjust](const IconFixture& fx) {
        DockItem item = make(kind);
        adjust(fx, item);
        return item;
    };
}

// Makes a setter that points the item below the fixture's root without creating anything, so a
// name such as gone.txt yields a missing target. Only the pointer is captured: pass string
// literals, not text that may be freed before the row runs.
auto target(const char* relative)
{
    return [relative](
               const IconFixture& fx, DockItem& item) { item.target = fx.path(QString::fromUtf8(relative)); };
}

// Expected wherever the target has to exist and does not, whether the item is an application, a
// file or a folder.
const QString missingAsset = QStringLiteral("DockItemMissingFinderItem");
const QString missingSymbol = QStringLiteral("questionmark.square");

class ResolveDockItemIconTest : public testing::TestWithParam<IconCase>
{ };

// Builds a fresh tree for the row and resolves its item there. Names are compared only where the
// expected source uses them: both for a named icon, the symbol alone for a symbol, neither for an
// image, a file or an empty icon. Rows of those last kinds can therefore leave the names blank.
TEST_P(ResolveDockItemIconTest, PicksTheRuleOfTheKind)
{
    const IconCase& c = GetParam();
    IconFixture fixture;
    const ItemIcon icon = resolveDockItemIcon(c.item(fixture));
    EXPECT_EQ(icon.source, c.source);
    if (c.source == Source::named) {
        EXPECT_EQ(icon.assetName, c.assetName);
    }
    if (c.source == Source::named || c.source == Source::symbol) {
        EXPECT_EQ(icon.symbolName, c.symbolName);
    }
}

// Where two rules could apply to the same item, a row sets up both, so its expected picture also
// fixes their order. A new rule needs a row in which it meets the older ones, not just one in
// which it applies alone.
INSTANTIATE_TEST_SUITE_P(Table, ResolveDockItemIconTest,
    testing::Values(
        IconCase {"SeparatorIsEmpty", with(DockItemKind::separator, [](auto&, auto&) {}), Source::empty, {}, {}},
        IconCase {"SeparatorWithCustomIcon",
            with(DockItemKind::separator, [](auto&, DockItem& i) { i.customIconDataBase64 = pngBase64(4, 4); }),
            Source::image, {}, {}},
        IconCase {"CustomIconWinsForApplication",
            with(DockItemKind::application,
                [](const IconFixture& fx, DockItem& i) {
                    // This application has an icon file that can be found, as
                    // ApplicationWithIconFile shows. Getting an image instead proves that custom
                    // data is considered first.
                    i.target = fx.path(QStringLiteral("apps/iconic.desktop"));
                    i.customIconDataBase64 = pngBase64(4, 4);
                }),
            Source::image, {}, {}},
        IconCase {"CustomIconWithLineBreakIsNotStrict",
            with(DockItemKind::clipping,
                [](auto&, DockItem& i) {
                    QString text = pngBase64(4, 4);
                    // The break falls between two complete groups of four characters, so a lenient
                    // decoder would skip it and recover the same PNG. The expected clipping
                    // picture shows that one stray character rejects the whole value.
                    text.insert(8, QLatin1Char('\n'));
                    i.customIconDataBase64 = text;
                }),
            Source::named, QStringLiteral("DockItemClipping"), QStringLiteral("doc.on.clipboard")},
        IconCase {"CustomIconThatIsNoImage",
            with(DockItemKind::grepSearch,
                [](auto&, DockItem& i) { i.customIconDataBase64 = QStringLiteral("aGVsbG8gd29ybGQ="); }),
            Source::named, QStringLiteral("DockItemLumarelSearch"), QStringLiteral("doc.text.magnifyingglass")},
        IconCase {"MissingApplication", with(DockItemKind::application, target("apps/gone.desktop")), Source::named,
            missingAsset, missingSymbol},
        IconCase {"ApplicationWithoutDeclaredIcon", with(DockItemKind::application, target("apps/plain.desktop")),
            Source::named, QStringLiteral("DockItemApplication"), QStringLiteral("app")},
        IconCase {"ApplicationWhoseIconCannotBeFound", with(DockItemKind::application, target("apps/editor.desktop")),
            Source::named, QStringLiteral("DockItemApplication"), QStringLiteral("app")},
        IconCase {"ApplicationWithIconFile", with(DockItemKind::application, target("apps/iconic.desktop")),
            Source::file, {}, {}},
        // An applet gets the applet picture even when it declares an icon of its own.
        IconCase {"AppletByExecutable", with(DockItemKind::application, target("Runner.app")), Source::named,
            QStringLiteral("DockItemAppleScriptApplication"), QStringLiteral("applescript")},
        IconCase {"AppletBySignature", with(DockItemKind::application, target("Signed.app")), Source::named,
            QStringLiteral("DockItemAppleScriptApplication"), QStringLiteral("applescript")},
        // A non-blank signature decides alone; a blank one gives way to the executable.
        IconCase {"OtherSignatureIsNoApplet", with(DockItemKind::application, target("OtherSigned.app")),
            Source::named, QStringLiteral("DockItemApplication"), QStringLiteral("app")},
        IconCase {"BlankSignatureFallsToExecutable", with(DockItemKind::application, target("Blank.app")),
            Source::named, QStringLiteral("DockItemAppleScriptApplication"), QStringLiteral("applescript")},
        IconCase {"ExistingFile", with(DockItemKind::file, target("notes.txt")), Source::file, {}, {}},
        IconCase {"MissingFile", with(DockItemKind::file, target("gone.txt")), Source::named, missingAsset, missingSymbol},
        IconCase {"FileWithEmptyTarget", with(DockItemKind::file, [](auto&, auto&) {}), Source::named, missingAsset,
            missingSymbol},
        IconCase {"AutomationFolderWhatever The Target",
            with(DockItemKind::folder,
                [](const IconFixture& fx, DockItem& i) {
                    // Nothing exists at this path, yet the row does not expect the missing-item
                    // picture: the display mode decides before the target is looked at.
                    i.target = fx.path(QStringLiteral("gone"));
                    i.folderDisplayMode = DockItemFolderDisplayMode::automationMenu;
                }),
            Source::named, QStringLiteral("DockItemLumarelAutoFolder"), QStringLiteral("folder.badge.gearshape")},
        IconCase {"FolderOfItems", with(DockItemKind::folder, [](auto&, auto&) {}), Source::named,
            QStringLiteral("DockItemLumarelFolder"), QStringLiteral("folder.fill")},
        IconCase {"FinderFolder", with(DockItemKind::folder, target("Projects")), Source::named,
            QStringLiteral("DockItemFinderFolder"), QStringLiteral("folder")},
        IconCase {"BBEditFolder",
            with(DockItemKind::folder,
                [](const IconFixture& fx, DockItem& i) {
                    // The same existing folder as in the FinderFolder row, so the different asset
                    // can only come from the open-with choice. The symbol stays the same for both.
                    i.target = fx.path(QStringLiteral("Projects"));
                    i.openWith = DockItemOpenWith::bbedit;
                }),
            Source::named, QStringLiteral("DockItemBBEditProjectFolder"), QStringLiteral("folder")},
        IconCase {"BBEditFolderGone",
            with(DockItemKind::folder,
                [](const IconFixture& fx, DockItem& i) {
                    // No folder of this name is created. With the same open-with choice as the row
                    // above, the missing target now decides.
                    i.target = fx.path(QStringLiteral("Gone"));
                    i.openWith = DockItemOpenWith::bbedit;
                }),
            Source::named, missingAsset, missingSymbol},
        IconCase {"ShortcutInCapitalsIgnoresFavicon",
            with(DockItemKind::url,
                [](auto&, DockItem& i) {
                    // The scheme has to be recognised whatever its case. The favicon set next to
                    // it is a valid picture, so the row also shows that a shortcut does not use
                    // one.
                    i.target = QStringLiteral("SHORTCUTS://run-shortcut?name=x");
                    i.faviconDataBase64 = pngBase64(8, 8);
                }),
            Source::named, QStringLiteral("DockItemShortcut"), QStringLiteral("square.3.layers.3d.top.filled")},
        IconCase {"MailToInCapitals",
            with(DockItemKind::url,
                [](auto&, DockItem& i) {
                    // As with shortcuts, the scheme is matched without regard to case and comes
                    // before a valid favicon.
                    i.target = QStringLiteral("MAILTO:me@example.org");
                    i.faviconDataBase64 = pngBase64(8, 8);
                }),
            Source::named, QStringLiteral("DockItemMailToURL"), QStringLiteral("envelope")},
        IconCase {"FaviconWins",
            with(DockItemKind::url,
                [](auto&, DockItem& i) {
                    // An ordinary web address with a usable favicon gives that image. The result
                    // does not depend on the default browser, so this row needs no TempHome; the
                    // cases without a favicon are in UrlIconBrowserTest.
                    i.target = QStringLiteral("https://example.org");
                    i.faviconDataBase64 = pngBase64(8, 8);
                }),
            Source::image, {}, {}},
        IconCase {"CompiledScriptInCapitals", with(DockItemKind::appleScript, target("Tool.SCPT")), Source::named,
            QStringLiteral("DockItemAppleScriptCompiled"), QStringLiteral("applescript")},
        IconCase {"ScriptBundle", with(DockItemKind::appleScript, target("Tool.scptd")), Source::named,
            QStringLiteral("DockItemAppleScriptCompiled"), QStringLiteral("applescript")},
        IconCase {"ScriptSource", with(DockItemKind::appleScript, target("Tool.applescript")), Source::named,
            QStringLiteral("DockItemAppleScriptSource"), QStringLiteral("applescript")},
        IconCase {"ScriptHeldInItem", with(DockItemKind::appleScript, [](auto&, auto&) {}), Source::named,
            QStringLiteral("DockItemAppleScript"), QStringLiteral("applescript")},
        IconCase {"ShellDefaultsToBash", with(DockItemKind::shellScript, [](auto&, auto&) {}), Source::named,
            QStringLiteral("DockItemShellBash"), QStringLiteral("terminal")},
        IconCase {"PythonShell",
            with(DockItemKind::shellScript,
                [](auto&, DockItem& i) { i.shellScriptInterpreter = ShellScriptInterpreter::python3; }),
            Source::named, QStringLiteral("DockItemShellPython3"), QStringLiteral("curlybraces")},
        IconCase {"RubyShell",
            with(DockItemKind::shellScript,
                [](auto&, DockItem& i) { i.shellScriptInterpreter = ShellScriptInterpreter::ruby; }),
            Source::named, QStringLiteral("DockItemShellRuby"), QStringLiteral("diamond.fill")},
        // The trimmed name equals the default symbol: the named image, not the symbol.
        IconCase {"ZshNamedLikeItsDefault",
            with(DockItemKind::shellScript,
                [](auto&, DockItem& i) {
                    i.shellScriptInterpreter = ShellScriptInterpreter::zsh;
                    // The spaces in front and the space and line break behind all have to go
                    // before the comparison. Compared untrimmed, the name would differ from the
                    // default and the row would not get its asset.
                    i.shellScriptIconName = QStringLiteral("  terminal \n");
                }),
            Source::named, QStringLiteral("DockItemShellZsh"), QStringLiteral("terminal")},
        IconCase {"ZshWithAnotherSymbol",
            with(DockItemKind::shellScript,
                [](auto&, DockItem& i) {
                    i.shellScriptInterpreter = ShellScriptInterpreter::zsh;
                    // Trimmed to hammer, which is a different symbol from the interpreter's
                    // default, so the item's own choice replaces the asset.
                    i.shellScriptIconName = QStringLiteral(" hammer ");
                }),
            Source::symbol, {}, QStringLiteral("hammer")},
        IconCase {"ZshWithUnknownSymbol",
            with(DockItemKind::shellScript,
                [](auto&, DockItem& i) {
                    i.shellScriptInterpreter = ShellScriptInterpreter::zsh;
                    // The default picture returns when the chosen name has no bundled symbol.
                    // EveryFallbackSymbolIsBundled checks separately that this very name is
                    // unknown.
                    i.shellScriptIconName = QStringLiteral("no.such.symbol");
                }),
            Source::named, QStringLiteral("DockItemShellZsh"), QStringLiteral("terminal")},
        IconCase {"SymbolNameCannotLeaveTheBundle",
            with(DockItemKind::shellScript,
                [](auto&, DockItem& i) { i.shellScriptIconName = QStringLiteral("../icons/link"); }),
            Source::named, QStringLiteral("DockItemShellBash"), QStringLiteral("terminal")},
        IconCase {"Workflow", with(DockItemKind::automatorWorkflow, [](auto&, auto&) {}), Source::named,
            QStringLiteral("DockItemAutomatorWorkflow"), QStringLiteral("gearshape.2")},
        IconCase {"LocalMedia", with(DockItemKind::media, target("song.m4a")), Source::named,
            QStringLiteral("DockItemMedia"), QStringLiteral("waveform")},
        IconCase {"AppleMusicMedia",
            with(DockItemKind::media,
                [](auto&, DockItem& i) { i.mediaReferenceKind = MediaReferenceKind::appleMusicPlaylist; }),
            Source::symbol, {}, QStringLiteral("music.note")},
        IconCase {"Unsupported", with(DockItemKind::unsupported, [](auto&, auto&) {}), Source::named,
            QStringLiteral("DockItemUnsupported"), QStringLiteral("questionmark.square.dashed")}),
    [](const testing::TestParamInfo<IconCase>& info) {
        // googletest accepts only letters, digits and underscores in these names and requires them
        // to be unique. The row "AutomationFolderWhatever The Target" contains spaces and becomes
        // AutomationFolderWhateverTheTarget.
        std::string name = info.param.name;
        std::erase(name, ' ');
        return name;
    });

// One default browser and the picture expected for a web address without a favicon. The file name
// serves twice: as the registered handler and as the name of the desktop entry written for it.
struct BrowserCase
{
    const char* name;
    const char* desktopFile; // nothing = no default browser
    QString assetName;
    QString symbolName;
};

void PrintTo(const BrowserCase& c, std::ostream* os)
{
    *os << c.name;
}

class UrlIconBrowserTest : public testing::TestWithParam<BrowserCase>
{ };

// Resolves one address twice under the same browser, first without favicon data and then with data
// that is no picture. The second pass guards against bad data ending in an empty icon or another
// asset.
TEST_P(UrlIconBrowserTest, WithoutFaviconTheDefaultBrowserDecides)
{
    const BrowserCase& c = GetParam();
    TempHome home;
    if (c.desktopFile) {
        // The handler registered for https is what counts as the default browser. The entry it
        // names is written as well, so that the name leads to an application; with no desktop file
        // in the row, neither is written.
        writeFile(home.configHome() + QStringLiteral("/mimeapps.list"),
            QByteArray("[Default Applications]\nx-scheme-handler/https=") + c.desktopFile + "\n");
        // Name and Exec are the same in all rows, so only the name of the desktop file can tell
        // one browser from another.
        writeFile(home.dataHome() + QStringLiteral("/applications/") + QString::fromUtf8(c.desktopFile),
            "[Desktop Entry]\nType=Application\nName=Browser\nExec=true %u\n");
    }
    // Has to come after the files are written. The rows share one process, and what was read for
    // an earlier row must not decide this one. The row without a browser needs it just as much.
    DefaultApplications::rereadEnvironmentForTesting();
    DockItem item = make(DockItemKind::url, QStringLiteral("https://example.org"));
    const ItemIcon icon = resolveDockItemIcon(item);
    EXPECT_EQ(icon.source, Source::named);
    EXPECT_EQ(icon.assetName, c.assetName);
    EXPECT_EQ(icon.symbolName, c.symbolName);

    // Favicon data that is not an image falls through to the browser as well.
    item.faviconDataBase64 = QStringLiteral("bm90IGFuIGltYWdl");
    EXPECT_EQ(resolveDockItemIcon(item).assetName, c.assetName);
}

// The second row has the browser's name in the middle of a longer identifier, so a match on the
// start alone would not do. A browser without a picture of its own gets the same generic one as no
// browser at all.
INSTANTIATE_TEST_SUITE_P(Table, UrlIconBrowserTest,
    testing::Values(BrowserCase {"Chrome", "google-chrome.desktop", QStringLiteral("DockItemURLChrome"),
                        QStringLiteral("globe")},
        BrowserCase {"SafariNamed", "org.example.Safari.desktop", QStringLiteral("DockItemURLSafari"),
            QStringLiteral("safari")},
        BrowserCase {
            "Firefox", "firefox-esr.desktop", QStringLiteral("DockItemURLGeneric"), QStringLiteral("globe")},
        BrowserCase {"NoBrowser", nullptr, QStringLiteral("DockItemURLGeneric"), QStringLiteral("globe")}),
    [](const testing::TestParamInfo<BrowserCase>& info) { return std::string(info.param.name); });

// The list is kept by hand: a kind that gets a new symbol needs its name added here, or a missing
// picture goes unnoticed. Failures print the name that was not found.
TEST(DockItemIconsTest, EveryFallbackSymbolIsBundled)
{
    for (const char* name : {"questionmark.square", "questionmark.square.dashed", "doc.text.magnifyingglass",
             "gearshape.2", "gearshape.fill", "waveform", "doc.on.clipboard", "applescript", "app", "folder",
             "folder.fill", "folder.badge.gearshape", "square.3.layers.3d.top.filled", "envelope", "safari",
             "globe", "terminal", "curlybraces", "diamond.fill", "link", "play.fill", "music.note", "doc"})
        EXPECT_TRUE(SymbolImages::hasSymbol(QString::fromUtf8(name))) << name;
    // Both an unknown name and an empty one have to be answered with false, so that a caller can
    // tell a usable name from one that needs a fallback.
    EXPECT_FALSE(SymbolImages::hasSymbol(QStringLiteral("no.such.symbol")));
    EXPECT_FALSE(SymbolImages::hasSymbol(QString()));
}

// Uses a shape whose coverage is known at two points: the middle of a diamond, (12, 12) of 24, is
// solid, and the corner (0, 0) lies outside it. The corner must stay transparent, so the colour
// may not fill the background.
TEST(DockItemIconsTest, SymbolsDrawInTheGivenColour)
{
    const QImage image
        = SymbolImages::pixmap(QStringLiteral("diamond.fill"), QSizeF(24, 24), Qt::green).toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(12, 12).rgb(), QColor(Qt::green).rgb());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

// Any of the four properties left out when a rendering is looked up again would hand one ask the
// picture of another. The second round repeats the asks once all of them have been drawn, when
// such a mix-up would show.
TEST(DockItemIconsTest, RenderingsAskedForAgainKeepTheirOwnNameSizeColourAndRatio)
{
    struct Ask
    {
        const char* name;
        QSizeF size;
        QColor colour;
        qreal dpr;
    };
    // Each differs from the one before in one thing only; asked twice over, in turn, as a sweep asks.
    const Ask asks[] = {
        {"diamond.fill", QSizeF(24, 24), Qt::green, 1}, {"diamond.fill", QSizeF(24, 24), Qt::red, 1},
        {"diamond.fill", QSizeF(30, 30), Qt::red, 1}, {"diamond.fill", QSizeF(30, 30), Qt::red, 2},
        {"link", QSizeF(30, 30), Qt::red, 2},
        {"link", QSizeF(60, 60), Qt::red, 1}, // the same pixels at another ratio
    };
    for (int round = 0; round < 2; ++round)
        for (const Ask& ask : asks) {
            SCOPED_TRACE(testing::Message()
                << ask.name << " " << ask.size.width() << " " << ask.colour.name().toStdString() << " x"
                << ask.dpr << " round " << round);
            const QPixmap pixmap
                = SymbolImages::pixmap(QString::fromUtf8(ask.name), ask.size, ask.colour, ask.dpr);
            // The size asked for is in logical units and the pixmap's in pixels: 30 x 30 at ratio
            // 2 gives 60 x 60, the same as 60 x 60 at ratio 1. Only the ratio checked next tells
            // these two apart.
            EXPECT_EQ(pixmap.size(), (ask.size * ask.dpr).toSize());
            EXPECT_EQ(pixmap.devicePixelRatio(), ask.dpr);
            const QImage image = pixmap.toImage();
            bool inColour = false;
            // Stops at the first fully opaque pixel of exactly the asked colour. Soft edges are
            // blended and would not compare equal, so partly transparent pixels do not count.
            for (int y = 0; y < image.height() && !inColour; ++y)
                for (int x = 0; x < image.width() && !inColour; ++x)
                    inColour = image.pixelColor(x, y).alpha() == 255
                        && image.pixelColor(x, y).rgb() == ask.colour.rgb();
            EXPECT_TRUE(inColour);
        }
}

// The picture is deliberately not square: 30 x 20 must come back as it was, neither scaled nor
// padded. The refusal of text that is not strict Base64 is covered by the row with a line break in
// the table above.
TEST(DockItemIconsTest, CustomIconIsDecodedFromStrictBase64Only)
{
    DockItem item = make(DockItemKind::clipping);
    item.customIconDataBase64 = pngBase64(30, 20, Qt::blue);
    const ItemIcon icon = resolveDockItemIcon(item);
    // The checks below look into the image, which means nothing if the icon came from another
    // source, so the test stops here instead.
    ASSERT_EQ(icon.source, Source::image);
    EXPECT_EQ(icon.image.size(), QSize(30, 20));
    EXPECT_EQ(icon.image.pixelColor(5, 5).rgb(), QColor(Qt::blue).rgb());
}

TEST(DockItemIconsTest, OversizedImageDataIsNotDecoded)
{
    // A PNG whose header claims 20000 x 20000 pixels: refused before its pixels are allocated.
    QImage image(20000, 1, QImage::Format_Mono);
    // The width is real but there is one row only. At one bit a pixel the test holds 2500 bytes,
    // while the size claimed later would be 400 million pixels.
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    // Patch the height in the IHDR chunk (bytes 20..23) up to 20000; the CRC no longer matters here.
    bytes[20] = 0;
    bytes[21] = 0;
    // PNG stores the height with the highest byte first, so 00 00 4e 20 reads as 0x4e20: 78 x 256
    // + 32 = 20000.
    bytes[22] = char(0x4e);
    bytes[23] = char(0x20);
    DockItem item = make(DockItemKind::clipping);
    item.customIconDataBase64 = QString::fromLatin1(bytes.toBase64());
    // Refused data counts as no custom icon, so the clipping goes back to a named picture.
    EXPECT_EQ(resolveDockItemIcon(item).source, Source::named);
}

// One change to a folder item and the badge expected afterwards. Badge and help text are held
// apart because they can disagree: OtherWithEmptyPath has a text but no badge.
struct BadgeCase
{
    const char* name;
    std::function<void(DockItem&, const QString& appPath)> adjust;
    bool hasBadge;
    QString helpText;
    QString path; // "app" = the chosen application's path
};

void PrintTo(const BadgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpenWithBadgeTest : public testing::TestWithParam<BadgeCase>
{ };

// Starts from a folder item at the existing Projects folder, lets the row change it, and asks for
// badge and text separately. Without a badge the path is not compared, as there is nothing to read
// it from.
TEST_P(OpenWithBadgeTest, ImageAndHelpText)
{
    const BadgeCase& c = GetParam();
    IconFixture fixture;
    const QString app = fixture.path(QStringLiteral("apps/iconic.desktop"));
    DockItem item = make(DockItemKind::folder, fixture.path(QStringLiteral("Projects")));
    c.adjust(item, app);
    const std::optional<ItemIcon> image = DockItemOpenWithBadge::badgeImage(item);
    EXPECT_EQ(image.has_value(), c.hasBadge);
    EXPECT_EQ(DockItemOpenWithBadge::helpText(item), c.helpText);
    if (image && c.path == QLatin1String("app")) {
        EXPECT_EQ(image->path, app);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OpenWithBadgeTest,
    testing::Values(BadgeCase {"AutomationFolderWinsOverBBEdit",
                        [](DockItem& i, auto&) {
                            // Both settings could supply a badge. The help text shows that the
                            // display mode is asked before the open-with application.
                            i.folderDisplayMode = DockItemFolderDisplayMode::automationMenu;
                            i.openWith = DockItemOpenWith::bbedit;
                        },
                        true, QStringLiteral("Lumarel Auto Folder"), {}},
        BadgeCase {"FlyoutFinder",
            [](DockItem& i, auto&) {
                i.folderDisplayMode = DockItemFolderDisplayMode::flyout;
                i.openWith = DockItemOpenWith::finder;
            },
            true, QStringLiteral("Opens in Finder"), {}},
        BadgeCase {"Xcode", [](DockItem& i, auto&) { i.openWith = DockItemOpenWith::xcode; }, true,
            QStringLiteral("Opens in Xcode"), {}},
        // Every kind: a file item with an application shows the badge too.
        BadgeCase {"FileWithBBEdit",
            [](DockItem& i, auto&) {
                // Only the kind changes; the target stays the Projects folder. The badge therefore
                // does not depend on the target being a file.
                i.kind = DockItemKind::file;
                i.openWith = DockItemOpenWith::bbedit;
            },
            true, QStringLiteral("Opens in BBEdit"), {}},
        // The gear is for folders only.
        BadgeCase {"AutomationModeOnAFile",
            [](DockItem& i, auto&) {
                // No open-with choice is set, so once the display mode is ignored for a file there
                // is nothing left to show: no badge and an empty text.
                i.kind = DockItemKind::file;
                i.folderDisplayMode = DockItemFolderDisplayMode::automationMenu;
            },
            false, QString(), {}},
        BadgeCase {"OtherByPath",
            [](DockItem& i, const QString& app) {
                i.openWith = DockItemOpenWith::other;
                i.openWithApplicationPath = app;
            },
            true, QStringLiteral("Opens with selected app"), QStringLiteral("app")},
        BadgeCase {"OtherWithBadBookmarkFallsBackToPath",
            [](DockItem& i, const QString& app) {
                i.openWith = DockItemOpenWith::other;
                // Not decodable at all, so the bookmark fails at its first step and the path given
                // below has to take over.
                i.openWithApplicationBookmarkDataBase64 = QStringLiteral("%%% not base64");
                i.openWithApplicationPath = app;
            },
            true, QStringLiteral("Opens with selected app"), QStringLiteral("app")},
        BadgeCase {"OtherWithUnresolvableBookmarkFallsBackToPath",
            [](DockItem& i, const QString& app) {
                i.openWith = DockItemOpenWith::other;
                // This text is well-formed Base64, unlike the one in the row above, so the failure
                // comes later, when the bookmark is resolved. The outcome has to be the same.
                i.openWithApplicationBookmarkDataBase64 = QStringLiteral("e30=");
                i.openWithApplicationPath = app;
            },
            true, QStringLiteral("Opens with selected app"), QStringLiteral("app")},
        BadgeCase {"OtherWithEmptyPath",
            [](DockItem& i, auto&) {
                i.openWith = DockItemOpenWith::other;
                // An empty path leaves no application whose icon could be drawn, but the choice of
                // another application still stands and keeps its help text.
                i.openWithApplicationPath = QString();
            },
            false, QStringLiteral("Opens with selected app"), {}},
        BadgeCase {"Default", [](DockItem& i, auto&) { i.openWith = DockItemOpenWith::default_; }, false,
            QString(), {}},
        BadgeCase {"Absent", [](DockItem&, auto&) {}, false, QString(), {}}),
    [](const testing::TestParamInfo<BadgeCase>& info) { return std::string(info.param.name); });

// A plain test may share its name with the table above because table rows are registered under the
// prefix Table/. googletest otherwise insists on one fixture class per suite.
TEST(OpenWithBadgeTest, BadgeWithAResolvedBookmarkShowsThatApplication)
{
    IconFixture fixture;
    const QString app = fixture.path(QStringLiteral("apps/iconic.desktop"));
    const Bookmarks::Creation bookmark = Bookmarks::bookmarkData(app, Bookmarks::Options::none);
    // The bookmark is optional and is read through a pointer further down, so the test must not go
    // on without it.
    ASSERT_TRUE(bookmark.data);
    DockItem item = make(DockItemKind::file, fixture.path(QStringLiteral("notes.txt")));
    item.openWith = DockItemOpenWith::other;
    item.openWithApplicationBookmarkDataBase64 = QString::fromLatin1(bookmark.data->toBase64());
    // The path names a different application from the bookmark. If the bookmark were ignored, the
    // badge would show plain.desktop and the last check would fail.
    item.openWithApplicationPath = fixture.path(QStringLiteral("apps/plain.desktop"));
    const std::optional<ItemIcon> image = DockItemOpenWithBadge::badgeImage(item);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->path, app);
}

TEST(OpenWithBadgeTest, PaddingAndDiameter)
{
    // The diameter is the badge size plus the padding on both sides: 50 + 2 x 6 = 62. The values
    // fit a padding of 12 hundredths of the size but at least 2: 16.6666 gives just under 2 and is
    // held there.
    const struct
    {
        double badgeSize;
        double padding;
        double diameter;
    } cases[] = {{10, 2, 14}, {14, 2, 18}, {50, 6, 62}, {16.6666, 2, 20.6666}};
    for (const auto& c : cases) {
        EXPECT_NEAR(DockItemOpenWithBadge::padding(c.badgeSize), c.padding, 1e-9) << c.badgeSize;
        EXPECT_NEAR(DockItemOpenWithBadge::diameter(c.badgeSize), c.diameter, 1e-9) << c.badgeSize;
    }
}

TEST(DockItemIconsTest, ClassicSystemApplicationPathsShowTheInstalledEquivalent)
{
    TempHome home;
    // Calculators installed on the machine running the test (xcalc comes with x11-apps) are not seen.
    ScopedEnvironment path;
    // Points PATH at a folder in which this test puts no programs, so nothing installed can turn
    // up through it.
    path.set("PATH", home.dataHome());
    DockItem calculator
        = make(DockItemKind::application, QStringLiteral("/System/Applications/Calculator.app"));
    // Not installed: the missing-item icon.
    EXPECT_EQ(resolveDockItemIcon(calculator).assetName, missingItemIcon().assetName);

    // Exec is an absolute path, so the program can be found although PATH has been replaced.
    writeFile(home.dataHome() + QStringLiteral("/applications/org.gnome.Calculator.desktop"),
        "[Desktop Entry]\nType=Application\nName=Calculator\nExec=/bin/true\n");
    // The item has been resolved once already, when no calculator was there. Rereading makes the
    // new entry count.
    DefaultApplications::rereadEnvironmentForTesting();
    // The item itself is unchanged; only the environment is different. The entry declares no icon,
    // so the generic application picture is expected, not the missing one.
    EXPECT_EQ(resolveDockItemIcon(calculator).assetName, QStringLiteral("DockItemApplication"));
}

TEST(ApplicationBundleTest, DesktopEntryIdentifierAndDeclaredIcon)
{
    IconFixture fixture;
    const std::optional<ApplicationBundle> iconic
        = ApplicationBundle::open(fixture.path(QStringLiteral("apps/iconic.desktop")));
    ASSERT_TRUE(iconic);
    // The identifier of a desktop entry is its file name without the suffix: iconic.desktop gives
    // iconic.
    EXPECT_EQ(iconic->bundleIdentifier, QStringLiteral("iconic"));
    EXPECT_TRUE(iconic->declaresIcon());
    EXPECT_FALSE(iconic->isAppleScriptApplet());
    const std::optional<ApplicationBundle> plain
        = ApplicationBundle::open(fixture.path(QStringLiteral("apps/plain.desktop")));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->declaresIcon());
    // A text file, a plain folder and an empty path each give no bundle, so callers have to check
    // the result before using it.
    EXPECT_FALSE(ApplicationBundle::open(fixture.path(QStringLiteral("notes.txt"))));
    EXPECT_FALSE(ApplicationBundle::open(fixture.path(QStringLiteral("Projects"))));
    EXPECT_FALSE(ApplicationBundle::open(QString()));
}

} // namespace

} // namespace lumarel

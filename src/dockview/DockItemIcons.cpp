/*
 * Picks the picture for a dock item and hands it back as an ItemIcon that can carry a theme icon,
 * a symbol name or both. resolveDockItemIcon is the way in: a stored custom image that decodes
 * ends the search, otherwise the item's kind selects a helper. Fixed roles go through
 * assetOrSymbolImage, which pairs an asset name with a symbol to fall back on, while real files go
 * through workspaceIcon, which asks the desktop entry first and the MIME type second. No chosen
 * icon is cached here, so a caller that keeps the result must ask again when the item, the disk or
 * the theme changes.
 */
#include "dockview/DockItemIcons.h"

#include "dockview/ApplicationBundle.h"
#include "launcher/IconImageDecoder.h"
#include "launcher/SymbolImages.h"
#include "platform/Applications.h"
#include "platform/DefaultApplications.h"
#include "platform/DiskPath.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

namespace lumarel {

namespace {

// The context string is part of the lookup key, so renaming it would detach these texts from their
// translations.
QString tr(const char* text)
{
    return QCoreApplication::translate("DockItemIcons", text);
}

// The desktop theme's names for the roles of the named item images; roles without a fitting theme
// picture always show their symbol.
const QHash<QString, QStringList>& themeNamesOfAssets()
{
    // Built on the first call and shared from then on. Each list is in order of preference:
    // DockItemURLChrome tries google-chrome and settles for web-browser.
    static const QHash<QString, QStringList> names {
        {QStringLiteral("DockItemApplication"), {QStringLiteral("application-x-executable")}},
        {QStringLiteral("DockItemFinderFolder"), {QStringLiteral("folder")}},
        {QStringLiteral("DockItemBBEditProjectFolder"),
            {QStringLiteral("folder-development"), QStringLiteral("folder")}},
        {QStringLiteral("DockItemLumarelSearch"), {QStringLiteral("system-search")}},
        {QStringLiteral("DockItemMedia"), {QStringLiteral("audio-x-generic")}},
        {QStringLiteral("DockItemClipping"), {QStringLiteral("edit-paste")}},
        {QStringLiteral("DockItemMailToURL"),
            {QStringLiteral("mail-message-new"), QStringLiteral("internet-mail")}},
        {QStringLiteral("DockItemURLGeneric"), {QStringLiteral("web-browser")}},
        {QStringLiteral("DockItemURLChrome"),
            {QStringLiteral("google-chrome"), QStringLiteral("web-browser")}},
        {QStringLiteral("DockItemURLSafari"), {QStringLiteral("web-browser")}},
        {QStringLiteral("DockItemShellBash"), {QStringLiteral("utilities-terminal")}},
        {QStringLiteral("DockItemShellZsh"), {QStringLiteral("utilities-terminal")}},
        {QStringLiteral("DockItemShellSh"), {QStringLiteral("utilities-terminal")}},
        {QStringLiteral("DockItemShellPython3"),
            {QStringLiteral("text-x-python"), QStringLiteral("text-x-script")}},
        {QStringLiteral("DockItemShellRuby"),
            {QStringLiteral("text-x-ruby"), QStringLiteral("text-x-script")}},
    };
    return names;
}

// The first name the theme knows wins. An empty list, or one without a match, gives a null icon,
// which the callers test with isNull() to move on to their next fallback.
QIcon themeIcon(const QStringList& names)
{
    for (const QString& name : names)
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    return {};
}

// A declared icon: an absolute picture file, else a theme name.
QIcon declaredIcon(const QString& icon)
{
    // QIcon loads a file only on demand, so a missing picture has to be caught here; the null icon
    // lets workspaceIcon go on to the MIME type.
    if (isAbsoluteDiskPath(icon))
        return QFileInfo::exists(icon) ? QIcon(icon) : QIcon();
    return themeIcon({icon});
}

ItemIcon named(const QString& asset, const QString& symbol)
{
    return assetOrSymbolImage(asset, symbol);
}

// Works on the text of the path alone, without touching the disk. "/a/Run.SCPT" gives "scpt" and
// "/a/x.tar.gz" gives "gz". A leading dot does not count, so "/a/.scpt" gives an empty string, and
// so does a path that ends in a slash.
QString lowerPathExtension(const QString& path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

} // namespace

ItemIcon assetOrSymbolImage(const QString& assetName, const QString& symbolName)
{
    ItemIcon icon;
    icon.assetName = assetName;
    icon.symbolName = symbolName;
    icon.description = assetName;
    // An asset name without an entry in the table yields an empty list and therefore a null icon,
    // which leaves the symbol to be shown.
    icon.desktopIcon = themeIcon(themeNamesOfAssets().value(assetName));
    // The source becomes named only when there is something to draw; otherwise it keeps ItemIcon's
    // default, although both names stay filled in.
    if (!icon.desktopIcon.isNull() || SymbolImages::hasSymbol(symbolName))
        icon.source = ItemIcon::Source::named;
    return icon;
}

// This asset has no entry in the theme table, so the symbol is what shows under every theme.
ItemIcon missingItemIcon()
{
    return named(QStringLiteral("DockItemMissingFinderItem"), QStringLiteral("questionmark.square"));
}

// Tries three sources in turn: the icon a .desktop file declares, the icon of the MIME type, and a
// plain symbol. The source is set to file whichever of them answers, and symbolName is filled only
// when the first two found nothing.
ItemIcon workspaceIcon(const QString& path)
{
    ItemIcon icon;
    icon.source = ItemIcon::Source::file;
    icon.path = path;
    icon.description = QFileInfo(path).fileName();
    const QFileInfo info(path);
    // isFile() keeps a folder that happens to be named "x.desktop" out of this branch; it gets its
    // picture from the MIME type like other folders.
    if (info.isFile() && info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        if (const std::optional<ApplicationBundle> bundle = ApplicationBundle::open(path))
            icon.desktopIcon = declaredIcon(bundle->declaredIcon());
    if (icon.desktopIcon.isNull()) {
        static const QMimeDatabase mimeDatabase;
        // A path that does not exist has no content to inspect, so its type is judged from the
        // extension alone. That is how a deleted "notes.txt" can still show a text icon.
        const QMimeType type = info.exists()
            ? mimeDatabase.mimeTypeForFile(info)
            : mimeDatabase.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        // The specific name goes first, because themes often lack it and carry only the generic
        // one.
        icon.desktopIcon = themeIcon({type.iconName(), type.genericIconName()});
    }
    // isDir() is false for a missing path, so such a path ends with the "doc" symbol.
    if (icon.desktopIcon.isNull())
        icon.symbolName = info.isDir() ? QStringLiteral("folder") : QStringLiteral("doc");
    return icon;
}

ItemIcon appleMusicApplicationIcon()
{
    return ItemIcon::fromSymbol(QStringLiteral("music.note"), tr("Apple Music"));
}

bool itemTargetExists(const DockItem& item)
{
    // The absolute path test comes first because QFileInfo would look up a relative target in the
    // process's working directory and could find an unrelated file.
    return isAbsoluteDiskPath(item.target) && QFileInfo::exists(item.target);
}

std::optional<QString> applicationItemPath(const DockItem& item)
{
    // Built-in content names system applications by their classic paths.
    if (itemTargetExists(item))
        return item.target;
    // Reached only when the target is not on disk, so an application that exists at its own path
    // is never swapped for an equivalent.
    return Applications::resolveWellKnownApplication(item.target);
}

// Checks run from the most specific to the least: not installed, script applet, declared icon,
// generic application. A path that exists but does not open as a bundle also ends with the generic
// picture.
ItemIcon applicationItemIcon(const DockItem& item)
{
    const std::optional<QString> installed = applicationItemPath(item);
    if (!installed)
        return missingItemIcon();
    const QString path = *installed;
    const std::optional<ApplicationBundle> bundle = ApplicationBundle::open(path);
    // Asked before the declared icon, so an applet shows the script picture even when it declares
    // an icon of its own.
    if (bundle && bundle->isAppleScriptApplet())
        return named(QStringLiteral("DockItemAppleScriptApplication"), QStringLiteral("applescript"));
    if (bundle && bundle->declaresIcon()) {
        ItemIcon icon = workspaceIcon(path);
        // A declared icon that the desktop cannot find shows as any application without one.
        if (!icon.desktopIcon.isNull())
            return icon;
    }
    return named(QStringLiteral("DockItemApplication"), QStringLiteral("app"));
}

ItemIcon folderItemIcon(const DockItem& item)
{
    // The display mode outranks the target: an automation folder keeps its picture even when its
    // target is empty or gone.
    if (item.folderDisplayMode == DockItemFolderDisplayMode::automationMenu)
        return named(QStringLiteral("DockItemLumarelAutoFolder"), QStringLiteral("folder.badge.gearshape"));
    // An empty target must be handled before the existence test, which would otherwise report such
    // a folder as missing.
    if (item.target.isEmpty())
        return named(QStringLiteral("DockItemLumarelFolder"), QStringLiteral("folder.fill"));
    if (itemTargetExists(item)) {
        if (item.openWith == DockItemOpenWith::bbedit)
            return named(QStringLiteral("DockItemBBEditProjectFolder"), QStringLiteral("folder"));
        return named(QStringLiteral("DockItemFinderFolder"), QStringLiteral("folder"));
    }
    return missingItemIcon();
}

ItemIcon urlItemIcon(const DockItem& item)
{
    // Lowered only for comparing, so "MAILTO:" matches as well; the item keeps its own spelling.
    const QString target = item.target.toLower();
    if (target.startsWith(QLatin1String("shortcuts://")))
        return named(QStringLiteral("DockItemShortcut"), QStringLiteral("square.3.layers.3d.top.filled"));
    if (target.startsWith(QLatin1String("mailto:")))
        return named(QStringLiteral("DockItemMailToURL"), QStringLiteral("envelope"));
    // The scheme checks above come first, so a shortcut or mail link does not show a favicon. A
    // favicon that fails to decode falls through to the browser picture.
    if (item.faviconDataBase64)
        if (const std::optional<QImage> favicon = IconImageDecoder::decodeBase64(*item.faviconDataBase64))
            return ItemIcon::fromImage(*favicon);

    // Stays empty when there is no default browser, its bundle does not open or it has no
    // identifier; both tests below then fail and the generic picture is used. An identifier such
    // as "com.google.Chrome" is lowered first and so matches "chrome".
    QString browser;
    if (const std::optional<QString> application = DefaultApplications::defaultBrowserApplicationURL())
        if (const std::optional<ApplicationBundle> bundle = ApplicationBundle::open(*application))
            browser = bundle->bundleIdentifier.value_or(QString()).toLower();
    if (browser.contains(QLatin1String("safari")))
        return named(QStringLiteral("DockItemURLSafari"), QStringLiteral("safari"));
    if (browser.contains(QLatin1String("chrome")))
        return named(QStringLiteral("DockItemURLChrome"), QStringLiteral("globe"));
    return named(QStringLiteral("DockItemURLGeneric"), QStringLiteral("globe"));
}

// Judged by the extension alone, so a script that is no longer on disk keeps its picture.
// "Tidy.SCPT" counts as compiled, and an unknown or absent extension gets the general script
// picture.
ItemIcon appleScriptItemIcon(const DockItem& item)
{
    const QString extension = lowerPathExtension(item.target);
    if (extension == QLatin1String("scpt") || extension == QLatin1String("scptd"))
        return named(QStringLiteral("DockItemAppleScriptCompiled"), QStringLiteral("applescript"));
    if (extension == QLatin1String("applescript"))
        return named(QStringLiteral("DockItemAppleScriptSource"), QStringLiteral("applescript"));
    return named(QStringLiteral("DockItemAppleScript"), QStringLiteral("applescript"));
}

ItemIcon shellScriptItemIcon(const DockItem& item)
{
    QString asset;
    QString symbol;
    // An item without an interpreter is shown as bash. Each case must set both asset and symbol,
    // since both start empty and are used below.
    switch (item.shellScriptInterpreter.value_or(ShellScriptInterpreter::bash)) {
    case ShellScriptInterpreter::bash:
        asset = QStringLiteral("DockItemShellBash");
        symbol = QStringLiteral("terminal");
        break;
    case ShellScriptInterpreter::zsh:
        asset = QStringLiteral("DockItemShellZsh");
        symbol = QStringLiteral("terminal");
        break;
    case ShellScriptInterpreter::sh:
        asset = QStringLiteral("DockItemShellSh");
        symbol = QStringLiteral("terminal");
        break;
    case ShellScriptInterpreter::python3:
        asset = QStringLiteral("DockItemShellPython3");
        symbol = QStringLiteral("curlybraces");
        break;
    case ShellScriptInterpreter::ruby:
        asset = QStringLiteral("DockItemShellRuby");
        symbol = QStringLiteral("diamond.fill");
        break;
    }
    if (item.shellScriptIconName) {
        const QString chosen = item.shellScriptIconName->trimmed();
        // Choosing the interpreter's own symbol counts as no choice: a zsh item set to "terminal"
        // falls through to the named image and so can still get the theme's terminal icon. Blank
        // or unknown names fall through the same way.
        if (!chosen.isEmpty() && chosen != symbol && SymbolImages::hasSymbol(chosen))
            return ItemIcon::fromSymbol(chosen, item.title);
    }
    return named(asset, symbol);
}

ItemIcon resolveDockItemIcon(const DockItem& item)
{
    // A custom image that does not decode is ignored, and the item gets the picture of its kind.
    if (item.customIconDataBase64)
        if (const std::optional<QImage> custom = IconImageDecoder::decodeBase64(*item.customIconDataBase64))
            return ItemIcon::fromImage(*custom);

    switch (item.kind) {
    case DockItemKind::application:
        return applicationItemIcon(item);
    case DockItemKind::file:
        return itemTargetExists(item) ? workspaceIcon(item.target) : missingItemIcon();
    case DockItemKind::folder:
        return folderItemIcon(item);
    case DockItemKind::url:
        return urlItemIcon(item);
    case DockItemKind::separator:
        // Empty on purpose: DockItemView::paint draws the separator line itself and does not paint
        // this icon.
        return {};
    case DockItemKind::appleScript:
        return appleScriptItemIcon(item);
    case DockItemKind::shellScript:
        return shellScriptItemIcon(item);
    case DockItemKind::grepSearch:
        return named(QStringLiteral("DockItemLumarelSearch"), QStringLiteral("doc.text.magnifyingglass"));
    case DockItemKind::automatorWorkflow:
        return named(QStringLiteral("DockItemAutomatorWorkflow"), QStringLiteral("gearshape.2"));
    case DockItemKind::media:
        if (item.isLocalMediaFile())
            return named(QStringLiteral("DockItemMedia"), QStringLiteral("waveform"));
        return appleMusicApplicationIcon();
    case DockItemKind::clipping:
        return named(QStringLiteral("DockItemClipping"), QStringLiteral("doc.on.clipboard"));
    // Leaves the switch for the return below, which also catches a value outside the listed kinds.
    case DockItemKind::unsupported:
        break;
    }
    return named(QStringLiteral("DockItemUnsupported"), QStringLiteral("questionmark.square.dashed"));
}

} // namespace lumarel

/*
 * Answers script commands addressed to applications by translating them into calls to the
 * functions in AdapterServices. A script's object specifier or command reaches an adapter's get,
 * set or command, which matches on the names and kinds of its parts, calls the service and wraps
 * the answer in a Value. What an adapter does not recognise ends in one of three throwing helpers,
 * so the script sees an error that starts with the application's name. The desktop entry lookup at
 * the end finds installed applications by name or id. registerStandardAdapters adds the fixed
 * adapters and sets a fallback that builds an adapter for an installed application on demand.
 */
#include "osa/Adapters.h"

#include "osa/Rendering.h"
#include "osa/WhoseTest.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace lumarel::osa {

namespace {

// Throws, and as it is marked noreturn, a command method can end with this call instead of a
// return.
[[noreturn]] void notUnderstood(const QString& application, const CommandCall& call)
{
    // The error keeps the number it was made with, and just its message gains the prefix. The
    // two-argument arg fills both places in one pass, so a "%1" inside the message or the
    // application's name is left as it is.
    ScriptError error = doesNotUnderstandError(call.name);
    error.message = QStringLiteral("%1 got an error: %2").arg(application, error.message);
    throw ScriptException(std::move(error));
}

// Throws the error for an object that can't be read. NamedAdapter::set ends here too, so a refused
// assignment reports the same error as a failed read.
[[noreturn]] void cantGet(const QString& application, const ObjectSpecifier& spec)
{
    // The specifier is copied because a reference value holds it by shared pointer, while the
    // caller has just a const reference. Rendering it as source text lets the message show the
    // object as script code.
    ScriptError error = cantGetError(sourceText(Value::reference(std::make_shared<ObjectSpecifier>(spec))));
    error.message = QStringLiteral("%1 got an error: %2").arg(application, error.message);
    throw ScriptException(std::move(error));
}

// Throws the general error, for a service that is absent or reports failure, as opposed to a
// command or object the adapter does not know.
[[noreturn]] void failed(const QString& application, const QString& what)
{
    throw ScriptException(
        makeError(errors::general, QStringLiteral("%1 got an error: %2").arg(application, what)));
}

// The commands an installed application answers; the comparison is case-sensitive.
bool isStartCommand(const QString& name)
{
    return name == QLatin1String("activate") || name == QLatin1String("launch")
        || name == QLatin1String("run") || name == QLatin1String("reopen");
}

// The paths in a command's direct parameter: a file, an alias, a path text or a list of them.
QStringList pathsOf(const std::optional<Value>& value)
{
    QStringList paths;
    if (!value)
        return paths;
    // Nested lists are flattened in order: {"/a", {"/b", "/c"}} gives /a, /b, /c. Values of other
    // kinds are passed over without an error, so a caller sees an empty result when no usable path
    // was given at all.
    if (value->kind() == ValueClass::List) {
        for (const Value& item : value->items())
            paths += pathsOf(item);
    } else if (value->kind() == ValueClass::File || value->kind() == ValueClass::Alias
        || value->kind() == ValueClass::Text) {
        paths.append(value->string());
    }
    return paths;
}

// The name or id in `pane "x"`, `pane id "x"` or `anchor "a" of pane id "x"`.
QString paneOf(const std::optional<Value>& value)
{
    if (!value)
        return QString();
    // A bare text is taken as the pane itself, without a specifier around it.
    if (value->kind() == ValueClass::Text)
        return value->string();
    if (value->kind() != ValueClass::Reference)
        return QString();
    // The first pane part with a text key decides, whether it was written by name or by id. An
    // anchor is passed over, so `anchor "a" of pane id "x"` gives "x". With no such part the
    // result is empty, which openSettings takes as the overview.
    for (const ObjectSpecifier::Part& part : value->specifier()->parts) {
        if (part.name == QLatin1String("pane") && part.key.kind() == ValueClass::Text)
            return part.key.string();
    }
    return QString();
}

// Base for adapters with a fixed list of names and an id. The list must not be empty: its first
// entry is the answer to `name` and the prefix of error messages, and the others are further names
// for the same application. Subclasses handle their own objects in get and pass the rest on to
// this one, which knows `name` and `id` and throws for anything else.
class NamedAdapter : public ApplicationAdapter
{
public:
    NamedAdapter(QStringList names, QString id, AdapterServices services)
        : m_names(std::move(names))
        , m_id(std::move(id))
        , m_services(std::move(services))
    { }
    QStringList names() const override { return m_names; }
    QString bundleIdentifier() const override { return m_id; }
    Value get(const ObjectSpecifier& spec) override
    {
        if (spec.parts.size() == 1 && spec.parts[0].name == QLatin1String("name"))
            return Value::text(m_names.first());
        if (spec.parts.size() == 1 && spec.parts[0].name == QLatin1String("id"))
            return Value::text(m_id);
        cantGet(m_names.first(), spec);
    }
    // No property can be assigned, and none of the subclasses here overrides this.
    void set(const ObjectSpecifier& spec, const Value&) override { cantGet(m_names.first(), spec); }

protected:
    QString name() const { return m_names.first(); }
    QStringList m_names;
    QString m_id;
    AdapterServices m_services;
};

// Gives the file manager's selection and shows files in it.
class FinderAdapter : public NamedAdapter
{
public:
    using NamedAdapter::NamedAdapter;
    Value get(const ObjectSpecifier& spec) override
    {
        if (spec.parts.size() == 1 && spec.parts[0].name == QLatin1String("selection")) {
            // Without a source, an empty list would read as "nothing selected": say what is missing.
            if (!m_services.fileSelection)
                failed(name(),
                    QStringLiteral("The file manager does not tell other programs what is selected."));
            List items;
            // The result is a list even when a single file is selected, so scripts can loop over
            // it either way.
            for (const QString& path : m_services.fileSelection())
                items.push_back(Value::alias(path));
            return Value::list(std::move(items));
        }
        return NamedAdapter::get(spec);
    }
    std::optional<Value> command(const ObjectSpecifier&, const CommandCall& call) override
    {
        // Accepted without any effect. Without this branch the command would end in notUnderstood
        // and stop the script.
        if (call.name == QLatin1String("activate"))
            return std::nullopt;
        if (call.name == QLatin1String("reveal") || call.name == QLatin1String("open")) {
            // `open` and `reveal` share this branch: both show the files in the file manager.
            const QStringList paths = pathsOf(call.directParameter);
            if (paths.isEmpty())
                throw ScriptException(makeError(-1703, QStringLiteral("Some data was the wrong type.")));
            // Every path is checked before the service is called, so one missing file among
            // several means that none is shown. The error names the first missing path, as a
            // `file` object. A symbolic link whose target is gone counts as missing.
            for (const QString& path : paths) {
                if (!QFileInfo::exists(path))
                    cantGet(name(),
                        ObjectSpecifier {name(), QString(),
                            {{ObjectSpecifier::PartKind::ElementByName, QStringLiteral("file"),
                                Value::text(path)}},
                            Value()});
            }
            // An absent service and one that returns false give the same error; the first test
            // also keeps an empty std::function from being called.
            if (!m_services.revealFiles || !m_services.revealFiles(paths))
                failed(name(), QStringLiteral("The file manager could not show the files."));
            return std::nullopt;
        }
        notUnderstood(name(), call);
    }
};

// Hands the text of `do script` to the desktop's terminal.
class TerminalAdapter : public NamedAdapter
{
public:
    using NamedAdapter::NamedAdapter;
    std::optional<Value> command(const ObjectSpecifier&, const CommandCall& call) override
    {
        if (call.name == QLatin1String("activate"))
            return std::nullopt;
        if (call.name == QLatin1String("do script")) {
            // The command must be a single text. Unlike the file paths above, a list is not
            // unpacked but refused with the wrong type error.
            if (!call.directParameter || call.directParameter->kind() != ValueClass::Text)
                throw ScriptException(makeError(-1703, QStringLiteral("Some data was the wrong type.")));
            if (!m_services.runInTerminal || !m_services.runInTerminal(call.directParameter->string()))
                failed(name(), QStringLiteral("No terminal could be started."));
            return std::nullopt;
        }
        notUnderstood(name(), call);
    }
};

// Opens the desktop's settings, at a pane if the script reveals one.
class SettingsAdapter : public NamedAdapter
{
public:
    using NamedAdapter::NamedAdapter;
    Value get(const ObjectSpecifier& spec) override
    {
        // `pane id "x"` and `anchor "a" of pane "x"` are objects the script hands to `reveal`.
        if (!spec.parts.empty() && spec.parts.front().name == QLatin1String("pane"))
            return Value::reference(std::make_shared<ObjectSpecifier>(spec));
        return NamedAdapter::get(spec);
    }
    std::optional<Value> command(const ObjectSpecifier&, const CommandCall& call) override
    {
        if (call.name == QLatin1String("activate") || call.name == QLatin1String("reveal")) {
            // `activate` passes an empty pane, and so does a `reveal` whose parameter paneOf can't
            // read; both ask for the overview.
            const QString pane
                = call.name == QLatin1String("reveal") ? paneOf(call.directParameter) : QString();
            if (!m_services.openSettings || !m_services.openSettings(pane))
                failed(name(), QStringLiteral("No settings application was found."));
            return std::nullopt;
        }
        // Accepted without effect, so a script that closes the settings when it is done does not
        // end in an error.
        if (call.name == QLatin1String("quit"))
            return std::nullopt;
        notUnderstood(name(), call);
    }
};

// Presents the names from shortcutNames as `shortcut "x"` objects, which can be listed, filtered,
// counted, asked for properties and run. The objects are references by name, looked up again in
// the current list on a later get.
class ShortcutsAdapter : public NamedAdapter
{
public:
    using NamedAdapter::NamedAdapter;
    Value get(const ObjectSpecifier& spec) override
    {
        // Fetched anew for each get, so the answer follows changes in the list. Without the
        // service the list is empty: listing then gives {}, while asking for a shortcut by name
        // throws.
        const QStringList names = m_services.shortcutNames ? m_services.shortcutNames() : QStringList();
        // The filtered form has to be kept out here: `shortcuts whose ...` carries the same name
        // and would otherwise return the whole list unfiltered.
        if (spec.parts.size() == 1 && spec.parts[0].kind != ObjectSpecifier::PartKind::ElementWhose
            && (spec.parts[0].name == QLatin1String("shortcuts")
                || spec.parts[0].kind == ObjectSpecifier::PartKind::EveryElement)) {
            List items;
            for (const QString& shortcut : names)
                items.push_back(shortcutReference(shortcut));
            return Value::list(std::move(items));
        }
        if (spec.parts.size() == 1 && spec.parts[0].kind == ObjectSpecifier::PartKind::ElementWhose
            && isShortcutsWord(spec.parts[0].name)) {
            // The test runs once per shortcut and asks for properties through the callback.
            // Matches keep the order of the names, and no match gives an empty list, not an error.
            List items;
            for (const QString& shortcut : names) {
                if (whoseTestMatches(spec.parts[0].key,
                        [&](const QString& property) { return shortcutProperty(shortcut, property); }))
                    items.push_back(shortcutReference(shortcut));
            }
            return Value::list(std::move(items));
        }
        if (spec.parts.size() == 1 && spec.parts[0].name == QLatin1String("shortcut")
            && spec.parts[0].key.kind() == ValueClass::Text) {
            // Names are compared exactly, including case: with "Resize" in the list, `shortcut
            // "resize"` throws.
            if (!names.contains(spec.parts[0].key.string()))
                cantGet(name(), spec);
            return shortcutReference(spec.parts[0].key.string());
        }
        if (spec.parts.size() == 2 && spec.parts[0].name == QLatin1String("shortcut")
            && spec.parts[0].key.kind() == ValueClass::Text
            && spec.parts[1].kind == ObjectSpecifier::PartKind::Property) {
            if (!names.contains(spec.parts[0].key.string()))
                cantGet(name(), spec);
            const Value value = shortcutProperty(spec.parts[0].key.string(), spec.parts[1].name);
            // An empty value means the property does not exist, which is different from missing
            // value: `icon` returns missing value to the script, while an unknown word such as
            // `size` throws.
            if (value.isNothing())
                cantGet(name(), spec);
            return value;
        }
        return NamedAdapter::get(spec);
    }
    std::optional<Value> command(const ObjectSpecifier& target, const CommandCall& call) override
    {
        if (call.name == QLatin1String("activate") || call.name == QLatin1String("quit"))
            return std::nullopt;
        if (call.name == QLatin1String("count") && !target.parts.empty()) {
            // Counting goes through get, so it accepts the same objects and throws the same
            // errors. A list gives its length, 0 included, and a single object or property counts
            // as 1.
            const Value found = get(target);
            return Value::integer(found.kind() == ValueClass::List ? std::int64_t(found.count()) : 1);
        }
        if (call.name == QLatin1String("run")) {
            QString shortcut;
            if (call.directParameter && call.directParameter->kind() == ValueClass::Reference) {
                // The loop does not stop at a match, so the last `shortcut` part would win if
                // there were several.
                for (const ObjectSpecifier::Part& part : call.directParameter->specifier()->parts) {
                    if (part.name == QLatin1String("shortcut"))
                        shortcut = part.key.string();
                }
            }
            if (shortcut.isEmpty())
                return std::nullopt; // `run` of the application itself
            std::optional<Value> input;
            // Without this label the input stays absent, which the service can tell apart from a
            // value that was given.
            for (const auto& [label, value] : call.labeledParameters) {
                if (label == QLatin1String("with input"))
                    input = value;
            }
            // Tested after the bare `run` has returned, so that form works without the service.
            if (!m_services.runShortcut)
                failed(name(), QStringLiteral("Shortcuts can’t be run here."));
            // The name is not compared with shortcutNames first, so an unknown one is left to the
            // service. Its output becomes the command's result unchanged.
            return m_services.runShortcut(shortcut, input);
        }
        notUnderstood(name(), call);
    }

private:
    // Both forms are needed, as a filter can be written `shortcuts whose ...` or `every shortcut
    // whose ...`.
    static bool isShortcutsWord(const QString& word)
    {
        return word == QLatin1String("shortcuts") || word == QLatin1String("shortcut");
    }
    // The shortcuts here come from a list of names: no icon source, so `icon` is missing value.
    static Value shortcutProperty(const QString& shortcut, const QString& property)
    {
        if (property == QLatin1String("name"))
            return Value::text(shortcut);
        if (property == QLatin1String("icon"))
            return Value::missing();
        // The empty value tells get that there is no such property.
        return Value();
    }
    Value shortcutReference(const QString& shortcut) const
    {
        // The reference carries the adapter's first name, whichever of its names the script used.
        auto spec = std::make_shared<ObjectSpecifier>();
        spec->applicationName = name();
        spec->parts.push_back(
            {ObjectSpecifier::PartKind::ElementByName, QStringLiteral("shortcut"), Value::text(shortcut)});
        return Value::reference(std::move(spec));
    }
};

// Reads a browser's windows and tabs. Scripts count windows and tabs from 1 while the vectors
// count from 0, so indexes are converted on the way in and on the way out.
class BrowserAdapter : public NamedAdapter
{
public:
    using NamedAdapter::NamedAdapter;
    Value get(const ObjectSpecifier& spec) override
    {
        // One snapshot serves the whole call, so an index checked against it stays in range. The
        // `this->` is needed because the new variable hides the method of the same name in its own
        // initialiser. As this comes first, an absent service makes any get throw, even for
        // `name`.
        const auto windows = this->windows();
        // tabs of window N, and URL / name / title of tab T of window N
        if (spec.parts.size() >= 2 && spec.parts[0].name == QLatin1String("window")) {
            const std::size_t w = windowIndex(spec.parts[0], windows.size(), spec);
            const auto& tabs = windows[w];
            const ObjectSpecifier::Part& second = spec.parts[1];
            if (spec.parts.size() == 2
                && (second.name == QLatin1String("tabs") || second.name == QLatin1String("tab"))
                && (second.kind == ObjectSpecifier::PartKind::Property
                    || second.kind == ObjectSpecifier::PartKind::EveryElement)) {
                List items;
                for (std::size_t t = 0; t < tabs.size(); ++t) {
                    // Each tab gets its own specifier, cut back to the window part and then
                    // extended by the tab. The window's key is replaced by its resolved number:
                    // with w = 1 and three tabs the results are tabs 1 to 3 of window 2. A window
                    // without tabs gives an empty list.
                    auto tab = std::make_shared<ObjectSpecifier>(spec);
                    tab->parts.resize(1);
                    tab->parts[0].key = Value::integer(std::int64_t(w) + 1);
                    tab->parts.push_back({ObjectSpecifier::PartKind::ElementByIndex, QStringLiteral("tab"),
                        Value::integer(std::int64_t(t) + 1)});
                    items.push_back(Value::reference(std::move(tab)));
                }
                return Value::list(std::move(items));
            }
            if (spec.parts.size() == 3 && second.name == QLatin1String("tab")
                && second.kind == ObjectSpecifier::PartKind::ElementByIndex && second.key.isNumber()) {
                // A fraction is cut off, so 2.7 means tab 2. The range test must come before the
                // subtraction, since index 0 would wrap to a huge unsigned value.
                const std::int64_t t = std::int64_t(second.key.realValue());
                if (t < 1 || t > std::int64_t(tabs.size()))
                    cantGet(name(), spec);
                const AdapterServices::Tab& tab = tabs[std::size_t(t - 1)];
                // Lower case makes `URL` and `url` the same. A property other than the three known
                // here falls through to the base class, which throws.
                const QString property = spec.parts[2].name.toLower();
                if (property == QLatin1String("url"))
                    return Value::text(tab.url);
                if (property == QLatin1String("name") || property == QLatin1String("title"))
                    return Value::text(tab.title);
            }
        }
        return NamedAdapter::get(spec);
    }
    std::optional<Value> command(const ObjectSpecifier& target, const CommandCall& call) override
    {
        if (call.name == QLatin1String("activate"))
            return std::nullopt;
        // `count of windows`: the command goes to the windows themselves.
        if (call.name == QLatin1String("count") && target.parts.size() == 1
            && target.parts[0].name.startsWith(QLatin1String("window")))
            return Value::integer(std::int64_t(windows().size()));
        notUnderstood(name(), call);
    }

private:
    // Without a source, no windows would read as "the browser is not open": say what is missing.
    std::vector<std::vector<AdapterServices::Tab>> windows() const
    {
        if (!m_services.browserWindows)
            failed(name(), QStringLiteral("The browser does not tell other programs its windows and tabs."));
        // All browser adapters may share one service, so the name tells it which browser is meant.
        return m_services.browserWindows(name());
    }
    // Turns a window part into a vector index and throws when it is out of range, so callers can
    // use the result directly.
    std::size_t windowIndex(
        const ObjectSpecifier::Part& part, std::size_t count, const ObjectSpecifier& spec) const
    {
        // A key that is not a number stands for window 1, the front one. With two windows, 1 and 2
        // give indexes 0 and 1, and 0 or 3 throws; with no windows, every index does.
        const std::int64_t index = part.key.isNumber() ? std::int64_t(part.key.realValue()) : 1;
        if (index < 1 || index > std::int64_t(count))
            cantGet(name(), spec);
        return std::size_t(index - 1);
    }
};

// Stands for an application found by the fallback: it can be started and asked for its name and
// id, and refuses everything else.
class InstalledApplicationAdapter : public NamedAdapter
{
public:
    // The base class is initialised before m_application, so the name and id are copied out before
    // the move empties them. Both are registered as names, since the script may have used either.
    InstalledApplicationAdapter(InstalledApplication application, AdapterServices services)
        : NamedAdapter({application.name, application.id}, application.id, std::move(services))
        , m_application(std::move(application))
    { }
    std::optional<Value> command(const ObjectSpecifier&, const CommandCall& call) override
    {
        if (isStartCommand(call.name)) {
            if (!m_services.launchApplication || !m_services.launchApplication(m_application))
                failed(name(), QStringLiteral("The application could not be started."));
            return std::nullopt;
        }
        notUnderstood(name(), call);
    }

private:
    InstalledApplication m_application;
};

// Forwards to the program's own handlers. Each handler is tested by itself, as calling an empty
// std::function throws std::bad_function_call, which is not a script error.
class OwnApplicationAdapter : public ApplicationAdapter
{
public:
    explicit OwnApplicationAdapter(OwnApplicationHandlers handlers)
        : m_handlers(std::move(handlers))
    { }
    QStringList names() const override { return {QStringLiteral("Lumarel")}; }
    QString bundleIdentifier() const override { return QStringLiteral("org.lumarel.Lumarel"); }
    Value get(const ObjectSpecifier& spec) override
    {
        if (!m_handlers.get)
            cantGet(QStringLiteral("Lumarel"), spec);
        return m_handlers.get(spec);
    }
    void set(const ObjectSpecifier& spec, const Value& value) override
    {
        if (!m_handlers.set)
            cantGet(QStringLiteral("Lumarel"), spec);
        m_handlers.set(spec, value);
    }
    std::optional<Value> command(const ObjectSpecifier& target, const CommandCall& call) override
    {
        if (!m_handlers.command)
            notUnderstood(QStringLiteral("Lumarel"), call);
        return m_handlers.command(target, call);
    }

private:
    OwnApplicationHandlers m_handlers;
};

// The [Desktop Entry] group's Name and Type; other groups (actions) are skipped.
std::optional<InstalledApplication> readDesktopEntry(const QString& path, const QString& id)
{
    QFile file(path);
    // Entries above 1 MiB (1,048,576 bytes) are left unread; one of exactly that size is still
    // read. A file that can't be opened counts as no entry.
    if (file.size() > (1 << 20) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QTextStream in(&file);
    bool inEntry = false;
    QString name;
    QString type;
    bool hidden = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // A group header switches reading on or off. Without this, the Name of an action group
        // further down would replace the application's own name.
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        // The "=" is part of the prefix, so translated keys such as `Name[de]=` do not match and
        // the untranslated name is used.
        if (line.startsWith(QLatin1String("Name=")))
            name = line.mid(5).trimmed();
        else if (line.startsWith(QLatin1String("Type=")))
            type = line.mid(5).trimmed();
        else if (line == QLatin1String("Hidden=true"))
            hidden = true;
    }
    // Links, directories and entries marked hidden are not applications that can be started.
    // Rejecting an empty name also means that a found application has a usable first name for its
    // adapter.
    if (name.isEmpty() || type != QLatin1String("Application") || hidden)
        return std::nullopt;
    return InstalledApplication {name, id, path};
}

} // namespace

// Searches the platform's application folders, which Qt lists with the user's own folder first;
// the overload below relies on that order.
std::optional<InstalledApplication> findDesktopApplication(const QString& nameOrId, bool byId)
{
    return findDesktopApplication(
        nameOrId, byId, QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
}

// Walks the folders in order and returns the first entry that matches, ignoring case. By name, the
// id is accepted as well; by id, the name is not looked at.
std::optional<InstalledApplication> findDesktopApplication(
    const QString& nameOrId, bool byId, const QStringList& folders)
{
    if (nameOrId.isEmpty())
        return std::nullopt;
    // Earlier folders win: a user's entry hides the system's entry of the same id.
    QStringList seen;
    for (const QString& folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The id is the path below the folder without its suffix, with slashes turned into
            // hyphens: kde/viewer.desktop becomes kde-viewer.
            QString id = QDir(folder).relativeFilePath(path);
            id.chop(int(qstrlen(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // Recorded before the entry is read, so a user's entry with `Hidden=true` still hides
            // the system's entry of the same id. Moving this below the read would bring the
            // system's entry back.
            seen.append(id);
            // Rejected by id before the file is opened, so a search by id reads no entries but
            // those that match.
            if (byId && id.compare(nameOrId, Qt::CaseInsensitive) != 0)
                continue;
            std::optional<InstalledApplication> app = readDesktopEntry(path, id);
            if (!app)
                continue;
            if (byId || app->name.compare(nameOrId, Qt::CaseInsensitive) == 0
                || id.compare(nameOrId, Qt::CaseInsensitive) == 0)
                return app;
        }
    }
    return std::nullopt;
}

std::shared_ptr<ApplicationAdapter> makeFinderAdapter(AdapterServices services)
{
    return std::make_shared<FinderAdapter>(
        QStringList {QStringLiteral("Finder")}, QStringLiteral("com.apple.finder"), std::move(services));
}

std::shared_ptr<ApplicationAdapter> makeTerminalAdapter(AdapterServices services)
{
    return std::make_shared<TerminalAdapter>(
        QStringList {QStringLiteral("Terminal")}, QStringLiteral("com.apple.Terminal"), std::move(services));
}

// Both names lead to the same adapter, so scripts may use either; error messages show the first.
std::shared_ptr<ApplicationAdapter> makeSystemSettingsAdapter(AdapterServices services)
{
    return std::make_shared<SettingsAdapter>(
        QStringList {QStringLiteral("System Settings"), QStringLiteral("System Preferences")},
        QStringLiteral("com.apple.systempreferences"), std::move(services));
}

std::shared_ptr<ApplicationAdapter> makeShortcutsAdapter(AdapterServices services)
{
    return std::make_shared<ShortcutsAdapter>(
        QStringList {QStringLiteral("Shortcuts"), QStringLiteral("Shortcuts Events")},
        QStringLiteral("com.apple.shortcuts"), std::move(services));
}

std::shared_ptr<ApplicationAdapter> makeBrowserAdapter(
    const QString& name, const QString& bundleIdentifier, AdapterServices services)
{
    return std::make_shared<BrowserAdapter>(QStringList {name}, bundleIdentifier, std::move(services));
}

std::shared_ptr<ApplicationAdapter> makeInstalledApplicationAdapter(
    InstalledApplication application, AdapterServices services)
{
    return std::make_shared<InstalledApplicationAdapter>(std::move(application), std::move(services));
}

std::shared_ptr<ApplicationAdapter> makeOwnApplicationAdapter(OwnApplicationHandlers handlers)
{
    return std::make_shared<OwnApplicationAdapter>(std::move(handlers));
}

// Fills the registry. Each adapter receives its own copy of the services, so the caller's object
// need not outlive this call.
void registerStandardAdapters(
    ApplicationRegistry& registry, const AdapterServices& services, OwnApplicationHandlers own)
{
    registry.add(makeFinderAdapter(services));
    registry.add(makeTerminalAdapter(services));
    registry.add(makeSystemSettingsAdapter(services));
    registry.add(makeShortcutsAdapter(services));
    registry.add(makeBrowserAdapter(QStringLiteral("Safari"), QStringLiteral("com.apple.Safari"), services));
    registry.add(
        makeBrowserAdapter(QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"), services));
    registry.add(makeOwnApplicationAdapter(std::move(own)));
    // Supplies an adapter for a name or id through findApplication, and a null pointer when that
    // is absent or finds nothing. The services are captured by value because the registry keeps
    // this function after the reference parameter is gone. A new adapter is built on each call.
    registry.setFallback(
        [services](const QString& nameOrId, bool byId) -> std::shared_ptr<ApplicationAdapter> {
            if (!services.findApplication)
                return nullptr;
            std::optional<InstalledApplication> app = services.findApplication(nameOrId, byId);
            return app ? makeInstalledApplicationAdapter(std::move(*app), services) : nullptr;
        });
}

} // namespace lumarel::osa

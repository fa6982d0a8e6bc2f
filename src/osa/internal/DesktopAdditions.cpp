/*
 * Carries out the scripting commands that touch the desktop and the machine it runs on: speech,
 * dialogs, sound volume, the clipboard, volumes, folders and localized text. Control enters
 * through `desktopAddition`, which picks a function by the command's name; that function reads its
 * labelled parameters from the `AdditionCall`, asks the `DesktopHooks` or Qt and the system for
 * the work, and wraps the answer in a `Value`. Failures leave as a `ScriptException` carrying the
 * source range of the command. Hook results pass through `checked`, and dialogs go through
 * `askUser`, which also turns a cancel into an exception. `applicationPath` and
 * `frontmostApplicationPath` are separate entry points that take the services directly instead of
 * a call.
 */
#include "osa/internal/DesktopAdditions.h"

#include "osa/Rendering.h"
#include "osa/internal/Interpreter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QSysInfo>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace lumarel::osa::internal {

namespace {

// The language level this interpreter speaks.
constexpr auto appleScriptVersion = "2.8";

// Because it cannot return, callers may use a value straight after testing it, as `direct` does
// with its pointer, and `applicationPath` can end on it without a return statement.
[[noreturn]] void fail(int number, const QString& message, const SourceRange& range)
{
    throw ScriptException(makeError(number, message, range));
}

// A facility only a Mac has: the script still compiles and stops here, saying so.
[[noreturn]] void macOnly(const QString& command, const QString& facility, const SourceRange& range)
{
    fail(errors::doesNotUnderstand,
        QStringLiteral("“%1” needs %2, which only a Mac has.").arg(command, facility), range);
}

// Every program that runs scripts hands in every hook.
const DesktopHooks& desktop(const RuntimeServices& services)
{
    return *services.desktop;
}

const DesktopHooks& desktop(const AdditionCall& call)
{
    return *call.services.desktop;
}

// Unwraps what a hook returned, or stops the script with error -10000 and the hook's own message.
// The result is taken by value so that its content can be moved out instead of copied.
template <typename T> T checked(Result<T> result, const SourceRange& range)
{
    if (!result)
        fail(-10000, result.error(), range);
    return std::move(result).value();
}

// The form for hooks that answer with nothing but success or failure. It has to be called all the
// same, since it is what turns a failed result into a script error.
inline void checked(Result<void> result, const SourceRange& range)
{
    if (!result)
        fail(-10000, result.error(), range);
}

// Returns null when the script did not give the parameter, which lets callers tell "absent" from
// any value given, false and 0 included. The pointer leads into `call.params`, so it is good for
// as long as the call is.
const Value* param(const AdditionCall& call, const char* label)
{
    const auto it = call.params.find(QLatin1String(label));
    return it == call.params.end() ? nullptr : &it->second;
}

// For commands that cannot do without their direct parameter. Those where it is optional, `beep`
// and `set volume`, ask `param` themselves and so avoid the error raised here.
const Value& direct(const AdditionCall& call)
{
    const Value* value = param(call, "");
    if (!value)
        fail(-1703, QStringLiteral("Some data was the wrong type."), call.range);
    return *value;
}

// The fallback stands in for an absent parameter only; a value that was given goes through
// `call.boolean`.
bool flag(const AdditionCall& call, const char* label, bool fallback)
{
    const Value* value = param(call, label);
    return value ? call.boolean(*value) : fallback;
}

// A class or constant given as a parameter (`as alias`, `for string`), by its name.
QString className(const AdditionCall& call, const Value& v)
{
    // Both ways out lower-case the name, so whatever the result is compared with must be written
    // in lower case or be lowered first, as `clipboardInfo` does with its class names.
    if (v.kind() == ValueClass::Class || v.kind() == ValueClass::Constant)
        return v.string().toLower();
    return call.text(v).toLower();
}

// A file that can't be opened gives an empty string, the same as an empty first line.
// `cpuMegahertz` needs no separate test for that, because an empty string fails to parse as a
// number.
QString readFirstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}

// An empty result means the speed is unknown, and `systemInfo` then reports a missing value
// instead of 0.
std::optional<std::int64_t> cpuMegahertz()
{
    bool ok = false;
    const qint64 kilohertz
        = readFirstLine(QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"))
              .toLongLong(&ok);
    // The kernel gives this figure in kilohertz: 3600000 becomes 3600 MHz. The division drops any
    // remainder.
    if (ok && kilohertz > 0)
        return kilohertz / 1000;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return std::nullopt;
    while (!info.atEnd()) {
        const QString line = QString::fromUtf8(info.readLine());
        if (line.startsWith(QLatin1String("cpu MHz"))) {
            // The number follows the colon, and the kernel prints it with decimals: a line whose
            // value is 2893.202 gives 2893.
            const double megahertz = line.section(QLatin1Char(':'), 1).trimmed().toDouble(&ok);
            if (ok && megahertz > 0)
                return std::llround(megahertz);
        }
    }
    return std::nullopt;
}

// The first address of an interface that is up and not the loopback: IPv4, and the hardware address of
// the first that has one.
struct NetworkAddresses
{
    std::optional<QString> ipv4;
    std::optional<QString> hardware;
};

// The two addresses are chosen independently, each from the first entry that fits, so they may
// belong to different interfaces. When the system can't list its interfaces both stay unset.
NetworkAddresses networkAddresses()
{
    NetworkAddresses found;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return found;
    for (const ifaddrs* i = all; i; i = i->ifa_next) {
        // The list has one entry per address, not per interface, so an interface with an IPv4 and
        // a hardware address turns up at least twice. An entry may also have no address at all,
        // which must be ruled out before its family is read below.
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP))
            continue;
        if (i->ifa_addr->sa_family == AF_INET && !found.ipv4) {
            char text[INET_ADDRSTRLEN] = {};
            const auto* address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
            if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
                found.ipv4 = QString::fromLatin1(text);
        } else if (i->ifa_addr->sa_family == AF_PACKET && !found.hardware) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
            // Six bytes is the length of an Ethernet address; other link types have longer or
            // shorter ones and are passed over. Each byte is written as two hex digits, so 10
            // becomes `0a`.
            if (link->sll_halen == 6) {
                QStringList bytes;
                for (int b = 0; b < 6; ++b)
                    bytes.append(QStringLiteral("%1").arg(link->sll_addr[b], 2, 16, QLatin1Char('0')));
                // An interface without a real hardware address can report all zeros. Skipping it
                // leaves `hardware` unset, so a later interface can still supply one.
                if (bytes.join(QString()) != QLatin1String("000000000000"))
                    found.hardware = bytes.join(QLatin1Char(':'));
            }
        }
    }
    // The entries belong to the list, so it can be released only after the last address was read;
    // `found` holds its own copies of the text.
    freeifaddrs(all);
    return found;
}

// Lets the script see a missing value where there is no address, which it can tell from a text.
Value textOrMissing(const std::optional<QString>& text)
{
    return text ? Value::text(*text) : Value::missing();
}

Value systemInfo()
{
    // The record lies in storage the C library owns and may overwrite at the next lookup, so the
    // names are copied into strings right below. It is null when the user id has no entry, and
    // then the short name comes from the environment.
    const passwd* user = getpwuid(getuid());
    const QString shortName
        = user && user->pw_name ? QString::fromLocal8Bit(user->pw_name) : qEnvironmentVariable("USER");
    // The field can hold several items separated by commas, with the full name first: `Full
    // Name,Room 4` gives `Full Name`. When that part is empty or blank, the short name is used in
    // its place.
    QString longName = user && user->pw_gecos
        ? QString::fromLocal8Bit(user->pw_gecos).section(QLatin1Char(','), 0, 0)
        : QString();
    if (longName.trimmed().isEmpty())
        longName = shortName;
    // A distribution without numbered releases has no product version to give; the kernel's
    // version is reported then.
    QString version = QSysInfo::productVersion();
    if (version.isEmpty() || version == QLatin1String("unknown"))
        version = QSysInfo::kernelVersion();
    const QString hostName = QSysInfo::machineHostName();
    // The name the user gave the machine (systemd's pretty host name), else its host name.
    QString computerName;
    QFile machineInfo(QStringLiteral("/etc/machine-info"));
    if (machineInfo.open(QIODevice::ReadOnly)) {
        // The quotes around the name are optional in the pattern, and multiline mode lets the key
        // stand on any line of the file. If nothing matches, the capture is empty and the host
        // name takes over below.
        static const QRegularExpression pretty(
            QStringLiteral("^PRETTY_HOSTNAME=\"?(.*?)\"?$"), QRegularExpression::MultilineOption);
        computerName = pretty.match(QString::fromUtf8(machineInfo.readAll())).captured(1).trimmed();
    }
    if (computerName.isEmpty())
        computerName = hostName;
    const QStorageInfo root = QStorageInfo::root();
    const NetworkAddresses addresses = networkAddresses();
    const std::optional<std::int64_t> megahertz = cpuMegahertz();
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // `sysconf` answers -1 for what it can't tell, so both numbers must be positive, else the
    // result is 0. The page count is widened before it is multiplied, as the product in bytes may
    // not fit a 32-bit `long`. For example 4194304 pages of 4096 bytes make 16384 megabytes.
    const std::int64_t memoryMegabytes
        = pages > 0 && pageSize > 0 ? std::int64_t(pages) * pageSize / (std::int64_t(1) << 20) : 0;
    // The alias of a folder is written with a slash at its end, here as in `mountVolume`; the test
    // avoids doubling it when the home directory is the root.
    QString home = QDir::homePath();
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    // `desktopRecordLabels` repeats these labels in the same order, so a field added or renamed
    // here has to be changed there too.
    std::vector<std::pair<QString, Value>> fields;
    fields.emplace_back(
        QStringLiteral("AppleScript version"), Value::text(QLatin1String(appleScriptVersion)));
    fields.emplace_back(QStringLiteral("system version"), Value::text(version));
    fields.emplace_back(QStringLiteral("short user name"), Value::text(shortName));
    fields.emplace_back(QStringLiteral("long user name"), Value::text(longName));
    fields.emplace_back(QStringLiteral("user ID"), Value::integer(getuid()));
    fields.emplace_back(QStringLiteral("user locale"), Value::text(QLocale::system().name()));
    fields.emplace_back(QStringLiteral("home directory"), Value::alias(home));
    fields.emplace_back(QStringLiteral("boot volume"), Value::text(root.displayName()));
    fields.emplace_back(QStringLiteral("computer name"), Value::text(computerName));
    fields.emplace_back(QStringLiteral("host name"), Value::text(hostName));
    fields.emplace_back(QStringLiteral("IPv4 address"), textOrMissing(addresses.ipv4));
    fields.emplace_back(QStringLiteral("primary Ethernet address"), textOrMissing(addresses.hardware));
    fields.emplace_back(QStringLiteral("CPU type"), Value::text(QSysInfo::currentCpuArchitecture()));
    fields.emplace_back(
        QStringLiteral("CPU speed"), megahertz ? Value::integer(*megahertz) : Value::missing());
    fields.emplace_back(QStringLiteral("physical memory"), Value::integer(memoryMegabytes));
    return Value::record(std::move(fields));
}

// All parameters are read and checked before the hook is called, so a wrong one stops the script
// before a word is spoken. Options the script left out are not assigned, and the request keeps its
// own defaults for them.
Value say(const AdditionCall& call)
{
    SpeechRequest request;
    request.text = call.text(direct(call));
    if (param(call, "saving to"))
        fail(-10000, QStringLiteral("Speech can’t be saved to a file on this system."), call.range);
    if (const Value* voice = param(call, "using"))
        request.voice = call.text(*voice);
    if (const Value* rate = param(call, "speaking rate"))
        request.wordsPerMinute = call.number(*rate);
    if (const Value* pitch = param(call, "pitch"))
        request.pitch = call.number(*pitch);
    if (const Value* volume = param(call, "volume"))
        request.volume = std::clamp(call.number(*volume), 0.0, 1.0);
    // `displaying` and `modulation` shape the Mac's feedback window and intonation, which this
    // synthesizer has no counterpart for; their values are still checked.
    if (const Value* shown = param(call, "displaying"))
        call.text(*shown);
    if (const Value* modulation = param(call, "modulation"))
        call.number(*modulation);
    // Without these parameters the request lets speech already under way go on and waits until its
    // own has ended.
    request.stopCurrentSpeech = flag(call, "stopping current speech", false);
    request.waitUntilCompletion = flag(call, "waiting until completion", true);
    checked(desktop(call).say(request, call.services.cancelled), call.range);
    // The hook is handed the cancel flag, so it can come back early without an error. Testing the
    // flag afterwards makes a canceled script stop here instead of going on as if the text had
    // been spoken. The flag is optional, hence the test of the pointer first.
    if (call.services.cancelled && call.services.cancelled->load())
        throw ScriptException(userCanceledError(call.range));
    return Value();
}

// Shows a dialog and returns only when it was answered. Pressing cancel and canceling the whole
// script while the dialog is open end the same way, with the user-canceled exception, so callers
// need not look at `canceled`. A host that gave no dialog hook gets error -1713.
DialogReply askUser(const AdditionCall& call, const DialogRequest& request)
{
    if (!call.services.dialogs)
        fail(-1713, QStringLiteral("No user interaction allowed."), call.range);
    const DialogReply reply = call.services.dialogs(request);
    if (reply.canceled || (call.services.cancelled && call.services.cancelled->load()))
        throw ScriptException(userCanceledError(call.range));
    return reply;
}

Value chooseApplication(const AdditionCall& call)
{
    QList<InstalledApplication> applications = checked(desktop(call).applications(), call.range);
    // Must come before the items are filled in: the reply holds positions in `request.items`, and
    // these are used below as positions in `applications`, so both lists have to keep the same
    // order.
    std::sort(applications.begin(), applications.end(),
        [](const auto& a, const auto& b) { return a.name.localeAwareCompare(b.name) < 0; });
    DialogRequest request;
    request.kind = DialogRequest::Kind::ChooseFromList;
    const Value* title = param(call, "with title");
    const Value* prompt = param(call, "with prompt");
    request.title = title ? call.text(*title) : QStringLiteral("Choose Application");
    request.text = prompt ? call.text(*prompt) : QStringLiteral("Select an application:");
    request.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    request.defaultButton = 0;
    request.cancelButton = 1;
    for (const InstalledApplication& application : applications)
        request.items.append(application.name);
    request.multipleSelections = flag(call, "multiple selections allowed", false);
    const Value* as = param(call, "as");
    // Checked before the dialog opens, so that the user isn't asked for a choice the script could
    // not use.
    const QString form = as ? className(call, *as) : QStringLiteral("application");
    if (form != QLatin1String("application") && form != QLatin1String("alias"))
        fail(errors::cantMakeInto,
            QStringLiteral("Can’t make the chosen application into type %1.").arg(form), call.range);
    const DialogReply reply = askUser(call, request);
    List chosen;
    for (const int index : reply.chosen) {
        // An index outside the list is ignored. If nothing is left after that, the choice counts
        // as canceled.
        if (index < 0 || index >= applications.size())
            continue;
        const InstalledApplication& application = applications.at(index);
        if (form == QLatin1String("alias")) {
            chosen.push_back(Value::alias(application.desktopFile));
        } else {
            // By default the script gets a reference to the application itself, made of its name
            // alone; `as alias` gives the desktop file instead.
            auto specifier = std::make_shared<ObjectSpecifier>();
            specifier->applicationName = application.name;
            chosen.push_back(Value::reference(std::move(specifier)));
        }
    }
    if (chosen.empty())
        throw ScriptException(userCanceledError(call.range));
    // The shape of the result follows what the script allowed, not how many were picked: with
    // multiple selections allowed, a single choice still comes back as a list of one.
    if (!request.multipleSelections)
        return chosen.front();
    return Value::list(std::move(chosen));
}

Value chooseColor(const AdditionCall& call)
{
    DialogRequest request;
    request.kind = DialogRequest::Kind::ChooseColor;
    if (const Value* initial = param(call, "default color")) {
        // A value that is not a list is treated as an empty one, so it meets the same error as a
        // list of the wrong length.
        const List parts = initial->kind() == ValueClass::List ? initial->items() : List();
        if (parts.size() != 3)
            fail(-1703, QStringLiteral("A color is a list of three numbers from 0 to 65535."), call.range);
        // Rounds first and then limits to the 16-bit range of a color component: 32767.6 becomes
        // 32768, 70000 becomes 65535 and -5 becomes 0.
        for (std::size_t i = 0; i < 3; ++i)
            request.color[i] = int(std::clamp(std::llround(call.number(parts[i])), 0LL, 65535LL));
    }
    const DialogReply reply = askUser(call, request);
    return Value::list(
        {Value::integer(reply.color[0]), Value::integer(reply.color[1]), Value::integer(reply.color[2])});
}

Value chooseURL(const AdditionCall& call)
{
    // Nothing browses the network's services here: the user types the address.
    if (param(call, "editable url") && !flag(call, "editable url", true))
        fail(-10000, QStringLiteral("Browsing the network’s servers isn’t available on this system."),
            call.range);
    // The kinds of services asked for: the address field starts with the first one's scheme.
    static const std::pair<const char*, const char*> kinds[]
        = {{"Web servers", "http://"}, {"FTP Servers", "ftp://"}, {"Telnet hosts", "telnet://"},
            {"File servers", "smb://"}, {"News servers", "news://"}, {"Directory services", "ldap://"},
            {"Media servers", "rtsp://"}, {"Remote applications", "eppc://"}};
    QString scheme;
    if (const Value* showing = param(call, "showing")) {
        // A single kind is accepted without a list around it; wrapping it lets the loop below
        // treat both forms alike.
        const List shown = showing->kind() == ValueClass::List ? showing->items() : List {*showing};
        for (const Value& kind : shown) {
            // The kind must be one of the language's constants. A text with the same words is not
            // recognized and ends in the error below.
            const auto* known = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) {
                return kind.kind() == ValueClass::Constant
                    && kind.string().compare(QLatin1String(k.first), Qt::CaseInsensitive) == 0;
            });
            if (known == std::end(kinds)) {
                QStringList names;
                for (const auto& k : kinds)
                    names.append(QLatin1String(k.first));
                // The message names the accepted kinds from the table itself, joined by commas
                // with "or" before the last, so a row added there shows up here too.
                fail(-50,
                    QStringLiteral("%1 isn’t a kind of service: “choose URL” shows %2 or %3.")
                        .arg(sourceText(kind), names.mid(0, names.size() - 1).join(QStringLiteral(", ")),
                            names.last()),
                    call.range);
            }
            if (scheme.isEmpty())
                scheme = QLatin1String(known->second);
        }
    }
    DialogRequest request;
    request.kind = DialogRequest::Kind::Dialog;
    request.title = QStringLiteral("Choose URL");
    request.text = QStringLiteral("Enter a URL:");
    request.buttons = {QStringLiteral("Cancel"), QStringLiteral("OK")};
    request.cancelButton = 0;
    request.defaultButton = 1;
    request.defaultAnswer = scheme;
    const DialogReply reply = askUser(call, request);
    // `askUser` has already dealt with replies marked as canceled; this covers a reply that just
    // names the Cancel button. The index has to match the order of `buttons`, which is the reverse
    // of the one in `chooseApplication`.
    if (reply.button == request.cancelButton)
        throw ScriptException(userCanceledError(call.range));
    return Value::text(reply.text.trimmed());
}

Value openLocation(const AdditionCall& call)
{
    const QString text = call.text(direct(call)).trimmed();
    const QUrl url(text, QUrl::StrictMode);
    // The scheme is required because a bare word can also parse as a valid, relative URL:
    // `readme.txt` is refused here with -50.
    if (!url.isValid() || url.scheme().isEmpty())
        fail(-50, QStringLiteral("“%1” isn’t a URL.").arg(text), call.range);
    // Called for the check of the value alone. Its result is not used, and a failure to open is
    // reported whichever way the parameter is set.
    flag(call, "error reporting", true);
    // Two outcomes are kept apart: a hook that failed raises -10000 with its own message, while
    // one that worked but found no application answers false and gets -10814.
    if (!checked(desktop(call).openLocation(url), call.range))
        fail(-10814, QStringLiteral("No application could open “%1”.").arg(text), call.range);
    return Value();
}

// A setting the hook leaves empty, as for a machine without a microphone, becomes a missing value,
// so the record has the same four fields in each case.
Value volumeSettings(const AdditionCall& call)
{
    const VolumeSettings settings = checked(desktop(call).volumeSettings(), call.range);
    auto level = [](const std::optional<int>& v) { return v ? Value::integer(*v) : Value::missing(); };
    return Value::record({{QStringLiteral("output volume"), level(settings.outputVolume)},
        {QStringLiteral("input volume"), level(settings.inputVolume)},
        {QStringLiteral("alert volume"), level(settings.alertVolume)},
        {QStringLiteral("output muted"),
            settings.outputMuted ? Value::boolean(*settings.outputMuted) : Value::missing()}});
}

// Collects what the script named into one change and hands it over in a single call. Fields left
// empty stand for settings the script did not mention.
Value setVolume(const AdditionCall& call)
{
    VolumeSettings change;
    auto percent = [&](const char* label) -> std::optional<int> {
        const Value* v = param(call, label);
        if (!v)
            return std::nullopt;
        // Rounds and then limits to 0 to 100: 49.6 becomes 50 and 120 becomes 100.
        return int(std::clamp(std::llround(call.number(*v)), 0LL, 100LL));
    };
    // The old form's levels run from 0 to 7.
    if (const Value* level = param(call, ""))
        change.outputVolume = int(std::lround(std::clamp(call.number(*level), 0.0, 7.0) / 7.0 * 100.0));
    // Comes after the old form so that `output volume` wins when a script gives both. The test
    // keeps an absent label from wiping out the level set above.
    if (const std::optional<int> output = percent("output volume"))
        change.outputVolume = output;
    change.inputVolume = percent("input volume");
    change.alertVolume = percent("alert volume");
    if (param(call, "output muted"))
        change.outputMuted = flag(call, "output muted", false);
    // These test whether a setting is present, not what it is: a volume of 0 or `output muted
    // false` is a change like any other.
    if (!change.outputVolume && !change.inputVolume && !change.alertVolume && !change.outputMuted)
        fail(-1703, QStringLiteral("“set volume” needs a level to set."), call.range);
    checked(desktop(call).setVolume(change), call.range);
    return Value();
}

// The classes the clipboard's formats stand for, as scripts name them.
QString clipboardClass(const QString& mimeType)
{
    static const std::pair<const char*, const char*> classes[] = {
        {"image/png", "«class PNGf»"},
        {"image/tiff", "TIFF picture"},
        {"image/jpeg", "JPEG picture"},
        {"image/gif", "GIF picture"},
        {"text/html", "«class HTML»"},
        {"text/rtf", "«class RTF »"},
        {"text/uri-list", "«class furl»"},
    };
    for (const auto& [mime, cls] : classes) {
        if (mimeType == QLatin1String(mime))
            return QString::fromUtf8(cls);
    }
    // An empty result marks a format that has no class in the language; `clipboardInfo` leaves
    // such formats out.
    return {};
}

ClipboardContents readClipboard(const AdditionCall& call)
{
    return checked(desktop(call).clipboard(), call.range);
}

// Builds a list of pairs of class and size in bytes. With `for` it keeps the pairs of that class
// alone, and the list is empty when the clipboard has none.
Value clipboardInfo(const AdditionCall& call)
{
    const ClipboardContents contents = readClipboard(call);
    const Value* wanted = param(call, "for");
    // `string`, `Unicode text` and `text` are one class in the language: asking for one gives the text's
    // forms.
    auto group = [](const QString& cls) {
        const QString name = cls.toLower();
        return name == QLatin1String("string") || name == QLatin1String("unicode text")
            ? QStringLiteral("text")
            : name;
    };
    const QString only = wanted ? group(className(call, *wanted)) : QString();
    List info;
    auto add = [&](const QString& cls, qint64 size) {
        if (!only.isEmpty() && group(cls) != only)
            return;
        info.push_back(Value::list({Value::classNamed(cls), Value::integer(size)}));
    };
    if (contents.text) {
        // The same text is listed in two encodings. The string holds UTF-16 units of two bytes
        // each, while the second entry counts UTF-8 bytes: `naïve` gives 10 and 6.
        add(QStringLiteral("Unicode text"), contents.text->size() * 2);
        add(QStringLiteral("string"), contents.text->toUtf8().size());
    }
    for (const auto& [mimeType, size] : contents.formats) {
        const QString cls = clipboardClass(mimeType);
        if (!cls.isEmpty())
            add(cls, size);
    }
    return Value::list(std::move(info));
}

Value theClipboard(const AdditionCall& call)
{
    // The class is checked before the clipboard is read, so a wrong one fails whatever the
    // clipboard holds. The accepted classes are all plain text and don't change the result.
    if (const Value* as = param(call, "as")) {
        static const QStringList textClasses = {QStringLiteral("text"), QStringLiteral("string"),
            QStringLiteral("unicode text"), QStringLiteral("«class utf8»")};
        const QString wanted = className(call, *as);
        if (!textClasses.contains(wanted))
            fail(errors::cantMakeInto, QStringLiteral("Can’t make the clipboard into type %1.").arg(wanted),
                call.range);
    }
    const ClipboardContents contents = readClipboard(call);
    if (!contents.text)
        fail(errors::cantMakeInto, QStringLiteral("The clipboard holds no text."), call.range);
    return Value::text(*contents.text);
}

Value setClipboard(const AdditionCall& call)
{
    const Value& value = direct(call);
    // A file or alias goes onto the clipboard as the string it holds, without the text conversion
    // other values go through.
    const QString text = value.kind() == ValueClass::File || value.kind() == ValueClass::Alias
        ? value.string()
        : call.text(value);
    checked(desktop(call).setClipboardText(text), call.range);
    return Value();
}

// Gives bare names sorted by name, without the folder's path. A path that doesn't exist and one
// that isn't a folder are separate errors.
Value listFolder(const AdditionCall& call)
{
    const QString path = call.path(direct(call));
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        fail(errors::fileNotFound, QStringLiteral("File %1 wasn’t found.").arg(path), call.range);
    if (!info.isDir())
        fail(-1700, QStringLiteral("%1 isn’t a folder.").arg(path), call.range);
    // `System` adds what Qt otherwise leaves out, such as sockets, devices and broken links.
    // Hidden entries are listed unless the script says `without invisibles`.
    QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    if (flag(call, "invisibles", true))
        filters |= QDir::Hidden;
    List names;
    for (const QString& name : QDir(path).entryList(filters, QDir::Name))
        names.push_back(Value::text(name));
    return Value::list(std::move(names));
}

// `mount volume "smb://server/share"`, or the share's name `on server`; the desktop mounts it as its file
// manager does and the script gets the folder that stands for it.
Value mountVolume(const AdditionCall& call)
{
    if (param(call, "in appletalk zone"))
        macOnly(QStringLiteral("mount volume … in AppleTalk zone"), QStringLiteral("AppleTalk"), call.range);
    const QString name = call.text(direct(call)).trimmed();
    QUrl address;
    // With a server the direct parameter is the share's name: `Music` on server `nas` becomes an
    // smb address with host `nas` and path `/Music`. Without one it must be a full address itself.
    if (const Value* server = param(call, "on server")) {
        address.setScheme(QStringLiteral("smb"));
        address.setHost(call.text(*server).trimmed());
        address.setPath(QLatin1Char('/') + name);
    } else {
        address = QUrl(name, QUrl::StrictMode);
    }
    // The host is required as well as the scheme, so a `file:` address without a host is turned
    // away before the desktop is asked.
    if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty())
        fail(-50, QStringLiteral("“%1” isn’t the address of a file server.").arg(name), call.range);
    const Value* user = param(call, "as user name");
    const Value* password = param(call, "with password");
    // A user name or password the script didn't give reaches the hook as an empty string.
    const QString folder = checked(desktop(call).mountVolume(address, user ? call.text(*user) : QString(),
                                       password ? call.text(*password) : QString(), call.services.cancelled),
        call.range);
    if (call.services.cancelled && call.services.cancelled->load())
        throw ScriptException(userCanceledError(call.range));
    return Value::alias(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// Volumes that aren't ready are left out. `displayName` falls back to the mount path for a volume
// without a name.
Value listDisks()
{
    List names;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            names.push_back(Value::text(volume.displayName()));
    }
    return Value::list(std::move(names));
}

// A bundle's strings table: lines `"key" = "value";` with backslash escapes.
std::optional<QString> lookUpString(const QString& file, const QString& key)
{
    QFile table(file);
    // A table that can't be read and one that lacks the key give the same empty answer, so
    // `localizedString` simply tries the next folder.
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = table.readAll();
    const QString text = bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")
        ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
        : QString::fromUtf8(bytes);
    // Inside the quotes a backslash takes the next character with it, so an escaped quote doesn't
    // end the key or the value.
    static const QRegularExpression entry(
        QStringLiteral(R"re("((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;)re"));
    auto unescaped = [](QString s) {
        s.replace(QLatin1String("\\n"), QLatin1String("\n"));
        s.replace(QLatin1String("\\t"), QLatin1String("\t"));
        s.replace(QLatin1String("\\\""), QLatin1String("\""));
        s.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        return s;
    };
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Keys are compared in their unescaped form, because the script passes plain text: the
        // entry `"Say \"Hi\""` answers to `Say "Hi"`. The first entry that matches wins.
        if (unescaped(m.captured(1)) == key)
            return unescaped(m.captured(2));
    }
    return std::nullopt;
}

// Looks the key up in one folder after another and returns the first translation. The key itself
// is the answer when none is found, so a missing table or language is not an error.
Value localizedString(const AdditionCall& call)
{
    const QString key = call.text(direct(call));
    const Value* table = param(call, "from table");
    const QString tableName = table ? call.text(*table) : QStringLiteral("Localizable");
    // The folder the host set is just the default; a bundle named by the script replaces it.
    QString resources = call.services.resourceFolder;
    if (const Value* bundle = param(call, "in bundle"))
        resources = call.path(*bundle) + QStringLiteral("/Contents/Resources");
    if (resources.isEmpty())
        return Value::text(key);
    // The user's languages first, then the development language's folders.
    QStringList folders;
    for (const QString& language : QLocale::system().uiLanguages()) {
        QString name = language;
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        // Each language is tried with its region and then alone, so `de-DE` gives `de_DE` and
        // `de`. The order matters, as the first folder with the key wins; removing duplicates
        // below keeps the earliest of each.
        folders << name << name.section(QLatin1Char('_'), 0, 0);
    }
    folders << QStringLiteral("en") << QStringLiteral("English") << QStringLiteral("Base");
    folders.removeDuplicates();
    for (const QString& folder : folders) {
        // The three parts are filled in by one `arg` call, so a percent sign followed by a digit
        // in the path or table name is not taken for a placeholder.
        const QString file = QStringLiteral("%1/%2.lproj/%3.strings").arg(resources, folder, tableName);
        if (const std::optional<QString> found = lookUpString(file, key))
            return Value::text(*found);
    }
    return Value::text(key);
}

} // namespace

// Searches the installed applications first, by name or id ignoring case, and returns the desktop
// file of the first match. An installed application therefore comes before a role of the same
// name.
Value applicationPath(const RuntimeServices& services, const QString& nameOrId, bool byId, SourceRange range)
{
    for (const InstalledApplication& application : checked(desktop(services).applications(), range)) {
        const QString& key = byId ? application.id : application.name;
        if (key.compare(nameOrId, Qt::CaseInsensitive) == 0)
            return Value::alias(application.desktopFile);
    }
    // A Mac application's name stands for this desktop's application in its role.
    if (!byId) {
        // An empty answer means the name stands for no role, and the script then gets the
        // can't-get error below. Ids skip this step and have to match exactly one way, through the
        // installed list.
        if (const std::optional<QString> path = checked(desktop(services).roleApplication(nameOrId), range))
            return Value::alias(*path);
    }
    fail(errors::cantGet,
        QStringLiteral("Can’t get application %1\"%2\".")
            .arg(byId ? QStringLiteral("id ") : QString(), nameOrId),
        range);
}

Value frontmostApplicationPath(const RuntimeServices& services, SourceRange range)
{
    const std::optional<QString> path = checked(desktop(services).frontmostApplication(), range);
    // No application in front is an answer of its own, apart from a hook that failed, and is
    // reported as something the script can't get.
    if (!path)
        throw ScriptException(cantGetError(QStringLiteral("path to frontmost application"), range));
    return Value::alias(*path);
}

// The labels of the records made by `systemInfo`, followed by those of `volumeSettings`, in the
// order in which they are filled there. The list is built once, at the first call, and the
// reference stays good for the rest of the program.
const QStringList& desktopRecordLabels()
{
    static const QStringList labels
        = {QStringLiteral("AppleScript version"), QStringLiteral("system version"),
            QStringLiteral("short user name"), QStringLiteral("long user name"), QStringLiteral("user ID"),
            QStringLiteral("user locale"), QStringLiteral("home directory"), QStringLiteral("boot volume"),
            QStringLiteral("computer name"), QStringLiteral("host name"), QStringLiteral("IPv4 address"),
            QStringLiteral("primary Ethernet address"), QStringLiteral("CPU type"),
            QStringLiteral("CPU speed"), QStringLiteral("physical memory"), QStringLiteral("output volume"),
            QStringLiteral("input volume"), QStringLiteral("alert volume"), QStringLiteral("output muted")};
    return labels;
}

// An empty optional means the command isn't one of these, whereas a command that has nothing to
// report returns a default `Value`. The two must stay apart, or the caller could not tell a
// finished command from an unknown one. Names are compared exactly, so they have to arrive spelled
// as here, `choose url` in lower case included.
std::optional<Value> desktopAddition(const AdditionCall& call)
{
    const QString& name = call.name;
    const SourceRange& range = call.range;
    if (name == QLatin1String("beep")) {
        const Value* times = param(call, "");
        // Rounds the count and limits it to 0 to 100: 2.6 beeps three times, 250 a hundred times,
        // and a negative count not at all. Without a count it beeps once.
        const int count = times ? int(std::clamp(std::llround(call.number(*times)), 0LL, 100LL)) : 1;
        checked(desktop(call).beep(count), range);
        return Value();
    }
    if (name == QLatin1String("say"))
        return say(call);
    if (name == QLatin1String("system info"))
        return systemInfo();
    if (name == QLatin1String("open location"))
        return openLocation(call);
    if (name == QLatin1String("choose application"))
        return chooseApplication(call);
    if (name == QLatin1String("choose color"))
        return chooseColor(call);
    if (name == QLatin1String("choose url"))
        return chooseURL(call);
    if (name == QLatin1String("get volume settings"))
        return volumeSettings(call);
    if (name == QLatin1String("set volume"))
        return setVolume(call);
    if (name == QLatin1String("clipboard info"))
        return clipboardInfo(call);
    if (name == QLatin1String("clipboard"))
        return theClipboard(call);
    if (name == QLatin1String("set clipboard to"))
        return setClipboard(call);
    if (name == QLatin1String("list folder"))
        return listFolder(call);
    if (name == QLatin1String("list disks"))
        return listDisks();
    if (name == QLatin1String("scripting components"))
        return Value::list({Value::text(QStringLiteral("AppleScript"))});
    if (name == QLatin1String("localized string"))
        return localizedString(call);
    // `macOnly` throws, so control doesn't run on into the tests below.
    if (name == QLatin1String("choose remote application"))
        macOnly(QStringLiteral("choose remote application"), QStringLiteral("remote Apple events"), range);
    if (name == QLatin1String("mount volume"))
        return mountVolume(call);
    if (name == QLatin1String("summarize"))
        macOnly(QStringLiteral("summarize"), QStringLiteral("the Mac’s summary service"), range);
    return std::nullopt;
}

} // namespace lumarel::osa::internal

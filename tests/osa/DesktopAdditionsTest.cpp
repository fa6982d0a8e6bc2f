// The additions that reach the desktop (sounds, speech, addresses, applications, sound levels, the
// clipboard) over fake hooks, what `system info` tells, and the Mac's own facilities failing plainly.

#include "OsaTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace lumarel;
using namespace lumarel::osa;
using namespace lumarel::osa::test;

namespace {

// A desktop that notes each request in `calls` and answers from its fields.
struct FakeDesktop
{
    // The tests compare this list whole, so its text and order are part of each expectation. Only
    // hooks that do something outward append to it (beep, say, open, set volume, mount, set
    // clipboard). The hooks that merely answer from a field leave it empty, which is why `get
    // volume settings` or `the clipboard` expects no calls.
    QStringList calls;
    // Zed stands before Atom on purpose for the tests: `choose application` has to offer them
    // sorted by name, and a list already in order could not show that.
    QList<InstalledApplication> applications = {
        {QStringLiteral("Zed"), QStringLiteral("dev.zed.Zed"), QStringLiteral("/apps/dev.zed.Zed.desktop")},
        {QStringLiteral("Atom"), QStringLiteral("io.atom.Atom"),
            QStringLiteral("/apps/io.atom.Atom.desktop")},
    };
    // In order: output, input and alert level, then whether the output is muted. The alert level
    // is left empty so that a level the desktop can't tell is seen to become `missing value` in
    // the script's record.
    VolumeSettings volume {40, 70, std::nullopt, false};
    // The size is in bytes of the form named: “héllo” has five characters, but é takes two bytes
    // in UTF-8, which makes 6. Text and size have to be changed together, since `clipboard info`
    // reports this number.
    ClipboardContents clipboard {{{QStringLiteral("text/plain;charset=utf-8"), 6}}, QStringLiteral("héllo")};
    // An application is named here by the path of its desktop file, the same text the script gets
    // back as an alias.
    std::optional<QString> frontmost = QStringLiteral("/apps/io.atom.Atom.desktop");
    // This desktop's applications in the roles of Mac ones: no web browser is installed.
    std::map<QString, QString> roles = {{QStringLiteral("finder"), QStringLiteral("/apps/org.files.desktop")},
        {QStringLiteral("terminal"), QStringLiteral("/usr/bin/x-terminal-emulator")},
        {QStringLiteral("system preferences"), QStringLiteral("/apps/org.settings.desktop")},
        {QStringLiteral("textedit"), QStringLiteral("/apps/org.editor.desktop")}};
    // What `openLocation` answers. False is an answer and not a failed request: the hook succeeds
    // and the script still gets error -10814.
    bool opens = true;
    // When set, `say` fails with this text, which reaches the script unchanged as the message of
    // error -10000.
    std::optional<QString> speechFailure;

    // The lambdas hold `this`, so the FakeDesktop has to outlive the hooks and stay where it is
    // while they are in use. They read the fields when called, not when made, so a test may change
    // a field and the next request sees the new value.
    DesktopHooks hooks()
    {
        DesktopHooks h;
        h.beep = [this](int times) -> Result<void> {
            calls.append(QStringLiteral("beep %1").arg(times));
            return {};
        };
        // Notes every part of the request in a fixed layout: text, voice, rate, pitch, volume,
        // then the two flags as 0 or 1. An optional number the script didn't give shows as “-”,
        // and a voice it didn't give as nothing, so `say "Hello"` becomes `say Hello||-|-|-|stop
        // 0|wait 1`.
        h.say = [this](const SpeechRequest& r, const std::atomic<bool>*) -> Result<void> {
            calls.append(QStringLiteral("say %1|%2|%3|%4|%5|stop %6|wait %7")
                             .arg(r.text, r.voice)
                             .arg(r.wordsPerMinute ? QString::number(*r.wordsPerMinute) : QStringLiteral("-"))
                             .arg(r.pitch ? QString::number(*r.pitch) : QStringLiteral("-"))
                             .arg(r.volume ? QString::number(*r.volume) : QStringLiteral("-"))
                             .arg(r.stopCurrentSpeech)
                             .arg(r.waitUntilCompletion));
            // The request is noted before the failure is given, so a failing `say` still appears
            // in `calls`.
            if (speechFailure)
                return fail(*speechFailure);
            return {};
        };
        h.openLocation = [this](const QUrl& url) -> Result<bool> {
            calls.append(QStringLiteral("open ") + url.toString());
            return opens;
        };
        h.applications = [this]() -> Result<QList<InstalledApplication>> { return applications; };
        // The name is put in lower case before the search, so “Finder” and “finder” both match;
        // the keys of `roles` therefore have to be lower case. A name without a role gives an
        // empty optional, not a failure, and the script reports -1728 for it, as with Safari.
        h.roleApplication = [this](const QString& macName) -> Result<std::optional<QString>> {
            const auto it = roles.find(macName.toLower());
            return it == roles.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        h.frontmostApplication = [this]() -> Result<std::optional<QString>> { return frontmost; };
        h.volumeSettings = [this]() -> Result<VolumeSettings> { return volume; };
        // Each level is optional, and one the script left out shows as “-”, which keeps “not
        // given” apart from 0 or false. The fake only notes the request: `volume` stays as it was,
        // so reading the settings afterwards still gives the field's values.
        h.setVolume = [this](const VolumeSettings& v) -> Result<void> {
            auto level
                = [](const std::optional<int>& l) { return l ? QString::number(*l) : QStringLiteral("-"); };
            calls.append(QStringLiteral("volume out %1 in %2 alert %3 muted %4")
                             .arg(level(v.outputVolume), level(v.inputVolume), level(v.alertVolume),
                                 v.outputMuted ? QString::number(*v.outputMuted) : QStringLiteral("-")));
            return {};
        };
        h.mountVolume = [this](const QUrl& address, const QString& user, const QString& password,
                            const std::atomic<bool>*) -> Result<QString> {
            calls.append(QStringLiteral("mount %1 as %2/%3").arg(address.toString(), user, password));
            // The host named `down` is this fake's way to a failed mount. The request has been
            // noted by then, so the failing case still expects its call.
            if (address.host() == QLatin1String("down"))
                return fail(QStringLiteral("Connection refused"));
            return QStringLiteral("/run/user/1000/gvfs/smb-share:server=%1,share=%2")
                .arg(address.host(), address.path().mid(1));
        };
        h.clipboard = [this]() -> Result<ClipboardContents> { return clipboard; };
        // Only notes the text; `clipboard` keeps its contents, so a script that sets the clipboard
        // and reads it back would get “héllo”.
        h.setClipboardText = [this](const QString& text) -> Result<void> {
            calls.append(QStringLiteral("clipboard ") + text);
            return {};
        };
        return h;
    }
};

// Runs one script in an environment of its own, with an empty application registry, so the
// applications a script finds come from the desktop hooks. Without a dialog hook a command that
// has to ask the user ends in error -1713. The registry is static so that it outlives each
// environment built on it.
RunResult runWith(const QString& source, const DesktopHooks& desktop, DialogHook dialogs = {})
{
    static const ApplicationRegistry none;
    ScriptEnvironment environment(none, desktop);
    environment.dialogs = std::move(dialogs);
    Script script(environment, source);
    return script.execute();
}

// One script with the whole of what it should bring about: its result and the requests it makes.
// Both matter, since many of these commands give no result and show their work only in `calls`.
struct DesktopCase
{
    const char* script;
    const char* expected; // the result's source form, or "error N: message"
    // An empty list beside an error says that the script was refused before any noted request
    // reached the desktop, as with `saving to` or an address that isn't a URL.
    QStringList calls; // what the desktop was asked, in order
};

// GoogleTest finds this by the argument's type and uses it to print a failing parameter as its
// script; without it the bytes of the struct would be printed.
std::ostream& operator<<(std::ostream& out, const DesktopCase& c)
{
    return out << c.script;
}

// The cases run under names that begin with their instantiation, such as
// `SoundLevels/DesktopCommands`. That keeps them apart from the plain `TEST(DesktopCommands, …)`
// further down, which don't use this class; GoogleTest refuses one suite with two fixture classes.
class DesktopCommands : public ::testing::TestWithParam<DesktopCase>
{ };

TEST_P(DesktopCommands, AskTheDesktopAndGiveTheirResults)
{
    // A new desktop for each case, so `calls` starts empty and no request carries over from
    // another script.
    FakeDesktop desktop;
    const RunResult result = runWith(QString::fromUtf8(GetParam().script), desktop.hooks());
    EXPECT_EQ(outcomeText(result), QString::fromUtf8(GetParam().expected));
    EXPECT_EQ(desktop.calls, GetParam().calls);
}

// Covers defaults as well as given values: a bare `beep` asks for one beep, and 42 is spoken as
// the text “42”. The words after `displaying` don't appear in the request. An application's name
// matches whatever its case, so “zed” finds “Zed”, and the answer is the path from the catalogue.
INSTANTIATE_TEST_SUITE_P(SoundsSpeechAndAddresses, DesktopCommands,
    ::testing::Values(DesktopCase {"beep", "", {"beep 1"}}, DesktopCase {"beep 3\nreturn 1", "1", {"beep 3"}},
        // Speaking waits until the text is spoken unless told not to.
        DesktopCase {"say \"Hello\"", "", {"say Hello||-|-|-|stop 0|wait 1"}},
        DesktopCase {"say \"Hi\" using \"Alex\" speaking rate 200 pitch 40 volume 0.5 without waiting until "
                     "completion",
            "", {"say Hi|Alex|200|40|0.5|stop 0|wait 0"}},
        DesktopCase {"say \"Hi\" stopping current speech true waiting until completion false", "",
            {"say Hi||-|-|-|stop 1|wait 0"}},
        DesktopCase {"say 42 displaying \"forty-two\"", "", {"say 42||-|-|-|stop 0|wait 1"}},
        DesktopCase {"say \"x\" saving to \"/tmp/x.aiff\"",
            "error -10000: Speech can’t be saved to a file on this system.", {}},
        DesktopCase {"open location \"https://example.org/a?b=1\"", "", {"open https://example.org/a?b=1"}},
        DesktopCase {"open location \"mailto:someone@example.org\" error reporting false", "",
            {"open mailto:someone@example.org"}},
        DesktopCase {"open location \"no address\"", "error -50: “no address” isn’t a URL.", {}},
        DesktopCase {"path to application \"zed\"", "alias \"/apps/dev.zed.Zed.desktop\"", {}},
        DesktopCase {
            "POSIX path of (path to application id \"io.atom.Atom\")", "\"/apps/io.atom.Atom.desktop\"", {}},
        DesktopCase {
            "path to application \"Nowhere\"", "error -1728: Can’t get application \"Nowhere\".", {}},
        DesktopCase {"path to frontmost application", "alias \"/apps/io.atom.Atom.desktop\"", {}}));

// A Mac application's name stands for this desktop's application in that role; an installed application of
// that very name comes first.
INSTANTIATE_TEST_SUITE_P(MacApplicationNames, DesktopCommands,
    ::testing::Values(DesktopCase {"path to application \"Finder\"", "alias \"/apps/org.files.desktop\"", {}},
        DesktopCase {
            "POSIX path of (path to application \"Terminal\")", "\"/usr/bin/x-terminal-emulator\"", {}},
        DesktopCase {"path to application \"textedit\"", "alias \"/apps/org.editor.desktop\"", {}},
        DesktopCase {
            "path to application \"System Preferences\"", "alias \"/apps/org.settings.desktop\"", {}},
        DesktopCase {"path to application \"Safari\"", "error -1728: Can’t get application \"Safari\".", {}},
        DesktopCase {
            "path to application id \"Finder\"", "error -1728: Can’t get application id \"Finder\".", {}}));

INSTANTIATE_TEST_SUITE_P(FileServers, DesktopCommands,
    ::testing::Values(DesktopCase {"mount volume \"smb://files/team\"",
                          "alias \"/run/user/1000/gvfs/smb-share:server=files,share=team/\"",
                          {"mount smb://files/team as /"}},
        DesktopCase {"mount volume \"team\" on server \"files\" as user name \"ann\" with password \"pw\"",
            "alias \"/run/user/1000/gvfs/smb-share:server=files,share=team/\"",
            {"mount smb://files/team as ann/pw"}},
        DesktopCase {"mount volume \"sftp://files/home\" as user name \"ann\"",
            "alias \"/run/user/1000/gvfs/smb-share:server=files,share=home/\"",
            {"mount sftp://files/home as ann/"}},
        DesktopCase {"mount volume \"smb://down/team\"", "error -10000: Connection refused",
            {"mount smb://down/team as /"}},
        DesktopCase {"mount volume \"team\"", "error -50: “team” isn’t the address of a file server.", {}},
        DesktopCase {"mount volume \"team\" on server \"files\" in AppleTalk zone \"Z\"",
            "error -1708: “mount volume … in AppleTalk zone” needs AppleTalk, which only a Mac has.", {}}));

// The old form's level is scaled to percent: 3.5 / 7 × 100 gives 50, and 7 gives 100. `without
// output muted` sends 0, which differs from the “-” of a command that doesn't mention muting. In
// the last two cases the empty call list shows that `volume` was taken as a variable or a label,
// not as the command.
INSTANTIATE_TEST_SUITE_P(SoundLevels, DesktopCommands,
    ::testing::Values(
        DesktopCase {"get volume settings",
            "{output volume:40, input volume:70, alert volume:missing value, output muted:false}", {}},
        DesktopCase {"set s to get volume settings\nreturn {output volume of s, output muted of s}",
            "{40, false}", {}},
        DesktopCase {"output volume of (get volume settings)", "40", {}},
        // The old form's 0 to 7 is the output's level.
        DesktopCase {"set volume 7", "", {"volume out 100 in - alert - muted -"}},
        DesktopCase {"set volume 3.5", "", {"volume out 50 in - alert - muted -"}},
        DesktopCase {
            "set volume output volume 30 input volume 80", "", {"volume out 30 in 80 alert - muted -"}},
        DesktopCase {"set volume with output muted", "", {"volume out - in - alert - muted 1"}},
        DesktopCase {"set volume without output muted", "", {"volume out - in - alert - muted 0"}},
        DesktopCase {"set volume alert volume 50", "", {"volume out - in - alert 50 muted -"}},
        DesktopCase {"set volume", "error -1703: “set volume” needs a level to set.", {}},
        // A variable of that name is still a variable.
        DesktopCase {"set volume to 5\nreturn volume + 1", "6", {}},
        DesktopCase {"set r to {volume:1}\nset volume of r to 3\nreturn r", "{volume:3}", {}}));

// “héllo” is reported in two forms: as Unicode text it has 5 units of 2 bytes, 10 in all, and as a
// string the 6 bytes the fake names. Asking for `string` gives both text forms. A value that isn't
// plain text is turned into text before it reaches the hook, so `12 & "x"` arrives as `12x`.
INSTANTIATE_TEST_SUITE_P(TheClipboard, DesktopCommands,
    ::testing::Values(DesktopCase {"the clipboard", "\"héllo\"", {}},
        DesktopCase {"set t to the clipboard as text\nreturn t & \"!\"", "\"héllo!\"", {}},
        DesktopCase {"get the clipboard", "\"héllo\"", {}},
        // A class and its size in bytes, for each form the clipboard holds.
        DesktopCase {"clipboard info", "{{Unicode text, 10}, {string, 6}}", {}},
        DesktopCase {"clipboard info for string", "{{Unicode text, 10}, {string, 6}}", {}},
        DesktopCase {"set the clipboard to \"abc\"", "", {"clipboard abc"}},
        DesktopCase {"set the clipboard to 12 & \"x\"", "", {"clipboard 12x"}},
        DesktopCase {
            "the clipboard as record", "error -1700: Can’t make the clipboard into type record.", {}}));

// Forms are listed by the class they map to. The PNG picture appears as `«class PNGf»` with its
// own size, while the entry `application/x-qt-image` has to be left out of the list. Asking for a
// class the clipboard doesn't hold gives an empty list, but asking for the contents as such is an
// error, because there is no text.
TEST(DesktopCommands, ClipboardOfAPictureHasNoText)
{
    FakeDesktop desktop;
    desktop.clipboard = {
        {{QStringLiteral("image/png"), 1234}, {QStringLiteral("application/x-qt-image"), 9}}, std::nullopt};
    EXPECT_EQ(outcomeText(runWith(QStringLiteral("clipboard info"), desktop.hooks())),
        QStringLiteral("{{«class PNGf», 1234}}"));
    EXPECT_EQ(outcomeText(runWith(QStringLiteral("clipboard info for «class PNGf»"), desktop.hooks())),
        QStringLiteral("{{«class PNGf», 1234}}"));
    EXPECT_EQ(outcomeText(runWith(QStringLiteral("clipboard info for string"), desktop.hooks())),
        QStringLiteral("{}"));
    EXPECT_EQ(outcomeText(runWith(QStringLiteral("the clipboard"), desktop.hooks())),
        QStringLiteral("error -1700: The clipboard holds no text."));
}

// Two ways of failing are told apart: an address that nothing opened is -10814 with the address in
// the message, and a hook's own failure is -10000 with the hook's text. The last script shows that
// `try` catches such a failure like any other error.
TEST(DesktopCommands, FailuresOfTheDesktopReachTheScript)
{
    FakeDesktop desktop;
    desktop.opens = false;
    desktop.speechFailure = QStringLiteral("There is no voice named “Nobody”.");
    const struct
    {
        const char* script;
        const char* expected;
    } cases[] = {
        {"open location \"https://example.org\"",
            "error -10814: No application could open “https://example.org”."},
        {"say \"x\" using \"Nobody\"", "error -10000: There is no voice named “Nobody”."},
        {"try\nsay \"x\" using \"Nobody\"\non error m number n\nreturn n\nend try", "-10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(outcomeText(runWith(QString::fromUtf8(c.script), desktop.hooks())),
            QString::fromUtf8(c.expected));
    }
}

// A program that reaches no desktop still compiles the script: the command stops the run where it stands,
// saying which program it is and why.
TEST(DesktopCommands, WithoutTheDesktopTheCommandFailsAtRunTime)
{
    const char* unreachable = "This test reaches no desktop: it hands in no desktop.";
    // Each entry holds the script, the error's number, its message and the source text it is
    // blamed on. In the first one that text is `beep` alone, the second line, so the script has
    // compiled and begun to run. A command that lacks only its desktop fails with -10000; one that
    // no desktop here could carry out fails with -1708 and a message of its own.
    const ErrorCase cases[] = {
        {"set x to 1\nbeep\nreturn x", -10000, unreachable, "beep"},
        {"say \"Hello\"", -10000, unreachable, "say \"Hello\""},
        {"open location \"https://example.org\"", -10000, unreachable,
            "open location \"https://example.org\""},
        {"get volume settings", -10000, unreachable, "get volume settings"},
        {"set volume 2", -10000, unreachable, "set volume 2"},
        {"clipboard info", -10000, unreachable, "clipboard info"},
        {"set the clipboard to \"a\"", -10000, unreachable, "set the clipboard to \"a\""},
        {"choose application", -10000, unreachable, "choose application"},
        {"path to frontmost application", -10000, unreachable, "path to frontmost application"},
        {"path to application \"Finder\"", -10000, unreachable, "path to application \"Finder\""},
        {"mount volume \"afp://server/share\"", -10000, unreachable, "mount volume \"afp://server/share\""},
        // What only a Mac has.
        {"summarize \"A long text.\" in 1", -1708,
            "“summarize” needs the Mac’s summary service, which only a Mac has.",
            "summarize \"A long text.\" in 1"},
        {"choose remote application", -1708,
            "“choose remote application” needs remote Apple events, which only a Mac has.",
            "choose remote application"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.script);
        expectFailure(c);
    }
}

// The chooser is an ordinary list dialog filled from the desktop's applications. The test looks at
// both directions: what the dialog was asked to show, and what the script makes of the reply.
TEST(DesktopCommands, ChooseApplicationOffersTheCatalogue)
{
    FakeDesktop desktop;
    DialogRequest asked;
    DialogReply answer;
    // Places in the reply count from zero in the list as offered, which is sorted. So 1 means Zed,
    // though Zed comes first in the fake's own list.
    answer.chosen = {1};
    // Holds `asked` and `answer` by reference: each run leaves its request in `asked`, and a
    // change to `answer` between runs changes the next reply.
    auto dialogs = [&](const DialogRequest& request) {
        asked = request;
        return answer;
    };
    EXPECT_EQ(outcomeText(runWith(QStringLiteral("choose application"), desktop.hooks(), dialogs)),
        QStringLiteral("application \"Zed\""));
    EXPECT_EQ(asked.kind, DialogRequest::Kind::ChooseFromList);
    EXPECT_EQ(asked.title, QStringLiteral("Choose Application"));
    EXPECT_EQ(asked.text, QStringLiteral("Select an application:"));
    // The parentheses keep the commas inside the braces from being read as further arguments of
    // the macro.
    EXPECT_EQ(asked.items, (QStringList {QStringLiteral("Atom"), QStringLiteral("Zed")}));
    EXPECT_FALSE(asked.multipleSelections);

    // The same choice with `as alias` gives the application's path instead of an application
    // object; the title and prompt the script names replace the default ones checked above.
    EXPECT_EQ(outcomeText(runWith(
                  QStringLiteral("choose application with title \"Apps\" with prompt \"Pick one\" as alias"),
                  desktop.hooks(), dialogs)),
        QStringLiteral("alias \"/apps/dev.zed.Zed.desktop\""));
    EXPECT_EQ(asked.title, QStringLiteral("Apps"));
    EXPECT_EQ(asked.text, QStringLiteral("Pick one"));

    // With several selections allowed the result is a list, in the order of the dialog's items.
    answer.chosen = {0, 1};
    EXPECT_EQ(outcomeText(runWith(QStringLiteral("choose application with multiple selections allowed"),
                  desktop.hooks(), dialogs)),
        QStringLiteral("{application \"Atom\", application \"Zed\"}"));
    EXPECT_TRUE(asked.multipleSelections);

    // A user who cancels and a program that can't ask at all are different errors: -128 when the
    // dialog comes back cancelled, -1713 when no dialog hook was handed in, as in the run after
    // this one.
    DialogReply cancelled;
    cancelled.canceled = true;
    EXPECT_EQ(outcomeText(runWith(QStringLiteral("choose application"), desktop.hooks(),
                  [&](const DialogRequest&) { return cancelled; })),
        QStringLiteral("error -128: User canceled."));
    EXPECT_EQ(outcomeText(runWith(QStringLiteral("choose application"), desktop.hooks())),
        QStringLiteral("error -1713: No user interaction allowed."));
}

// The color needs only the dialog hook, so no desktop is handed in. The channels go through
// unscaled in both directions: the default color reaches the request as {0, 0, 65535}, and the
// reply's three numbers are the result.
TEST(DesktopCommands, ChooseColorGivesSixteenBitChannels)
{
    DialogRequest asked;
    DialogReply answer;
    answer.color = {65535, 32768, 0};
    auto dialogs = [&](const DialogRequest& request) {
        asked = request;
        return answer;
    };
    EXPECT_EQ(outcomeText(
                  runWith(QStringLiteral("choose color default color {0, 0, 65535}"), noDesktop(), dialogs)),
        QStringLiteral("{65535, 32768, 0}"));
    EXPECT_EQ(asked.kind, DialogRequest::Kind::ChooseColor);
    EXPECT_EQ(asked.color, (std::array<int, 3> {0, 0, 65535}));
    // Two numbers aren't a color, so the script ends with -1703 and not with the color that the
    // dialog hook would have answered.
    EXPECT_EQ(outcomeText(runWith(QStringLiteral("choose color default color {1, 2}"), noDesktop(), dialogs)),
        QStringLiteral("error -1703: A color is a list of three numbers from 0 to 65535."));
}

// The spaces around the typed address are taken off before it becomes the result.
TEST(DesktopCommands, ChooseURLAsksForAnAddress)
{
    DialogReply answer;
    // Button 1 accepts the address and button 0 cancels. In this dialog cancelling is told by the
    // button, with the reply's `canceled` flag left alone, and the script sees the same error
    // -128.
    answer.button = 1;
    answer.text = QStringLiteral(" https://example.org/ ");
    DialogRequest asked;
    EXPECT_EQ(outcomeText(runWith(QStringLiteral("choose URL"), noDesktop(),
                  [&](const DialogRequest& request) {
                      asked = request;
                      return answer;
                  })),
        QStringLiteral("\"https://example.org/\""));
    // A default answer that is present, even an empty one, is what asks the dialog for a text
    // field.
    EXPECT_TRUE(asked.defaultAnswer.has_value());
    answer.button = 0;
    EXPECT_EQ(outcomeText(runWith(
                  QStringLiteral("choose URL"), noDesktop(), [&](const DialogRequest&) { return answer; })),
        QStringLiteral("error -128: User canceled."));
}

// `showing` names the kinds of services to offer; here the address field starts with the first one's scheme.
TEST(DesktopCommands, ChooseURLStartsWithTheSchemeOfTheServicesShown)
{
    // The same address is answered in each case, whatever scheme the field began with, so the
    // result shows that the user's text counts and the scheme is only a start.
    DialogReply answer;
    answer.button = 1;
    answer.text = QStringLiteral("ftp://files.example.org/");
    DialogRequest asked;
    auto dialogs = [&](const DialogRequest& request) {
        asked = request;
        return answer;
    };
    const struct
    {
        const char* script;
        const char* expected;
        const char* field; // what the address field starts with
    } cases[] = {
        {"choose URL showing Web servers", "\"ftp://files.example.org/\"", "http://"},
        {"choose URL showing FTP Servers with editable URL", "\"ftp://files.example.org/\"", "ftp://"},
        {"choose URL showing {File servers, Web servers}", "\"ftp://files.example.org/\"", "smb://"},
        {"choose URL showing {telnet hosts}", "\"ftp://files.example.org/\"", "telnet://"},
        {"choose URL showing {}", "\"ftp://files.example.org/\"", ""},
        {"choose URL showing \"gopher\"",
            "error -50: \"gopher\" isn’t a kind of service: “choose URL” shows Web servers, FTP Servers, "
            "Telnet hosts, File servers, News servers, Directory services, Media servers or Remote "
            "applications.",
            nullptr},
        {"choose URL showing {Web servers, 3}",
            "error -50: 3 isn’t a kind of service: “choose URL” shows Web servers, FTP Servers, Telnet "
            "hosts, "
            "File servers, News servers, Directory services, Media servers or Remote applications.",
            nullptr},
        {"choose URL showing Media servers without editable URL",
            "error -10000: Browsing the network’s servers isn’t available on this system.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Cleared before each run, so that a request left from the case before can't satisfy the
        // check of the field.
        asked = DialogRequest();
        EXPECT_EQ(outcomeText(runWith(QString::fromUtf8(c.script), noDesktop(), dialogs)),
            QString::fromUtf8(c.expected));
        if (c.field)
            EXPECT_EQ(asked.defaultAnswer, std::optional<QString>(QString::fromUtf8(c.field)));
    }
}

// The application running the script: here the test program itself.
TEST(DesktopCommands, PathToCurrentApplicationIsTheProgramRunningTheScript)
{
    // On Linux this link leads to the program of the process that reads it. The script runs inside
    // the test's own process, so both sides name the same file.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // `canonicalFilePath` gives an empty text when the file doesn't exist, as on a system without
    // `/proc`; the test stops here instead of comparing with an empty path.
    ASSERT_FALSE(program.isEmpty());
    EXPECT_EQ(outcomeText(runScript(QStringLiteral("path to current application"))),
        QStringLiteral("alias \"%1\"").arg(program));
    EXPECT_EQ(outcomeText(runScript(QStringLiteral("POSIX path of (path to current application)"))),
        QStringLiteral("\"%1\"").arg(program));
}

// The record's labels and classes as the Commands Reference lists them.
TEST(SystemInfo, HoldsTheDocumentedFields)
{
    // Values differ from machine to machine, so the script asks for classes and for statements
    // that hold on any of them. The addresses and the processor's speed may be unknown, and
    // `missing value` is accepted there. The four `true` at the end stand for the memory being
    // above zero, the two addresses and the speed.
    const QString script = QStringLiteral(
        "set i to system info\n"
        "return {class of i, class of AppleScript version of i, class of system version of i, "
        "class of short user name of i, class of long user name of i, class of user ID of i, "
        "class of user locale of i, class of home directory of i, class of boot volume of i, "
        "class of computer name of i, class of host name of i, class of CPU type of i, "
        "class of physical memory of i, physical memory of i > 0, "
        "IPv4 address of i is missing value or class of IPv4 address of i is text, "
        "primary Ethernet address of i is missing value or class of primary Ethernet address of i is text, "
        "CPU speed of i is missing value or class of CPU speed of i is integer}");
    EXPECT_EQ(outcomeText(runScript(script)),
        QStringLiteral(
            "{record, text, text, text, text, integer, text, alias, text, text, text, text, integer, "
            "true, true, true, true}"));
}

// The expected values are worked out on the machine that runs the test, from Qt or from the shell
// command `id`. What `id -u` prints is text, so it is made an integer before it is compared.
TEST(SystemInfo, TellsOfThisUserAndMachine)
{
    const QString home = QDir::homePath();
    // Two cases need care. Where Qt calls the product version “unknown”, the kernel's version is
    // expected instead. A home folder is written with a slash at its end, so a home of `/` is
    // taken as empty first; otherwise `//` would be expected.
    const struct
    {
        QString script;
        QString expected;
    } cases[] = {
        {QStringLiteral("system version of (system info)"),
            QStringLiteral("\"%1\"").arg(QSysInfo::productVersion() == QLatin1String("unknown")
                    ? QSysInfo::kernelVersion()
                    : QSysInfo::productVersion())},
        {QStringLiteral("POSIX path of home directory of (system info)"),
            QStringLiteral("\"%1/\"").arg(home == QLatin1String("/") ? QString() : home)},
        {QStringLiteral("host name of (system info)"),
            QStringLiteral("\"%1\"").arg(QSysInfo::machineHostName())},
        {QStringLiteral("user ID of (system info) = (do shell script \"id -u\") as integer"),
            QStringLiteral("true")},
        {QStringLiteral("short user name of (system info) = (do shell script \"id -un\")"),
            QStringLiteral("true")},
        {QStringLiteral("AppleScript version of (system info) as real ≥ 2.0"), QStringLiteral("true")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        EXPECT_EQ(outcomeText(runScript(c.script)), c.expected);
    }
}

TEST(FolderAdditions, ListFolderListsNamesWithOrWithoutInvisibles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Made out of order and with one hidden name, so the result shows the sorting and that hidden
    // names are listed unless the script says `without invisibles`. The folder `sub` is listed by
    // its name like a file.
    for (const char* name : {"b.txt", "a.txt", ".hidden"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    const QString posix = folder.path();
    // The disks depend on the machine, so only the class of that result is checked. A folder that
    // doesn't exist is error -43, not an empty list.
    const struct
    {
        QString script;
        QString expected;
    } cases[] = {
        {QStringLiteral("list folder POSIX file \"%1\"").arg(posix),
            QStringLiteral("{\".hidden\", \"a.txt\", \"b.txt\", \"sub\"}")},
        {QStringLiteral("list folder (POSIX file \"%1\") without invisibles").arg(posix),
            QStringLiteral("{\"a.txt\", \"b.txt\", \"sub\"}")},
        {QStringLiteral("list folder \"%1/none\"").arg(posix),
            QStringLiteral("error -43: File %1/none wasn’t found.").arg(posix)},
        {QStringLiteral("scripting components"), QStringLiteral("{\"AppleScript\"}")},
        {QStringLiteral("class of (list disks)"), QStringLiteral("list")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        EXPECT_EQ(outcomeText(runScript(c.script)), c.expected);
    }
}

// Builds a small bundle in the layout the command searches: the tables lie in
// `Contents/Resources/en.lproj`, and `Localizable` is the one read when the script names none.
TEST(FolderAdditions, LocalizedStringReadsTheBundlesTable)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString bundle = folder.filePath(QStringLiteral("Tool.app"));
    const QString english = bundle + QStringLiteral("/Contents/Resources/en.lproj");
    ASSERT_TRUE(QDir().mkpath(english));
    QFile table(english + QStringLiteral("/Localizable.strings"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // The table holds what the reader has to cope with: a comment, quotes escaped inside a value,
    // and a pair written without spaces around the equals sign. The value read is `Hello, "you"`;
    // the expected text has the backslashes again because results are compared in source form.
    table.write("/* greetings */\n\"HELLO\" = \"Hello, \\\"you\\\"\";\n\"BYE\"=\"Bye\";\n");
    // Closing writes out what QFile still holds in its buffer; the script opens the table by
    // itself and would otherwise find it empty or cut short.
    table.close();
    // The same key with another value, so that “Hi” can only have come from the table named by
    // `from table`.
    QFile other(english + QStringLiteral("/Menus.strings"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("\"HELLO\" = \"Hi\";\n");
    other.close();
    // The last script names no bundle; the key isn't found there either and comes back as its own
    // text, without an error.
    const struct
    {
        QString script;
        QString expected;
    } cases[] = {
        {QStringLiteral("localized string \"HELLO\" in bundle POSIX file \"%1\"").arg(bundle),
            QStringLiteral("\"Hello, \\\"you\\\"\"")},
        {QStringLiteral("localized string \"BYE\" in bundle POSIX file \"%1\"").arg(bundle),
            QStringLiteral("\"Bye\"")},
        {QStringLiteral("localized string \"HELLO\" from table \"Menus\" in bundle POSIX file \"%1\"")
                .arg(bundle),
            QStringLiteral("\"Hi\"")},
        // A key the table lacks is its own text.
        {QStringLiteral("localized string \"MISSING\" in bundle POSIX file \"%1\"").arg(bundle),
            QStringLiteral("\"MISSING\"")},
        {QStringLiteral("localized string \"HELLO\""), QStringLiteral("\"HELLO\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        EXPECT_EQ(outcomeText(runScript(c.script)), c.expected);
    }
}

} // namespace

/*
 * Puts a clipping on the clipboard of a virtual display while other windows watch or paste it, and
 * checks that the earlier content returns, and not before the paste. For each case a fresh desktop
 * starts the inserting harness and then the other windows, gives the last of them the keyboard
 * focus and sends the clipping through the harness's standard input. The checks read only the
 * lines these processes print, such as "clipboard:" and "text:".
 */
#include "ProgramDesktop.h"
#include "support/EventLoop.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace lumarel {

namespace {

using namespace e2e;

// A window of another program on the same display (the text field window).
struct Peer
{
    QString title;
    // Reports every new clipboard content at once, as clipboard managers read it.
    bool watches;
    // How long after Ctrl+V its field pastes; -1: never.
    int pasteAfterMs;
};

// The clipboard's earlier content comes back only after the paste target read the clipping, whoever else
// read it first; a paste that never comes gets it back all the same.
TEST(ClippingPasteOnDisplay, TheEarlierClipboardComesBackAfterThePasteNotAfterAWatchersRead)
{
    for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed; the end-to-end test needs it";

    const Peer watcher {QStringLiteral("E2E Watcher"), true, 0};
    // The 2000 ms leave a wide gap: the watcher reads at once, this field two seconds later, so
    // content put back on the first read would be what this field pastes.
    const Peer slowTarget {QStringLiteral("E2E Slow Target"), false, 2000};
    struct Case
    {
        const char* name;
        QList<Peer> others;
        // Has the keyboard focus when the clipping is clicked.
        Peer focused;
        // Has to agree with focused.pasteAfterMs: false goes with -1, or the test would wait for a
        // "text:" line that never comes.
        bool pastes;
    };
    const Case cases[] = {
        {"a watcher and a slow target", {watcher}, slowTarget, true},
        {"a slow target alone", {}, slowTarget, true},
        {"a slow target that watches the clipboard itself", {}, {QStringLiteral("E2E Field"), true, 2000},
            true},
        {"a target that watches the clipboard itself", {}, {QStringLiteral("E2E Field"), true, 0}, true},
        {"a watcher, and a window that never pastes", {watcher}, {QStringLiteral("E2E Idle"), false, -1},
            false},
    };
    const QString clipping = QStringLiteral("Hello from Lumarel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One desktop per case, so no window or clipboard content carries over. Declared ahead of
        // the Lines objects, it is destroyed after them.
        ProgramDesktop desktop;
        ASSERT_TRUE(desktop.start({QStringLiteral("1280x800"), false}))
            << "Xvfb or the session bus did not start";
        QProcess& inserter
            = desktop.launch(QStringLiteral(CLIPPING_PASTE_HARNESS), {}, QProcess::ForwardedErrorChannel);
        Lines inserterLines(inserter);
        // The earlier content has to be reported before the clipping is sent, since the last check
        // looks for its return.
        ASSERT_TRUE(inserterLines.waitFor(QStringLiteral("clipboard:earlier clipboard")))
            << inserterLines.read().join(u'\n').toStdString();

        std::vector<std::unique_ptr<Lines>> peerLines;
        QList<Peer> peers = c.others;
        // Last in the list, so after the loop focusedWindow and peerLines.back() both belong to
        // this window.
        peers.append(c.focused);
        QString focusedWindow;
        for (const Peer& peer : peers) {
            QStringList arguments {QStringLiteral("--title"), peer.title, QStringLiteral("--keep-clipboard"),
                QStringLiteral("--paste-after-ms"), QString::number(peer.pasteAfterMs)};
            if (!peer.watches)
                arguments.append(QStringLiteral("--no-watch"));
            QProcess& process = desktop.launch(
                QStringLiteral(TEXT_FIELD_WINDOW), arguments, QProcess::ForwardedErrorChannel);
            peerLines.push_back(std::make_unique<Lines>(process));
            ASSERT_TRUE(peerLines.back()->waitFor(QStringLiteral("ready:"))) << peer.title.toStdString();
            QString window;
            // value(0) gives an empty string as long as no window with this title is found, which
            // keeps the wait going.
            ASSERT_TRUE(waitUntil(
                [&] {
                    window = desktop.windows(peer.title).value(0);
                    return !window.isEmpty();
                },
                limitMs))
                << peer.title.toStdString() << " was not mapped";
            focusedWindow = window;
        }
        Lines& focusedLines = *peerLines.back();
        // windowfocus sets the input focus itself, where windowactivate would need a window
        // manager.
        ASSERT_TRUE(desktop.run(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), focusedWindow}));

        inserter.write(clipping.toUtf8() + '\n');
        ASSERT_TRUE(inserterLines.waitFor(QStringLiteral("clipboard:") + clipping));
        // Both lists were filled in the same order, so i stands for the same window in each.
        for (std::size_t i = 0; i < peerLines.size(); ++i)
            if (peers.at(qsizetype(i)).watches)
                EXPECT_TRUE(peerLines[i]->waitFor(QStringLiteral("clipboard:") + clipping))
                    << peers.at(qsizetype(i)).title.toStdString() << " read the clipping";

        if (c.pastes) {
            // The first paste is the clipping, not the earlier content put back too soon.
            QString pasted;
            ASSERT_TRUE(waitUntil(
                [&] {
                    // Stops at the first "text:" line, so a later right paste can't hide a wrong
                    // first one.
                    for (const QString& line : focusedLines.read())
                        if (line.startsWith(QStringLiteral("text:"))) {
                            pasted = line;
                            return true;
                        }
                    return false;
                },
                limitMs))
                << focusedLines.read().join(u'\n').toStdString();
            EXPECT_EQ(pasted.toStdString(), (QStringLiteral("text:") + clipping).toStdString());
        }
        // Then the earlier content is back.
        const auto restored = [&] {
            const QStringList lines = inserterLines.read();
            const qsizetype set = lines.indexOf(QStringLiteral("clipboard:") + clipping);
            // With the lines earlier, clipping, earlier, set is 1 and the search from there finds
            // 2. The set >= 0 test matters while the clipping is missing: indexOf takes a start of
            // -1 as the last line, so a lone earlier line would be found at 0, and 0 > -1.
            return set >= 0 && lines.indexOf(QStringLiteral("clipboard:earlier clipboard"), set) > set;
        };
        EXPECT_TRUE(waitUntil(restored, limitMs)) << inserterLines.read().join(u'\n').toStdString();
        EXPECT_FALSE(inserterLines.read().join(u'\n').contains(QStringLiteral("alert:")));
    }
}

} // namespace

} // namespace lumarel

/*
 * Drives AppIconFileDropDelegate through the calls of a drag (validate, enter, update, exit,
 * perform) and checks what each kind of dock item accepts and where the drop ends up. Files on an
 * application item go to a launch in m_applications, files on a folder item go through m_dropState
 * to m_folderDrops, and dock items on a folder item go to the callback that fills m_intoFolder.
 * Compatibility is reported on a later event loop turn, so the tests wait or drain events before
 * they read it. The last tests cover the static helpers for loading URLs and for recognising
 * script editors and script documents.
 */
#include "dockview/AppIconFileDropDelegate.h"

#include "DropTestSupport.h"
#include "FakeApplicationCatalog.h"
#include "support/EventLoop.h"
#include "support/FakeApplications.h"
#include "support/LogCapture.h"
#include "support/ModelBuilders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using namespace lumarel::testing;

// Supplies the collaborators a delegate needs and records what it does with them. All delegates
// made within one test share the same drag state, drop state and recorders, so tests that loop
// over cases clear what the previous case left.
class IconDropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The drop state delivers a folder's files through this callback, apart from the one given
        // to the delegate for dock items. That lets a test tell by the list that was filled which
        // route a drop took.
        m_dropState = std::make_shared<DockExternalDropState>(
            nullptr,
            [this](const QList<QUrl>& urls, const QUuid& folder) {
                m_folderDrops.append({urls, folder});
            },
            m_monitors, m_drag);
    }

    // Hides the free function of the same name, which is why the call inside has to be qualified.
    DockItem makeItem(DockItemKind kind, const QString& target)
    {
        return lumarel::makeItem(kind, {}, target);
    }

    AppIconFileDropDelegate delegateFor(const DockItem& item)
    {
        // The binding and the report list follow the same answer in two ways: m_compatible holds
        // just the latest value, while the list also shows a report of false that leaves the value
        // unchanged.
        return AppIconFileDropDelegate(
            m_drag, item, m_dockID,
            BoolBinding {[this] { return m_compatible; }, [this](bool c) { m_compatible = c; }},
            [this](bool c) { m_compatibilityReports.append(c); },
            [this](const QUuid& folder) {
                // Reads the drag record during the callback, so the stored flag shows what
                // performDrop had written there before it handed the item over.
                m_intoFolder.append({folder, m_drag.record.optionHeldAtDrop});
                return true;
            },
            m_dropState.get(), &m_context, &m_applications, &m_catalog);
    }

    // Creates a real file in the temporary folder. The QFile closes when the function returns, so
    // the content is on disk before the URL is used.
    QUrl file(const QString& name, const QByteArray& content = "x")
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return QUrl::fromLocalFile(path);
    }

    // An applet: a folder ending ".app" holding the compiled script.
    QUrl applet(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path + QStringLiteral("/Contents/Resources/Scripts")));
        QFile script(path + QStringLiteral("/Contents/Resources/Scripts/main.scpt"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        return QUrl::fromLocalFile(path);
    }

    struct FolderDrop
    {
        QList<QUrl> urls;
        QUuid folder;
    };
    // Keeps the Option state beside the folder because the callback receives just the folder's id;
    // the state travels in the drag record.
    struct IntoFolder
    {
        QUuid folder;
        bool optionHeld;
    };

    QTemporaryDir m_dir;
    DragState m_drag;
    SilentMouseUpMonitors m_monitors;
    QObject m_context;
    QUuid m_dockID = QUuid::createUuid();
    // Declared after m_drag and m_monitors, which are passed to its constructor, so the fixture
    // lets go of it before they are destroyed.
    std::shared_ptr<DockExternalDropState> m_dropState;
    bool m_compatible = false;
    QList<bool> m_compatibilityReports;
    QList<FolderDrop> m_folderDrops;
    QList<IntoFolder> m_intoFolder;
    FakeApplicationCatalog m_catalog;
    FakeApplications m_applications;
};

// An ordinary application is matched through the catalog by file suffix, while a script editor
// takes script documents although the catalog lists nothing for it.
TEST_F(IconDropTest, FilesOnAnApplicationItem)
{
    const QString viewer = QStringLiteral("/usr/share/applications/viewer.desktop");
    const QString scriptEditor = QStringLiteral("/opt/Script Editor.app");
    // The viewer stands second for pdf, so a match has to consider more than the first application
    // listed. Nothing is registered for png, which makes the picture the file no application here
    // accepts.
    m_catalog.setApplicationsForSuffix(QStringLiteral("pdf"), {QStringLiteral("/other.desktop"), viewer});
    m_catalog.setApplicationsForSuffix(QStringLiteral("txt"), {viewer});

    const QUrl pdf = file(QStringLiteral("report.pdf"));
    const QUrl text = file(QStringLiteral("notes.txt"));
    const QUrl image = file(QStringLiteral("photo.png"));
    const QUrl script = file(QStringLiteral("tool.scpt"));
    const QUrl source = file(QStringLiteral("tool.applescript"));
    const QUrl scriptApplet = applet(QStringLiteral("Runner.app"));

    struct Case
    {
        const char* name;
        QString application;
        QList<QUrl> dropped;
        bool compatible;
        QList<QUrl> opened; // nothing opened: the drop is not taken
    };
    // One acceptable file is enough for the item to show as compatible, but the launch gets just
    // the files that match, in their dragged order: image, text and pdf go in, text and pdf are
    // opened. In the second row the "/./" does not prevent the match, yet the launch still
    // receives the path as the item spells it.
    const Case cases[] = {
        {"listed for the file", viewer, {pdf}, true, {pdf}},
        {"the path written another way", QStringLiteral("/usr/share/applications/./viewer.desktop"), {pdf},
            true, {pdf}},
        {"only some of the files", viewer, {image, text, pdf}, true, {text, pdf}},
        {"none of the files", viewer, {image}, false, {}},
        {"a script on a script editor", scriptEditor, {script, source}, true, {script, source}},
        {"an applet on a script editor", scriptEditor, {scriptApplet}, true, {scriptApplet}},
        {"a picture on a script editor", scriptEditor, {image}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetDragState(m_drag);
        m_compatible = false;
        m_compatibilityReports.clear();
        // Launches add up over the cases, so each case compares with the count at its start.
        const qsizetype launchesBefore = m_applications.launches().size();
        AppIconFileDropDelegate target = delegateFor(makeItem(DockItemKind::application, c.application));
        const auto data = fileDrag(c.dropped);
        const DropInfo info = enter(m_drag, *data);

        ASSERT_TRUE(target.validateDrop(info));
        target.dropEntered(info);
        EXPECT_FALSE(m_compatible) << "compatibility changes only on a later turn";
        // Waits for a report and not for m_compatible to turn true, since in the refused cases it
        // stays false and would never show that the check has finished.
        ASSERT_TRUE(waitUntil([this] { return !m_compatibilityReports.isEmpty(); }));
        EXPECT_EQ(m_compatible, c.compatible);
        EXPECT_EQ(target.dropUpdated(info), c.compatible ? DropProposal::copy : DropProposal::forbidden);

        EXPECT_EQ(target.performDrop(info), !c.opened.isEmpty());
        if (c.opened.isEmpty()) {
            EXPECT_EQ(m_applications.launches().size(), launchesBefore);
        } else {
            // Several accepted files make one launch that carries them all, not one launch per
            // file.
            ASSERT_EQ(m_applications.launches().size(), launchesBefore + 1);
            EXPECT_EQ(m_applications.launches().last().urls, c.opened);
            EXPECT_EQ(m_applications.launches().last().applicationPath, c.application);
        }
        drainEvents(); // the delegate reports on a later turn
        EXPECT_FALSE(m_compatible);
    }
}

// A failed launch makes performDrop return false and puts the reason in the log. The drop is
// performed here without validateDrop or dropEntered before it, so performDrop has to work out the
// matching files by itself.
TEST_F(IconDropTest, ApplicationThatCannotBeStartedDoesNotTakeTheDrop)
{
    const QString viewer = QStringLiteral("/apps/viewer.desktop");
    m_catalog.setApplicationsForSuffix(QStringLiteral("pdf"), {viewer});
    m_applications.failNext(QStringLiteral("No such program"));
    LogCapture log;
    AppIconFileDropDelegate target = delegateFor(makeItem(DockItemKind::application, viewer));
    const auto data = fileDrag({file(QStringLiteral("a.pdf"))});
    EXPECT_FALSE(target.performDrop(enter(m_drag, *data)));
    EXPECT_TRUE(log.contains(QStringLiteral("No such program")));
}

TEST_F(IconDropTest, ApplicationItemsTakeOnlyFiles)
{
    AppIconFileDropDelegate target
        = delegateFor(makeItem(DockItemKind::application, QStringLiteral("/a.desktop")));
    const auto text = textDrag(QStringLiteral("hello"));
    EXPECT_FALSE(target.validateDrop(enter(m_drag, *text)));
    // Both ids are new, so the refusal cannot come from the dragged item being the target itself.
    const auto item = itemDrag(m_drag, QUuid::createUuid(), QUuid::createUuid());
    EXPECT_FALSE(target.validateDrop(enter(m_drag, *item)));
}

// The later calls are made even though validateDrop has refused, which shows that each of them
// refuses without relying on the caller to stop.
TEST_F(IconDropTest, OtherKindsRefuseEveryDrop)
{
    const auto files = fileDrag({file(QStringLiteral("x.txt"))});
    for (DockItemKind kind : {DockItemKind::file, DockItemKind::url, DockItemKind::separator,
             DockItemKind::appleScript, DockItemKind::clipping, DockItemKind::unsupported}) {
        m_compatibilityReports.clear();
        // The target is an existing directory, so it is the item's kind that decides and not what
        // lies at its path.
        AppIconFileDropDelegate target = delegateFor(makeItem(kind, m_dir.path()));
        const DropInfo info = enter(m_drag, *files);
        EXPECT_FALSE(target.validateDrop(info)) << int(kind);
        target.dropEntered(info);
        EXPECT_EQ(target.dropUpdated(info), DropProposal::forbidden);
        EXPECT_FALSE(target.performDrop(info));
        drainEvents(); // the delegate reports on a later turn
        EXPECT_FALSE(m_compatible);
        // Reports of false are allowed; a single true, even one withdrawn later, would fail.
        EXPECT_FALSE(m_compatibilityReports.contains(true));
        EXPECT_FALSE(m_dropState->isDragInProgress());
    }
}

// The proposal follows the modifiers held while hovering, but the flag handed on with the item
// follows those held at the drop.
TEST_F(IconDropTest, DockItemsOnAFolderItem)
{
    const DockItem folder = makeItem(DockItemKind::folder, QString());
    struct Case
    {
        const char* name;
        Qt::KeyboardModifiers hover;
        Qt::KeyboardModifiers atDrop;
        DropProposal proposal;
        bool optionHeld;
    };
    // In the third row Alt gives move while hovering, and its release before the drop leaves
    // optionHeld false. In the fourth, Shift pressed just for the drop sets optionHeld although
    // the last proposal was copy, so Shift counts like Option there.
    const Case cases[] = {
        {"plain", Qt::NoModifier, Qt::NoModifier, DropProposal::copy, false},
        {"Option", Qt::AltModifier, Qt::AltModifier, DropProposal::move, true},
        {"Option released before the drop", Qt::AltModifier, Qt::NoModifier, DropProposal::move, false},
        {"Shift at the drop", Qt::NoModifier, Qt::ShiftModifier, DropProposal::copy, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_intoFolder.clear();
        const auto data = itemDrag(m_drag, QUuid::createUuid(), QUuid::createUuid());
        AppIconFileDropDelegate target = delegateFor(folder);
        const DropInfo info = enter(m_drag, *data);
        ASSERT_TRUE(target.validateDrop(info));
        target.dropEntered(info);
        EXPECT_EQ(target.dropUpdated(withModifiers(info, c.hover)), c.proposal);
        // This wait means something in each round because the previous one ended with m_compatible
        // back at false.
        ASSERT_TRUE(waitUntil([this] { return m_compatible; }));
        EXPECT_TRUE(target.performDrop(withModifiers(info, c.atDrop)));
        ASSERT_EQ(m_intoFolder.size(), 1);
        EXPECT_EQ(m_intoFolder.at(0).folder, folder.id);
        EXPECT_EQ(m_intoFolder.at(0).optionHeld, c.optionHeld);
        drainEvents(); // the delegate reports on a later turn
        EXPECT_FALSE(m_compatible);
    }
}

TEST_F(IconDropTest, FolderDraggedOntoItselfIsRefused)
{
    const DockItem folder = makeItem(DockItemKind::folder, QString());
    // The dragged id is the folder's own, which is what sets this drag apart from the accepted
    // ones with fresh ids.
    const auto data = itemDrag(m_drag, folder.id, m_dockID);
    AppIconFileDropDelegate target = delegateFor(folder);
    const DropInfo info = enter(m_drag, *data);
    EXPECT_FALSE(target.validateDrop(info));
    EXPECT_EQ(target.dropUpdated(info), DropProposal::forbidden);
    drainEvents(); // the delegate reports on a later turn
    EXPECT_FALSE(m_compatible);
}

// Entering marks the folder as the target in the shared drop state and leaving clears it, so the
// drag has to enter again before the drop.
TEST_F(IconDropTest, FinderFilesOnAFolderItem)
{
    const DockItem folder = makeItem(DockItemKind::folder, m_dir.path());
    const QUrl a = file(QStringLiteral("a.txt"));
    const auto data = fileDrag({a});
    AppIconFileDropDelegate target = delegateFor(folder);
    DropInfo info = enter(m_drag, *data);

    target.dropEntered(info);
    EXPECT_EQ(m_dropState->targetedFolderItemID(), folder.id);
    EXPECT_EQ(target.dropUpdated(info), DropProposal::copy);
    target.dropExited(info);
    EXPECT_EQ(m_dropState->targetedFolderItemID(), std::nullopt);

    target.dropEntered(info);
    EXPECT_TRUE(target.performDrop(info));
    EXPECT_TRUE(target.performDrop(info)); // reported twice, delivered once
    // The URLs arrive through the event loop after performDrop has returned, so its true means
    // that the drop was accepted, not that it was delivered.
    ASSERT_TRUE(waitUntil([this] { return !m_folderDrops.isEmpty(); }));
    drainEvents(); // a second delivery would be queued by now
    ASSERT_EQ(m_folderDrops.size(), 1);
    EXPECT_EQ(m_folderDrops.at(0).urls, QList<QUrl> {a});
    EXPECT_EQ(m_folderDrops.at(0).folder, folder.id);
}

// Hovering and dropping differ here: the text passes validation and shows copy, but performDrop
// returns false and neither folder route is used.
TEST_F(IconDropTest, TextOnAFolderShowsCopyButAddsNothing)
{
    const DockItem folder = makeItem(DockItemKind::folder, QString());
    beginInternalItemDrag(m_drag.record, QUuid::createUuid(), m_dockID, {}); // left over from an earlier drag
    const auto data = textDrag(QStringLiteral("some words"));
    AppIconFileDropDelegate target = delegateFor(folder);
    const DropInfo info = enter(m_drag, *data);
    ASSERT_TRUE(target.validateDrop(info));
    target.dropEntered(info);
    // The id left from the earlier drag has to be gone by now, or the text could be taken for that
    // dock item and moved into the folder.
    EXPECT_FALSE(m_drag.record.draggedItemID.has_value());
    EXPECT_EQ(target.dropUpdated(info), DropProposal::copy);
    EXPECT_FALSE(target.performDrop(info));
    drainEvents(); // a delivery would be queued by now
    EXPECT_TRUE(m_folderDrops.isEmpty());
    EXPECT_TRUE(m_intoFolder.isEmpty());
}

// Three providers lead to one completion, with the URLs in the order of the providers.
TEST_F(IconDropTest, LoadingSeveralProvidersCompletesOnceAfterTheLast)
{
    const QList<QUrl> urls {
        file(QStringLiteral("1.txt")), file(QStringLiteral("2.txt")), file(QStringLiteral("3.txt"))};
    const auto data = fileDrag(urls);
    const DropInfo info = enter(m_drag, *data);
    ASSERT_EQ(info.providers.size(), 3);
    int calls = 0;
    QList<QUrl> loaded;
    AppIconFileDropDelegate::loadDroppedFileURLs(info.providers, &m_context, [&](const QList<QUrl>& result) {
        ++calls;
        loaded = result;
    });
    EXPECT_EQ(calls, 0) << "the completion comes on a later turn";
    ASSERT_TRUE(waitUntil([&calls] { return calls > 0; }));
    drainEvents(); // the loads answered at once: every completion is queued by now
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(loaded, urls);

    // With no providers there is nothing to wait for: the completion runs before the call returns,
    // so no events are processed before the count is checked. Callers have to cope with both
    // timings.
    int emptyCalls = 0;
    AppIconFileDropDelegate::loadDroppedFileURLs({}, &m_context, [&](const QList<QUrl>& result) {
        ++emptyCalls;
        EXPECT_TRUE(result.isEmpty());
    });
    EXPECT_EQ(emptyCalls, 1);
}

// Script editors are recognised by the application's name, even with a version number after it,
// and documents by suffix or, for an applet, by the script inside it.
TEST_F(IconDropTest, ScriptEditorAndScriptDocumentRules)
{
    EXPECT_TRUE(AppIconFileDropDelegate::isScriptEditorApplication(
        QStringLiteral("/Applications/Script Editor.app")));
    EXPECT_TRUE(
        AppIconFileDropDelegate::isScriptEditorApplication(QStringLiteral("/x/Script Debugger 8.app")));
    EXPECT_FALSE(AppIconFileDropDelegate::isScriptEditorApplication(QStringLiteral("/x/TextEdit.app")));

    // Name and Exec say just "editor", so it is the entry's file name that marks it as a script
    // editor.
    const QString entry = m_dir.filePath(QStringLiteral("org.example.ScriptEditor.desktop"));
    QFile desktop(entry);
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %F\n");
    desktop.close();
    EXPECT_TRUE(AppIconFileDropDelegate::isScriptEditorApplication(entry));

    // The suffix is compared without regard to case, and the file need not exist.
    EXPECT_TRUE(
        AppIconFileDropDelegate::isAppleScriptDocument(QUrl::fromLocalFile(QStringLiteral("/a/B.SCPT"))));
    EXPECT_TRUE(
        AppIconFileDropDelegate::isAppleScriptDocument(QUrl::fromLocalFile(QStringLiteral("/a/b.scptd"))));
    EXPECT_TRUE(AppIconFileDropDelegate::isAppleScriptDocument(applet(QStringLiteral("Tool.app"))));
    // Nothing was created at this path, so the ".app" ending alone does not make an applet;
    // Tool.app above passes because it holds main.scpt.
    EXPECT_FALSE(AppIconFileDropDelegate::isAppleScriptDocument(
        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("Empty.app")))));
    EXPECT_FALSE(
        AppIconFileDropDelegate::isAppleScriptDocument(QUrl::fromLocalFile(QStringLiteral("/a/b.txt"))));
}

} // namespace

} // namespace lumarel

/*
 * Sends hand-built Qt drag events to a widget and checks which drop-target calls the router makes
 * of them, in which order, and what it answers to the event. DropStrip turns the pointer position
 * into a target key, the router asks the fixture's factory for a delegate for that key, and
 * RecordingDelegate writes its calls to the log shared through RouterTest. A test sets the
 * behaviour of its targets, sends an enter, then moves, a leave or a drop, and empties the log
 * between steps so that an expectation covers one step. The last test puts the real folder and
 * slot delegates behind the same strip.
 */
#include "dockview/DropTargetRouter.h"
#include "dockview/AppIconFileDropDelegate.h"
#include "dockview/DockContentState.h"
#include "dockview/InsertionSlotDropDelegate.h"

#include "DropTestSupport.h"
#include "dockview/FakeApplicationCatalog.h"
#include "support/EventLoop.h"
#include "support/FakeApplications.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using namespace lumarel::testing;

// A strip of three targets, each 100 wide: the slot before the item, the item's icon, the end slot.
class DropStrip final : public QWidget
{
public:
    // The router keeps no geometry of its own: it is given keyAt() through a lambda that captures
    // this. m_itemID is declared before m_router, so the id that keyAt() reads is set by the time
    // the router is built.
    DropStrip(DragPasteboard& pasteboard, DropTargetRouter::DelegateFactory factory, QUuid itemID)
        : m_itemID(itemID)
        , m_router(
              pasteboard, [this](const QPointF& p) { return keyAt(p); }, std::move(factory))
    {
        // Qt passes drag events on to a widget only if it accepts drops, so without this line the
        // handlers below would not be reached.
        setAcceptDrops(true);
        resize(300, 100);
    }

    // Ranges are half open: x = 99 is the slot before the item, x = 100 the item, x = 200 the end
    // slot. The end slot is a slot key without an id; from x = 300 on the key is a default one.
    DropTargetKey keyAt(const QPointF& p) const
    {
        if (p.x() < 100)
            return {DropTargetKey::Kind::slot, m_itemID};
        if (p.x() < 200)
            return {DropTargetKey::Kind::item, m_itemID};
        if (p.x() < 300)
            return {DropTargetKey::Kind::slot, std::nullopt};
        return {};
    }
    DropTargetRouter& router() { return m_router; }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { m_router.dragEnterEvent(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { m_router.dragMoveEvent(e); }
    void dragLeaveEvent(QDragLeaveEvent* e) override { m_router.dragLeaveEvent(e); }
    void dropEvent(QDropEvent* e) override { m_router.dropEvent(e); }

private:
    QUuid m_itemID;
    DropTargetRouter m_router;
};

// Writes every call it gets to a shared log, as "<target>:<call>".
class RecordingDelegate final : public DropDelegate
{
public:
    // The log is borrowed, not owned. It has to outlive the delegate, which holds in these tests
    // because it belongs to the fixture and the strips are locals of the test bodies.
    RecordingDelegate(QString name, QStringList* log, bool accepts, DropProposal proposal, bool takes)
        : m_name(std::move(name))
        , m_log(log)
        , m_accepts(accepts)
        , m_proposal(proposal)
        , m_takes(takes)
    { }
    // The call is logged before the answer is given, so a refusal shows up in the log too.
    bool validateDrop(const DropInfo&) override
    {
        note(QStringLiteral("validate"));
        return m_accepts;
    }
    void dropEntered(const DropInfo&) override { note(QStringLiteral("entered")); }
    // The proposal is fixed at construction and ignores the modifiers, so a changed drop action in
    // a test comes from the target and not from a key held down.
    DropProposal dropUpdated(const DropInfo&) override
    {
        note(QStringLiteral("updated"));
        return m_proposal;
    }
    void dropExited(const DropInfo&) override { note(QStringLiteral("exited")); }
    bool performDrop(const DropInfo& info) override
    {
        note(QStringLiteral("perform"));
        // A drop leaves two entries, for example "end:perform" and "end:plain". The second shows
        // which modifiers reached the delegate with the drop itself.
        m_log->append(m_name
            + (isOptionHeldAtDrop(info.modifiers) ? QStringLiteral(":option") : QStringLiteral(":plain")));
        return m_takes;
    }

private:
    void note(const QString& call) { m_log->append(m_name + QLatin1Char(':') + call); }
    QString m_name;
    QStringList* m_log;
    bool m_accepts;
    DropProposal m_proposal;
    bool m_takes;
};

// The defaults describe a willing target: it accepts, proposes a copy and takes the drop. Tests
// fill it by position, in the order accepts, proposal, takes.
struct TargetBehaviour
{
    bool accepts = true;
    DropProposal proposal = DropProposal::copy;
    bool takes = true;
};

class RouterTest : public ::testing::Test
{
protected:
    // The factory looks the behaviour up when the router asks for a delegate, so a test must fill
    // m_behaviour before the pointer first reaches that target.
    std::unique_ptr<DropStrip> makeStrip()
    {
        return std::make_unique<DropStrip>(
            m_drag.pasteboard,
            [this](const DropTargetKey& key) -> std::unique_ptr<DropDelegate> {
                // Both slots have the same kind and differ in the id: with an id the name is
                // "slot", without one it is "end".
                const QString name = key.kind == DropTargetKey::Kind::item ? QStringLiteral("item")
                    : key.id                                               ? QStringLiteral("slot")
                                                                           : QStringLiteral("end");
                // A name the test did not set gives a default TargetBehaviour, the willing target.
                const TargetBehaviour b = m_behaviour.value(name);
                return std::make_unique<RecordingDelegate>(name, &m_log, b.accepts, b.proposal, b.takes);
            },
            m_itemID);
    }

    // Sends the event and answers whether it was accepted, with which action.
    template <typename Event> std::pair<bool, Qt::DropAction> send(QWidget& widget, Event& event)
    {
        // The event is delivered synchronously, so what is read from it next is already the
        // router's answer.
        QCoreApplication::sendEvent(&widget, &event);
        return {event.isAccepted(), event.dropAction()};
    }

    // Hands out the entries and leaves the log empty, so the next expectation sees just what came
    // after. Calling it without using the result discards the calls made so far.
    QStringList takeLog() { return std::exchange(m_log, {}); }

    DragState m_drag;
    // The slot before the item and the item itself carry this same id, so the router has to tell
    // them apart by the kind of the key.
    QUuid m_itemID = QUuid::createUuid();
    QHash<QString, TargetBehaviour> m_behaviour;
    QStringList m_log;
};

const Qt::DropActions copyOrMove = Qt::CopyAction | Qt::MoveAction;

TEST_F(RouterTest, TargetsAreEnteredUpdatedAndLeftAsThePointerMoves)
{
    m_behaviour.insert(QStringLiteral("item"), {true, DropProposal::move, true});
    auto strip = makeStrip();
    const auto data = textDrag(QStringLiteral("hello"));

    // x = 50 lies in the first slot. The enter alone already runs validate, entered and updated,
    // so the target can answer before the pointer moves.
    QDragEnterEvent enter(QPoint(50, 50), copyOrMove, data.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(send(*strip, enter).first);
    EXPECT_EQ(takeLog(), (QStringList {"slot:validate", "slot:entered", "slot:updated"}));

    // x = 60 has the same key as x = 50: the target is neither validated nor entered again, just
    // updated.
    QDragMoveEvent stay(QPoint(60, 50), copyOrMove, data.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(send(*strip, stay), std::make_pair(true, Qt::CopyAction));
    EXPECT_EQ(takeLog(), QStringList {"slot:updated"});

    // x = 150 is the item. The old target is left before the new one is validated, so the two are
    // not entered at the same time. The action turns to move because the item was set up to
    // propose it.
    QDragMoveEvent over(QPoint(150, 50), copyOrMove, data.get(), Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(send(*strip, over), std::make_pair(true, Qt::MoveAction));
    EXPECT_EQ(takeLog(), (QStringList {"slot:exited", "item:validate", "item:entered", "item:updated"}));

    QDragLeaveEvent leave;
    // A leave event carries no drop action, so it cannot go through send().
    QCoreApplication::sendEvent(strip.get(), &leave);
    EXPECT_EQ(takeLog(), QStringList {"item:exited"});
    EXPECT_EQ(strip->router().currentTarget().kind, DropTargetKey::Kind::none);
}

TEST_F(RouterTest, DropPerformsOnTheTargetUnderThePointerWithTheModifiersOfTheDrop)
{
    struct Case
    {
        const char* name;
        // What the end slot does in this row; the drag stays over that target throughout.
        TargetBehaviour end;
        Qt::DropActions offered;
        Qt::KeyboardModifiers atDrop;
        QStringList log; // from the drop on
        bool accepted;
        // Set on the drop event before it is sent, and compared afterwards if the drop was
        // accepted.
        Qt::DropAction action;
    };
    // The rows differ in what the delegate is asked at the drop. A normal drop reaches perform,
    // also when the delegate then declines it; a move-only source facing a copy proposal causes no
    // call at all; a forbidden proposal is asked for once more and perform is not reached.
    const Case cases[] = {
        {"taken as copy", {true, DropProposal::copy, true}, copyOrMove, Qt::NoModifier,
            {"end:perform", "end:plain"}, true, Qt::CopyAction},
        {"taken as move with Shift", {true, DropProposal::move, true}, copyOrMove, Qt::ShiftModifier,
            {"end:perform", "end:option"}, true, Qt::MoveAction},
        {"not taken", {true, DropProposal::copy, false}, copyOrMove, Qt::NoModifier,
            {"end:perform", "end:plain"}, false, Qt::CopyAction},
        // A file manager that offers only a move: copying is all we propose, so the drop is refused
        // rather than letting it delete the files.
        {"move-only source", {true, DropProposal::copy, true}, Qt::MoveAction, Qt::NoModifier, {}, false,
            Qt::MoveAction},
        {"forbidden", {true, DropProposal::forbidden, true}, copyOrMove, Qt::NoModifier, {"end:updated"},
            false, Qt::CopyAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_behaviour.insert(QStringLiteral("end"), c.end);
        // A new strip per row brings a new router, so no target is carried over from the row
        // before.
        auto strip = makeStrip();
        const auto data = fileDrag({QUrl::fromLocalFile(QStringLiteral("/tmp/x.txt"))});
        QDragEnterEvent enter(QPoint(250, 50), c.offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        send(*strip, enter);
        QDragMoveEvent move(QPoint(260, 50), c.offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        const bool moveAccepted = send(*strip, move).first;
        // The hover has to announce what the drop will do. With only a move offered, a copy
        // proposal gives false; with both actions offered, the answer is false just for the
        // forbidden row.
        EXPECT_EQ(
            moveAccepted, c.offered.testFlag(Qt::CopyAction) && c.end.proposal != DropProposal::forbidden);
        // Drops the calls of the enter and the move, since the expected log of a row starts at the
        // drop.
        takeLog();

        // The modifiers differ from those of the hover, which had none, so the "option" entry of
        // the Shift row can come only from this event.
        QDropEvent drop(QPointF(260, 50), c.offered, data.get(), Qt::LeftButton, c.atDrop);
        drop.setDropAction(c.action);
        const auto [accepted, action] = send(*strip, drop);
        QStringList log = takeLog();
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(accepted, c.accepted);
        // For a refused drop the action is input only; its value afterwards is left open.
        if (c.accepted) {
            EXPECT_EQ(action, c.action);
        }
        // Holds for refused drops as well: the drag is over either way, and a target kept here
        // would leak into the next drag.
        EXPECT_EQ(strip->router().currentTarget().kind, DropTargetKey::Kind::none);
    }
}

TEST_F(RouterTest, RefusingTargetIsNeverEnteredNorLeft)
{
    // Only the item refuses; the slots keep the default behaviour.
    m_behaviour.insert(QStringLiteral("item"), {false, DropProposal::copy, true});
    auto strip = makeStrip();
    const auto data = textDrag(QStringLiteral("x"));
    QDragEnterEvent enter(QPoint(150, 50), copyOrMove, data.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(send(*strip, enter).first) << "the enter is taken so that moves keep coming";
    EXPECT_EQ(takeLog(), QStringList {"item:validate"});
    QDragMoveEvent still(QPoint(160, 50), copyOrMove, data.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(send(*strip, still).first);
    // The refusal is remembered while the pointer stays on the target: x = 160 has the same key as
    // x = 150, so validate is not asked again.
    EXPECT_TRUE(takeLog().isEmpty());
    QDragMoveEvent away(QPoint(50, 50), copyOrMove, data.get(), Qt::LeftButton, Qt::NoModifier);
    send(*strip, away);
    // The log begins with the slot's validate. A router that treated the refusing item as entered
    // would put "item:exited" in front.
    EXPECT_EQ(takeLog(), (QStringList {"slot:validate", "slot:entered", "slot:updated"}));
}

TEST_F(RouterTest, DragOfUnknownDataIsIgnoredAtTheEnter)
{
    auto strip = makeStrip();
    const auto data = imageOnlyDrag();
    QDragEnterEvent enter(QPoint(50, 50), copyOrMove, data.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(send(*strip, enter).first);
    // Not even validate is logged: the router turns the drag away by its data, before a target is
    // asked.
    EXPECT_TRUE(takeLog().isEmpty());
}

TEST_F(RouterTest, CancelLeavesTheCurrentTarget)
{
    auto strip = makeStrip();
    const auto data = textDrag(QStringLiteral("x"));
    QDragEnterEvent enter(QPoint(50, 50), copyOrMove, data.get(), Qt::LeftButton, Qt::NoModifier);
    send(*strip, enter);
    takeLog();
    strip->router().cancel();
    EXPECT_EQ(takeLog(), QStringList {"slot:exited"});
    // A second cancel finds no current target, so the delegate is not told twice that it was left.
    strip->router().cancel();
    EXPECT_TRUE(takeLog().isEmpty());
}

// The real targets of a Mini-Dock behind the router: a Finder file drag passes over a folder item
// and is released over a slot.
TEST_F(RouterTest, FileDragLeavingAFolderForASlotDropsAtTheSlot)
{
    SilentMouseUpMonitors monitors;
    // The callbacks below capture these two lists by reference, so the lists are declared first
    // and outlive the drop state.
    QList<std::pair<QList<QUrl>, std::optional<QUuid>>> slotDrops;
    QList<QUuid> folderDrops;
    auto dropState = std::make_shared<DockExternalDropState>(
        [&](const QList<QUrl>& urls, const std::optional<QUuid>& before) {
            slotDrops.append({urls, before});
        },
        [&](const QList<QUrl>&, const QUuid& folder) { folderDrops.append(folder); }, monitors, m_drag);
    DockItem folder;
    // The folder takes the id the strip puts in its item key, so the area from x = 100 to 199
    // stands for this folder.
    folder.id = m_itemID;
    folder.kind = DockItemKind::folder;
    LumarelConfig config;
    config.items = {folder};
    DockContentState state(config, dropState);
    QObject context;
    FakeApplications applications;
    FakeApplicationCatalog catalog;
    bool compatible = false;

    DropStrip strip(
        m_drag.pasteboard,
        [&](const DropTargetKey& key) -> std::unique_ptr<DropDelegate> {
            if (key.kind == DropTargetKey::Kind::item)
                return std::make_unique<AppIconFileDropDelegate>(m_drag, folder, QUuid(),
                    BoolBinding {[&] { return compatible; }, [&](bool c) { compatible = c; }}, nullptr,
                    nullptr, dropState.get(), &context, &applications, &catalog);
            // The last argument, the callback for provider drops, stays null: the files of this
            // test are delivered through dropState.
            return std::make_unique<InsertionSlotDropDelegate>(m_drag, internalDragTypeIdentifier, key.id,
                state.slotHoverIndex(key.id), &state, dropState.get(), nullptr);
        },
        m_itemID);

    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/moved.txt"));
    const auto data = fileDrag({file});
    QDragEnterEvent enter(QPoint(150, 50), copyOrMove, data.get(), Qt::LeftButton, Qt::NoModifier);
    send(strip, enter);
    EXPECT_EQ(dropState->targetedFolderItemID(), m_itemID);
    // The folder's verdict on the file comes in a later turn of the event loop. Waiting for true
    // here gives the final check its meaning: false at the end then shows that leaving reset it.
    ASSERT_TRUE(waitUntil([&] { return compatible; }));

    QDragMoveEvent toSlot(QPoint(250, 50), copyOrMove, data.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(send(strip, toSlot), std::make_pair(true, Qt::CopyAction));
    // Leaving the folder must withdraw it as the target. If it stayed, the release over the slot
    // could still put the file into the folder.
    EXPECT_EQ(dropState->targetedFolderItemID(), std::nullopt);
    EXPECT_TRUE(dropState->isActive());
    // No id means the slot after the last item, which is where x = 250 lies.
    EXPECT_TRUE(state.isActiveSlot(std::nullopt));

    QDropEvent drop(QPointF(250, 50), copyOrMove, data.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(send(strip, drop).first);
    // The drop is accepted at once but its files are delivered later, so the list has to be waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return !slotDrops.isEmpty(); }));
    EXPECT_EQ(slotDrops.at(0).first, QList<QUrl> {file});
    EXPECT_EQ(slotDrops.at(0).second, std::nullopt);
    EXPECT_TRUE(folderDrops.isEmpty());
    EXPECT_FALSE(state.showInsertionIndicator());
    drainEvents(); // the delegate reports on a later turn
    EXPECT_FALSE(compatible);
}

} // namespace

} // namespace lumarel

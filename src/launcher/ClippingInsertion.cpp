/*
 * Inserts text directly when it can, and otherwise borrows the clipboard for one paste.
 * insertClipping saves the old content, writes the clipping in an object that reports reads, sends
 * the keystroke and sets two timers. The timers and the read report share one PendingRestore, and
 * whichever is entitled to act first puts the old content back. A count of clipboard changes shows
 * whether something else wrote in between. Without a clipboard, insertion does nothing.
 */
#include "launcher/ClippingInsertion.h"

#include "platform/AlertPresenter.h"
#include "platform/TextInsertion.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace lumarel {

namespace {

// Clipboard content that tells when it is read: by a paste target through the window system, or
// in-process.
class ReadWatchedMimeData : public QMimeData
{
public:
    explicit ReadWatchedMimeData(std::function<void()> onRead)
        : m_onRead(std::move(onRead))
    { }

protected:
    // Called whenever a format's bytes are fetched. The report goes out before the data is handed
    // over, so the callback must not replace the clipboard itself.
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (m_onRead)
            m_onRead();
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::function<void()> m_onRead;
};

} // namespace

// State of one paste, kept alive by its timers. The restore needs the keystroke sent first, then
// both read and due, or the time limit alone; done makes it happen once.
struct ClippingInserter::PendingRestore
{
    quint64 expectedChangeCount = 0;
    ClipboardSnapshot snapshot;
    bool keystrokeSent = false;
    bool read = false;
    bool due = false;
    bool done = false;
};

ClippingInserter::ClippingInserter(
    TextInsertion& textInsertion, QClipboard* clipboard, AlertPresenter& alerts, QObject* parent)
    : QObject(parent)
    , m_textInsertion(textInsertion)
    , m_clipboard(clipboard)
    , m_alerts(alerts)
{
    if (m_clipboard)
        connect(m_clipboard, &QClipboard::dataChanged, this, [this] { ++m_changeCount; });
}

ClippingInserter::ClipboardSnapshot ClippingInserter::takeSnapshot() const
{
    ClipboardSnapshot snapshot;
    const QMimeData* data = m_clipboard ? m_clipboard->mimeData() : nullptr;
    if (!data)
        return snapshot;
    // The bytes are copied because the clipboard owns its content object and drops it when new
    // content is set.
    for (const QString& format : data->formats())
        snapshot.append({format, data->data(format)});
    return snapshot;
}

void ClippingInserter::insertClipping(const QString& text)
{
    if (text.isEmpty() || !m_clipboard)
        return;
    if (m_textInsertion.insertTextViaAccessibility(text))
        return;

    auto pending = std::make_shared<PendingRestore>();
    pending->snapshot = takeSnapshot();
    const QPointer<ClippingInserter> self(this);
    // Holds the state weakly: the clipboard may keep this object long after the paste is settled,
    // and the old content should not stay in memory with it.
    auto* data = new ReadWatchedMimeData([self, weak = std::weak_ptr<PendingRestore>(pending)] {
        const std::shared_ptr<PendingRestore> restore = weak.lock();
        if (!restore || restore->read || !restore->keystrokeSent || !self)
            return;
        // Clipboard managers and watchers read every new content at once: only a read the paste can
        // have caused counts.
        if (!self->m_textInsertion.readMayBeThePaste())
            return;
        restore->read = true;
        // Not from inside the read: the clipboard is still handing this content out.
        if (restore->due)
            QTimer::singleShot(0, self, [self, restore] { self->restoreOnce(restore); });
    });
    data->setText(text);
    m_clipboard->setMimeData(data);
    // Our own write is counted before the paste, so only a later write stops the restore.
    pending->expectedChangeCount = m_changeCount;

    // Set before the keystroke is posted so that a fast read counts, while reads caused by the
    // write above are ignored.
    pending->keystrokeSent = true;
    // No timer is started on failure, so the clipping stays on the clipboard for the user to paste
    // by hand.
    if (!m_textInsertion.canSynthesizeKeys() || !m_textInsertion.postPasteKeystroke()) {
        showAccessibilityPermissionAlert();
        return;
    }
    // A read at 200 ms is restored at 500 ms, one at 1200 ms right after it, and without any read
    // the limit restores at 10000 ms.
    QTimer::singleShot(restoreDelayMs, this, [this, pending] {
        pending->due = true;
        if (pending->read)
            restoreOnce(pending);
    });
    QTimer::singleShot(restoreLimitMs, this, [this, pending] { restoreOnce(pending); });
}

void ClippingInserter::restoreOnce(const std::shared_ptr<PendingRestore>& pending)
{
    if (pending->done)
        return;
    pending->done = true;
    restoreClipboardIfUnchanged(pending->expectedChangeCount, pending->snapshot);
}

void ClippingInserter::restoreClipboardIfUnchanged(
    quint64 expectedChangeCount, const ClipboardSnapshot& snapshot)
{
    // If the count was 7 after our write and another program copies something, it becomes 8 and
    // the old content is given up.
    if (!m_clipboard || m_changeCount != expectedChangeCount)
        return;
    if (snapshot.isEmpty()) {
        m_clipboard->clear();
        return;
    }
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : snapshot)
        data->setData(format, bytes);
    m_clipboard->setMimeData(data);
}

void ClippingInserter::showAccessibilityPermissionAlert()
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = tr("Accessibility Permission Required");
    alert.informativeText
        = tr("The clipping is on the Clipboard. Allow Lumarel in System Settings > Privacy & "
             "Security > Accessibility so future clicks can insert clippings at the cursor.");
    // The settings button only where this desktop has settings to open.
    const bool canOpen = m_textInsertion.canOpenAccessibilitySettings();
    alert.buttons
        = canOpen ? QStringList {tr("Open Accessibility Settings"), tr("OK")} : QStringList {tr("OK")};
    // Answer 0 is the settings button only when that button was added; otherwise it is OK.
    presentFor(this, m_alerts, alert, [this, canOpen](int answer) {
        if (answer == 0 && canOpen)
            m_textInsertion.openAccessibilitySettings();
    });
}

} // namespace lumarel

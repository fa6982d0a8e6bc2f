#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QClipboard;
class QMimeData;

namespace lumarel {

class AlertPresenter;
class TextInsertion;

// Puts a clipping's text at the cursor of the focused application: written directly where the
// accessibility layer takes it, else pasted from the clipboard with a synthesized Ctrl+V, and the
// clipboard put back half a second later unless something else wrote it meanwhile. A paste target that
// has not read the clipping by then gets until its read (at most `restoreLimitMs`): putting the old
// content back first would paste that instead. Reads that the paste cannot have caused (a clipboard
// watcher's) do not count. Main thread only.
class ClippingInserter : public QObject
{
    Q_OBJECT
public:
    static constexpr int restoreDelayMs = 500;
    static constexpr int restoreLimitMs = 10000;

    // Every format the clipboard held, in order.
    using ClipboardSnapshot = QList<QPair<QString, QByteArray>>;

    ClippingInserter(TextInsertion& textInsertion, QClipboard* clipboard, AlertPresenter& alerts,
        QObject* parent = nullptr);

    void insertClipping(const QString& text);

    ClipboardSnapshot takeSnapshot() const;
    // Puts the snapshot back when the clipboard has not changed since `expectedChangeCount`; an empty
    // snapshot leaves the clipboard empty.
    void restoreClipboardIfUnchanged(quint64 expectedChangeCount, const ClipboardSnapshot& snapshot);
    // Stands in for the pasteboard's change count: every change of the clipboard seen so far.
    quint64 changeCount() const { return m_changeCount; }

    // "Accessibility Permission Required": the text stays on the clipboard.
    void showAccessibilityPermissionAlert();

private:
    struct PendingRestore;
    void restoreOnce(const std::shared_ptr<PendingRestore>& pending);

    TextInsertion& m_textInsertion;
    QClipboard* m_clipboard;
    AlertPresenter& m_alerts;
    quint64 m_changeCount = 0;
};

} // namespace lumarel

#include "launcher/ClippingInsertion.h"

#include "platform/AlertPresenter.h"
#include "platform/TextInsertion.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QMimeData>
#include <QTimer>

namespace lumarel {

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

    const ClipboardSnapshot snapshot = takeSnapshot();
    m_clipboard->setText(text);
    // Our own write is counted before the paste, so only a later write stops the restore.
    const quint64 expected = m_changeCount;

    if (!m_textInsertion.canSynthesizeKeys() || !m_textInsertion.postPasteKeystroke()) {
        showAccessibilityPermissionAlert();
        return;
    }
    QTimer::singleShot(restoreDelayMs, this,
        [this, expected, snapshot] { restoreClipboardIfUnchanged(expected, snapshot); });
}

void ClippingInserter::restoreClipboardIfUnchanged(
    quint64 expectedChangeCount, const ClipboardSnapshot& snapshot)
{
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
    if (m_alerts.runModal(alert) == 0 && canOpen)
        m_textInsertion.openAccessibilitySettings();
}

} // namespace lumarel

/*
 * Shows one script run in a window: its state, its output and buttons to copy, cancel or close.
 * The window holds the session and redraws from it on its signals. Output changes go through a
 * single-shot timer that gathers bursts into one redraw, while a state change redraws both output
 * and state at once. Cancel only asks the session to stop; the buttons change when the session
 * reports its new state.
 */
#include "shell/ShellScriptRunWindow.h"

#include "launcher/SymbolImages.h"
#include "platform/ShownText.h"
#include "shell/ShellOutputView.h"
#include "shell/ShellScriptLiveSession.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumarel {

namespace {

struct StateLook
{
    QString symbol;
    QColor color;
};

StateLook lookFor(const ShellScriptRunSession::State& state, const QPalette& palette)
{
    using Phase = ShellScriptRunSession::State::Phase;
    switch (state.phase) {
    case Phase::running:
        return {QStringLiteral("terminal"), palette.color(QPalette::Highlight)};
    case Phase::succeeded:
        return {QStringLiteral("checkmark.circle.fill"), QColor(0x28, 0xa7, 0x45)};
    case Phase::failed:
        return {QStringLiteral("xmark.octagon.fill"), QColor(0xd7, 0x30, 0x2c)};
    case Phase::cancelled:
        return {QStringLiteral("stop.circle.fill"), QColor(0xf0, 0x8c, 0x00)};
    }
    // Reached only for a value outside the enum, which gets no symbol and an invalid colour.
    return {};
}

QIcon symbolIcon(const QString& name, const QColor& color)
{
    // Drawn at twice the pixel density whatever the screen, whereas the state icon uses the
    // window's own ratio.
    return QIcon(SymbolImages::pixmap(name, QSizeF(16, 16), color, 2));
}

} // namespace

// The session must not be null, as the constructor reads it straight away.
ShellScriptRunWindow::ShellScriptRunWindow(std::shared_ptr<ShellScriptLiveSession> session, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_session(std::move(session))
{
    setWindowTitle(shownText(m_session->title()));
    setMinimumSize(640, 420);
    resize(760, 520);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setContentsMargins(16, 16, 16, 16);

    auto* header = new QHBoxLayout;
    m_iconLabel = new QLabel(this);
    header->addWidget(m_iconLabel);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto* titleLabel = new QLabel(m_session->title(), this);
    QFont headline = titleLabel->font();
    headline.setBold(true);
    titleLabel->setFont(headline);
    // Without this QLabel guesses the format, and a title that looks like HTML would be drawn as
    // markup.
    titleLabel->setTextFormat(Qt::PlainText);
    auto* commandLabel = new QLabel(m_session->commandDescription(), this);
    commandLabel->setTextFormat(Qt::PlainText);
    QFont caption = commandLabel->font();
    // A 10 point font becomes 8.5 points.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    commandLabel->setFont(caption);
    commandLabel->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(titleLabel);
    titles->addWidget(commandLabel);
    header->addLayout(titles);
    header->addStretch(1);
    m_statusLabel = new QLabel(this);
    m_statusLabel->setFont(caption);
    header->addWidget(m_statusLabel);
    layout->addLayout(header);

    m_droppedLabel = new QLabel(this);
    m_droppedLabel->setFont(caption);
    m_droppedLabel->setForegroundRole(QPalette::PlaceholderText);
    m_droppedLabel->hide();
    layout->addWidget(m_droppedLabel);

    m_outputView = new ShellOutputView(this);
    // The view is given the session's own buffer, so the session must live as long as the view
    // reads it; m_session holds it for that.
    m_outputView->setBuffer(&m_session->outputBuffer());
    m_outputView->setAccessibleName(tr("Output"));
    layout->addWidget(m_outputView, 1);

    auto* buttons = new QHBoxLayout;
    m_copyButton = new QPushButton(tr("Copy Output"), this);
    m_copyButton->setIcon(symbolIcon(QStringLiteral("doc.on.doc"), palette().color(QPalette::ButtonText)));
    buttons->addWidget(m_copyButton);
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setDefault(true);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    layout->addLayout(buttons);

    connect(m_copyButton, &QPushButton::clicked, this, [this] {
        // The whole output collected so far; never a placeholder.
        if (QClipboard* clipboard = QApplication::clipboard())
            clipboard->setText(m_session->output());
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_session->cancel(); });
    connect(m_okButton, &QPushButton::clicked, this, &QWidget::close);

    m_redrawTimer.setSingleShot(true);
    m_redrawTimer.setInterval(redrawInterval);
    connect(&m_redrawTimer, &QTimer::timeout, this, &ShellScriptRunWindow::refreshOutput);
    connect(m_session.get(), &ShellScriptLiveSession::outputChanged, this,
        &ShellScriptRunWindow::scheduleOutputRefresh);
    // The session reports its last output just before its final state. Redrawing both here shows
    // them together rather than leaving the output to the timer.
    connect(m_session.get(), &ShellScriptLiveSession::stateChanged, this, [this] {
        refreshOutput();
        refreshState();
    });
    // The run may have printed or even ended before the window opened, and those signals do not
    // come again.
    refreshOutput();
    refreshState();
}

ShellScriptRunWindow::~ShellScriptRunWindow() = default;

void ShellScriptRunWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // A close that was refused leaves the window open, so it is not reported.
    if (event->isAccepted())
        Q_EMIT closed();
}

void ShellScriptRunWindow::scheduleOutputRefresh()
{
    // A running timer is not restarted, or steady output would keep pushing the redraw back. As it
    // is, ten changes within one interval give one redraw.
    if (!m_redrawTimer.isActive())
        m_redrawTimer.start();
}

void ShellScriptRunWindow::refreshNow()
{
    m_redrawTimer.stop();
    refreshOutput();
    refreshState();
}

void ShellScriptRunWindow::refreshOutput()
{
    // This redraw covers a pending one, so the timer need not fire.
    m_redrawTimer.stop();
    const ShellOutputBuffer& buffer = m_session->outputBuffer();
    // The view reads the run's buffer itself and decodes only the lines in sight.
    m_outputView->refresh();
    const bool dropped = buffer.droppedBytes() > 0;
    m_droppedLabel->setVisible(dropped);
    if (dropped)
        m_droppedLabel->setText(ShellOutputBuffer::droppedLine(buffer.droppedBytes()));
    m_copyButton->setEnabled(!buffer.isEmpty());
}

void ShellScriptRunWindow::refreshState()
{
    const ShellScriptRunSession::State state = m_session->state();
    const StateLook look = lookFor(state, palette());
    m_iconLabel->setPixmap(
        SymbolImages::pixmap(look.symbol, QSizeF(22, 22), look.color, devicePixelRatioF()));
    m_statusLabel->setText(m_session->statusText());
    QPalette statusPalette = m_statusLabel->palette();
    statusPalette.setColor(QPalette::WindowText, look.color);
    m_statusLabel->setPalette(statusPalette);
    // A cancelling run still counts as running. Right after the request, Cancel stays visible but
    // disabled and OK stays hidden; once the state is cancelled, Cancel goes and OK appears.
    const bool running = m_session->isRunning();
    m_cancelButton->setVisible(running);
    // Cancelled shows once the run's processes are gone; until then there is nothing more to ask.
    m_cancelButton->setEnabled(!m_session->isCancelling());
    m_okButton->setVisible(!running);
    m_outputView->setPlaceholderText(running ? tr("Waiting for output...") : tr("No output."));
}

QString ShellScriptRunWindow::shownOutput() const
{
    return m_outputView->text();
}

QString ShellScriptRunWindow::placeholderText() const
{
    return m_outputView->placeholderText();
}

QString ShellScriptRunWindow::statusText() const
{
    return m_statusLabel->text();
}

QString ShellScriptRunWindow::droppedText() const
{
    // isVisible() is also false while the window itself is not shown, so the text is then empty
    // even if bytes were dropped.
    return m_droppedLabel->isVisible() ? m_droppedLabel->text() : QString();
}

} // namespace lumarel

#include "applescript/ScriptCollectionWindowController.h"

#include "model/ActiveDocks.h"
#include "vantrel/ScriptCollectionExecutionReport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ScriptCollectionWindowController", text);
}

constexpr int windowWidth = 560;

QLabel* headline(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QPlainTextEdit* monospacedText(const QString& text, QWidget* parent)
{
    auto* view = new QPlainTextEdit(text, parent);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return view;
}

QPushButton* button(const QString& title, const QString& iconName, QWidget* parent)
{
    auto* control = new QPushButton(title, parent);
    if (!iconName.isEmpty())
        control->setIcon(QIcon::fromTheme(iconName));
    return control;
}

// Return and Enter press `button` while `view` shows: the window is no dialog, so a default button
// alone would not take them.
void pressOnReturn(QPushButton* button, QWidget* view)
{
    button->setDefault(true);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), view);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
}

// A view: a vertical stack with 20 points of padding, 560 wide, of the given height.
QWidget* stack(int spacing, int height, QVBoxLayout*& layout)
{
    auto* view = new QWidget;
    view->setFixedSize(windowWidth, height);
    layout = new QVBoxLayout(view);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(spacing);
    return view;
}

} // namespace

void ScriptCollectionActionChannel::resume(Action action)
{
    if (m_action)
        return;
    m_action = action;
    if (!m_waiter)
        return;
    // Resumed from the event loop, not from inside the button or window event that answered.
    const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
    QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
}

ScriptCollectionWindowController::ScriptCollectionWindowController()
    : QWidget(nullptr,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(productDisplayName() + tr(" Script Collection"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    resize(windowWidth, 360);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

ScriptCollectionWindowController::~ScriptCollectionWindowController()
{
    // A run never waits on a window that is gone.
    if (m_actionContinuation)
        std::exchange(m_actionContinuation, nullptr)->resume(Action::quit);
}

void ScriptCollectionWindowController::showContent(QWidget* content)
{
    if (m_content) {
        m_content->hide();
        // Deleted later: the previous view may be the one whose button led here.
        m_content->deleteLater();
    }
    m_content = content;
    content->setParent(this);
    layout()->addWidget(content);
    content->show();
    show();
    raise();
    activateWindow();
}

void ScriptCollectionWindowController::showStatus(
    const QString& title, const QString& detail, std::function<void()> onCancel)
{
    QVBoxLayout* layout = nullptr;
    QWidget* view = stack(18, 220, layout);
    view->setObjectName(QStringLiteral("statusView"));
    layout->addWidget(headline(title, view));
    auto* detailLabel = new QLabel(detail, view);
    detailLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    detailLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detailLabel->setWordWrap(true);
    layout->addWidget(detailLabel);
    layout->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    if (onCancel) {
        QPushButton* cancel = button(tr("Cancel Current Script"), QStringLiteral("process-stop"), view);
        QObject::connect(cancel, &QPushButton::clicked, view, [onCancel] { onCancel(); });
        row->addWidget(cancel);
    }
    layout->addLayout(row);
    showContent(view);
}

void ScriptCollectionWindowController::showFailure(const QString& message, std::function<void()> onClose)
{
    QVBoxLayout* layout = nullptr;
    QWidget* view = stack(16, 300, layout);
    view->setObjectName(QStringLiteral("failureView"));
    layout->addWidget(headline(tr("Script Collection Failed"), view));
    QPlainTextEdit* text = monospacedText(message, view);
    text->setAccessibleName(tr("Failure message"));
    layout->addWidget(text, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* close = button(tr("Close"), {}, view);
    pressOnReturn(close, view);
    QObject::connect(close, &QPushButton::clicked, view, [onClose] {
        if (onClose)
            onClose();
    });
    row->addWidget(close);
    layout->addLayout(row);
    showContent(view);
}

void ScriptCollectionWindowController::showResult(const QString& scriptName, const QString& entryText,
    const std::optional<QString>& nextScriptName, std::function<void()> onRunAgain,
    std::function<void()> onRunNext, std::function<void()> onQuit)
{
    QVBoxLayout* layout = nullptr;
    QWidget* view = stack(16, 380, layout);
    view->setObjectName(QStringLiteral("resultView"));
    layout->addWidget(headline(scriptName, view));
    QPlainTextEdit* text = monospacedText(entryText, view);
    text->setAccessibleName(tr("Script result"));
    layout->addWidget(text, 1);
    auto* divider = new QFrame(view);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    auto* next = new QHBoxLayout;
    next->addWidget(new QLabel(tr("Next"), view));
    auto* nextName = new QLabel(nextScriptName.value_or(tr("End of collection")), view);
    nextName->setObjectName(QStringLiteral("nextScriptName"));
    next->addWidget(nextName, 1);
    layout->addLayout(next);

    auto* row = new QHBoxLayout;
    QPushButton* quit = button(tr("Quit"), {}, view);
    quit->setShortcut(QKeySequence(Qt::Key_Escape));
    row->addWidget(quit);
    row->addStretch();
    QPushButton* again = button(tr("Run Again"), QStringLiteral("view-refresh"), view);
    row->addWidget(again);
    QPushButton* primary = button(
        nextScriptName ? tr("Run Next") : tr("Finish"), QStringLiteral("media-playback-start"), view);
    pressOnReturn(primary, view);
    row->addWidget(primary);
    layout->addLayout(row);
    QObject::connect(quit, &QPushButton::clicked, view, [onQuit] { onQuit(); });
    QObject::connect(again, &QPushButton::clicked, view, [onRunAgain] { onRunAgain(); });
    QObject::connect(primary, &QPushButton::clicked, view, [onRunNext] { onRunNext(); });
    showContent(view);
}

void ScriptCollectionWindowController::presentStep(const vantrel::ScriptCollectionInteractiveStep& step,
    std::shared_ptr<ScriptCollectionActionChannel> channel)
{
    m_actionContinuation = std::move(channel);
    cancelCurrentExecution = nullptr;
    const vantrel::ScriptCollectionEntryResult entry {step.item.relativePath, step.result};
    std::optional<QString> next;
    if (step.nextItem)
        next = step.nextItem->relativePath;
    QPointer<ScriptCollectionWindowController> self(this);
    auto answer = [self](Action action) {
        return [self, action] {
            if (self)
                self->resolveAction(action);
        };
    };
    showResult(step.item.descriptor.displayName, entry.displayText(), next, answer(Action::runAgain),
        answer(Action::runNext), answer(Action::quit));
}

void ScriptCollectionWindowController::resolveAction(Action action)
{
    if (action == Action::quit)
        didRequestQuit = true;
    // Taken before it is resumed: a late second press finds nothing to answer.
    if (const auto channel = std::exchange(m_actionContinuation, nullptr))
        channel->resume(action);
}

void ScriptCollectionWindowController::finish()
{
    isFinishing = true;
    if (const auto channel = std::exchange(m_actionContinuation, nullptr))
        channel->resume(Action::quit);
    QWidget::close();
}

void ScriptCollectionWindowController::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (isFinishing)
        return;
    // The user closed the window: stop what runs and answer what waits.
    didRequestQuit = true;
    if (auto cancel = std::exchange(cancelCurrentExecution, nullptr))
        cancel();
    if (const auto channel = std::exchange(m_actionContinuation, nullptr))
        channel->resume(Action::quit);
}

} // namespace lumarel

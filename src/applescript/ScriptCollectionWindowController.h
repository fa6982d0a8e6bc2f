#pragma once

#include "vantrel/ScriptCollectionRunner.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

// The one-shot answer to a step question: resumed once with the user's choice, then spent.
class ScriptCollectionActionChannel
{
public:
    using Action = vantrel::ScriptCollectionInteractiveAction;

    // Resumes the waiting run on the next turn of the event loop; a second answer is dropped.
    void resume(Action action);
    bool isAnswered() const { return m_action.has_value(); }

    struct Awaiter
    {
        std::shared_ptr<ScriptCollectionActionChannel> channel;
        bool await_ready() const noexcept { return channel->m_action.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { channel->m_waiter = waiter; }
        Action await_resume() const { return *channel->m_action; }
    };

private:
    std::optional<Action> m_action;
    std::coroutine_handle<> m_waiter;
};

inline ScriptCollectionActionChannel::Awaiter operator co_await(
    std::shared_ptr<ScriptCollectionActionChannel> channel)
{
    return {std::move(channel)};
}

// The window in which the user follows a step-by-step collection run: preparing, the script running
// (with a cancel button), each script's result with Run Again / Run Next / Quit, or the failure of the
// whole run. Main thread only.
class ScriptCollectionWindowController : public QWidget
{
public:
    using Action = vantrel::ScriptCollectionInteractiveAction;

    ScriptCollectionWindowController();
    ~ScriptCollectionWindowController() override;

    void showStatus(const QString& title, const QString& detail, std::function<void()> onCancel);
    void showFailure(const QString& message, std::function<void()> onClose);
    void showResult(const QString& scriptName, const QString& entryText,
        const std::optional<QString>& nextScriptName, std::function<void()> onRunAgain,
        std::function<void()> onRunNext, std::function<void()> onQuit);

    // Shows the step's result and keeps the channel until the user answers.
    void presentStep(const vantrel::ScriptCollectionInteractiveStep& step,
        std::shared_ptr<ScriptCollectionActionChannel> channel);
    void resolveAction(Action action);
    // Answers a pending question with quit and closes the window.
    void finish();

    // Cancels the script now running; set while a script runs, cleared when a result or failure shows.
    std::function<void()> cancelCurrentExecution;
    // Set when the user quits or closes the window: later steps are answered quit without asking.
    bool didRequestQuit = false;
    bool isFinishing = false;

    bool hasPendingQuestion() const { return m_actionContinuation != nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showContent(QWidget* content);

    std::shared_ptr<ScriptCollectionActionChannel> m_actionContinuation;
    QPointer<QWidget> m_content;
};

} // namespace lumarel

#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace lumarel {

class ShellOutputView;
class ShellScriptLiveSession;

// The output window of one run: title, command, state and the output as it arrives. Redraws of the
// output are coalesced (at most one every 50 ms) and paint only the lines in sight, so a script that
// prints without end keeps the program responsive; the window holds its run while it exists.
class ShellScriptRunWindow final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int redrawInterval = 50; // ms

    explicit ShellScriptRunWindow(std::shared_ptr<ShellScriptLiveSession> session, QWidget* parent = nullptr);
    ~ShellScriptRunWindow() override;

    const std::shared_ptr<ShellScriptLiveSession>& session() const { return m_session; }

    // For tests: what is shown right now.
    QString shownOutput() const;
    QString placeholderText() const;
    QString statusText() const;
    QString droppedText() const;
    QPushButton* copyButton() const { return m_copyButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* okButton() const { return m_okButton; }
    ShellOutputView* outputView() const { return m_outputView; }
    // Brings what is shown up to date at once instead of at the next redraw.
    void refreshNow();

Q_SIGNALS:
    // The user closed the window (it is deleted afterwards).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void scheduleOutputRefresh();
    void refreshOutput();
    void refreshState();

    std::shared_ptr<ShellScriptLiveSession> m_session;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_droppedLabel = nullptr;
    ShellOutputView* m_outputView = nullptr;
    QPushButton* m_copyButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QTimer m_redrawTimer;
};

} // namespace lumarel

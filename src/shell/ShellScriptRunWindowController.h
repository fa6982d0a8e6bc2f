#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <memory>

namespace lumarel {

class ShellScriptLiveSession;
class ShellScriptRunWindow;

// Keeps one output window per run: showing a run that has a window brings it to the front; closing a
// window forgets it (the run goes on). Main thread only.
class ShellScriptRunWindowController final : public QObject
{
    Q_OBJECT

public:
    explicit ShellScriptRunWindowController(QObject* parent = nullptr);
    ~ShellScriptRunWindowController() override;

    void show(const std::shared_ptr<ShellScriptLiveSession>& session);

    // The open window of a run, if any.
    ShellScriptRunWindow* windowFor(const QUuid& sessionID) const;
    int windowCount() const;

private:
    QHash<QUuid, QPointer<ShellScriptRunWindow>> m_windows;
};

} // namespace lumarel

#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <memory>

namespace lumarel {

class GrepSearchResultWindow;
class GrepSearchSession;
class Workspace;

// Keeps one result window per session. The program owns one controller for its whole life.
class GrepSearchResultWindowController : public QObject
{
    Q_OBJECT

public:
    explicit GrepSearchResultWindowController(Workspace& workspace, QObject* parent = nullptr);
    ~GrepSearchResultWindowController() override;

    // Brings the session's window to the front, or opens one (860 by 560, centred).
    void show(const std::shared_ptr<GrepSearchSession>& session);

    GrepSearchResultWindow* window(const QUuid& sessionID) const;
    int windowCount() const { return int(m_windows.size()); }

private:
    Workspace& m_workspace;
    QHash<QUuid, QPointer<GrepSearchResultWindow>> m_windows;
};

} // namespace lumarel

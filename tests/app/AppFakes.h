#pragma once

#include "app/DockManagerHandle.h"
#include "app/SettingsWindowPresenter.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QUuid>

namespace lumarel {

// Records what the shell asks of the dock manager.
class FakeDockManager final : public DockManagerHandle
{
public:
    explicit FakeDockManager(QStringList* log)
        : m_log(log)
    { }
    void showAllPanelsPinnedOpen() override { m_log->append(QStringLiteral("showAllPanelsPinnedOpen")); }
    void hideAllDocks() override { m_log->append(QStringLiteral("hideAllDocks")); }
    void setTemporarilyActiveDockIDs(const QSet<QUuid>& ids) override
    {
        m_log->append(QStringLiteral("setTemporarilyActiveDockIDs"));
        temporarilyActive.append(ids);
    }

    QList<QSet<QUuid>> temporarilyActive;

private:
    QStringList* m_log;
};

class FakeSettingsWindow final : public SettingsWindowPresenter
{
public:
    explicit FakeSettingsWindow(QStringList* log)
        : m_log(log)
    { }
    void showWindow() override
    {
        m_log->append(QStringLiteral("showWindow"));
        ++shows;
    }
    int shows = 0;

private:
    QStringList* m_log;
};

} // namespace lumarel

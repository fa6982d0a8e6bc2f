#pragma once

#include "platform/Updater.h"

namespace lumarel {

// An updater that checks nothing by itself; the test makes checks find an update, and talks to the
// delegate as the real updater does.
class FakeUpdater final : public Updater
{
public:
    explicit FakeUpdater(UpdaterUserDriverDelegate* delegate)
        : m_delegate(delegate)
    { }

    void startUpdater() override { ++m_starts; }
    void checkForUpdates() override { ++m_userChecks; }

    // A scheduled check found `update`: asks whether to show it and tells the delegate the outcome.
    bool findScheduledUpdate(const UpdateInfo& update)
    {
        const bool show = m_delegate->standardUserDriverShouldHandleShowingScheduledUpdate(update, false);
        m_delegate->standardUserDriverWillHandleShowingUpdate(show, update, false);
        return show;
    }
    void findUserInitiatedUpdate(const UpdateInfo& update)
    {
        m_delegate->standardUserDriverWillHandleShowingUpdate(true, update, true);
    }
    void userAttended(const UpdateInfo& update)
    {
        m_delegate->standardUserDriverDidReceiveUserAttention(update);
    }
    void finishSession() { m_delegate->standardUserDriverWillFinishUpdateSession(); }

    int starts() const { return m_starts; }
    int userChecks() const { return m_userChecks; }

private:
    UpdaterUserDriverDelegate* m_delegate;
    int m_starts = 0;
    int m_userChecks = 0;
};

} // namespace lumarel

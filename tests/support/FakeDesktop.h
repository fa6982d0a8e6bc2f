#pragma once

#include "platform/ApplicationTerminator.h"
#include "platform/DesktopServices.h"
#include "platform/ScreenGeometry.h"
#include "platform/UserDefaults.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeApplications.h"
#include "support/FakeClock.h"
#include "support/FakePointerState.h"
#include "support/FakeRunningApplications.h"
#include "support/FakeSpeech.h"
#include "support/FakeWorkspace.h"

#include <QList>

namespace lumarel {

// Records each application it is asked to quit.
class FakeApplicationTerminator final : public ApplicationTerminator
{
public:
    bool terminate(const RunningApplication& application) override
    {
        terminated.append(application);
        return true;
    }
    QList<RunningApplication> terminated;
};

// Every desktop layer as a fake, for the objects that take the desktop's services: one 1440 × 900
// screen, defaults in memory, the fake clock.
struct FakeDesktop
{
    FakeWorkspace workspace;
    FakeApplications applications;
    FakeRunningApplications runningApplications;
    FakeApplicationTerminator terminator;
    FakeAlertPresenter alerts;
    FakePointerState pointer;
    FixedScreenGeometry screens {{QRect(0, 0, 1440, 900)}};
    FakeSpeech speech;
    UserDefaults userDefaults {QString()};
    FakeClock clock;

    DesktopServices services()
    {
        return {workspace, applications, runningApplications, terminator, alerts, pointer, screens, speech,
            userDefaults, clock};
    }
};

} // namespace lumarel

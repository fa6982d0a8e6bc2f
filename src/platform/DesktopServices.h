#pragma once

namespace lumarel {

class AlertPresenter;
class ApplicationTerminator;
class Applications;
class Clock;
class PointerState;
class RunningApplications;
class ScreenGeometry;
class Speech;
class UserDefaults;
class Workspace;

// The desktop layers, made once by the program (or a test's fakes) and handed to every object that
// uses them. All members are required: there is no desktop to fall back on.
struct DesktopServices
{
    Workspace& workspace;
    Applications& applications;
    RunningApplications& runningApplications;
    ApplicationTerminator& terminator;
    AlertPresenter& alerts;
    PointerState& pointer;
    ScreenGeometry& screens;
    Speech& speech;
    UserDefaults& userDefaults;
    Clock& clock;
};

} // namespace lumarel

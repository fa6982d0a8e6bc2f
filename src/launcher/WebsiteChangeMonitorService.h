#pragma once

#include "model/LumarelConfig.h"

namespace lumarel {

// Checks the web pages of a Mini-Dock's monitored URL items for changes, asynchronously. This base
// checks nothing; the program hands its panels the real monitor.
class WebsiteChangeMonitorService
{
public:
    virtual ~WebsiteChangeMonitorService() = default;
    // Returns at once; walks every nested item.
    virtual void checkMonitoredItems(const LumarelConfig& config) { Q_UNUSED(config); }
};

} // namespace lumarel

#pragma once

#include "model/LumarelConfig.h"

namespace lumarel {

// Checks the web pages of a Mini-Dock's monitored URL items for changes, asynchronously. The item
// services install the real monitor at start-up; until then nothing is checked.
class WebsiteChangeMonitorService
{
public:
    virtual ~WebsiteChangeMonitorService() = default;
    // Returns at once; walks every nested item.
    virtual void checkMonitoredItems(const LumarelConfig& config) { Q_UNUSED(config); }

    static WebsiteChangeMonitorService& shared()
    {
        static WebsiteChangeMonitorService none;
        return installed() ? *installed() : none;
    }
    static void setShared(WebsiteChangeMonitorService* service) { installed() = service; }

private:
    static WebsiteChangeMonitorService*& installed()
    {
        static WebsiteChangeMonitorService* service = nullptr;
        return service;
    }
};

} // namespace lumarel

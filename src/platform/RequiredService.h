#pragma once

#include <QtGlobal>

#include <functional>

namespace lumarel {

// A service an object cannot work without. The program wires every one once at start; a forgotten wire
// ends the program there, with the name of the missing service, instead of reaching for the desktop.
template <typename T> T* requireService(T* service, const char* owner, const char* name)
{
    if (!service)
        qFatal("%s was built without its %s service", owner, name);
    return service;
}

// The same for a service that is one function.
template <typename R, typename... Args>
const std::function<R(Args...)>& requireService(
    const std::function<R(Args...)>& service, const char* owner, const char* name)
{
    if (!service)
        qFatal("%s was built without its %s service", owner, name);
    return service;
}

} // namespace lumarel

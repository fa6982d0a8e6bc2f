#pragma once

namespace lumarel {

// The one instance of a service that exists once for the whole program. `T::shared()` makes it on
// first use through `T::makeSharedInstance()` (by default `new T`; a type hides it to pass arguments)
// and keeps it until the process ends, so nothing that outlives main() can reach a destroyed one.
// It cannot be replaced: objects that tests drive take their services by construction.
template <typename T> class SharedInstance
{
public:
    static T& shared()
    {
        static T* const instance = T::makeSharedInstance();
        return *instance;
    }

protected:
    static T* makeSharedInstance() { return new T(); }
};

} // namespace lumarel

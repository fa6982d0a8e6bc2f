/*
 * Loads GIO and GObject at the first call and fills one table of function pointers by symbol name.
 * Later calls return the same pointer, also when it is null.
 */
#include "platform/linux/GioSupport.h"

#include <QLibrary>

namespace lumarel::gio {

const Functions* functions()
{
    // Initializing a local static runs the loader once, and threads that arrive meanwhile wait for
    // it.
    static const Functions* const loaded = [] {
        // Kept loaded for the life of the process: objects and callbacks outlive any one call.
        static QLibrary gio(QStringLiteral("gio-2.0"), 0);
        static QLibrary gobject(QStringLiteral("gobject-2.0"), 0);
        static Functions table;
        if (!gio.load() || !gobject.load())
            return static_cast<const Functions*>(nullptr);
        bool complete = true;
        const auto resolve = [&complete](QLibrary& library, auto& pointer, const char* name) {
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(library.resolve(name));
            // One missing symbol makes functions() return null, so callers test one pointer, not
            // each function.
            complete = complete && pointer;
        };
#define LUMAREL_GIO_RESOLVE(name) resolve(gio, table.name, #name);
#define LUMAREL_GOBJECT_RESOLVE(name) resolve(gobject, table.name, #name);
        LUMAREL_GIO_FUNCTIONS(LUMAREL_GIO_RESOLVE)
        LUMAREL_GOBJECT_FUNCTIONS(LUMAREL_GOBJECT_RESOLVE)
#undef LUMAREL_GIO_RESOLVE
#undef LUMAREL_GOBJECT_RESOLVE
        return complete ? static_cast<const Functions*>(&table) : nullptr;
    }();
    return loaded;
}

} // namespace lumarel::gio

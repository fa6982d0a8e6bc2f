/*
 * Hands out one shared set by reference; lookups are case-sensitive, so a scheme must be
 * lower-cased first.
 */
#include "docks/SupportedURLSchemes.h"

namespace lumarel {

const QSet<QString>& supportedURLSchemes()
{
    static const QSet<QString> schemes = {
        QStringLiteral("http"),
        QStringLiteral("https"),
        QStringLiteral("file"),
        QStringLiteral("favorites"),
        QStringLiteral("shortcuts"),
    };
    return schemes;
}

} // namespace lumarel

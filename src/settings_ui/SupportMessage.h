#pragma once

#include <QString>
#include <QUrl>

namespace lumarel {

// The support e-mail: a short preface with the system and program versions, then the diagnostics
// report, as a mailto: address for the user's mail program.
struct SupportMessage
{
    static inline const QString subject = QStringLiteral("Lumarel Support");

    // "Unknown" stands in for an empty version or build.
    static QString body(const QString& systemVersion, const QString& shortVersion, const QString& build,
        const QString& diagnosticsReport);
    // Subject and body are encoded except for the unreserved characters (letters, digits, - . _ ~),
    // so "&", "=", "+" and "#" in the report can neither end the body nor start another field.
    static QUrl mailtoURL(const QString& address, const QString& subject, const QString& body);
};

} // namespace lumarel

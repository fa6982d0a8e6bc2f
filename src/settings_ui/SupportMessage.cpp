#include "settings_ui/SupportMessage.h"

#include <QStringList>

namespace lumarel {

namespace {

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("Unknown") : text;
}

} // namespace

QString SupportMessage::body(const QString& systemVersion, const QString& shortVersion, const QString& build,
    const QString& diagnosticsReport)
{
    return QStringList {QStringLiteral("Please describe your issue here."), QString(),
        QStringLiteral("Linux Version: ") + orUnknown(systemVersion),
        QStringLiteral("Lumarel Version: ") + orUnknown(shortVersion) + QStringLiteral(" Build ")
            + orUnknown(build),
        QString(), QStringLiteral("Diagnostics:"), diagnosticsReport}
        .join(QLatin1Char('\n'));
}

QUrl SupportMessage::mailtoURL(const QString& address, const QString& subject, const QString& body)
{
    const QByteArray encoded = QByteArrayLiteral("mailto:") + QUrl::toPercentEncoding(address, "@")
        + QByteArrayLiteral("?subject=") + QUrl::toPercentEncoding(subject) + QByteArrayLiteral("&body=")
        + QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

} // namespace lumarel

#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace lumarel {

// What the dock views read of an application: a desktop entry (its desktop-file id stands for the
// bundle identifier, `Icon=` for the declared icon) or a folder ending ".app" (our script applets),
// whose "Contents/Info.plist" holds the information dictionary.
struct ApplicationBundle
{
    QString path;
    std::optional<QString> bundleIdentifier;
    // The string values of the information dictionary.
    QMap<QString, QString> info;

    // Nothing when no readable bundle lies at the path.
    static std::optional<ApplicationBundle> open(const QString& path);

    // CFBundleSignature "aplt", or failing a non-blank signature CFBundleExecutable "applet".
    bool isAppleScriptApplet() const;
    // A non-blank CFBundleIconFile, or failing that CFBundleIconName.
    bool declaresIcon() const;
    // The declared icon: a theme icon name or an absolute file path.
    QString declaredIcon() const;
};

} // namespace lumarel

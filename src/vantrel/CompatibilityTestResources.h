#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lumarel::vantrel {

// The package's resource bundle ("Vantrel_Vantrel.bundle") and the compatibility fixtures in it.
class CompatibilityTestResources
{
public:
    static inline const QString bundleName = QStringLiteral("Vantrel_Vantrel.bundle");

    // The first candidate folder that holds the bundle; nothing when none does. A missing bundle is
    // no reason to stop the program: each test then reports its file as missing.
    static CompatibilityTestResources locate(const QStringList& candidateFolders);
    // Beside the executable (the build tree), then the installed data folder; looked up once.
    static const CompatibilityTestResources& package();
    static QStringList packageCandidates(const QString& executableFolder);

    const std::optional<QString>& bundlePath() const { return m_bundlePath; }
    // The "CompatibilityTests" folder of the bundle; nothing without one.
    std::optional<QUrl> directoryURL() const;
    // The fixture's URL below that folder, whether or not it exists.
    std::optional<QUrl> fileURL(const QString& relativePath) const;

private:
    explicit CompatibilityTestResources(std::optional<QString> bundlePath);

    std::optional<QString> m_bundlePath;
};

} // namespace lumarel::vantrel

#pragma once

#include "model/LumarelConfig.h"
#include "store/StoreResult.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace lumarel {

// A Mini-Dock export: {"docks": [...], "kind": "dockCollection"}.
struct DockTransferPackage
{
    static inline const QString dockCollectionKind = QStringLiteral("dockCollection");

    QString kind = dockCollectionKind;
    QList<LumarelConfig> docks;

    // Indented with sorted keys; fails only for a number that is not finite.
    StoreResult<QByteArray> encode() const;
    // Both keys are required; any kind is read (the importer judges it).
    static StoreResult<DockTransferPackage> decode(const QByteArray& data);
};

} // namespace lumarel

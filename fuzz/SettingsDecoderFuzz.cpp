// Feeds arbitrary bytes to the readers of the settings file, backups and Mini-Dock exports. They must never
// crash or hang, and whatever they accept must be written back and read again unchanged.

#include "model/SettingsCoding.h"
#include "store/DockTransferPackage.h"
#include "store/SettingsStore.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace lumarel;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkRoundTrip(const AppSettings& settings)
{
    for (JsonStyle style : {JsonStyle::Compact, JsonStyle::PrettySorted}) {
        const Result<QByteArray> encoded = encodeAppSettings(settings, style);
        require(encoded.ok());
        const Result<AppSettings> again = decodeAppSettings(*encoded);
        require(again.ok() && *again == settings);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The plain decoder may accept what the store refuses (a number beyond a double), but must not crash.
    (void)decodeAppSettings(bytes);

    if (const Result<AppSettings> settings = SettingsStore::decodeSettingsData(bytes))
        checkRoundTrip(*settings);
    else
        require(!settings.error().isEmpty());

    const StoreResult<DockTransferPackage> package = DockTransferPackage::decode(bytes);
    if (package) {
        const StoreResult<QByteArray> encoded = package.value().encode();
        if (encoded) {
            const StoreResult<DockTransferPackage> again = DockTransferPackage::decode(encoded.value());
            require(again.ok() && again.value().kind == package.value().kind
                && again.value().docks == package.value().docks);
        }
    }
    return 0;
}

// A `.lumarel` file opened with the program: read as a transfer document, validated, then imported into
// a store. Whatever validates must import (or fail only to save), an import adds exactly the count it
// reports, and no Mini-Dock name over the import's limit gets in.

#include "FuzzSupport.h"
#include "model/SettingsTransferDocument.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "store/SettingsStore.h"

#include <QCoreApplication>

#include <memory>

using namespace lumarel;
using namespace lumarel::fuzz;

namespace {

UserDefaults& defaults()
{
    static UserDefaults inMemory {QString()};
    return inMemory;
}

Clock& clock()
{
    static const std::unique_ptr<Clock> system = Clock::createSystem();
    return *system;
}

std::unique_ptr<SettingsStore>& store()
{
    static std::unique_ptr<SettingsStore> instance;
    // A fresh store now and then keeps imports from piling up.
    if (!instance || instance->settings().docks.size() > 64)
        instance = std::make_unique<SettingsStore>(
            SettingsStore::Options {scratch().filePath(QStringLiteral("Lumarel")), &defaults(), &clock(),
                QStringLiteral("/opt/lumarel")});
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const QString path = writeScratchFile(QStringLiteral("input.lumarel"), bytes);
    const auto document = SettingsTransferDocument::readFromFile(path);
    require(document.ok() && document->data == bytes);

    SettingsStore& target = *store();
    const qsizetype before = target.settings().docks.size();
    const StoreResult<std::optional<int>> valid = target.validateImportData(document->data);
    const StoreResult<std::optional<int>> imported = target.importSettingsData(document->data);
    // What the worker thread decodes is what the store validates, and no name it lets in is overlong.
    const StoreResult<SettingsStore::ImportContent> content = SettingsStore::decodeImportData(document->data);
    require(content.ok() == valid.ok());
    if (content) {
        const QList<LumarelConfig>& docks
            = content.value().settings ? content.value().settings->docks : content.value().docks;
        for (const LumarelConfig& dock : docks)
            require(dock.name.size() <= SettingsStore::importNameLimit);
        require(content.value().dockCount() == valid.value());
    }
    if (!valid) {
        require(!imported);
        require(!valid.error().message.isEmpty());
        return 0;
    }
    if (!imported) {
        require(!imported.error().message.isEmpty());
        return 0;
    }
    if (imported.value())
        require(target.settings().docks.size() == before + *imported.value());
    return 0;
}

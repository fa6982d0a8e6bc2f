// Compiled script files from anywhere (the search scans them, the editor decompiles them): read, checked
// and compiled, never run. Nothing may crash, hang or grow without bound, and what is accepted must save
// back to a file that reads the same.

#include "FuzzSupport.h"

#include "osa/Script.h"
#include "osa/ScriptFile.h"

#include <QCryptographicHash>

using namespace lumarel::osa;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

namespace {

void readOne(const QByteArray& bytes)
{
    static const ApplicationRegistry applications;
    const lumarel::Result<CompiledScript> compiled = readCompiledScript(bytes);
    lumarel::fuzz::require(compiled.ok() || !compiled.error().isEmpty());
    const lumarel::Result<std::unique_ptr<Script>, ScriptError> script
        = Script::fromCompiled(ScriptEnvironment(applications,
                                   DesktopHooks::unreachable(QStringLiteral("The fuzz harness"),
                                       QStringLiteral("its scripts are written by the fuzzer"))),
            bytes, {});
    lumarel::fuzz::require(script.ok() || !script.error().message.isEmpty());
    if (script.ok()) {
        lumarel::fuzz::require(compiled.ok());
        lumarel::fuzz::require((*script)->isCompiled());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = lumarel::fuzz::bytesOf(data, size);
    readOne(bytes);
    // The digest stops almost every change at the door; signed again, the changes reach the parts behind it.
    if (bytes.size() > 32) {
        QByteArray body = bytes.chopped(32);
        readOne(body + QCryptographicHash::hash(body, QCryptographicHash::Sha256));
    }
    return 0;
}

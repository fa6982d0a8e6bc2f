// Script text from anywhere: compiled and run under tight limits (never a shell command, an opened file, a
// file write or removal), then rendered in every form. Nothing may crash, hang or grow without bound.

#include "FuzzSupport.h"

#include "osa/Rendering.h"
#include "osa/Script.h"

using namespace lumarel::osa;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ApplicationRegistry applications;
    // Fuzzed scripts never beep, speak, open addresses, mount volumes or touch the clipboard.
    static const DesktopHooks desktop = DesktopHooks::unreachable(
        QStringLiteral("The fuzz harness"), QStringLiteral("its scripts are written by the fuzzer"));
    ScriptEnvironment environment(applications, desktop);
    Script script(environment, QString::fromUtf8(lumarel::fuzz::bytesOf(data, size)));
    ScriptLimits limits;
    limits.maxInstructions = 20000;
    limits.maxCallDepth = 100;
    limits.maxParseDepth = 100;
    limits.maxValueSize = 1 << 16;
    limits.maxValueBytes = 64 << 20;
    limits.maxDelaySeconds = 0;
    script.setLimits(limits);
    // Scripts that could start commands or touch files are only compiled: the fuzzer writes anything.
    const QString lowered = script.source().toLower();
    for (const char* word : {"shell", "write", "read", "remove", "access", "eof"}) {
        if (lowered.contains(QLatin1String(word))) {
            script.compile();
            return 0;
        }
    }
    const RunResult result = script.execute({QStringLiteral("argument")});
    if (result && *result) {
        sourceText(**result);
        descriptorText(**result);
        readableText(**result);
    }
    if (!result) {
        const qsizetype length = script.source().size();
        lumarel::fuzz::require(result.error().range.location >= 0 && result.error().range.end() <= length);
        // Only a script's own `error ""` gives an empty message.
        lumarel::fuzz::require(!result.error().message.isEmpty() || lowered.contains(QLatin1String("error")));
    }
    return 0;
}

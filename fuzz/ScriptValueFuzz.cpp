// Values and references sent by scripts: a tree read from JSON (or, for any other first byte, CBOR that
// reads whole), decoded as the scripting server decodes what arrives on the bus. Whatever decodes must
// come back unchanged through encoding and decoding again, and every refusal carries a reason.

#include "FuzzSupport.h"
#include "scripting/ScriptValueCodec.h"

#include <QCborValue>
#include <QCoreApplication>
#include <QJsonDocument>

using namespace lumarel;
using namespace lumarel::fuzz;

namespace {

int depthOf(const ScriptValue& value)
{
    int depth = 0;
    for (const ScriptValue& entry : value.list)
        depth = std::max(depth, depthOf(entry) + 1);
    for (const auto& field : value.record)
        depth = std::max(depth, depthOf(field.second) + 1);
    if (value.reference) {
        depth = std::max(depth, depthOf(value.reference->data) + 1);
        if (value.reference->container)
            depth = std::max(depth, depthOf(ScriptValue::fromReference(*value.reference->container)) + 1);
    }
    return depth;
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
    QVariant tree;
    if (!bytes.isEmpty() && (bytes.front() == '[' || bytes.front() == '{'))
        tree = QJsonDocument::fromJson(bytes).toVariant();
    else {
        // Qt turns a document it could not read whole into a value that can crash on conversion (a
        // truncated string); the program never reads CBOR, so a refused document gives no tree.
        QCborParserError error;
        const QCborValue value = QCborValue::fromCbor(bytes, &error);
        if (error.error != QCborError::NoError)
            return 0;
        tree = value.toVariant();
    }

    ScriptValueCodec::Limits limits;
    limits.maximumDepth = 12;
    limits.maximumValues = 2000;
    const Result<ScriptValue> decoded = ScriptValueCodec::decode(tree, limits);
    if (!decoded) {
        require(!decoded.error().isEmpty());
        return 0;
    }
    require(depthOf(*decoded) <= limits.maximumDepth);
    const Result<ScriptValue> again = ScriptValueCodec::decode(ScriptValueCodec::encode(*decoded), limits);
    require(again.ok());
    require(*again == *decoded);
    return 0;
}

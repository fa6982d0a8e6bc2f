#include "osa/ScriptFile.h"

#include "osa/MacRoman.h"

#include "osa/internal/Lexer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace lumarel::osa {

namespace {

// Layout, integers little-endian:
//   magic, u16 version, u16 flags,
//   u32 source bytes, source (UTF-8; empty when run-only),
//   u32 token count, tokens: u8 kind, u8 spaced, u32 bytes, the token as written (UTF-8),
//   u32 property count, properties: u32 bytes, name (UTF-8), value,
//   SHA-256 of everything before it.
// Words and string literals stay plain UTF-8 runs, so a scan for printable text finds them.
constexpr char magic[8] = {'L', 'M', 'R', 'L', 'S', 'C', 'P', 'T'};
constexpr quint16 formatVersion = 1;
constexpr quint16 runOnlyFlag = 1;
constexpr int digestBytes = 32;
constexpr int maxValueDepth = 32;
constexpr quint32 maxTokens = 4u << 20;
// The values of all saved properties together, items and fields included: a file that claims more is no
// script we wrote, and reading it would only fill the memory.
constexpr qsizetype maxStoredValues = qsizetype(1) << 20;
// The language's integers; a saved integer beyond them is damage.
constexpr std::int64_t maxStoredInteger = 536870911;

enum class Tag : quint8
{
    Missing,
    Text,
    Integer,
    Real,
    Boolean,
    List,
    Record,
    File,
    Alias,
    Class,
    Constant,
    // u32 block index, u32 property count, the properties, then the parent and the enclosing object,
    // each u8 0 (the script itself, none) or 1 and a value
    ScriptObject,
};

class Writer
{
public:
    void u8(quint8 v) { m_bytes.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_bytes.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_bytes.append(b, 4);
    }
    void u64(quint64 v)
    {
        char b[8];
        qToLittleEndian(v, b);
        m_bytes.append(b, 8);
    }
    void bytes(const QByteArray& b)
    {
        u32(quint32(b.size()));
        m_bytes.append(b);
    }
    void text(const QString& t) { bytes(t.toUtf8()); }
    void raw(const char* data, qsizetype size) { m_bytes.append(data, size); }
    QByteArray& data() { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Every read checks the bounds; the first failure sticks and later reads give zeros.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes)
    { }
    bool ok() const { return m_ok; }
    // Counts one more value read; false (and failed) past the file's allowance.
    bool countValue()
    {
        if (++m_values > maxStoredValues)
            m_ok = false;
        return m_ok;
    }
    bool atEnd() const { return m_pos == m_bytes.size(); }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }
    void fail() { m_ok = false; }
    quint8 u8() { return take(1) ? quint8(m_bytes[m_pos - 1]) : 0; }
    quint16 u16() { return take(2) ? qFromLittleEndian<quint16>(m_bytes.data() + m_pos - 2) : 0; }
    quint32 u32() { return take(4) ? qFromLittleEndian<quint32>(m_bytes.data() + m_pos - 4) : 0; }
    quint64 u64() { return take(8) ? qFromLittleEndian<quint64>(m_bytes.data() + m_pos - 8) : 0; }
    QString text()
    {
        const quint32 size = u32();
        if (!m_ok || qsizetype(size) > remaining()) {
            m_ok = false;
            return {};
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString out = decoder.decode(m_bytes.sliced(m_pos, size));
        m_pos += size;
        if (decoder.hasError())
            m_ok = false;
        return out;
    }

private:
    bool take(qsizetype n)
    {
        if (!m_ok || remaining() < n) {
            m_ok = false;
            return false;
        }
        m_pos += n;
        return true;
    }
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    qsizetype m_values = 0;
    bool m_ok = true;
};

// Whether a value can be kept in the file: references and the script itself belong to a run.
// A parent that is the whole script is written as none: the script that reads it back is that script.
bool ownParent(const ScriptObject& object)
{
    return object.parent.scriptObject() && object.parent.scriptObject()->declaration >= 0;
}

// Script objects are kept only when `program` made them: they are read back as blocks of its text.
bool storable(const Value& v, int depth, qsizetype& values, const void* program)
{
    if (depth > maxValueDepth || ++values > maxStoredValues)
        return false;
    switch (v.kind()) {
    case ValueClass::Integer:
        return v.integerValue() <= maxStoredInteger && v.integerValue() >= -maxStoredInteger - 1;
    case ValueClass::List:
        for (const Value& item : v.items()) {
            if (!storable(item, depth + 1, values, program))
                return false;
        }
        return true;
    case ValueClass::Record:
        for (const auto& [label, value] : v.fields()) {
            if (!storable(value, depth + 1, values, program))
                return false;
        }
        return true;
    case ValueClass::Script: {
        // A script object keeps its properties; the script itself belongs to a run.
        const std::shared_ptr<ScriptObject>& object = v.scriptObject();
        if (!object || object->declaration < 0 || object->program != program)
            return false;
        for (const Value& property : object->properties) {
            if (!storable(property, depth + 1, values, program))
                return false;
        }
        if (object->parent.kind() != ValueClass::Script)
            return false;
        if (ownParent(*object) && !storable(object->parent, depth + 1, values, program))
            return false;
        return !object->outer || storable(Value::script(object->outer), depth + 1, values, program);
    }
    case ValueClass::Nothing:
    case ValueClass::Reference:
    case ValueClass::Handler:
    case ValueClass::Date:
        return false;
    default:
        return true;
    }
}

void writeValue(Writer& w, const Value& v)
{
    switch (v.kind()) {
    case ValueClass::Text:
        w.u8(quint8(Tag::Text));
        w.text(v.string());
        break;
    case ValueClass::Integer:
        w.u8(quint8(Tag::Integer));
        w.u64(quint64(v.integerValue()));
        break;
    case ValueClass::Real: {
        w.u8(quint8(Tag::Real));
        const double r = v.realValue();
        quint64 bits = 0;
        std::memcpy(&bits, &r, sizeof bits);
        w.u64(bits);
        break;
    }
    case ValueClass::Boolean:
        w.u8(quint8(Tag::Boolean));
        w.u8(v.booleanValue() ? 1 : 0);
        break;
    case ValueClass::List:
        w.u8(quint8(Tag::List));
        w.u32(quint32(v.items().size()));
        for (const Value& item : v.items())
            writeValue(w, item);
        break;
    case ValueClass::Record:
        w.u8(quint8(Tag::Record));
        w.u32(quint32(v.fields().size()));
        for (const auto& [label, value] : v.fields()) {
            w.text(label);
            writeValue(w, value);
        }
        break;
    case ValueClass::File:
        w.u8(quint8(Tag::File));
        w.text(v.string());
        break;
    case ValueClass::Alias:
        w.u8(quint8(Tag::Alias));
        w.text(v.string());
        break;
    case ValueClass::Class:
        w.u8(quint8(Tag::Class));
        w.text(v.string());
        break;
    case ValueClass::Constant:
        w.u8(quint8(Tag::Constant));
        w.text(v.string());
        break;
    case ValueClass::Script: {
        const ScriptObject& object = *v.scriptObject();
        w.u8(quint8(Tag::ScriptObject));
        w.u32(quint32(object.declaration));
        w.u32(quint32(object.properties.size()));
        for (const Value& property : object.properties)
            writeValue(w, property);
        const bool hasParent = ownParent(object);
        w.u8(hasParent ? 1 : 0);
        if (hasParent)
            writeValue(w, object.parent);
        w.u8(object.outer ? 1 : 0);
        if (object.outer)
            writeValue(w, Value::script(object.outer));
        break;
    }
    default:
        w.u8(quint8(Tag::Missing));
        break;
    }
}

Value readValue(Reader& r, int depth)
{
    if (depth > maxValueDepth || !r.countValue()) {
        r.fail();
        return {};
    }
    switch (Tag(r.u8())) {
    case Tag::Missing:
        return Value::missing();
    case Tag::Text:
        return Value::text(r.text());
    case Tag::Integer: {
        const auto v = std::int64_t(r.u64());
        if (v > maxStoredInteger || v < -maxStoredInteger - 1)
            r.fail();
        return Value::integer(v);
    }
    case Tag::Real: {
        const quint64 bits = r.u64();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d))
            r.fail();
        return Value::real(d);
    }
    case Tag::Boolean: {
        const quint8 b = r.u8();
        if (b > 1)
            r.fail();
        return Value::boolean(b == 1);
    }
    case Tag::List: {
        const quint32 count = r.u32();
        // Every item takes at least one byte: a count beyond what is left is a lie.
        if (qsizetype(count) > r.remaining()) {
            r.fail();
            return {};
        }
        List items;
        items.reserve(count);
        for (quint32 i = 0; i < count && r.ok(); ++i)
            items.push_back(readValue(r, depth + 1));
        return Value::list(std::move(items));
    }
    case Tag::Record: {
        const quint32 count = r.u32();
        if (qsizetype(count) > r.remaining() / 5) {
            r.fail();
            return {};
        }
        std::vector<std::pair<QString, Value>> fields;
        fields.reserve(count);
        for (quint32 i = 0; i < count && r.ok(); ++i) {
            QString label = r.text();
            fields.emplace_back(std::move(label), readValue(r, depth + 1));
        }
        return Value::record(std::move(fields));
    }
    case Tag::File:
        return Value::file(r.text());
    case Tag::Alias:
        return Value::alias(r.text());
    case Tag::Class:
        return Value::classNamed(r.text());
    case Tag::Constant:
        return Value::constant(r.text());
    case Tag::ScriptObject: {
        // Checked against the script's blocks when the script starts from it.
        auto object = std::make_shared<ScriptObject>();
        object->declaration = int(r.u32());
        const quint32 count = r.u32();
        if (!r.ok() || object->declaration < 0 || qsizetype(count) > r.remaining()) {
            r.fail();
            return {};
        }
        for (quint32 i = 0; i < count && r.ok(); ++i)
            object->properties.push_back(readValue(r, depth + 1));
        object->parent = Value::script();
        const quint8 parent = r.u8();
        if (parent == 1) {
            object->parent = readValue(r, depth + 1);
            if (object->parent.kind() != ValueClass::Script)
                r.fail();
        } else if (parent != 0) {
            r.fail();
        }
        const quint8 outer = r.u8();
        if (outer == 1) {
            const Value around = readValue(r, depth + 1);
            object->outer = around.scriptObject();
            if (!object->outer)
                r.fail();
        } else if (outer != 0) {
            r.fail();
        }
        return Value::script(std::move(object));
    }
    }
    r.fail();
    return {};
}

// The token text the script runs from: each token as written, one space where anything (space, comment,
// continuation) stood between two tokens.
struct StoredToken
{
    quint8 kind = 0;
    bool spaced = false;
    QString spelling;
    bool operator==(const StoredToken&) const = default;
};

std::vector<StoredToken> storedTokens(const QString& source)
{
    const std::vector<internal::Token> tokens = internal::tokenize(source);
    std::vector<StoredToken> out;
    out.reserve(tokens.size());
    qsizetype end = 0;
    for (const internal::Token& t : tokens) {
        out.push_back({quint8(t.kind), t.range.location > end, source.mid(t.range.location, t.range.length)});
        end = t.range.end();
    }
    return out;
}

QString joinTokens(const std::vector<StoredToken>& tokens)
{
    QString text;
    for (const StoredToken& t : tokens) {
        if (t.spaced)
            text += QLatin1Char(' ');
        text += t.spelling;
    }
    return text;
}

bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(entry.filePath());
        if (entry.isDir() && !entry.isSymLink()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (entry.isSymLink()) {
            if (!QFile::link(entry.symLinkTarget(), target))
                return false;
        } else if (!QFile::copy(entry.filePath(), target)) {
            return false;
        }
    }
    return true;
}

QString shellQuoted(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString xmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QByteArray infoPlist(const QString& executable, bool stayOpen)
{
    QString plist
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n");
    auto entry = [&](const char* key, const QString& value) {
        plist += QStringLiteral("\t<key>%1</key>\n\t<string>%2</string>\n")
                     .arg(QLatin1String(key), xmlEscaped(value));
    };
    entry("CFBundleExecutable", executable);
    entry("CFBundleName", executable);
    entry("CFBundlePackageType", QStringLiteral("APPL"));
    entry("CFBundleShortVersionString", QStringLiteral("1.0"));
    entry("CFBundleVersion", QStringLiteral("1"));
    plist += QStringLiteral("\t<key>OSAAppletStayOpen</key>\n\t<%1/>\n")
                 .arg(stayOpen ? QStringLiteral("true") : QStringLiteral("false"));
    plist += QStringLiteral("</dict>\n</plist>\n");
    return plist.toUtf8();
}

QByteArray appletExecutable(const QString& osascriptPath, bool stayOpen)
{
    const QString runner = osascriptPath.isEmpty() ? QStringLiteral("lumarel-osascript") : osascriptPath;
    QString program = QStringLiteral("#!/bin/sh\n"
                                     "# Runs the applet's main script with the arguments it was given.\n"
                                     "here=$(CDPATH= cd -- \"$(dirname -- \"$0\")\" && pwd) || exit 1\n")
        + (stayOpen
                ? QStringLiteral("# Stay-open: after its script the applet stays until it is told to quit.\n"
                                 "waiting=\n"
                                 "trap 'kill $waiting 2>/dev/null; exit 0' TERM INT HUP\n"
                                 "%1 \"$here/../Resources/Scripts/main.scpt\" \"$@\" || exit $?\n"
                                 "while :; do sleep 3600 & waiting=$!; wait $waiting; done\n")
                : QStringLiteral("exec %1 \"$here/../Resources/Scripts/main.scpt\" \"$@\"\n"));
    return program.arg(shellQuoted(runner)).toUtf8();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush();
}

Result<void> saveBundle(
    const QString& outPath, const QByteArray& compiled, const SaveOptions& options, bool applet)
{
    const QFileInfo out(outPath);
    const QString parent = out.absolutePath();
    // The new bundle grows in a temporary sibling (same file system, so the rename is atomic).
    QTemporaryDir staging(parent + QStringLiteral("/.") + out.fileName() + QStringLiteral(".XXXXXX"));
    if (!staging.isValid())
        return fail(QStringLiteral("Can’t create a folder beside %1.").arg(outPath));
    const QString root = staging.path() + QStringLiteral("/bundle");
    // A bundle being replaced keeps the resources that were put into it.
    if (out.isDir() && QDir(bundleResourcesPath(outPath)).exists()
        && !copyTree(bundleResourcesPath(outPath), bundleResourcesPath(root)))
        return fail(QStringLiteral("Can’t copy the resources of %1.").arg(outPath));
    if (!QDir().mkpath(root + QStringLiteral("/Contents/Resources/Scripts")))
        return fail(QStringLiteral("Can’t create the bundle %1.").arg(outPath));
    const QString mainScript = bundleMainScriptPath(root);
    QFile::remove(mainScript);
    if (!writeFile(mainScript, compiled))
        return fail(QStringLiteral("Can’t write the main script of %1.").arg(outPath));
    if (applet) {
        const QString name
            = out.completeBaseName().isEmpty() ? QStringLiteral("applet") : out.completeBaseName();
        const QString executable = root + QStringLiteral("/Contents/MacOS/") + name;
        if (!QDir().mkpath(root + QStringLiteral("/Contents/MacOS"))
            || !writeFile(root + QStringLiteral("/Contents/Info.plist"), infoPlist(name, options.stayOpen))
            || !writeFile(executable, appletExecutable(options.osascriptPath, options.stayOpen))
            || !QFile::setPermissions(executable,
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                    | QFile::ReadOther | QFile::ExeOther))
            return fail(QStringLiteral("Can’t write the applet %1.").arg(outPath));
    }
    // Swap: the old bundle moves aside, the new one in, then the old one goes.
    const QString old = staging.path() + QStringLiteral("/old");
    const bool hadOld = out.exists() || out.isSymLink();
    if (hadOld && !QDir().rename(outPath, old))
        return fail(QStringLiteral("Can’t replace %1.").arg(outPath));
    if (!QDir().rename(root, outPath)) {
        if (hadOld)
            QDir().rename(old, outPath);
        return fail(QStringLiteral("Can’t move the new bundle to %1.").arg(outPath));
    }
    return {};
}

} // namespace

ScriptFileKind scriptFileKind(const QString& path)
{
    QString name = path;
    while (name.endsWith(QLatin1Char('/')) && name.size() > 1)
        name.chop(1);
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("scpt"))
        return ScriptFileKind::Compiled;
    if (suffix == QLatin1String("scptd"))
        return ScriptFileKind::Bundle;
    if (suffix == QLatin1String("app"))
        return ScriptFileKind::Applet;
    return ScriptFileKind::Text;
}

std::optional<QString> decodeScriptText(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.sliced(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = decoder.decode(bytes.sliced(2));
        if (decoder.hasError() || bytes.size() % 2 != 0)
            return std::nullopt;
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(bytes);
        // Text that is not UTF-8 comes from the classic system: Mac OS Roman.
        if (utf8.hasError())
            text = fromMacRoman(bytes);
    }
    // No script text holds a NUL: this is some binary file.
    if (text.contains(QChar(0)))
        return std::nullopt;
    return text;
}

bool looksCompiled(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayView(magic, sizeof magic));
}

Result<CompiledScript> readCompiledScript(const QByteArray& bytes)
{
    auto refuse = [](const char* why) { return fail(QString::fromUtf8(why)); };
    if (bytes.size() > maxScriptFileBytes)
        return refuse("The compiled script is too large.");
    if (!looksCompiled(bytes) || bytes.size() < qsizetype(sizeof magic) + 4 + digestBytes)
        return refuse("The file is not a compiled script.");
    const QByteArrayView body(bytes.constData(), bytes.size() - digestBytes);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != bytes.right(digestBytes))
        return refuse("The compiled script is damaged.");
    Reader r(body.sliced(sizeof magic));
    const quint16 version = r.u16();
    const quint16 flags = r.u16();
    if (version != formatVersion)
        return refuse("The compiled script was made by a version this program can’t read.");
    if (flags & ~runOnlyFlag)
        return refuse("The compiled script is damaged.");
    CompiledScript script;
    script.runOnly = (flags & runOnlyFlag) != 0;
    script.source = r.text();
    if (script.runOnly && !script.source.isEmpty())
        return refuse("The compiled script is damaged.");
    const quint32 count = r.u32();
    // Each token takes at least six bytes.
    if (!r.ok() || count > maxTokens || qsizetype(count) > r.remaining() / 6)
        return refuse("The compiled script is damaged.");
    std::vector<StoredToken> tokens;
    tokens.reserve(count);
    for (quint32 i = 0; i < count && r.ok(); ++i) {
        StoredToken t;
        t.kind = r.u8();
        const quint8 spaced = r.u8();
        if (spaced > 1)
            r.fail();
        t.spaced = spaced == 1;
        t.spelling = r.text();
        tokens.push_back(std::move(t));
    }
    const quint32 propertyCount = r.u32();
    if (!r.ok() || qsizetype(propertyCount) > r.remaining() / 5)
        return refuse("The compiled script is damaged.");
    for (quint32 i = 0; i < propertyCount && r.ok(); ++i) {
        QString name = r.text();
        const quint8 present = r.u8();
        std::optional<Value> value;
        if (present == 1)
            value = readValue(r, 0);
        else if (present != 0)
            r.fail();
        script.properties.emplace_back(std::move(name), std::move(value));
    }
    if (!r.ok() || !r.atEnd())
        return refuse("The compiled script is damaged.");
    // The tokens must be exactly what their text gives, and the source must give the same tokens.
    script.compiledText = joinTokens(tokens);
    try {
        if (storedTokens(script.compiledText) != tokens)
            return refuse("The compiled script is damaged.");
        if (!script.runOnly && storedTokens(script.source) != tokens)
            return refuse("The compiled script’s source does not match its compiled form.");
    } catch (const ScriptException&) {
        return refuse("The compiled script is damaged.");
    }
    return script;
}

QByteArray writeCompiledScript(const QString& source, bool runOnly,
    const std::vector<std::pair<QString, std::optional<Value>>>& properties, const void* program)
{
    Writer w;
    w.raw(magic, sizeof magic);
    w.u16(formatVersion);
    w.u16(runOnly ? runOnlyFlag : 0);
    w.text(runOnly ? QString() : source);
    const std::vector<StoredToken> tokens = storedTokens(source);
    w.u32(quint32(tokens.size()));
    for (const StoredToken& t : tokens) {
        w.u8(t.kind);
        w.u8(t.spaced ? 1 : 0);
        w.text(t.spelling);
    }
    w.u32(quint32(properties.size()));
    qsizetype values = 0;
    for (const auto& [name, value] : properties) {
        w.text(name);
        if (value && storable(*value, 0, values, program)) {
            w.u8(1);
            writeValue(w, *value);
        } else {
            w.u8(0);
        }
    }
    const QByteArray digest = QCryptographicHash::hash(w.data(), QCryptographicHash::Sha256);
    w.data().append(digest);
    return w.data();
}

QString bundleMainScriptPath(const QString& bundlePath)
{
    return bundlePath + QStringLiteral("/Contents/Resources/Scripts/main.scpt");
}

QString bundleResourcesPath(const QString& bundlePath)
{
    return bundlePath + QStringLiteral("/Contents/Resources");
}

Result<void> saveCompiledScript(
    const QString& outPath, const QByteArray& compiled, const SaveOptions& options)
{
    switch (scriptFileKind(outPath)) {
    case ScriptFileKind::Bundle:
        return saveBundle(outPath, compiled, options, false);
    case ScriptFileKind::Applet:
        return saveBundle(outPath, compiled, options, true);
    default:
        break;
    }
    if (QFileInfo(outPath).isDir())
        return fail(QStringLiteral("%1 is a folder.").arg(outPath));
    // QSaveFile writes a temporary sibling and renames it over the old file on commit.
    QSaveFile file(outPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(compiled) != compiled.size() || !file.commit())
        return fail(QStringLiteral("Can’t write %1: %2").arg(outPath, file.errorString()));
    return {};
}

Result<QString> decompileScriptFile(const QString& path)
{
    auto refuse = [](const QString& why) { return fail(why); };
    const ScriptFileKind kind = scriptFileKind(path);
    const QString file = kind == ScriptFileKind::Bundle || kind == ScriptFileKind::Applet
        ? bundleMainScriptPath(path)
        : path;
    QFile in(file);
    if (!in.exists())
        return refuse(QStringLiteral("%1 wasn’t found.").arg(file));
    if (QFileInfo(file).isDir() || !in.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("%1 can’t be read.").arg(file));
    if (in.size() > maxScriptFileBytes)
        return refuse(QStringLiteral("%1 is too large for a script.").arg(file));
    const QByteArray bytes = in.read(maxScriptFileBytes + 1);
    if (!looksCompiled(bytes)) {
        if (kind != ScriptFileKind::Text)
            return refuse(QStringLiteral("%1 is not a compiled script.").arg(file));
        std::optional<QString> text = decodeScriptText(bytes);
        if (!text)
            return refuse(QStringLiteral("%1 is not a script text.").arg(file));
        return *text;
    }
    Result<CompiledScript> compiled = readCompiledScript(bytes);
    if (!compiled)
        return fail(compiled.error());
    if (compiled->runOnly)
        return refuse(QStringLiteral("The script is run-only: it has no source to show."));
    return compiled->source;
}

} // namespace lumarel::osa

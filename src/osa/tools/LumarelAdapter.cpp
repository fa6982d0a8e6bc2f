/*
 * Turns a script's reads, writes and commands into calls on the program's scripting object on the
 * session bus, and the replies back into script values. The program's terminology, fetched as JSON
 * when first needed and then kept, maps the script's words to the program's keys in both
 * directions. An outgoing value is measured by checkSendable(), built by wire() or reference() and
 * sent by call(); a reply comes back through fromWire() and readReference(). Failures leave as
 * ScriptException. The reply timeout is shared state: each command stores its own, and later reads
 * and writes use it.
 */
#include "LumarelAdapter.h"

#include "osa/Rendering.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <climits>
#include <cmath>

namespace lumarel::osa {

namespace {

const QString serviceName = lumarelServiceName();
const QString objectPath = QStringLiteral("/com/orlendt/lumarel/Scripting");
// Also the start of the program's own error names, which raiseReplyError() recognizes by this text
// followed by `.Error.`.
const QString interfaceName = QStringLiteral("com.orlendt.lumarel.Scripting");
const QString applicationName = lumarelApplicationName();
// Counts the recursion steps of fromWire() and readReference(), not containers on the wire: a
// nested list or record costs one step, a container reference two.
constexpr int maximumReplyDepth = 64;
// A message may nest 64 containers (arrays, structures, variants, dictionary entries); the call itself
// takes a few. A value that would need more is refused before it is sent, since the bus cannot carry it.
constexpr int maximumSentDepth = 61;

// The containers a value takes on the wire as wire() writes it: a variant holding a structure of the
// tag and a variant of the payload (3), plus the payload's own: a list's array, a record's array of
// dictionary entries, a reference's structure.
int wireDepth(const Value& value)
{
    // Must stay in step with wire() and referencePart(): a container added there has to be counted
    // here. A plain value takes 3, a list of texts 4 + 3 = 7. Texts inside 14 nested lists take 3
    // + 14 × 4 = 59 and may be sent; a 15th list makes 63, which is over the limit.
    switch (value.kind()) {
    case ValueClass::List: {
        // Starts at 3, so an empty list counts as one holding a plain value.
        int deepest = 3;
        for (const Value& item : value.items())
            deepest = std::max(deepest, wireDepth(item));
        return 4 + deepest;
    }
    case ValueClass::Record: {
        int deepest = 3;
        for (const auto& field : value.fields())
            deepest = std::max(deepest, wireDepth(field.second));
        return 5 + deepest;
    }
    case ValueClass::Reference: {
        if (!value.specifier())
            return 3;
        // Walks from the outermost container inwards, as reference() does, each part wrapping the
        // one before. For `label mode of mini dock 1` the index part gives 4 + max(3, 3) = 7 and
        // the property part 4 + 7 = 11. The key counts too, since a deep filter may outweigh the
        // containers.
        int depth = 3; // the application, or no container
        for (const ObjectSpecifier::Part& part : value.specifier()->parts)
            depth = 4 + std::max(depth, wireDepth(part.key));
        return depth;
    }
    default:
        return 3;
    }
}

// "miniDocks" → "mini docks"
QString wordsOf(const QString& camel)
{
    // Each capital starts a new word, so a run of capitals splits into letters: "appURL" becomes
    // "app u r l", which camelOf() joins to "appURL" again. The test for a trailing space keeps
    // names that already have spaces from getting double ones.
    QString out;
    for (const QChar c : camel) {
        if (c.isUpper() && !out.isEmpty() && !out.endsWith(QLatin1Char(' ')))
            out += QLatin1Char(' ');
        out += c.toLower();
    }
    return out;
}

// "mini docks" → "miniDocks"
QString camelOf(const QString& words)
{
    // Changes only the first letter of the second and later words, so callers pass lower case
    // text; repeated spaces vanish.
    const QStringList parts = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < parts.size(); ++i)
        out += i == 0 ? parts[i] : parts[i].left(1).toUpper() + parts[i].mid(1);
    return out;
}

// Being noreturn, it lets functions with a result end in a call to it. terms() catches what it
// throws.
[[noreturn]] void raise(int number, const QString& message)
{
    throw ScriptException(makeError(number, message));
}

// The common shape of all values on the bus: a variant holding a structure of tag and payload
// variant. fromWire() reads the same shape back.
QDBusVariant tagged(const QString& tag, const QVariant& payload)
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << tag << QDBusVariant(payload);
    argument.endStructure();
    return QDBusVariant(QVariant::fromValue(argument));
}

// The names the program uses for the script's words, read from its terminology.
struct Terms
{
    QHash<QString, QString> commands; // "app version" → "app version" as the program spells it
    QHash<QString, QString> elements; // "mini dock", "mini docks" → "miniDocks"
    QHash<QString, QString> elementWords; // "miniDocks" → "mini dock"
    QHash<QString, QString> properties; // "label mode" → "labelMode"
    QStringList multiWord;
    QStringList labels; // "to", "output format"
    QStringList enumerators; // "markdown", "directory tree": values written as bare words

    // Text that is not a JSON object gives empty terms and no error. Each word is stored in lower
    // case, so lookups must lower their words first.
    static Terms read(const QString& json)
    {
        Terms terms;
        const QJsonObject root = QJsonDocument::fromJson(json.toUtf8()).object();
        QStringList all;
        const QJsonObject commands = root.value(QStringLiteral("commands")).toObject();
        for (auto it = commands.begin(); it != commands.end(); ++it) {
            // Keeps the program's spelling as the value, because command() sends that and not the
            // script's words.
            terms.commands.insert(it.key().toLower(), it.key());
            all.append(it.key().toLower());
            for (const QJsonValue argument :
                it.value().toObject().value(QStringLiteral("arguments")).toArray()) {
                // Commands may share a label, so it is listed once.
                const QString label = wordsOf(argument.toString());
                if (!terms.labels.contains(label))
                    terms.labels.append(label);
                all.append(label);
            }
        }
        const QJsonObject classes = root.value(QStringLiteral("classes")).toObject();
        for (auto it = classes.begin(); it != classes.end(); ++it) {
            all.append(wordsOf(it.key()));
            const QJsonObject cls = it.value().toObject();
            for (const QJsonValue element : cls.value(QStringLiteral("elements")).toArray()) {
                const QString key = element.toString();
                const QString plural = wordsOf(key);
                // The singular is the plural without its final "s": "miniDocks" gives "mini docks"
                // and "mini dock". A key without that ending has one word for both, and
                // reference() then can't read the bare word as every element.
                const QString singular = plural.endsWith(QLatin1Char('s')) ? plural.chopped(1) : plural;
                terms.elements.insert(plural, key);
                // Both forms lead to the same key, so `mini dock 1` and `mini docks` reach the
                // same elements; elementWords below leads back to the singular alone.
                terms.elements.insert(singular, key);
                terms.elementWords.insert(key, singular);
                all << plural << singular;
            }
            for (const QJsonValue property : cls.value(QStringLiteral("properties")).toArray()) {
                const QString key = property.toString();
                terms.properties.insert(wordsOf(key), key);
                all.append(wordsOf(key));
            }
        }
        const QJsonObject enumerations = root.value(QStringLiteral("enumerations")).toObject();
        for (auto it = enumerations.begin(); it != enumerations.end(); ++it)
            for (const QString& key : it.value().toObject().keys()) {
                terms.enumerators.append(wordsOf(key));
                all.append(wordsOf(key));
            }
        // Single words are left out, and a term that several classes share is kept once.
        for (const QString& term : std::as_const(all)) {
            if (term.contains(QLatin1Char(' ')) && !terms.multiWord.contains(term))
                terms.multiWord.append(term);
        }
        return terms;
    }

    QString elementKey(const QString& words) const
    {
        // An unknown word gets a guessed key, so that the program itself can answer for it: "side
        // panel" becomes "sidePanels".
        return elements.value(words.toLower(), camelOf(words.toLower()) + QLatin1Char('s'));
    }
    QString propertyKey(const QString& words) const
    {
        return properties.value(words.toLower(), camelOf(words.toLower()));
    }
};

class LumarelAdapter final : public ApplicationAdapter
{
public:
    QStringList names() const override { return {applicationName}; }
    QString bundleIdentifier() const override { return serviceName; }

    ApplicationTerms terms() override
    {
        // An enumerator reads as a word of the told object, never as a variable of the script.
        auto words = [](const Terms& t) -> ApplicationTerms {
            // The order must match the fields of ApplicationTerms, as this is positional
            // initialization.
            return {t.multiWord, t.elements.keys(), t.labels, t.commands.keys(),
                t.properties.keys() + t.enumerators};
        };
        try {
            // This may make a bus call, with the timeout that holds at that moment.
            return words(terminology());
        } catch (const ScriptException&) {
            // Not running now: the words shipped with the tools compile the script, and the run reports
            // it when the script reaches the program.
            QFile shipped(QStringLiteral(":/scripting/terminology.json"));
            if (!shipped.open(QIODevice::ReadOnly))
                return {};
            // These terms are not stored in m_terms, so the run still asks the program for its
            // own.
            return words(Terms::read(QString::fromUtf8(shipped.readAll())));
        }
    }
    bool takesReferences() const override { return true; }
    void setReplyTimeout(double seconds) override { m_timeoutSeconds = seconds; }

    LumarelAdapter()
    {
        // Registered here, before the bus thread starts, so that the replies and errors it hands across
        // threads are known types (else Qt warns of "an invalid type" on standard error).
        qRegisterMetaType<QDBusMessage>();
        qRegisterMetaType<QDBusError>();
        qRegisterMetaType<QDBusArgument>();
        qRegisterMetaType<QDBusVariant>();
    }

    Value get(const ObjectSpecifier& spec) override
    {
        // The application itself has nothing to fetch, so the reference is given back without a
        // call.
        if (spec.parts.empty())
            return Value::reference(std::make_shared<ObjectSpecifier>(spec));
        // A command without parameters reads like a property: `ping`, `tell mini dock 1 to select`.
        const ObjectSpecifier::Part& last = spec.parts.back();
        if (last.kind == ObjectSpecifier::PartKind::Property) {
            const Terms& t = terminology();
            const QString name = last.name.toLower();
            // Comes before the command and property tests: a word such as `markdown` is a value in
            // itself and needs no call, whatever containers the specifier names.
            if (t.enumerators.contains(name))
                return Value::constant(name);
            // A name that is both a command and a property is read as the property.
            if (t.commands.contains(name) && !t.properties.contains(name)) {
                ObjectSpecifier receivers = spec;
                // What remains are the receivers: `select` of `mini dock 1` leaves the mini dock,
                // and `ping` alone leaves no parts.
                receivers.parts.pop_back();
                CommandCall call;
                call.name = name;
                // command() stores the timeout of its call, so the current one is passed on to
                // keep it unchanged.
                call.timeoutSeconds = m_timeoutSeconds;
                return command(receivers, call).value_or(Value());
            }
        }
        // Measured before reference() builds anything.
        checkSendable(wireDepth(Value::reference(std::make_shared<ObjectSpecifier>(spec))));
        return fromWire(call(QStringLiteral("Get"), {QVariant::fromValue(reference(spec))}));
    }

    void set(const ObjectSpecifier& spec, const Value& value) override
    {
        // The reference and the value are separate arguments, so the deeper one decides and their
        // depths don't add up.
        checkSendable(
            std::max(wireDepth(Value::reference(std::make_shared<ObjectSpecifier>(spec))), wireDepth(value)));
        call(QStringLiteral("Set"), {QVariant::fromValue(reference(spec)), QVariant::fromValue(wire(value))});
    }

    std::optional<Value> command(const ObjectSpecifier& target, const CommandCall& call) override
    {
        // Stays in force after this command, for the property reads and writes that follow.
        m_timeoutSeconds = call.timeoutSeconds;
        const QString name = call.name.toLower();
        // `count` and `exists` have bus methods of their own and are handled before the
        // terminology is searched, so they work whether or not it lists them.
        if (name == QLatin1String("count")) {
            // `count mini docks` names what it counts; `count` alone inside `tell every mini dock`.
            const ObjectSpecifier& what = call.directParameter
                    && call.directParameter->kind() == ValueClass::Reference
                    && call.directParameter->specifier()
                ? *call.directParameter->specifier()
                : target;
            checkSendable(wireDepth(Value::reference(std::make_shared<ObjectSpecifier>(what))));
            return Value::integer(
                this->call(QStringLiteral("Count"), {QVariant::fromValue(reference(what))}).toLongLong());
        }
        if (name == QLatin1String("exists")) {
            // Anything but a reference is answered here: a plain value exists, and no parameter at
            // all gives false.
            if (!call.directParameter || call.directParameter->kind() != ValueClass::Reference)
                return Value::boolean(call.directParameter.has_value());
            checkSendable(wireDepth(*call.directParameter));
            return Value::boolean(
                this->call(QStringLiteral("Exists"), {QVariant::fromValue(wire(*call.directParameter))})
                    .toBool());
        }
        // Must stay above the test for the launching words, because for them this read is all the
        // work there is.
        const Terms& t = terminology();
        if (name == QLatin1String("activate") || name == QLatin1String("launch")
            || name == QLatin1String("run") || name == QLatin1String("reopen"))
            return std::nullopt; // reaching the terminology started the program
        // The iterator and the reference `t` stay valid through the nested calls below, since
        // m_terms is never replaced once it is set.
        const auto known = t.commands.constFind(name);
        if (known == t.commands.constEnd()) {
            ScriptError error = doesNotUnderstandError(call.name);
            error.message = QStringLiteral("%1 got an error: %2").arg(applicationName, error.message);
            throw ScriptException(std::move(error));
        }
        // The labelled parameters travel in a dictionary: an array of entries around each.
        int depth = std::max(call.directParameter ? wireDepth(*call.directParameter) : 0,
            wireDepth(Value::reference(std::make_shared<ObjectSpecifier>(target))));
        // The 2 are the dictionary's array and entry, so a labelled list of texts counts 2 + 7 =
        // 9. Values are compared and not summed because they lie side by side.
        for (const auto& [label, value] : call.labeledParameters)
            depth = std::max(depth, 2 + wireDepth(value));
        checkSendable(depth);
        QVariantMap arguments;
        // Labels become the program's argument names: "output format" is sent as "outputFormat". A
        // label given twice keeps its last value.
        for (const auto& [label, value] : call.labeledParameters)
            arguments.insert(camelOf(label.toLower()), QVariant::fromValue(wire(value)));
        QDBusVariant direct = call.directParameter ? wire(*call.directParameter) : missing();
        // `open dock item "X"`, `export mini dock 2`: the name or index picks that element of the target;
        // `open dock item id "X"` reads `id "X"` as an element of its own, which is the same by its id.
        const bool byNameOrIndex = call.directParameter
            && (call.directParameter->kind() == ValueClass::Text
                || call.directParameter->kind() == ValueClass::Integer);
        const ObjectSpecifier* idElement = nullptr;
        if (call.directParameter && call.directParameter->kind() == ValueClass::Reference
            && call.directParameter->specifier() && !call.directParameter->specifier()->parts.empty()) {
            const ObjectSpecifier::Part& last = call.directParameter->specifier()->parts.back();
            // The parser's form of `id "X"`: an element named "id" whose key is the actual id. The
            // kind is corrected below, where the command's name tells which element is meant.
            if (last.kind == ObjectSpecifier::PartKind::ElementByName
                && last.name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
                idElement = call.directParameter->specifier().get();
        }
        if (byNameOrIndex || idElement) {
            for (auto word = t.elementWords.constBegin(); word != t.elementWords.constEnd(); ++word) {
                // The command's last words tell the element: "open dock item" ends in " dock
                // item". The leading space makes the match start at a whole word. When no element
                // word fits, the direct parameter goes out unchanged.
                if (!name.endsWith(QLatin1Char(' ') + word.value()))
                    continue;
                if (idElement) {
                    // Written alone it names no container: then it is the target's.
                    ObjectSpecifier element = idElement->parts.size() == 1 ? target : *idElement;
                    if (idElement->parts.size() > 1)
                        element.parts.pop_back();
                    element.parts.push_back(
                        {ObjectSpecifier::PartKind::ElementById, word.value(), idElement->parts.back().key});
                    direct = reference(element);
                    break;
                }
                // `open dock item "X"` told to mini dock 1 becomes the dock item named "X" of mini
                // dock 1; an integer gives the element at that index instead.
                ObjectSpecifier element = target;
                element.parts.push_back({call.directParameter->kind() == ValueClass::Text
                        ? ObjectSpecifier::PartKind::ElementByName
                        : ObjectSpecifier::PartKind::ElementByIndex,
                    word.value(), *call.directParameter});
                direct = reference(element);
                break;
            }
        }
        // A command to the program as a whole names no receivers, where reference() would have
        // written an application reference.
        const QDBusVariant receivers = target.parts.empty() ? missing() : reference(target);
        const QVariant result = this->call(QStringLiteral("Command"),
            {*known, QVariant::fromValue(direct), arguments, QVariant::fromValue(receivers)});
        Value value = fromWire(result);
        // A missing value from the program means that the command has no result; get() turns that
        // back into a default Value.
        if (value.kind() == ValueClass::MissingValue)
            return std::nullopt;
        return value;
    }

private:
    // Asks the program once and keeps the answer for the adapter's life. When the call throws,
    // m_terms stays empty and the next use tries again. call() must not use this method itself, or
    // the first request would never end.
    const Terms& terminology()
    {
        if (!m_terms)
            m_terms = Terms::read(call(QStringLiteral("Terminology"), {}).toString());
        return *m_terms;
    }

    [[noreturn]] static void tooDeep()
    {
        raise(errors::general,
            QStringLiteral("%1 got an error: The value is nested too deeply to be sent.")
                .arg(applicationName));
    }
    // Has to run before wire() or reference() on the same value; the limit itself may still be
    // sent.
    static void checkSendable(int depth)
    {
        if (depth > maximumSentDepth)
            tooDeep();
    }

    // One call; the program's errors become the script's. It ends by the script's timeout whatever
    // happens on the bus: a blocking call can wait for ever on a message the bus never took.
    QVariant call(const QString& method, const QVariantList& arguments)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            raise(-600, QStringLiteral("Application isn’t running."));
        QDBusMessage message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, method);
        message.setArguments(arguments);
        // An infinite timeout, or one that is not a number, becomes the longest that fits an int
        // of milliseconds, about 24 days.
        const double ms = std::isfinite(m_timeoutSeconds) ? m_timeoutSeconds * 1000.0 : double(INT_MAX);
        // Clamped while still a double, since converting one that is out of range to int is
        // undefined. Zero and negative timeouts become 1 ms.
        const int timeout = int(std::clamp(ms, 1.0, double(INT_MAX)));
        // Runs beside the timeout given to asyncCall(), so the loop below ends even if the bus
        // never finishes the call.
        const QDeadlineTimer deadline(timeout);
        QDBusPendingCall pending = bus.asyncCall(message, timeout);
        // The bus thread finishes the call; this thread only looks, more slowly as time goes by. The
        // first looks come soon: most replies take a millisecond or two, and a look that comes late
        // adds its wait to every command.
        for (qint64 pauseUs = 50; !pending.isFinished();
             pauseUs = std::min<qint64>(pauseUs + pauseUs / 4, 20000)) {
            if (deadline.hasExpired())
                raise(errors::timedOut, defaultMessageFor(errors::timedOut));
            // Shortens the last sleep to what is left, so the timeout isn't overrun by a whole
            // pause; at least 1 µs keeps the value positive if the deadline passes just here.
            const qint64 leftUs = std::max<qint64>(1, deadline.remainingTimeNSecs() / 1000);
            QThread::usleep(ulong(std::min(pauseUs, leftUs)));
        }
        const QDBusMessage reply = pending.reply();
        if (reply.type() == QDBusMessage::ErrorMessage)
            raiseReplyError(reply);
        // Only the first value of a reply is used; a reply without any gives an invalid QVariant,
        // which fromWire() turns into a default Value.
        return reply.arguments().isEmpty() ? QVariant() : reply.arguments().constFirst();
    }

    [[noreturn]] static void raiseReplyError(const QDBusMessage& reply)
    {
        const QString name = reply.errorName();
        const QString prefix = interfaceName + QStringLiteral(".Error.");
        // The program's error numbers travel in the error's name, where D-Bus allows no minus
        // sign: M stands before a negative number and N before another. A name ending in
        // `.Error.M50` raises -50, and `.Error.N50` raises 50. The length test makes sure that a
        // character follows the letter. Names that don't parse go on to the general cases below.
        if (name.startsWith(prefix) && name.size() > prefix.size() + 1) {
            const QChar sign = name.at(prefix.size());
            bool ok = false;
            const int number = name.mid(prefix.size() + 1).toInt(&ok);
            if (ok && (sign == QLatin1Char('N') || sign == QLatin1Char('M')))
                raise(sign == QLatin1Char('M') ? -number : number, reply.errorMessage());
        }
        // Standard bus errors: those that mean nobody is there to answer become one error for the
        // script, and the timeouts become the same error as the deadline in call().
        switch (QDBusError(reply).type()) {
        case QDBusError::ServiceUnknown:
        case QDBusError::NoServer:
        case QDBusError::Disconnected:
        case QDBusError::UnknownObject:
            raise(-600, QStringLiteral("Application isn’t running."));
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut:
            raise(errors::timedOut, defaultMessageFor(errors::timedOut));
        default:
            break;
        }
        // Starting the program failed: no bus activation file, or it did not come up.
        if (name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
            raise(-600, QStringLiteral("Application isn’t running."));
        raise(errors::general,
            QStringLiteral("%1 got an error: %2").arg(applicationName, reply.errorMessage()));
    }

    // ---- values as they travel

    static QDBusVariant missing() { return tagged(QStringLiteral("missing"), QString()); }

    // The inverse of fromWire(), with few exceptions: an alias comes back as a file. Kinds without
    // a tag of their own are sent as missing. It isn't static because references need the
    // terminology.
    QDBusVariant wire(const Value& value)
    {
        switch (value.kind()) {
        case ValueClass::Text:
            return tagged(QStringLiteral("text"), value.string());
        case ValueClass::Integer:
            return tagged(QStringLiteral("integer"), qlonglong(value.integerValue()));
        case ValueClass::Real:
            return tagged(QStringLiteral("real"), value.realValue());
        case ValueClass::Boolean:
            return tagged(QStringLiteral("boolean"), value.booleanValue());
        case ValueClass::File:
        case ValueClass::Alias:
            return tagged(QStringLiteral("file"), value.string());
        case ValueClass::Constant:
            return tagged(QStringLiteral("enumeration"), value.string());
        case ValueClass::Date:
            // A date's real value is taken as seconds since the epoch in UTC and rounded to
            // milliseconds: 1.5 is sent as "1970-01-01T00:00:01.500Z".
            return tagged(QStringLiteral("date"),
                QDateTime::fromMSecsSinceEpoch(
                    qint64(std::llround(value.realValue() * 1000)), QTimeZone::utc())
                    .toString(Qt::ISODateWithMs));
        case ValueClass::List: {
            QDBusArgument argument;
            // The element type is stated up front, so an empty list still has a full signature;
            // the same holds for the map below.
            argument.beginArray(QMetaType::fromType<QDBusVariant>());
            for (const Value& item : value.items())
                argument << wire(item);
            argument.endArray();
            return tagged(QStringLiteral("list"), QVariant::fromValue(argument));
        }
        case ValueClass::Record: {
            QDBusArgument argument;
            argument.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
            for (const auto& [label, field] : value.fields()) {
                argument.beginMapEntry();
                // Written in the program's style, "output format" as "outputFormat"; fromWire()
                // splits it into words again.
                argument << camelOf(label.toLower()) << wire(field);
                argument.endMapEntry();
            }
            argument.endMap();
            return tagged(QStringLiteral("record"), QVariant::fromValue(argument));
        }
        case ValueClass::Reference:
            // A reference without a specifier names nothing and is sent as missing.
            if (value.specifier()) {
                // `output format markdown`: the program's enumerator, not a property named so.
                const ObjectSpecifier& spec = *value.specifier();
                // Only the last part is looked at, as in get().
                if (!spec.parts.empty() && spec.parts.back().kind == ObjectSpecifier::PartKind::Property
                    && terminology().enumerators.contains(spec.parts.back().name.toLower()))
                    return tagged(QStringLiteral("enumeration"), spec.parts.back().name.toLower());
                return reference(spec);
            }
            break;
        default:
            break;
        }
        return missing();
    }

    // One link of a reference: a structure of form, key, data and container, where the container
    // is itself a tagged reference, or missing at the outer end. readReference() reads the fields
    // in this same order.
    QDBusVariant referencePart(
        const QString& form, const QString& key, const QDBusVariant& data, const QDBusVariant& container)
    {
        QDBusArgument argument;
        argument.beginStructure();
        argument << form << key << data << container;
        argument.endStructure();
        return tagged(QStringLiteral("reference"), QVariant::fromValue(argument));
    }

    QDBusVariant reference(const ObjectSpecifier& spec)
    {
        const Terms& t = terminology();
        // Built from the outside in: each part takes the reference so far as its container. `label
        // mode of mini dock 1` first gives index, "miniDocks", 1 in nothing, then property,
        // "labelMode" in that.
        QDBusVariant ref = missing();
        for (const ObjectSpecifier::Part& part : spec.parts) {
            const QString name = part.name.toLower();
            switch (part.kind) {
            case ObjectSpecifier::PartKind::Property:
                // `mini docks` alone is every mini dock.
                if (t.elements.contains(name) && t.elementWords.value(t.elements.value(name)) != name)
                    ref = referencePart(QStringLiteral("every"), t.elementKey(name), missing(), ref);
                else
                    ref = referencePart(QStringLiteral("property"), t.propertyKey(name), missing(), ref);
                break;
            case ObjectSpecifier::PartKind::ElementByIndex:
                ref = referencePart(QStringLiteral("index"), t.elementKey(name), wire(part.key), ref);
                break;
            case ObjectSpecifier::PartKind::ElementByName:
                ref = referencePart(QStringLiteral("name"), t.elementKey(name), wire(part.key), ref);
                break;
            case ObjectSpecifier::PartKind::ElementById:
                ref = referencePart(QStringLiteral("id"), t.elementKey(name), wire(part.key), ref);
                break;
            case ObjectSpecifier::PartKind::EveryElement:
                ref = referencePart(QStringLiteral("every"), t.elementKey(name), missing(), ref);
                break;
            case ObjectSpecifier::PartKind::ElementRange:
                ref = referencePart(QStringLiteral("range"), t.elementKey(name), wire(part.key), ref);
                break;
            case ObjectSpecifier::PartKind::ElementWhose:
                ref = referencePart(
                    QStringLiteral("filter"), t.elementKey(name), wire(programFilter(part.key)), ref);
                break;
            }
        }
        // With no parts the loop did nothing, and the whole application is meant.
        if (spec.parts.empty())
            return referencePart(QStringLiteral("application"), QString(), missing(), missing());
        return ref;
    }

    // The test with the program's property keys: `label mode` → labelMode. A word the program does not
    // know is the script's mistake, reported before anything is sent.
    Value programFilter(const Value& test)
    {
        const Terms& t = terminology();
        std::vector<std::pair<QString, Value>> fields;
        for (const auto& [label, value] : test.fields()) {
            // Joined tests hold further tests as operands, so each is translated in turn and keys
            // are replaced at every level.
            if (label == QLatin1String("operands") && value.kind() == ValueClass::List) {
                List operands;
                for (const Value& operand : value.items())
                    operands.push_back(programFilter(operand));
                fields.emplace_back(label, Value::list(std::move(operands)));
            } else if (label == QLatin1String("property")) {
                const QString word = value.string().toLower();
                // Here an unknown word is refused, where propertyKey() would send a guessed key.
                if (!t.properties.contains(word))
                    raise(errors::cantGet,
                        QStringLiteral("%1 got an error: Can’t get %2.")
                            .arg(applicationName, value.string()));
                fields.emplace_back(label, Value::text(t.properties.value(word)));
            } else {
                fields.emplace_back(label, value);
            }
        }
        return Value::record(std::move(fields));
    }

    // Each nested value adds to `depth`, so a reply that nests without end stops with an error and
    // doesn't exhaust the stack.
    Value fromWire(const QVariant& received, int depth = 0)
    {
        if (depth > maximumReplyDepth)
            raise(errors::general,
                QStringLiteral("%1 got an error: The reply is too deep.").arg(applicationName));
        // Unwrapped first, since a reply's value may arrive inside a variant; this counts as one
        // step.
        if (received.typeId() == qMetaTypeId<QDBusVariant>())
            return fromWire(qvariant_cast<QDBusVariant>(received).variant(), depth + 1);
        // Values on the bus are structures, which Qt hands over as an unread QDBusArgument.
        // Whatever else comes, an empty reply included, gives a default Value.
        if (received.typeId() != qMetaTypeId<QDBusArgument>())
            return Value();
        // Must be const: on a non-const QDBusArgument beginStructure() is the overload for
        // writing. The list and the map below are const for the same reason.
        const QDBusArgument argument = qvariant_cast<QDBusArgument>(received);
        QString tag;
        QDBusVariant payload;
        argument.beginStructure();
        argument >> tag >> payload;
        argument.endStructure();
        // Simple payloads are already converted here, while lists, records and references are
        // again unread arguments.
        const QVariant p = payload.variant();
        if (tag == QLatin1String("text"))
            return Value::text(p.toString());
        if (tag == QLatin1String("integer"))
            return Value::integer(p.toLongLong());
        if (tag == QLatin1String("real"))
            return Value::real(p.toDouble());
        if (tag == QLatin1String("boolean"))
            return Value::boolean(p.toBool());
        if (tag == QLatin1String("file"))
            return Value::file(p.toString());
        if (tag == QLatin1String("enumeration"))
            return Value::constant(p.toString());
        if (tag == QLatin1String("date")) {
            // Reads the text that wire() writes, so "1970-01-01T00:00:01.500Z" gives 1.5.
            const QDateTime date = QDateTime::fromString(p.toString(), Qt::ISODateWithMs);
            return Value::date(double(date.toMSecsSinceEpoch()) / 1000.0);
        }
        if (tag == QLatin1String("list")) {
            List items;
            // A payload of another type leaves the list empty and raises no error; records do
            // likewise.
            if (p.typeId() == qMetaTypeId<QDBusArgument>()) {
                const QDBusArgument list = qvariant_cast<QDBusArgument>(p);
                list.beginArray();
                while (!list.atEnd()) {
                    QDBusVariant item;
                    list >> item;
                    // The item's variant is opened here and not by another fromWire() step, so a
                    // list level costs one step of depth.
                    items.push_back(fromWire(item.variant(), depth + 1));
                }
                list.endArray();
            }
            return Value::list(std::move(items));
        }
        if (tag == QLatin1String("record")) {
            std::vector<std::pair<QString, Value>> fields;
            if (p.typeId() == qMetaTypeId<QDBusArgument>()) {
                const QDBusArgument map = qvariant_cast<QDBusArgument>(p);
                map.beginMap();
                while (!map.atEnd()) {
                    QString key;
                    QDBusVariant field;
                    map.beginMapEntry();
                    map >> key >> field;
                    map.endMapEntry();
                    // Back to the script's words: "outputFormat" becomes "output format".
                    fields.emplace_back(wordsOf(key), fromWire(field.variant(), depth + 1));
                }
                map.endMap();
            }
            return Value::record(std::move(fields));
        }
        if (tag == QLatin1String("reference") && p.typeId() == qMetaTypeId<QDBusArgument>()) {
            auto spec = std::make_shared<ObjectSpecifier>();
            // Names the program the reference belongs to, since the wire form doesn't carry it.
            spec->applicationName = applicationName;
            readReference(qvariant_cast<QDBusArgument>(p), *spec, depth + 1);
            return Value::reference(std::move(spec));
        }
        // Reached by the tag "missing", by unknown tags and by a reference whose payload is no
        // structure.
        return Value::missing();
    }

    // Appends to `spec` the parts that reference() would turn into this structure. It and
    // fromWire() call each other, so both check the depth.
    void readReference(const QDBusArgument& argument, ObjectSpecifier& spec, int depth)
    {
        if (depth > maximumReplyDepth)
            raise(errors::general,
                QStringLiteral("%1 got an error: The reply is too deep.").arg(applicationName));
        QString form;
        QString key;
        QDBusVariant data;
        QDBusVariant container;
        argument.beginStructure();
        argument >> form >> key >> data >> container;
        argument.endStructure();
        // The container's parts come first.
        const Value outer = fromWire(container.variant(), depth + 1);
        if (outer.kind() == ValueClass::Reference && outer.specifier())
            spec.parts = outer.specifier()->parts;
        // The application adds no part, so an empty list of parts stands for it here as in
        // reference().
        if (form == QLatin1String("application"))
            return;
        const Terms& t = terminology();
        ObjectSpecifier::Part part;
        // Elements get their singular, "miniDocks" giving "mini dock", which elementKey() maps
        // back when the script uses the reference again. An unknown key is just split into words.
        part.name = t.elementWords.value(key, wordsOf(key));
        if (form == QLatin1String("property")) {
            part.kind = ObjectSpecifier::PartKind::Property;
            part.name = wordsOf(key);
        } else if (form == QLatin1String("index")) {
            part.kind = ObjectSpecifier::PartKind::ElementByIndex;
        } else if (form == QLatin1String("name")) {
            part.kind = ObjectSpecifier::PartKind::ElementByName;
        } else if (form == QLatin1String("id")) {
            part.kind = ObjectSpecifier::PartKind::ElementById;
        } else if (form == QLatin1String("range")) {
            part.kind = ObjectSpecifier::PartKind::ElementRange;
        } else if (form == QLatin1String("filter")) {
            part.kind = ObjectSpecifier::PartKind::ElementWhose;
        } else {
            part.kind = ObjectSpecifier::PartKind::EveryElement;
        }
        // These two forms carry no data, and their key stays at its default.
        if (part.kind != ObjectSpecifier::PartKind::Property
            && part.kind != ObjectSpecifier::PartKind::EveryElement)
            part.key = fromWire(data.variant(), depth + 1);
        spec.parts.push_back(std::move(part));
    }

    // Empty until the program has answered the first Terminology call.
    std::optional<Terms> m_terms;
    // In seconds; holds until setReplyTimeout() or a command sets another, and so also for a
    // terminology read before the first command.
    double m_timeoutSeconds = 120;
};

} // namespace

// Sends nothing: the session bus is first used by the first call, after the constructor has
// registered its types.
std::unique_ptr<ApplicationAdapter> makeBusLumarelAdapter()
{
    return std::make_unique<LumarelAdapter>();
}

} // namespace lumarel::osa

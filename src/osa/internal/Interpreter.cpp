#include "osa/internal/Interpreter.h"

#include "osa/Dates.h"
#include "osa/MacRoman.h"
#include "osa/Rendering.h"
#include "osa/ScriptFile.h"
#include "osa/internal/Compiler.h"
#include "osa/internal/DesktopAdditions.h"
#include "osa/internal/Parser.h"
#include "osa/internal/StackLimit.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <type_traits>

#include <cmath>
#include <csignal>
#include <sys/prctl.h>

namespace lumarel::osa::internal {

namespace {

constexpr std::int64_t maxInteger = 536870911;
// How many parents a lookup follows: far past any real inheritance, short of looping forever on a parent
// chain a script made circular.
constexpr int maxParentChain = 100000;

// Errors that end the run whatever the script does: a try block cannot catch them.
// The parts of a date a script can ask for: `year of d`, `time string of d`, …
std::optional<Value> dateProperty(double secondsSinceEpoch, const QString& name)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(secondsSinceEpoch * 1000)));
    const QDate date = local.date();
    const QTime time = local.time();
    if (name == QLatin1String("year"))
        return Value::integer(date.year());
    if (name == QLatin1String("month"))
        return Value::constant(QLocale::c().monthName(date.month()));
    if (name == QLatin1String("day"))
        return Value::integer(date.day());
    if (name == QLatin1String("weekday"))
        return Value::constant(QLocale::c().dayName(date.dayOfWeek()));
    if (name == QLatin1String("hours"))
        return Value::integer(time.hour());
    if (name == QLatin1String("minutes"))
        return Value::integer(time.minute());
    if (name == QLatin1String("seconds"))
        return Value::integer(time.second());
    if (name == QLatin1String("time"))
        return Value::integer(time.msecsSinceStartOfDay() / 1000);
    if (name == QLatin1String("date string"))
        return Value::text(dateString(secondsSinceEpoch));
    if (name == QLatin1String("short date string"))
        return Value::text(shortDateString(secondsSinceEpoch));
    if (name == QLatin1String("time string"))
        return Value::text(timeString(secondsSinceEpoch));
    return std::nullopt;
}

struct RunStopped
{
    ScriptError error;
};

enum class Flow
{
    Normal,
    Return,
    Exit
};

Value numberValue(double v)
{
    return Value::real(v);
}

// A value as an error message shows it: its start only, when it is long.
QString shown(const Value& v)
{
    return sourceText(v, 1000);
}

bool inIntegerRange(std::int64_t v)
{
    return v <= maxInteger && v >= -maxInteger - 1;
}

// A number from the script as a count or position: whole, and clamped where a double would not fit.
std::int64_t wholeNumber(double d)
{
    if (std::isnan(d))
        return 0;
    constexpr double bound = 9.0e18;
    return std::int64_t(std::clamp(std::trunc(d), -bound, bound));
}

Value integerOrReal(std::int64_t v)
{
    if (v > maxInteger || v < -maxInteger - 1)
        return Value::real(double(v));
    return Value::integer(v);
}

QString className(const Value& v)
{
    switch (v.kind()) {
    case ValueClass::Text:
        return QStringLiteral("text");
    case ValueClass::Integer:
        return QStringLiteral("integer");
    case ValueClass::Real:
        return QStringLiteral("real");
    case ValueClass::Boolean:
        return QStringLiteral("boolean");
    case ValueClass::MissingValue:
    case ValueClass::Class:
        return QStringLiteral("class");
    case ValueClass::List:
        return QStringLiteral("list");
    case ValueClass::Record:
        return QStringLiteral("record");
    case ValueClass::File:
        return QStringLiteral("file");
    case ValueClass::Alias:
        return QStringLiteral("alias");
    case ValueClass::Constant:
        if (monthNumber(v.string()))
            return QStringLiteral("month");
        if (weekdayNumber(v.string()))
            return QStringLiteral("weekday");
        return QStringLiteral("constant");
    case ValueClass::Reference:
        return QStringLiteral("reference");
    case ValueClass::Script:
        return QStringLiteral("script");
    case ValueClass::Handler:
        return QStringLiteral("handler");
    case ValueClass::Date:
        return QStringLiteral("date");
    case ValueClass::Nothing:
        break;
    }
    return QString();
}

QString elementClassName(ElementClass cls, const QString& other, bool plural)
{
    QString name;
    switch (cls) {
    case ElementClass::Item:
        name = QStringLiteral("item");
        break;
    case ElementClass::Character:
        name = QStringLiteral("character");
        break;
    case ElementClass::Word:
        name = QStringLiteral("word");
        break;
    case ElementClass::Paragraph:
        name = QStringLiteral("paragraph");
        break;
    case ElementClass::TextItem:
        name = QStringLiteral("text item");
        break;
    case ElementClass::Text:
        return QStringLiteral("text");
    case ElementClass::Integer:
        name = QStringLiteral("integer");
        break;
    case ElementClass::Real:
        name = QStringLiteral("real");
        break;
    case ElementClass::String:
        name = QStringLiteral("text");
        break;
    case ElementClass::List:
        name = QStringLiteral("list");
        break;
    case ElementClass::Record:
        name = QStringLiteral("record");
        break;
    case ElementClass::Other:
        name = other;
        break;
    }
    return plural ? name + QLatin1Char('s') : name;
}

class Interpreter
{
public:
    Interpreter(const Program& program, ScriptState& state, const RuntimeServices& services)
        : m_program(program)
        , m_state(state)
        , m_services(services)
        , m_limits(services.limits)
    {
        m_tids = Value::list({Value::text(QString())});
        m_me = Value::script();
    }

    RunResult run(const QStringList& arguments);
    RunResult callNamed(const QString& name, std::vector<Value> arguments);
    Result<void, ScriptError> initializeOnly();
    // Runs `loaded`'s program for the run of `caller`: the values that stand for that script are `whole`.
    void runFor(
        Interpreter& caller, std::shared_ptr<LoadedScript> loaded, std::shared_ptr<ScriptObject> whole);
    // Runs the run handler with these parameters; errors and stops go to the caller as thrown.
    Value runWithParameters(std::optional<Value> parameters);

private:
    // Runs `step`; a script error, a stop or running out of memory ends it as the outcome's error.
    template <typename T, typename Step> Result<T, ScriptError> guarded(Step&& step);
    void initialize();
    // Ties the script objects of a saved value to this program's blocks; false when one matches none.
    bool adopt(const Value& v, int depth);
    // steps
    void tick(const Node& n)
    {
        checkStack(n.range);
        if (m_services.cancelled && m_services.cancelled->load(std::memory_order_relaxed))
            throw RunStopped {userCanceledError(n.range)};
        if (m_limits.maxInstructions > 0 && ++m_instructions > m_limits.maxInstructions) {
            throw RunStopped {makeError(errors::timedOut,
                QStringLiteral("The script ran longer than its instruction limit allows."), n.range)};
        }
    }
    [[noreturn]] void fail(ScriptError e) { throw ScriptException(std::move(e)); }
    [[noreturn]] void wrongData(const Node& n)
    {
        fail(makeError(-1703, QStringLiteral("Some data was the wrong type."), n.range));
    }
    // A command's direct parameter; a command given none fails as given the wrong data.
    const Value& directParameter(const std::map<QString, Value>& params, const Node& n)
    {
        const auto direct = params.find(QString());
        if (direct == params.end())
            wrongData(n);
        return direct->second;
    }
    // Every walk of the tree passes through here: a nesting the stack can't hold ends as an error.
    void checkStack(const SourceRange& range) const
    {
        if (stackExhausted(m_stackFloor))
            throw ScriptException(makeError(errors::stackOverflow, QStringLiteral("Stack overflow."), range));
    }
    // An application's error, which knows nothing of the script, points at the part that got it.
    template <typename F> static auto pointedAt(const SourceRange& range, F&& f) -> decltype(f())
    {
        try {
            return f();
        } catch (ScriptException& e) {
            if (e.error().range.location == 0 && e.error().range.length == 0)
                e.error().range = range;
            throw;
        }
    }

    Flow exec(const Node& n);
    Flow execBlock(const Node& block);
    [[noreturn, gnu::noinline]] static void outOfMemoryAt(const Node& statement);
    Value eval(const Node& n);
    Value evalValue(const Node& n)
    {
        Value v = eval(n);
        if (v.isNothing())
            fail(makeError(errors::noResult,
                QStringLiteral("No result was returned for some argument of this expression."), n.range));
        return v;
    }

    // variables
    Value& slotRef(VariableScope scope, int slot, int level = 0)
    {
        if (scope == VariableScope::Local)
            return m_frame[slot];
        if (scope == VariableScope::Global)
            return m_state.globals[std::size_t(slot)];
        return propertySlot(slot, level);
    }
    Value& propertySlot(int slot, int level);
    // `my x` in a script object: the property of the object the handler runs for, or a global.
    Value* dynamicSlot(const Node& n);
    // A name inside `tell o`: o's property of that name when o is a script object that has one.
    Value* toldProperty(const Node& n)
    {
        return !m_tellStack.empty()
                && (ownObject(m_tellStack.back())
                    || (m_tellStack.back().scriptObject() && foreignObject(m_tellStack.back())))
            ? findProperty(m_tellStack.back(), n.name, true)
            : nullptr;
    }
    void assign(const Node& target, const Value& value);

    // operations
    // A left-associative chain (`1 + 2 + … + n`, `a and b and …`, `x as text as …`) is a tree as deep as
    // it is long: it is walked down its left edge and worked out on the way back up, without recursion.
    Value chain(const Node& top);
    // `leftIsOwn`: `left` is a list an earlier `&` of the same chain made, held by nothing else.
    Value chainStep(const Node& n, Value left, bool leftIsOwn = false);
    // Kept out of line: its locals would otherwise sit in every frame of a recursion through a chain.
    [[gnu::noinline]] Value binary(const Node& n, const Value& a, const Value& b);
    Value arithmetic(BinaryOp op, const Value& a, const Value& b, const Node& n);
    Value concat(const Value& a, const Value& b, const Node& n);
    // The same for a chain's step: a left text no one else needs, or a list the chain made itself
    // (`aIsOwn`), takes the right one in place.
    Value concatInPlace(Value a, const Value& b, const Node& n, bool aIsOwn);
    bool equal(const Value& a, const Value& b) const;
    bool equalScalars(const Value& a, const Value& b) const;
    int compare(const Value& a, const Value& b, const Node& n);
    bool contains(const Value& container, const Value& part, const Node& n);
    bool startsOrEnds(const Value& whole, const Value& part, bool starts, const Node& n);
    bool textEqual(const QString& a, const QString& b) const
    {
        if (plainText())
            return a.compare(b, caseSensitivity()) == 0;
        return compareText(a, b) == 0;
    }
    Qt::CaseSensitivity caseSensitivity() const
    {
        return considers(TextAttribute::Case) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    }
    bool considers(int attribute) const { return (m_textAttributes & attribute) != 0; }
    // Only case differs from the defaults: QString's own comparisons do.
    bool plainText() const { return (m_textAttributes & ~TextAttribute::Case) == TextAttribute::Defaults; }
    // The text as the current attributes compare it: ignored characters dropped, case folded.
    QString comparableText(const QString& text) const;
    int compareText(const QString& a, const QString& b) const;

    // coercions
    QString asText(const Value& v, const SourceRange& range);
    double asNumber(const Value& v, const SourceRange& range);
    std::int64_t asInteger(const Value& v, const SourceRange& range);
    bool asBoolean(const Value& v, const SourceRange& range);
    Value asList(const Value& v);
    Value coerce(const Value& v, const QString& cls, const SourceRange& range);
    Value numberFromText(const QString& text, bool& ok) const;

    // elements and properties
    Value element(const Node& n);
    // `elements whose test`: a reference that carries the test for the application to apply.
    Value whoseReference(const Node& n);
    Value whoseTest(const Node& test);
    // A container: an object of an application stays a reference, so `name of window 1` is one request.
    Value evalContainer(const Node* container);
    // The target of a tell block: a reference to many elements is kept as written.
    Value tellTargetOf(const Node& n);
    ObjectSpecifier::Part elementPart(const Node& n);
    Value elementOf(const Value& container, const Node& n);
    Value property(const Node& n);
    Value propertyOf(const Value& container, const QString& name, const Node& n);
    // The pieces of a text; characters only up to `limit` of them when it is not negative.
    List textElements(const QString& text, ElementClass cls, const SourceRange& range, qsizetype limit = -1);
    static std::int64_t characterCount(const QString& text);
    Value count(const Node& n);
    Value tellTarget() const { return m_tellStack.empty() ? m_me : m_tellStack.back(); }
    std::shared_ptr<ApplicationAdapter> adapterFor(const ObjectSpecifier& spec, const SourceRange& range);
    Value commandDirectParameter(const Node& n);
    Value referenceWith(const Value& base, ObjectSpecifier::Part part) const;
    // References into the script's own values: `item 2 of {1, 2}` (a `repeat with x in` loop's variable),
    // `a reference to x of r`.
    static bool localReference(const Value& v)
    {
        return v.kind() == ValueClass::Reference && !v.specifier()->base.isNothing();
    }
    static Value localReferenceTo(Value base, std::optional<ObjectSpecifier::Part> part);
    // What a reference into the script's values stands for (any other value as it is): operators,
    // coercions and containers use it.
    [[gnu::noinline]] Value contents(const Value& v, const SourceRange& range);
    // The value with every reference into the script's values in it, at any depth, replaced by what it
    // stands for: what an application is sent, as it can't reach the script's values.
    Value plainValue(const Value& v, const SourceRange& range);
    Value plainValueOn(const Value& v, const SourceRange& range, std::vector<const void*>& path);
    Value partOf(const Value& container, const ObjectSpecifier::Part& part, const SourceRange& range);
    void setContents(const Value& reference, const Value& value, const SourceRange& range);
    Value referenceTo(const Node& n);
    // Out of line, as every rarer case of eval: their locals would sit in each frame of a recursion.
    [[gnu::noinline]] Value propertiesOf(const Node& n);
    [[gnu::noinline]] Value handlerOfMe(const Node& n);
    void checkSize(qsizetype size, const SourceRange& range) const
    {
        if (m_limits.maxValueSize > 0 && size > m_limits.maxValueSize)
            throw ScriptException(makeError(errors::outOfMemory, QStringLiteral("Out of memory."), range));
    }

    // calls
    Value call(const Node& n);
    Value callHandler(const Handler& h, std::vector<Value> args, const Node& site);
    // Runs `h` for the script object `me`; `self` is the object that holds it (null: the script itself).
    Value callAs(const Handler& h, std::vector<Value> args, const Node& site, Value me,
        std::shared_ptr<ScriptObject> self);
    Value callHandlerValue(const Value& handler, std::vector<Value> args, const Node& site, const Value* me);
    // A call sent to a script object: its handler, one it inherits, or a property holding a handler.
    Value sendToObject(const Value& receiver, const QString& name, std::vector<Value> args, const Node& site);
    std::vector<Value> arguments(const Node& n, std::size_t first = 0);
    bool ownHandler(const Handler* h) const
    {
        return !m_program.handlers.empty() && h >= &m_program.handlers.front()
            && h <= &m_program.handlers.back();
    }
    bool ownObject(const Value& v) const
    {
        return v.kind() == ValueClass::Script && v.scriptObject() && v.scriptObject()->program == &m_program;
    }
    // A script object of another program: a loaded script, one it made, or (in a loaded script) the script
    // that loaded it and its objects.
    bool foreignObject(const Value& v) const
    {
        return v.kind() == ValueClass::Script
            && (v.scriptObject() ? v.scriptObject()->program != &m_program : m_loaded != nullptr);
    }
    // The script itself, as values hold it: null for the script that runs, an object for a loaded one.
    bool wholeScript(const ScriptObject* o) const { return !o || o->declaration < 0; }
    // The interpreter that runs the program a script object or handler value belongs to: this one, one that
    // called into this one, or one made for a loaded script. Null when none runs it any more.
    Interpreter* runnerFor(const Value& v);
    // Runs `step` in `runner` as part of this run: the same call depth, text item delimiters and
    // comparison attributes; an error it ends with points at `range`.
    template <typename Step> Value elsewhere(Interpreter& runner, const SourceRange& range, Step&& step);
    Interpreter& loadedRunner(const std::shared_ptr<LoadedScript>& loaded);
    std::shared_ptr<ScriptObject> wholeObject(const std::shared_ptr<LoadedScript>& loaded);
    // The handler `name` of a script object or one it inherits from; `owner` gets the object that has it.
    // A lookup that reaches a script object of another program stops there and gives it in `elsewhere`.
    const Handler* findHandler(const Value& object, const QString& name, std::shared_ptr<ScriptObject>& owner,
        Value* elsewhere = nullptr);
    // With `declaredOnly`, the variables an object captured from the handler around it are not its
    // properties: they stay that handler's, resolved where they are written.
    Value* findProperty(const Value& object, const QString& name, bool declaredOnly = false);
    // This program's global `name`, if it declares one.
    Value* globalSlot(const QString& name);
    // Where setting the property `name` of a script value writes; null: it has no such property.
    Value* propertySlot(const Value& container, const QString& name);
    Value makeScriptObject(const Node& n, const std::shared_ptr<ScriptObject>& outer);
    Value runScriptObject(const Node& n);
    Value runObject(const Value& target, const Node& n);
    Value continueCall(const Node& n);
    [[noreturn]] void notUnderstood(const Value& receiver, const QString& name, const SourceRange& range)
    {
        fail(makeError(errors::doesNotUnderstand,
            QStringLiteral("%1 doesn’t understand the “%2” message.").arg(sourceText(receiver), name),
            range));
    }
    Value sendCommand(const QString& name, std::optional<Value> direct, const Node& n,
        std::vector<std::pair<QString, Value>> labeledParameters = {});

    // statements
    Flow execRepeat(const Node& n);
    Flow execTry(const Node& n);
    [[noreturn]] void raiseError(const Node& n);
    void setProgressProperty(int which, const Value& v, const SourceRange& range);
    Value pathTo(const Node& n);
    double withDatePart(double secondsSinceEpoch, const QString& part, const Value& value, const Node& n);
    Value roundNumber(const Node& n, const std::map<QString, Value>& params);
    Value textFromCodes(const Node& n, const Value& codes, bool oneCharacter);
    Value runScript(const Node& n, const std::map<QString, Value>& params);
    // A script file's program: text, compiled or a bundle's main script; errors point at `n`.
    struct ScriptFileContents
    {
        QString source;
        bool runOnly = false;
        std::vector<std::pair<QString, std::optional<Value>>> properties;
    };
    ScriptFileContents readScriptFile(const QString& path, const Node& n, int notAScript);
    Program compileText(const QString& source, const Node& n);
    Value loadScript(const Node& n, const std::map<QString, Value>& params);
    void storeScript(const Node& n, const std::map<QString, Value>& params);
    Value infoFor(const Node& n, const std::map<QString, Value>& params);
    Value chooseFile(const Node& n, const std::map<QString, Value>& params);
    Value addition(const Node& n);
    Value bridgeCall(const Node& n);
    Value doShellScript(const QString& command, bool alterLineEndings, const Node& n);
    Value readFile(const Node& n, const std::map<QString, Value>& params);
    Value writeFile(const Node& n, const std::map<QString, Value>& params);
    Value openForAccess(const Node& n, const std::map<QString, Value>& params);
    void closeAccess(const Node& n, const std::map<QString, Value>& params);
    Value fileEnd(const Node& n, const std::map<QString, Value>& params, bool set);
    Value randomNumber(const Node& n, const std::map<QString, Value>& params);
    Value userInteraction(const Node& n, const std::map<QString, Value>& params);
    QString filePath(const Value& v, const SourceRange& range);
    void delay(const Node& n);
    // `set end of L to v`, `set beginning of …`: out of line, its locals would sit in every frame of exec.
    [[gnu::noinline]] void setEnd(const Node& n);

    const Program& m_program;
    ScriptState& m_state;
    const RuntimeServices& m_services;
    // A loaded script's run: the script it stands for and the object that stands for it in values.
    std::shared_ptr<LoadedScript> m_loaded;
    std::shared_ptr<ScriptObject> m_wholeObject;
    Value m_whole = Value::script(); // the script itself as a value: `me` at the top level
    Interpreter* m_caller = nullptr;
    // The loaded scripts this run has called into, each with its interpreter.
    struct LoadedRun
    {
        std::shared_ptr<LoadedScript> loaded;
        RuntimeServices services;
        std::unique_ptr<Interpreter> interpreter;
    };
    std::vector<std::unique_ptr<LoadedRun>> m_loadedRuns;
    ScriptLimits m_limits;
    Value* m_frame = nullptr;
    Value m_me; // the script object a handler runs for: `me`
    std::shared_ptr<ScriptObject> m_self; // the one whose properties its code names (null: the script)
    std::shared_ptr<ScriptObject> m_building; // a script object whose nested script objects are being made
    std::vector<Value> m_tellStack;
    Value m_result;
    Value m_returnValue;
    Value m_tids;
    int m_textAttributes = TextAttribute::Defaults;
    double m_timeout = 120;
    int m_callDepth = 0;
    std::int64_t m_instructions = 0;
    const std::uintptr_t m_stackFloor = stackFloor();
    const std::uintptr_t m_callFloor = m_stackFloor + (std::uintptr_t(256) << 10);
    // The left edges of the chains being worked out, innermost last; each call keeps to its own part.
    std::vector<const Node*> m_spine;
    std::optional<QRandomGenerator> m_seeded;

    // Files the script opened with `open for access`, by reference number; closed when the run ends.
    struct Access
    {
        QString path;
        std::unique_ptr<QFile> file;
        bool writable = false;
    };
    // The open file a value names: its reference number, or the path of a file the script opened.
    // Nothing for a path that is not open; an unknown reference number fails.
    Access* accessFor(const Value& v, const SourceRange& range);
    std::map<std::int64_t, Access> m_access;
    std::int64_t m_nextAccess = 1;
};

void Interpreter::initialize()
{
    if (m_state.initialized)
        return;
    m_state.globals.assign(m_program.globals.size(), Value());
    std::vector<Value> frame(1);
    m_frame = frame.data();
    const auto& preset = m_services.initialProperties;
    for (std::size_t i = 0; i < m_program.properties.size(); ++i) {
        // A compiled script starts from the values it was saved with.
        m_state.globals[i] = i < preset.size() && preset[i] && adopt(*preset[i], 0)
            ? preset[i]->deepCopy()
            : evalValue(*m_program.properties[i].initializer);
    }
    m_frame = nullptr;
    m_state.initialized = true;
}

bool Interpreter::adopt(const Value& v, int depth)
{
    if (depth > 64)
        return false;
    if (v.kind() == ValueClass::List) {
        return std::all_of(
            v.items().begin(), v.items().end(), [&](const Value& item) { return adopt(item, depth + 1); });
    }
    if (v.kind() == ValueClass::Record) {
        return std::all_of(v.fields().begin(), v.fields().end(),
            [&](const auto& field) { return adopt(field.second, depth + 1); });
    }
    if (v.kind() != ValueClass::Script || !v.scriptObject())
        return true;
    ScriptObject& object = *v.scriptObject();
    if (object.program == &m_program)
        return true;
    // A saved object must match a block of this script, property for property.
    if (object.program || object.declaration >= int(m_program.scripts.size())
        || object.properties.size() != m_program.scripts[std::size_t(object.declaration)].properties.size())
        return false;
    object.program = &m_program;
    object.loaded = m_loaded;
    object.name = m_program.scripts[std::size_t(object.declaration)].spelling;
    if (object.parent.kind() == ValueClass::Script && !object.parent.scriptObject())
        object.parent = m_whole;
    for (const Value& property : object.properties) {
        if (!adopt(property, depth + 1))
            return false;
    }
    return adopt(object.parent, depth + 1)
        && (!object.outer || adopt(Value::script(object.outer), depth + 1));
}

template <typename T, typename Step> Result<T, ScriptError> Interpreter::guarded(Step&& step)
{
    const ValueBudget::Scope budget(m_services.budget);
    const ScriptObjectRegistry::Scope objects(m_services.objects);
    try {
        if constexpr (std::is_void_v<T>) {
            step();
            return {};
        } else {
            return step();
        }
    } catch (const ScriptException& e) {
        return e.error();
    } catch (const RunStopped& stop) {
        return stop.error;
    } catch (const std::bad_alloc&) {
        return makeError(errors::outOfMemory, QStringLiteral("Out of memory."));
    }
}

Result<void, ScriptError> Interpreter::initializeOnly()
{
    return guarded<void>([this] { initialize(); });
}

RunResult Interpreter::run(const QStringList& arguments)
{
    return guarded<std::optional<Value>>([&]() -> std::optional<Value> {
        List items;
        for (const QString& a : arguments)
            items.push_back(Value::text(a));
        Value v = runWithParameters(Value::list(std::move(items)));
        if (v.isNothing())
            return std::nullopt;
        return v;
    });
}

RunResult Interpreter::callNamed(const QString& name, std::vector<Value> arguments)
{
    return guarded<std::optional<Value>>([&]() -> std::optional<Value> {
        initialize();
        const auto h = m_program.handlerIndex.constFind(name.toLower());
        Node site;
        if (h == m_program.handlerIndex.constEnd())
            notUnderstood(Value::script(), name, site.range);
        site.range = m_program.handlers[std::size_t(*h)].range;
        Value v = callHandler(m_program.handlers[std::size_t(*h)], std::move(arguments), site);
        if (v.isNothing())
            return std::nullopt;
        return v;
    });
}

Value Interpreter::runWithParameters(std::optional<Value> parameters)
{
    initialize();
    const Handler& run = m_program.handlers[std::size_t(m_program.runHandler)];
    std::vector<Value> args;
    if (!run.parameters.empty()) {
        Value list = parameters ? *parameters : Value::list();
        // `on run {input, parameters}` called with fewer arguments gets missing values for the rest.
        if (list.kind() == ValueClass::List && list.items().size() < std::size_t(run.listPatternSize)) {
            List items = list.items();
            while (items.size() < std::size_t(run.listPatternSize))
                items.push_back(Value::missing());
            list = Value::list(std::move(items));
        }
        args.push_back(std::move(list));
        for (std::size_t i = 1; i < run.parameters.size(); ++i)
            args.push_back(Value::missing());
    }
    Node site;
    site.range = run.range;
    return callHandler(run, std::move(args), site);
}

Flow Interpreter::execBlock(const Node& block)
{
    const Node* statement = nullptr;
    // Running out of memory ends the run at the statement that ran out: the innermost block's.
    try {
        for (const auto& kid : block.kids) {
            statement = kid.get();
            const Flow flow = exec(*statement);
            if (flow != Flow::Normal)
                return flow;
        }
    } catch (const std::bad_alloc&) {
        outOfMemoryAt(*statement);
    }
    return Flow::Normal;
}

void Interpreter::outOfMemoryAt(const Node& statement)
{
    throw RunStopped {makeError(errors::outOfMemory, QStringLiteral("Out of memory."), statement.range)};
}

Flow Interpreter::exec(const Node& n)
{
    tick(n);
    switch (n.op) {
    case Op::Block:
        return execBlock(n);
    case Op::ExprStatement:
        m_result = eval(*n.kids[0]);
        return Flow::Normal;
    case Op::Set: {
        Value v = evalValue(*n.kids[1]);
        assign(*n.kids[0], v);
        m_result = std::move(v);
        return Flow::Normal;
    }
    case Op::Copy: {
        Value v = evalValue(*n.kids[0]).deepCopy();
        assign(*n.kids[1], v);
        m_result = std::move(v);
        return Flow::Normal;
    }
    case Op::SetEnd:
        setEnd(n);
        return Flow::Normal;
    case Op::Return:
        m_returnValue = n.kids.empty() ? Value() : eval(*n.kids[0]);
        return Flow::Return;
    case Op::If: {
        const std::size_t pairs = n.aux == 1 ? (n.kids.size() - 1) / 2 : n.kids.size() / 2;
        for (std::size_t i = 0; i < pairs; ++i) {
            const Node& cond = *n.kids[2 * i];
            if (asBoolean(evalValue(cond), cond.range))
                return execBlock(*n.kids[2 * i + 1]);
        }
        if (n.aux == 1)
            return execBlock(*n.kids.back());
        return Flow::Normal;
    }
    case Op::RepeatForever:
    case Op::RepeatTimes:
    case Op::RepeatWhile:
    case Op::RepeatFrom:
    case Op::RepeatIn:
        return execRepeat(n);
    case Op::ExitRepeat:
        return Flow::Exit;
    case Op::Try:
        return execTry(n);
    case Op::Error:
        raiseError(n);
    case Op::Tell: {
        if (n.sub == 1)
            return execBlock(*n.kids[1]);
        Value target = tellTargetOf(*n.kids[0]);
        if (target.kind() == ValueClass::Reference)
            adapterFor(*target.specifier(), n.kids[0]->range);
        m_tellStack.push_back(std::move(target));
        struct Pop
        {
            std::vector<Value>& stack;
            ~Pop() { stack.pop_back(); }
        } pop {m_tellStack};
        return execBlock(*n.kids[1]);
    }
    case Op::Considering: {
        const int saved = m_textAttributes;
        m_textAttributes = (m_textAttributes | n.aux) & ~n.sub;
        struct Restore
        {
            int& attributes;
            int value;
            ~Restore() { attributes = value; }
        } restore {m_textAttributes, saved};
        return execBlock(*n.kids[0]);
    }
    case Op::Timeout: {
        const double saved = m_timeout;
        m_timeout = asNumber(evalValue(*n.kids[0]), n.kids[0]->range);
        struct Restore
        {
            double& value;
            double saved;
            ~Restore() { value = saved; }
        } restore {m_timeout, saved};
        return execBlock(*n.kids[1]);
    }
    case Op::Delay:
        delay(n);
        m_result = Value();
        return Flow::Normal;
    case Op::Log: {
        Value v = eval(*n.kids[0]);
        if (m_services.log)
            m_services.log(v);
        m_result = Value();
        return Flow::Normal;
    }
    case Op::Nop:
        return Flow::Normal;
    default:
        m_result = eval(n);
        return Flow::Normal;
    }
}

void Interpreter::setEnd(const Node& n)
{
    Value container = contents(evalValue(*n.kids[0]), n.kids[0]->range);
    Value v = evalValue(*n.kids[1]);
    if (n.sub == 1)
        v = v.deepCopy();
    if (container.kind() != ValueClass::List) {
        fail(makeError(-10006,
            QStringLiteral("Can’t set %1 of %2 to %3.")
                .arg(n.aux == 1 ? QStringLiteral("beginning") : QStringLiteral("end"), shown(container),
                    shown(v)),
            n.range));
    }
    // A list never holds itself: put in a copy instead.
    if (v.holds(container))
        v = v.deepCopy();
    checkSize(qsizetype(container.items().size()) + 1, n.range);
    if (v.depth() + 1 > 1000)
        fail(makeError(errors::stackOverflow, QStringLiteral("Stack overflow."), n.range));
    container.growDepth(v.depth());
    if (n.aux == 1)
        container.items().insert(container.items().begin(), v);
    else
        container.items().push_back(v);
    container.itemsGrew();
    m_result = v;
}

void Interpreter::delay(const Node& n)
{
    double seconds = 0;
    if (!n.kids.empty())
        seconds = asNumber(evalValue(*n.kids[0]), n.kids[0]->range);
    if (seconds > 0 && m_services.delay)
        m_services.delay(seconds);
    if (m_services.cancelled && m_services.cancelled->load())
        throw RunStopped {userCanceledError(n.range)};
}

Flow Interpreter::execRepeat(const Node& n)
{
    auto body = [&](const Node& b) -> Flow {
        const Flow flow = execBlock(b);
        return flow;
    };
    switch (n.op) {
    case Op::RepeatForever:
        for (;;) {
            tick(n);
            const Flow f = body(*n.kids[0]);
            if (f == Flow::Exit)
                return Flow::Normal;
            if (f == Flow::Return)
                return f;
        }
    case Op::RepeatTimes: {
        const std::int64_t times = asInteger(evalValue(*n.kids[0]), n.kids[0]->range);
        for (std::int64_t i = 0; i < times; ++i) {
            tick(n);
            const Flow f = body(*n.kids[1]);
            if (f == Flow::Exit)
                return Flow::Normal;
            if (f == Flow::Return)
                return f;
        }
        return Flow::Normal;
    }
    case Op::RepeatWhile:
        for (;;) {
            tick(n);
            const bool cond = asBoolean(evalValue(*n.kids[0]), n.kids[0]->range);
            if (cond == (n.aux == 1))
                return Flow::Normal;
            const Flow f = body(*n.kids[1]);
            if (f == Flow::Exit)
                return Flow::Normal;
            if (f == Flow::Return)
                return f;
        }
    case Op::RepeatFrom: {
        const Value from = evalValue(*n.kids[0]);
        const Value to = evalValue(*n.kids[1]);
        const Value by = n.kids[2] ? evalValue(*n.kids[2]) : Value::integer(1);
        double fromN = asNumber(from, n.kids[0]->range);
        double toN = asNumber(to, n.kids[1]->range);
        double byN = asNumber(by, n.kids[2] ? n.kids[2]->range : n.range);
        const bool integral = from.kind() != ValueClass::Real && by.kind() != ValueClass::Real
            && std::floor(fromN) == fromN && std::floor(byN) == byN && std::fabs(fromN) <= double(maxInteger)
            && std::fabs(byN) <= double(maxInteger);
        if (integral) {
            const std::int64_t step = std::int64_t(byN);
            const double limit = toN;
            for (std::int64_t i = std::int64_t(fromN); step >= 0 ? double(i) <= limit : double(i) >= limit;
                 i += step) {
                tick(n);
                slotRef(n.scope, n.slot, n.level) = integerOrReal(i);
                const Flow f = body(*n.kids[3]);
                if (f == Flow::Exit)
                    return Flow::Normal;
                if (f == Flow::Return)
                    return f;
                if (step == 0)
                    continue;
            }
            return Flow::Normal;
        }
        for (double x = fromN; byN >= 0 ? x <= toN : x >= toN; x += byN) {
            tick(n);
            slotRef(n.scope, n.slot, n.level) = Value::real(x);
            const Flow f = body(*n.kids[3]);
            if (f == Flow::Exit)
                return Flow::Normal;
            if (f == Flow::Return)
                return f;
        }
        return Flow::Normal;
    }
    case Op::RepeatIn: {
        Value list = contents(evalValue(*n.kids[0]), n.kids[0]->range);
        if (list.kind() == ValueClass::Text) {
            list = Value::list(textElements(list.string(), ElementClass::Character, n.range));
        } else if (list.kind() != ValueClass::List) {
            list = asList(list);
        }
        const std::size_t total = list.items().size();
        for (std::size_t i = 0; i < total; ++i) {
            tick(n);
            if (i >= list.items().size()) {
                fail(cantGetError(
                    QStringLiteral("item %1 of %2").arg(i + 1).arg(shown(list)), n.kids[0]->range));
            }
            // The variable is a reference to the item (`item 2 of {…}`), as the language has it.
            slotRef(n.scope, n.slot, n.level) = localReferenceTo(list,
                ObjectSpecifier::Part {ObjectSpecifier::PartKind::ElementByIndex, QStringLiteral("item"),
                    Value::integer(std::int64_t(i) + 1)});
            const Flow f = body(*n.kids[1]);
            if (f == Flow::Exit)
                return Flow::Normal;
            if (f == Flow::Return)
                return f;
        }
        return Flow::Normal;
    }
    default:
        return Flow::Normal;
    }
}

Flow Interpreter::execTry(const Node& n)
{
    const std::size_t tellDepth = m_tellStack.size();
    const int textAttributes = m_textAttributes;
    const int callDepth = m_callDepth;
    Value* frame = m_frame;
    try {
        return execBlock(*n.kids[0]);
    } catch (const ScriptException& e) {
        m_tellStack.resize(tellDepth);
        m_textAttributes = textAttributes;
        m_callDepth = callDepth;
        m_frame = frame;
        if (!n.kids[1])
            return Flow::Normal;
        const ScriptError& error = e.error();
        const Value values[5] = {Value::text(error.message), Value::integer(error.number),
            error.offendingObject ? *error.offendingObject : Value(),
            error.expectedType.isEmpty() ? Value() : Value::classNamed(error.expectedType),
            error.partialResult ? *error.partialResult : Value()};
        for (int i = 0; n.errorVariables && i < 5; ++i) {
            if (n.errorVariables->slots[i] >= 0)
                slotRef(n.errorVariables->scopes[i], n.errorVariables->slots[i], n.errorVariables->levels[i])
                    = values[i];
        }
        return execBlock(*n.kids[1]);
    }
}

void Interpreter::raiseError(const Node& n)
{
    const int number = n.kids[1] ? int(asInteger(evalValue(*n.kids[1]), n.kids[1]->range)) : errors::general;
    QString message;
    if (n.kids[0])
        message = asText(evalValue(*n.kids[0]), n.kids[0]->range);
    else if (n.kids[1])
        message = defaultMessageFor(number);
    else
        message = QStringLiteral("An error has occurred.");
    // Cut to a message's length like every other error.
    ScriptError e = makeError(number, message, n.range);
    if (n.kids[2])
        e.offendingObject = evalValue(*n.kids[2]);
    if (n.kids[3])
        e.partialResult = evalValue(*n.kids[3]);
    if (n.kids[4])
        e.expectedType = n.kids[4]->literal.string();
    throw ScriptException(std::move(e));
}

void Interpreter::assign(const Node& target, const Value& value)
{
    switch (target.op) {
    case Op::ToldVariable:
        if (Value* property = toldProperty(target)) {
            *property = value;
            return;
        }
        [[fallthrough]];
    case Op::Variable:
        if (target.scope == VariableScope::Dynamic) {
            if (Value* slot = dynamicSlot(target)) {
                *slot = value;
                return;
            }
        }
        if (target.slot < 0)
            fail(variableNotDefinedError(target.name, target.range));
        slotRef(target.scope, target.slot, target.level) = value;
        return;
    case Op::RecordLit: {
        // `on f({name:n})`: each label's value.
        if (value.kind() != ValueClass::Record)
            fail(cantMakeError(value, QStringLiteral("record"), target.range));
        for (std::size_t i = 0; i < target.kids.size(); ++i) {
            const Value* field = value.field(target.labels[i]);
            if (!field)
                fail(cantGetError(
                    target.labels[i] + QStringLiteral(" of ") + sourceText(value), target.range));
            assign(*target.kids[i], *field);
        }
        return;
    }
    case Op::ListLit: {
        const Value list = value.kind() == ValueClass::List ? value : asList(value);
        for (std::size_t i = 0; i < target.kids.size(); ++i) {
            if (i >= list.items().size())
                fail(cantGetError(QStringLiteral("item %1 of %2").arg(i + 1).arg(shown(list)), target.range));
            assign(*target.kids[i], list.items()[i]);
        }
        return;
    }
    case Op::TextItemDelimiters:
        if (value.kind() == ValueClass::List) {
            for (const Value& item : value.items())
                asText(item, target.range);
            m_tids = value;
        } else {
            m_tids = Value::text(asText(value, target.range));
        }
        return;
    case Op::ProgressProperty:
        setProgressProperty(target.aux, value, target.range);
        return;
    case Op::Element: {
        Value container = evalContainer(target.kid(0));
        if (container.kind() == ValueClass::Reference) {
            Value ref = referenceWith(container, elementPart(target));
            auto adapter = adapterFor(*ref.specifier(), target.range);
            adapter->set(*ref.specifier(), plainValue(value, target.range));
            return;
        }
        if (container.kind() == ValueClass::List && target.aux == int(ElementClass::Item)
            && target.sub == int(ElementForm::Index)) {
            const std::int64_t index = asInteger(evalValue(*target.kids[1]), target.kids[1]->range);
            const auto size = std::int64_t(container.items().size());
            const std::int64_t i = index < 0 ? size + index : index - 1;
            if (index == 0 || i < 0 || i >= size) {
                fail(cantGetError(
                    QStringLiteral("item %1 of %2").arg(index).arg(shown(container)), target.range));
            }
            Value v = value.holds(container) ? value.deepCopy() : value;
            if (v.depth() + 1 > 1000)
                fail(makeError(errors::stackOverflow, QStringLiteral("Stack overflow."), target.range));
            container.growDepth(v.depth());
            container.items()[std::size_t(i)] = std::move(v);
            return;
        }
        fail(makeError(-10006,
            QStringLiteral("Can’t set %1 of %2 to %3.")
                .arg(elementClassName(ElementClass(target.aux), target.name, false), shown(container),
                    shown(value)),
            target.range));
    }
    case Op::Property: {
        // `set contents of r to v`: what the reference r stands for gets v.
        if (target.kid(0) && target.name.compare(QLatin1String("contents"), Qt::CaseInsensitive) == 0) {
            const Value reference = evalValue(*target.kid(0));
            if (localReference(reference)) {
                setContents(reference, value, target.range);
                return;
            }
            if (reference.kind() == ValueClass::Reference) {
                adapterFor(*reference.specifier(), target.range)
                    ->set(*reference.specifier(), plainValue(value, target.range));
                return;
            }
        }
        Value container = evalContainer(target.kid(0));
        // A date is a value: the variable that holds it gets the changed date.
        if (container.kind() == ValueClass::Date && target.kid(0)) {
            assign(
                *target.kid(0), Value::date(withDatePart(container.realValue(), target.name, value, target)));
            return;
        }
        if (container.kind() == ValueClass::Script) {
            if (Value* slot = propertySlot(container, target.name.toLower())) {
                *slot = value;
                return;
            }
        }
        if (container.kind() == ValueClass::Record) {
            for (auto& field : container.fields()) {
                if (field.first.compare(target.name, Qt::CaseInsensitive) == 0) {
                    field.second = value.holds(container) ? value.deepCopy() : value;
                    container.growDepth(field.second.depth());
                    return;
                }
            }
        }
        if (container.kind() == ValueClass::Reference) {
            Value ref = referenceWith(container, {ObjectSpecifier::PartKind::Property, target.name, Value()});
            adapterFor(*ref.specifier(), target.range)
                ->set(*ref.specifier(), plainValue(value, target.range));
            return;
        }
        fail(makeError(-10006,
            QStringLiteral("Can’t set %1 of %2 to %3.").arg(target.name, shown(container), shown(value)),
            target.range));
    }
    case Op::Term: {
        Value ref = referenceWith(tellTarget(), {ObjectSpecifier::PartKind::Property, target.name, Value()});
        if (ref.kind() != ValueClass::Reference)
            fail(variableNotDefinedError(target.name, target.range));
        adapterFor(*ref.specifier(), target.range)->set(*ref.specifier(), plainValue(value, target.range));
        return;
    }
    default:
        fail(makeError(-10006, QStringLiteral("Can’t set that. Access not allowed."), target.range));
    }
}

void Interpreter::setProgressProperty(int which, const Value& v, const SourceRange& range)
{
    Progress p = m_services.progress ? m_services.progress() : Progress();
    switch (which) {
    case 0:
        p.totalSteps = asInteger(v, range);
        break;
    case 1:
        p.completedSteps = asInteger(v, range);
        break;
    case 2:
        p.description = asText(v, range);
        break;
    default:
        p.additionalDescription = asText(v, range);
        break;
    }
    if (m_services.setProgress)
        m_services.setProgress(p);
}

Value Interpreter::eval(const Node& n)
{
    checkStack(n.range);
    switch (n.op) {
    case Op::Literal:
        return n.literal;
    case Op::ToldVariable:
        if (const Value* property = toldProperty(n))
            return *property;
        // `tell {1, 2, 3} to get length`: a name that is no variable is the told value's property.
        if (n.scope != VariableScope::Dynamic && (n.slot < 0 || slotRef(n.scope, n.slot, n.level).isNothing())
            && !m_tellStack.empty() && m_tellStack.back().kind() != ValueClass::Script
            && m_tellStack.back().kind() != ValueClass::Reference)
            return propertyOf(m_tellStack.back(), n.name, n);
        [[fallthrough]];
    case Op::Variable: {
        if (n.scope == VariableScope::Dynamic) {
            if (const Value* slot = dynamicSlot(n); slot && !slot->isNothing())
                return *slot;
            // `my h` names the handler of the object the handler runs for.
            if (ownObject(m_me) && n.slot < 0)
                return handlerOfMe(n);
        }
        if (n.slot < 0)
            fail(variableNotDefinedError(n.name, n.range));
        const Value& v = slotRef(n.scope, n.slot, n.level);
        if (v.isNothing())
            fail(variableNotDefinedError(n.name, n.range));
        return v;
    }
    case Op::ListLit: {
        List items;
        items.reserve(n.kids.size());
        for (const auto& kid : n.kids)
            items.push_back(evalValue(*kid));
        Value list = Value::list(std::move(items));
        if (list.depth() > 1000)
            fail(makeError(errors::stackOverflow, QStringLiteral("Stack overflow."), n.range));
        return list;
    }
    case Op::RecordLit: {
        std::vector<std::pair<QString, Value>> fields;
        fields.reserve(n.kids.size());
        for (std::size_t i = 0; i < n.kids.size(); ++i)
            fields.emplace_back(n.labels[i], evalValue(*n.kids[i]));
        Value record = Value::record(std::move(fields));
        if (record.depth() > 1000)
            fail(makeError(errors::stackOverflow, QStringLiteral("Stack overflow."), n.range));
        return record;
    }
    case Op::Term: {
        const Value target = tellTarget();
        if (target.kind() != ValueClass::Reference)
            fail(variableNotDefinedError(n.name, n.range));
        Value ref = referenceWith(target, {ObjectSpecifier::PartKind::Property, n.name, Value()});
        return pointedAt(
            n.range, [&] { return adapterFor(*ref.specifier(), n.range)->get(*ref.specifier()); });
    }
    case Op::Me:
        return m_me;
    case Op::ScriptDef:
        return makeScriptObject(n, m_building ? m_building : m_self);
    case Op::HandlerRef: {
        const Handler& h = m_program.handlers[std::size_t(n.slot)];
        if (n.level < 0)
            return Value::handler(&h, m_wholeObject);
        std::shared_ptr<ScriptObject> self = m_self;
        for (int i = 0; i < n.level && self; ++i)
            self = self->outer;
        return Value::handler(&h, self ? std::move(self) : m_wholeObject);
    }
    case Op::ObjectCall:
        return sendToObject(evalValue(*n.kids[0]), n.name.toLower(), arguments(n, 1), n);
    case Op::RunScript:
        return runScriptObject(n);
    case Op::Continue:
        return continueCall(n);
    case Op::It:
        return tellTarget();
    case Op::ResultVar:
        if (m_result.isNothing())
            fail(variableNotDefinedError(QStringLiteral("result"), n.range));
        return m_result;
    case Op::Call:
        return call(n);
    case Op::Command: {
        std::optional<Value> direct;
        const std::size_t labelled = n.labels.size();
        if (n.kids.size() > labelled)
            direct = commandDirectParameter(*n.kids[0]);
        std::vector<std::pair<QString, Value>> parameters;
        for (std::size_t i = 0; i < labelled; ++i)
            parameters.emplace_back(
                n.labels[i], commandDirectParameter(*n.kids[n.kids.size() - labelled + i]));
        return sendCommand(n.name, direct, n, std::move(parameters));
    }
    case Op::Unary: {
        const Value v = evalValue(*n.kids[0]);
        switch (UnaryOp(n.aux)) {
        case UnaryOp::Not:
            return Value::boolean(!asBoolean(v, n.kids[0]->range));
        case UnaryOp::Negate:
            if (v.kind() == ValueClass::Integer && inIntegerRange(v.integerValue()))
                return integerOrReal(-v.integerValue());
            return numberValue(-asNumber(v, n.kids[0]->range));
        case UnaryOp::Plus:
            if (v.kind() == ValueClass::Integer)
                return v;
            return numberValue(asNumber(v, n.kids[0]->range));
        }
        return v;
    }
    case Op::Binary:
    case Op::And:
    case Op::Or:
    case Op::Coerce:
        return chain(n);
    case Op::Element:
        return element(n);
    case Op::Property:
        return property(n);
    case Op::Whose: {
        const Value ref = whoseReference(n);
        return pointedAt(
            n.range, [&] { return adapterFor(*ref.specifier(), n.range)->get(*ref.specifier()); });
    }
    case Op::Count:
        return count(n);
    case Op::ReferenceTo:
        return referenceTo(n);
    case Op::PropertiesOf:
        return propertiesOf(n);
    case Op::Offset: {
        const QString needle = asText(evalValue(*n.kids[0]), n.kids[0]->range);
        const QString haystack = asText(evalValue(*n.kids[1]), n.kids[1]->range);
        if (needle.isEmpty())
            return Value::integer(0);
        const qsizetype at = haystack.indexOf(needle, 0, caseSensitivity());
        if (at < 0)
            return Value::integer(0);
        // Offsets count characters, not UTF-16 units.
        return Value::integer(characterCount(haystack.left(at)) + 1);
    }
    case Op::PosixFile: {
        const Value v = evalValue(*n.kids[0]);
        if (v.kind() == ValueClass::File || v.kind() == ValueClass::Alias)
            return Value::file(v.string());
        return Value::file(asText(v, n.kids[0]->range));
    }
    case Op::FileLit: {
        const Value v = evalValue(*n.kids[0]);
        const QString path = v.kind() == ValueClass::File || v.kind() == ValueClass::Alias
            ? v.string()
            : asText(v, n.kids[0]->range);
        return n.aux == 1 ? coerce(Value::text(path), QStringLiteral("alias"), n.range) : Value::file(path);
    }
    case Op::Application: {
        auto spec = std::make_shared<ObjectSpecifier>();
        const QString name = asText(evalValue(*n.kids[0]), n.kids[0]->range);
        if (n.aux == 1)
            spec->applicationId = name;
        else
            spec->applicationName = name;
        adapterFor(*spec, n.range);
        return Value::reference(std::move(spec));
    }
    case Op::PathTo:
        return pathTo(n);
    case Op::TextItemDelimiters:
        return m_tids;
    case Op::ProgressProperty: {
        const Progress p = m_services.progress ? m_services.progress() : Progress();
        switch (n.aux) {
        case 0:
            return integerOrReal(p.totalSteps);
        case 1:
            return integerOrReal(p.completedSteps);
        case 2:
            return Value::text(p.description.value_or(QString()));
        default:
            return Value::text(p.additionalDescription.value_or(QString()));
        }
    }
    case Op::CurrentApplication:
        return Value::constant(QStringLiteral("current application"));
    case Op::Addition:
        return addition(n);
    case Op::BridgeCall:
        return bridgeCall(n);
    default:
        fail(makeError(errors::general, QStringLiteral("An error has occurred."), n.range));
    }
}

Value Interpreter::pathTo(const Node& n)
{
    const QString what = n.name;
    if (what == QLatin1String("me")) {
        if (m_services.originPath.isEmpty())
            fail(cantGetError(QStringLiteral("path to me"), n.range));
        return Value::alias(m_services.originPath);
    }
    if (what == QLatin1String("frontmost application"))
        return frontmostApplicationPath(m_services, n.range);
    // The program running the script: lumarel-osascript, or the helper that runs the program's scripts.
    if (what == QLatin1String("current application")) {
        const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
        if (program.isEmpty())
            fail(cantGetError(QStringLiteral("path to current application"), n.range));
        return Value::alias(program);
    }
    if (what == QLatin1String("application") || what == QLatin1String("application id"))
        return applicationPath(m_services, asText(evalValue(*n.kids[0]), n.kids[0]->range),
            what == QLatin1String("application id"), n.range);
    if (what == QLatin1String("resource")) {
        const QString name = asText(evalValue(*n.kids[0]), n.kids[0]->range);
        const QString path = m_services.resourceFolder + QLatin1Char('/') + name;
        if (m_services.resourceFolder.isEmpty() || name.isEmpty() || !QFileInfo::exists(path))
            fail(makeError(-192, QStringLiteral("A resource wasn’t found."), n.range));
        return Value::alias(
            QFileInfo(path).isDir() && !path.endsWith(QLatin1Char('/')) ? path + QLatin1Char('/') : path);
    }
    const int domain = n.aux; // user, local, system, network
    // A missing folder of the user's own is made unless the script says `without folder creation`; the
    // shared domains' folders belong to the system and are never made here.
    const bool create = domain == 0 && n.sub == 0;
    auto folder = [&](const QString& path) {
        if (!QFileInfo(path).isDir() && !(create && QDir().mkpath(path)))
            fail(makeError(
                errors::fileNotFound, QStringLiteral("Folder %1 wasn’t found.").arg(path), n.range));
        return Value::alias(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
    };
    auto notThere = [&]() -> Value {
        static const char* const domains[] = {"user", "local", "system", "network"};
        fail(cantGetError(
            QStringLiteral("path to %1 from %2 domain").arg(what, QLatin1String(domains[domain & 3])),
            n.range));
    };
    // The user's folder, or the shared one of the local (/usr/local, /etc) or system (/usr) domain.
    auto located = [&](QStandardPaths::StandardLocation location) -> Value {
        if (domain == 0)
            return folder(QStandardPaths::writableLocation(location));
        QStringList shared = QStandardPaths::standardLocations(location);
        const QString home = QDir::homePath() + QLatin1Char('/');
        shared.erase(std::remove_if(shared.begin(), shared.end(),
                         [&](const QString& p) { return (p + QLatin1Char('/')).startsWith(home); }),
            shared.end());
        if (domain == 3 || shared.isEmpty())
            return notThere();
        if (domain == 1) {
            for (const QString& p : shared) {
                if (p.startsWith(QLatin1String("/usr/local/")) || p.startsWith(QLatin1String("/etc/")))
                    return folder(p);
            }
        }
        return folder(domain == 1 ? shared.first() : shared.last());
    };
    if (what == QLatin1String("startup disk") || what == QLatin1String("system folder"))
        return folder(QStringLiteral("/"));
    if (what == QLatin1String("temporary items"))
        return folder(QDir::tempPath());
    // The folders of the user's own: no other domain has them.
    if (domain != 0 && (what.contains(QLatin1String("home")) || what.contains(QLatin1String("user"))))
        return notThere();
    if (what == QLatin1String("home folder") || what == QLatin1String("current user folder"))
        return folder(QDir::homePath());
    if (what == QLatin1String("users folder")) {
        QDir home(QDir::homePath());
        return folder(home.cdUp() ? home.absolutePath() : QStringLiteral("/"));
    }
    // The standard folders, as the desktop's user directories name them.
    static const std::pair<const char*, QStandardPaths::StandardLocation> xdgFolders[] = {
        {"desktop", QStandardPaths::DesktopLocation},
        {"desktop folder", QStandardPaths::DesktopLocation},
        {"documents folder", QStandardPaths::DocumentsLocation},
        {"downloads folder", QStandardPaths::DownloadLocation},
        {"music folder", QStandardPaths::MusicLocation},
        {"pictures folder", QStandardPaths::PicturesLocation},
        {"movies folder", QStandardPaths::MoviesLocation},
        {"public folder", QStandardPaths::PublicShareLocation},
        {"applications folder", QStandardPaths::ApplicationsLocation},
        {"fonts folder", QStandardPaths::FontsLocation},
        {"preferences", QStandardPaths::GenericConfigLocation},
        {"preferences folder", QStandardPaths::GenericConfigLocation},
        {"application support", QStandardPaths::GenericDataLocation},
        {"library folder", QStandardPaths::GenericDataLocation},
        {"cache folder", QStandardPaths::GenericCacheLocation},
    };
    for (const auto& [name, location] : xdgFolders) {
        if (what == QLatin1String(name))
            return located(location);
    }
    // The desktop's trash keeps the trashed files in its files folder.
    if (what == QLatin1String("trash") && domain == 0)
        return folder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash/files"));
    fail(cantGetError(QStringLiteral("path to %1").arg(what), n.range));
}

namespace {

// Where a walk's part of the shared stack of nodes starts; what it pushed is taken off when it ends,
// however it ends.
struct SpineMark
{
    explicit SpineMark(std::vector<const Node*>& nodes)
        : spine(nodes)
        , base(nodes.size())
    { }
    ~SpineMark() { spine.resize(base); }
    std::vector<const Node*>& spine;
    const std::size_t base;
};

bool isChainLink(const Node& n)
{
    return n.op == Op::Binary || n.op == Op::And || n.op == Op::Or || n.op == Op::Coerce;
}

} // namespace

Value Interpreter::chain(const Node& top)
{
    // One link, the usual `a + b` of a loop, needs no spine.
    if (!isChainLink(*top.kids[0]))
        return chainStep(top, evalValue(*top.kids[0]));
    const SpineMark mark(m_spine);
    const std::size_t base = mark.base;
    const Node* bottom = &top;
    while (isChainLink(*bottom)) {
        m_spine.push_back(bottom);
        bottom = bottom->kids[0].get();
    }
    Value value = evalValue(*bottom);
    bool own = false;
    // Nested chains (in right operands) push above `base` and trim back before this loop reads on.
    for (std::size_t i = m_spine.size(); i-- > base;) {
        const Node& link = *m_spine[i];
        value = chainStep(link, std::move(value), own);
        // What `&` gives as a list is new, so the next `&` of the chain may grow it.
        own = link.op == Op::Binary && BinaryOp(link.aux) == BinaryOp::Concat
            && value.kind() == ValueClass::List;
    }
    return value;
}

Value Interpreter::chainStep(const Node& n, Value left, bool leftIsOwn)
{
    switch (n.op) {
    case Op::And:
        if (!asBoolean(left, n.kids[0]->range))
            return Value::boolean(false);
        return Value::boolean(asBoolean(evalValue(*n.kids[1]), n.kids[1]->range));
    case Op::Or:
        if (asBoolean(left, n.kids[0]->range))
            return Value::boolean(true);
        return Value::boolean(asBoolean(evalValue(*n.kids[1]), n.kids[1]->range));
    case Op::Coerce:
        return coerce(left, n.name, n.range);
    default:
        // A chain of `&` grows one text or list: each step appends rather than copying what came before.
        if (n.op == Op::Binary && BinaryOp(n.aux) == BinaryOp::Concat)
            return concatInPlace(std::move(left), evalValue(*n.kids[1]), n, leftIsOwn);
        return binary(n, left, evalValue(*n.kids[1]));
    }
}

Value Interpreter::binary(const Node& n, const Value& a, const Value& b)
{
    const BinaryOp op = BinaryOp(n.aux);
    // The common case first: sums of numbers in loops.
    if (op == BinaryOp::Add && a.isNumber() && b.isNumber()) {
        if (a.kind() == ValueClass::Integer && b.kind() == ValueClass::Integer
            && inIntegerRange(a.integerValue()) && inIntegerRange(b.integerValue()))
            return integerOrReal(a.integerValue() + b.integerValue());
        const double r = a.realValue() + b.realValue();
        if (!std::isinf(r))
            return Value::real(r);
    }
    if (a.kind() == ValueClass::Date && (op == BinaryOp::Add || op == BinaryOp::Subtract)) {
        if (op == BinaryOp::Subtract && b.kind() == ValueClass::Date)
            return integerOrReal(std::int64_t(std::llround(a.realValue() - b.realValue())));
        const double seconds = asNumber(b, n.kids[1]->range);
        return Value::date(a.realValue() + (op == BinaryOp::Add ? seconds : -seconds));
    }
    switch (op) {
    case BinaryOp::Add:
    case BinaryOp::Subtract:
    case BinaryOp::Multiply:
    case BinaryOp::Divide:
    case BinaryOp::Div:
    case BinaryOp::Mod:
    case BinaryOp::Power:
        return arithmetic(op, a, b, n);
    case BinaryOp::Concat:
        return concat(a, b, n);
    case BinaryOp::Equal:
        return Value::boolean(equal(a, b));
    case BinaryOp::NotEqual:
        return Value::boolean(!equal(a, b));
    case BinaryOp::Less:
        return Value::boolean(compare(a, b, n) < 0);
    case BinaryOp::LessEqual:
        return Value::boolean(compare(a, b, n) <= 0);
    case BinaryOp::Greater:
        return Value::boolean(compare(a, b, n) > 0);
    case BinaryOp::GreaterEqual:
        return Value::boolean(compare(a, b, n) >= 0);
    case BinaryOp::Contains:
        return Value::boolean(contains(a, b, n));
    case BinaryOp::NotContains:
        return Value::boolean(!contains(a, b, n));
    case BinaryOp::IsIn:
        return Value::boolean(contains(b, a, n));
    case BinaryOp::IsNotIn:
        return Value::boolean(!contains(b, a, n));
    case BinaryOp::StartsWith:
        return Value::boolean(startsOrEnds(a, b, true, n));
    case BinaryOp::EndsWith:
        return Value::boolean(startsOrEnds(a, b, false, n));
    }
    return Value();
}

Value Interpreter::arithmetic(BinaryOp op, const Value& left, const Value& right, const Node& n)
{
    // Text operands count as the numbers they spell: "3" + 4 is 7.
    auto numeric = [&](Value v, const Node& operand) {
        if (localReference(v))
            v = contents(v, operand.range);
        // A one-item list counts as its item: `{10} - 2` is 8, an integer.
        while (v.kind() == ValueClass::List && v.items().size() == 1)
            v = Value(v.items().front());
        // `month of d * 1`: a month or weekday counts as its number.
        if (v.kind() == ValueClass::Constant) {
            if (const int number = std::max(monthNumber(v.string()), weekdayNumber(v.string())))
                return Value::integer(number);
        }
        if (v.kind() != ValueClass::Text)
            return v;
        bool ok = false;
        const Value number = numberFromText(v.string(), ok);
        if (!ok)
            fail(cantMakeError(v, QStringLiteral("number"), operand.range));
        return number;
    };
    const Value a = numeric(left, *n.kids[0]);
    const Value b = numeric(right, *n.kids[1]);
    // Integers of the language's range can't overflow 64 bits here; anything wider is worked as a real.
    if (a.kind() == ValueClass::Integer && b.kind() == ValueClass::Integer && inIntegerRange(a.integerValue())
        && inIntegerRange(b.integerValue())) {
        const std::int64_t x = a.integerValue();
        const std::int64_t y = b.integerValue();
        switch (op) {
        case BinaryOp::Add:
            return integerOrReal(x + y);
        case BinaryOp::Subtract:
            return integerOrReal(x - y);
        case BinaryOp::Multiply:
            return integerOrReal(x * y);
        case BinaryOp::Div:
            if (y == 0)
                break;
            return integerOrReal(x / y);
        case BinaryOp::Mod:
            if (y == 0)
                break;
            return integerOrReal(x % y);
        default:
            break;
        }
    }
    const double x = asNumber(a, n.kids[0]->range);
    const double y = asNumber(b, n.kids[1]->range);
    double r = 0;
    switch (op) {
    case BinaryOp::Add:
        r = x + y;
        break;
    case BinaryOp::Subtract:
        r = x - y;
        break;
    case BinaryOp::Multiply:
        r = x * y;
        break;
    case BinaryOp::Divide:
    case BinaryOp::Div:
    case BinaryOp::Mod:
        if (y == 0) {
            fail(makeError(errors::divideByZero,
                QStringLiteral("Can’t divide %1 by zero.").arg(shown(a.isNumber() ? a : Value::real(x))),
                n.range));
        }
        if (op == BinaryOp::Divide)
            r = x / y;
        else if (op == BinaryOp::Div) {
            const double q = std::trunc(x / y);
            if (std::fabs(q) > 9e15)
                fail(makeError(errors::numericOverflow,
                    QStringLiteral("The result of a numeric operation was too large."), n.range));
            return integerOrReal(std::int64_t(q));
        } else {
            r = std::fmod(x, y);
            if (a.kind() == ValueClass::Integer && b.kind() == ValueClass::Integer && std::fabs(r) < 9e15)
                return integerOrReal(std::int64_t(r));
        }
        break;
    case BinaryOp::Power:
        r = std::pow(x, y);
        break;
    default:
        break;
    }
    if (std::isinf(r) || std::isnan(r)) {
        fail(makeError(errors::numericOverflow,
            QStringLiteral("The result of a numeric operation was too large."), n.range));
    }
    return Value::real(r);
}

Value Interpreter::asList(const Value& v)
{
    if (v.kind() == ValueClass::List)
        return v;
    if (v.kind() == ValueClass::Record) {
        List items;
        for (const auto& field : v.fields())
            items.push_back(field.second);
        return Value::list(std::move(items));
    }
    return Value::list({v});
}

Value Interpreter::concatInPlace(Value a, const Value& b, const Node& n, bool aIsOwn)
{
    if (b.kind() == ValueClass::Record || localReference(b))
        return concat(a, b, n);
    if (a.kind() == ValueClass::List && aIsOwn) {
        const Value right = asList(b);
        List& items = a.items();
        checkSize(qsizetype(items.size() + right.items().size()), n.range);
        int depth = 0;
        for (const Value& item : right.items())
            depth = std::max(depth, item.depth());
        items.insert(items.end(), right.items().begin(), right.items().end());
        a.itemsGrew();
        a.growDepth(depth);
        if (a.depth() > 1000)
            fail(makeError(errors::stackOverflow, QStringLiteral("Stack overflow."), n.range));
        return a;
    }
    if (a.kind() != ValueClass::Text)
        return concat(a, b, n);
    const QString right = asText(b, n.kids[1]->range);
    checkSize(a.string().size() + right.size(), n.range);
    QString text = a.takeText();
    text.append(right);
    return Value::text(std::move(text));
}

Value Interpreter::concat(const Value& a, const Value& b, const Node& n)
{
    if (localReference(a) || localReference(b))
        return concat(contents(a, n.kids[0]->range), contents(b, n.kids[1]->range), n);
    if (a.kind() == ValueClass::Text) {
        if (b.kind() != ValueClass::Record) {
            const QString right = asText(b, n.kids[1]->range);
            checkSize(a.string().size() + right.size(), n.range);
            return Value::text(a.string() + right);
        }
    }
    if (a.kind() == ValueClass::Record && b.kind() == ValueClass::Record) {
        std::vector<std::pair<QString, Value>> fields = a.fields();
        for (const auto& field : b.fields()) {
            if (!a.field(field.first))
                fields.push_back(field);
        }
        checkSize(qsizetype(fields.size()), n.range);
        return Value::record(std::move(fields));
    }
    if (a.kind() == ValueClass::Record)
        fail(cantMakeError(b, QStringLiteral("record"), n.kids[1]->range));
    const Value left = asList(a);
    const Value right = asList(b);
    checkSize(qsizetype(left.items().size() + right.items().size()), n.range);
    List items;
    items.reserve(left.items().size() + right.items().size());
    items.insert(items.end(), left.items().begin(), left.items().end());
    items.insert(items.end(), right.items().begin(), right.items().end());
    Value list = Value::list(std::move(items));
    if (list.depth() > 1000)
        fail(makeError(errors::stackOverflow, QStringLiteral("Stack overflow."), n.range));
    return list;
}

bool Interpreter::equal(const Value& a, const Value& b) const
{
    const auto compound
        = [](const Value& v) { return v.kind() == ValueClass::List || v.kind() == ValueClass::Record; };
    if (!compound(a) || !compound(b))
        return equalScalars(a, b);
    // Lists nested any depth are compared without recursion; a pair of lists met again (shared storage)
    // is compared once, so lists that share their items many times over don't take exponential time.
    std::vector<std::pair<const Value*, const Value*>> pending {{&a, &b}};
    std::set<std::pair<const void*, const void*>> seen;
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (!compound(*x) || !compound(*y)) {
            if (!equalScalars(*x, *y))
                return false;
            continue;
        }
        if (x->kind() != y->kind() || x->count() != y->count())
            return false;
        if (x->sameStorage(*y) || !seen.emplace(x->storage(), y->storage()).second)
            continue;
        if (x->kind() == ValueClass::List) {
            const List& left = x->items();
            const List& right = y->items();
            for (std::size_t i = left.size(); i-- > 0;)
                pending.emplace_back(&left[i], &right[i]);
        } else {
            for (const auto& field : x->fields()) {
                const Value* other = y->field(field.first);
                if (!other)
                    return false;
                pending.emplace_back(&field.second, other);
            }
        }
    }
    return true;
}

bool Interpreter::equalScalars(const Value& a, const Value& b) const
{
    if (a.isNumber() && b.isNumber()) {
        if (a.kind() == ValueClass::Integer && b.kind() == ValueClass::Integer)
            return a.integerValue() == b.integerValue();
        return a.realValue() == b.realValue();
    }
    if (a.kind() != b.kind()) {
        if ((a.kind() == ValueClass::File && b.kind() == ValueClass::Alias)
            || (a.kind() == ValueClass::Alias && b.kind() == ValueClass::File))
            return a.string() == b.string();
        return false;
    }
    switch (a.kind()) {
    case ValueClass::Text:
        return textEqual(a.string(), b.string());
    case ValueClass::Boolean:
        return a.booleanValue() == b.booleanValue();
    case ValueClass::MissingValue:
    case ValueClass::Nothing:
        return true;
    case ValueClass::Script: // the same object
        return a.scriptObject() == b.scriptObject();
    case ValueClass::Handler:
        return a.handlerDefinition() == b.handlerDefinition() && a.scriptObject() == b.scriptObject();
    case ValueClass::Class:
    case ValueClass::Constant:
        return a.string().compare(b.string(), Qt::CaseInsensitive) == 0;
    case ValueClass::File:
    case ValueClass::Alias:
        return a.string() == b.string();
    case ValueClass::Reference: {
        const ObjectSpecifier& x = *a.specifier();
        const ObjectSpecifier& y = *b.specifier();
        if (x.base.isNothing() && y.base.isNothing())
            return sourceText(a) == sourceText(b);
        // References into the script's values: the same parts of the same value.
        if (x.base.isNothing() || y.base.isNothing() || x.parts.size() != y.parts.size())
            return false;
        for (std::size_t i = 0; i < x.parts.size(); ++i) {
            if (x.parts[i].kind != y.parts[i].kind || x.parts[i].name != y.parts[i].name
                || !equalScalars(x.parts[i].key, y.parts[i].key))
                return false;
        }
        if (x.base.storage() || y.base.storage())
            return x.base.sameStorage(y.base);
        return x.base.kind() == ValueClass::Script ? x.base.scriptObject() == y.base.scriptObject()
                                                   : equalScalars(x.base, y.base);
    }
    case ValueClass::Date:
        return a.realValue() == b.realValue();
    default:
        return false;
    }
}

int Interpreter::compare(const Value& a, const Value& b, const Node& n)
{
    if (localReference(a) || localReference(b))
        return compare(contents(a, n.kids[0]->range), contents(b, n.kids[1]->range), n);
    if (a.kind() == ValueClass::Date && b.kind() == ValueClass::Date)
        return a.realValue() < b.realValue() ? -1 : a.realValue() > b.realValue() ? 1 : 0;
    if (a.isNumber()) {
        const double x = a.realValue();
        const double y = asNumber(b, n.kids[1]->range);
        if (a.kind() == ValueClass::Integer && b.kind() == ValueClass::Integer)
            return a.integerValue() < b.integerValue() ? -1 : a.integerValue() > b.integerValue() ? 1 : 0;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.kind() == ValueClass::Text) {
        const QString right = asText(b, n.kids[1]->range);
        const int c
            = plainText() ? a.string().compare(right, caseSensitivity()) : compareText(a.string(), right);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    fail(cantMakeError(a, QStringLiteral("number, date or text"), n.kids[0]->range));
}

bool Interpreter::contains(const Value& container, const Value& part, const Node& n)
{
    if (localReference(container) || localReference(part))
        return contains(contents(container, n.range), contents(part, n.range), n);
    if (container.kind() == ValueClass::Text) {
        const QString wanted = asText(part, n.range);
        if (plainText())
            return container.string().contains(wanted, caseSensitivity());
        return comparableText(container.string()).contains(comparableText(wanted));
    }
    if (container.kind() == ValueClass::Record) {
        if (part.kind() != ValueClass::Record)
            fail(cantMakeError(part, QStringLiteral("record"), n.range));
        for (const auto& field : part.fields()) {
            const Value* mine = container.field(field.first);
            if (!mine || !equal(*mine, field.second))
                return false;
        }
        return true;
    }
    const Value list = asList(container);
    const Value sub = asList(part);
    const List& items = list.items();
    const List& subItems = sub.items();
    if (subItems.empty())
        return true;
    if (subItems.size() > items.size())
        return false;
    for (std::size_t i = 0; i + subItems.size() <= items.size(); ++i) {
        bool match = true;
        for (std::size_t j = 0; j < subItems.size() && match; ++j)
            match = equal(items[i + j], subItems[j]);
        if (match)
            return true;
    }
    return false;
}

bool Interpreter::startsOrEnds(const Value& whole, const Value& part, bool starts, const Node& n)
{
    if (localReference(whole) || localReference(part))
        return startsOrEnds(contents(whole, n.range), contents(part, n.range), starts, n);
    if (whole.kind() == ValueClass::Text) {
        const QString p = asText(part, n.range);
        if (!plainText()) {
            const QString w = comparableText(whole.string());
            const QString c = comparableText(p);
            return starts ? w.startsWith(c) : w.endsWith(c);
        }
        return starts ? whole.string().startsWith(p, caseSensitivity())
                      : whole.string().endsWith(p, caseSensitivity());
    }
    const Value list = asList(whole);
    const Value sub = asList(part);
    const List& items = list.items();
    const List& subItems = sub.items();
    if (subItems.size() > items.size())
        return false;
    const std::size_t offset = starts ? 0 : items.size() - subItems.size();
    for (std::size_t j = 0; j < subItems.size(); ++j) {
        if (!equal(items[offset + j], subItems[j]))
            return false;
    }
    return true;
}

bool isHyphen(QChar c)
{
    return c == QLatin1Char('-') || c == QChar(0x2010) || c == QChar(0x2011);
}

QString Interpreter::comparableText(const QString& text) const
{
    const bool diacriticals = considers(TextAttribute::Diacriticals);
    const QString source = diacriticals ? text : text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(source.size());
    for (const QChar c : source) {
        if ((!diacriticals && c.isMark()) || (!considers(TextAttribute::WhiteSpace) && c.isSpace()))
            continue;
        if (isHyphen(c) ? !considers(TextAttribute::Hyphens)
                        : !considers(TextAttribute::Punctuation) && c.isPunct())
            continue;
        out += c;
    }
    return considers(TextAttribute::Case) ? out : out.toCaseFolded();
}

int Interpreter::compareText(const QString& a, const QString& b) const
{
    const QString x = comparableText(a);
    const QString y = comparableText(b);
    if (!considers(TextAttribute::NumericStrings))
        return x.compare(y);
    // Runs of digits compare by their value: "1.10" comes after "1.9".
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < x.size() && j < y.size()) {
        if (x.at(i).isDigit() && y.at(j).isDigit()) {
            auto run = [](const QString& s, qsizetype& k) {
                while (
                    k < s.size() && s.at(k) == QLatin1Char('0') && k + 1 < s.size() && s.at(k + 1).isDigit())
                    ++k;
                const qsizetype from = k;
                while (k < s.size() && s.at(k).isDigit())
                    ++k;
                return QStringView(s).mid(from, k - from);
            };
            const QStringView p = run(x, i);
            const QStringView q = run(y, j);
            if (p.size() != q.size())
                return p.size() < q.size() ? -1 : 1;
            if (const int c = p.compare(q); c != 0)
                return c;
            continue;
        }
        if (x.at(i) != y.at(j))
            return x.at(i) < y.at(j) ? -1 : 1;
        ++i;
        ++j;
    }
    return i < x.size() ? 1 : j < y.size() ? -1 : 0;
}

QString Interpreter::asText(const Value& v, const SourceRange& range)
{
    switch (v.kind()) {
    case ValueClass::Reference:
        if (localReference(v))
            return asText(contents(v, range), range);
        fail(cantMakeError(v, QStringLiteral("text"), range));
    case ValueClass::Text:
        return v.string();
    case ValueClass::Date:
        return dateText(v.realValue());
    case ValueClass::Integer:
        return QString::number(v.integerValue());
    case ValueClass::Real:
        return formatReal(v.realValue());
    case ValueClass::Boolean:
        return v.booleanValue() ? QStringLiteral("true") : QStringLiteral("false");
    case ValueClass::MissingValue:
        return QStringLiteral("missing value");
    case ValueClass::Class:
    case ValueClass::Constant:
    case ValueClass::File:
    case ValueClass::Alias:
        return v.string();
    case ValueClass::List: {
        const QString delimiter = m_tids.kind() == ValueClass::List
            ? (m_tids.items().empty() ? QString() : asText(m_tids.items().front(), range))
            : m_tids.string();
        // Nested lists are flattened without recursion, their items joined by the delimiter at every
        // level. Lists that share their items many times over can stand for more lists than any value may
        // hold: that many is too large, even when their text is empty.
        struct Level
        {
            const List* items;
            std::size_t next;
        };
        std::vector<Level> levels {{&v.items(), 0}};
        qsizetype lists = 0;
        QString out;
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.next == level.items->size()) {
                levels.pop_back();
                continue;
            }
            const Value& item = (*level.items)[level.next];
            if (level.next++ > 0)
                out += delimiter;
            if (item.kind() == ValueClass::List) {
                checkSize(++lists, range);
                levels.push_back({&item.items(), 0});
                continue;
            }
            try {
                out += asText(item, range);
            } catch (const ScriptException&) {
                fail(cantMakeError(v, QStringLiteral("text"), range));
            }
            checkSize(out.size(), range);
        }
        return out;
    }
    default:
        fail(cantMakeError(v, QStringLiteral("text"), range));
    }
}

Value Interpreter::numberFromText(const QString& text, bool& ok) const
{
    const QString t = text.trimmed();
    ok = false;
    if (t.isEmpty())
        return Value();
    bool intOk = false;
    const qlonglong i = t.toLongLong(&intOk);
    if (intOk) {
        ok = true;
        return integerOrReal(i);
    }
    const double d = t.toDouble(&ok);
    if (ok && std::isfinite(d))
        return Value::real(d);
    ok = false;
    return Value();
}

double Interpreter::asNumber(const Value& v, const SourceRange& range)
{
    if (v.isNumber())
        return v.realValue();
    if (localReference(v))
        return asNumber(contents(v, range), range);
    if (v.kind() == ValueClass::Text) {
        bool ok = false;
        const Value n = numberFromText(v.string(), ok);
        if (ok)
            return n.realValue();
    }
    if (v.kind() == ValueClass::List && v.items().size() == 1)
        return asNumber(v.items().front(), range);
    // `month of d * 1`: months and weekdays count from January and Sunday.
    if (v.kind() == ValueClass::Constant) {
        if (const int month = monthNumber(v.string()))
            return month;
        if (const int weekday = weekdayNumber(v.string()))
            return weekday;
    }
    fail(cantMakeError(v, QStringLiteral("number"), range));
}

std::int64_t Interpreter::asInteger(const Value& v, const SourceRange& range)
{
    if (v.kind() == ValueClass::Integer)
        return v.integerValue();
    double d = 0;
    try {
        d = asNumber(v, range);
    } catch (const ScriptException&) {
        fail(cantMakeError(v, QStringLiteral("integer"), range));
    }
    const double rounded = std::nearbyint(d);
    if (!std::isfinite(rounded) || std::fabs(rounded) > double(maxInteger))
        fail(cantMakeError(v, QStringLiteral("integer"), range));
    return std::int64_t(rounded);
}

bool Interpreter::asBoolean(const Value& v, const SourceRange& range)
{
    if (v.kind() == ValueClass::Boolean)
        return v.booleanValue();
    if (localReference(v))
        return asBoolean(contents(v, range), range);
    if (v.kind() == ValueClass::Text) {
        if (v.string().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (v.string().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    if (v.kind() == ValueClass::Integer && (v.integerValue() == 0 || v.integerValue() == 1))
        return v.integerValue() == 1;
    if (v.kind() == ValueClass::List && v.items().size() == 1)
        return asBoolean(v.items().front(), range);
    fail(cantMakeError(v, QStringLiteral("boolean"), range));
}

Value Interpreter::coerce(const Value& v, const QString& cls, const SourceRange& range)
{
    if (localReference(v)) {
        if (cls == QLatin1String("reference"))
            return v;
        return coerce(contents(v, range), cls, range);
    }
    if (cls == QLatin1String("text"))
        return Value::text(asText(v, range));
    if (cls == QLatin1String("integer")) {
        if (v.kind() == ValueClass::Boolean)
            return Value::integer(v.booleanValue() ? 1 : 0);
        return Value::integer(asInteger(v, range));
    }
    if (cls == QLatin1String("real")) {
        try {
            return Value::real(asNumber(v, range));
        } catch (const ScriptException&) {
            fail(cantMakeError(v, QStringLiteral("real"), range));
        }
    }
    if (cls == QLatin1String("number")) {
        if (v.isNumber())
            return v;
        if (v.kind() == ValueClass::Text) {
            bool ok = false;
            const Value n = numberFromText(v.string(), ok);
            if (ok)
                return n;
        }
        if (v.kind() == ValueClass::List && v.items().size() == 1)
            return coerce(v.items().front(), cls, range);
        fail(cantMakeError(v, QStringLiteral("number"), range));
    }
    if (cls == QLatin1String("boolean"))
        return Value::boolean(asBoolean(v, range));
    if (cls == QLatin1String("list"))
        return v.kind() == ValueClass::List ? v : asList(v);
    if (cls == QLatin1String("record")) {
        if (v.kind() == ValueClass::Record)
            return v;
        fail(cantMakeError(v, QStringLiteral("record"), range));
    }
    if (cls == QLatin1String("alias") || cls == QLatin1String("file")) {
        QString path;
        if (v.kind() == ValueClass::File || v.kind() == ValueClass::Alias || v.kind() == ValueClass::Text)
            path = v.string();
        else
            fail(cantMakeError(v, cls, range));
        if (cls == QLatin1String("file"))
            return Value::file(path);
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            ScriptError e
                = makeError(errors::fileNotFound, QStringLiteral("File %1 wasn’t found.").arg(path), range);
            e.offendingObject = v;
            fail(e);
        }
        return Value::alias(path);
    }
    if (cls == QLatin1String("date")) {
        if (v.kind() == ValueClass::Date)
            return v;
        if (v.kind() == ValueClass::Text) {
            if (std::optional<double> date
                = parseDateText(v.string(), double(QDateTime::currentMSecsSinceEpoch()) / 1000.0))
                return Value::date(*date);
            ScriptError e = makeError(
                -30720, QStringLiteral("Invalid date and time date %1.").arg(sourceText(v)), range);
            e.offendingObject = v;
            fail(e);
        }
        fail(cantMakeError(v, cls, range));
    }
    if (cls == QLatin1String("posix path")) {
        if (v.kind() == ValueClass::File || v.kind() == ValueClass::Alias || v.kind() == ValueClass::Text)
            return Value::text(v.string());
        fail(cantMakeError(v, cls, range));
    }
    if (cls == QLatin1String("class") && v.kind() == ValueClass::Class)
        return v;
    // The ISO 8601 form of a date, in local time.
    if (cls == QStringLiteral("«class isot»") && v.kind() == ValueClass::Date) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(v.realValue() * 1000)));
        return Value::text(local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
    }
    if (className(v) == cls)
        return v;
    fail(cantMakeError(v, cls, range));
}

std::int64_t Interpreter::characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    std::int64_t count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

List Interpreter::textElements(
    const QString& text, ElementClass cls, const SourceRange& range, qsizetype limit)
{
    // Counted as the list grows and before it does: `characters of` a huge text stops with "Out of memory."
    // at the budget, never past it. A piece takes its slot in the list and its text's own block.
    List out;
    ValueBudget::Hold hold;
    auto textBytes = [](qsizetype length) { return 2 * std::int64_t(length) + 32; };
    auto add = [&](QString piece) {
        if (out.size() == out.capacity()) {
            // The old storage lives until the items have moved to the new one.
            const std::size_t capacity = std::max<std::size_t>(16, 2 * out.capacity());
            hold.add(std::int64_t(capacity * sizeof(Value)));
            const std::size_t before = out.capacity();
            out.reserve(capacity);
            hold.add(-std::int64_t(before * sizeof(Value)));
        }
        hold.add(textBytes(piece.size()));
        out.push_back(Value::text(std::move(piece)));
    };
    switch (cls) {
    case ElementClass::Character:
    case ElementClass::Item: {
        // Counted first, each character at the least it will take, without making anything: a list that
        // cannot fit fails before its first piece is cut, and one that fits is made in storage of its size.
        constexpr std::int64_t leastPiece = std::int64_t(sizeof(Value)) + 2 + 32;
        constexpr qsizetype batch = 4096;
        QTextBoundaryFinder counter(QTextBoundaryFinder::Grapheme, text);
        qsizetype count = 0;
        while ((limit < 0 || count < limit) && counter.toNextBoundary() != -1)
            if (++count % batch == 0)
                hold.add(batch * leastPiece);
        hold.add((count % batch) * leastPiece);
        out.reserve(std::size_t(count));
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype start = 0;
        while (qsizetype(out.size()) < count && finder.toNextBoundary() != -1) {
            const qsizetype end = finder.position();
            // Beyond the least already counted.
            hold.add(textBytes(end - start) - textBytes(1));
            out.push_back(Value::text(text.mid(start, end - start)));
            start = end;
        }
        break;
    }
    case ElementClass::Word: {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
        qsizetype start = 0;
        while (finder.toNextBoundary() != -1) {
            const qsizetype end = finder.position();
            const QString piece = text.mid(start, end - start);
            bool wordLike = false;
            for (const QChar c : piece)
                wordLike = wordLike || c.isLetterOrNumber();
            if (wordLike)
                add(piece);
            start = end;
        }
        break;
    }
    case ElementClass::Paragraph: {
        qsizetype start = 0;
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0x2028)
                || c == QChar(0x2029)) {
                add(text.mid(start, i - start));
                if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                    ++i;
                start = i + 1;
            }
        }
        if (start < n)
            add(text.mid(start));
        break;
    }
    case ElementClass::TextItem: {
        QStringList delimiters;
        if (m_tids.kind() == ValueClass::List) {
            for (const Value& d : m_tids.items())
                delimiters.append(asText(d, range));
        } else {
            delimiters.append(m_tids.string());
        }
        delimiters.removeAll(QString());
        // An empty delimiter (the default) splits a text into its characters.
        if (delimiters.isEmpty())
            return textElements(text, ElementClass::Character, range, limit);
        qsizetype start = 0;
        for (;;) {
            qsizetype best = -1;
            qsizetype bestLength = 0;
            for (const QString& d : delimiters) {
                const qsizetype at = text.indexOf(d, start, caseSensitivity());
                if (at >= 0 && (best < 0 || at < best)) {
                    best = at;
                    bestLength = d.size();
                }
            }
            if (best < 0)
                break;
            add(text.mid(start, best - start));
            start = best + bestLength;
        }
        add(text.mid(start));
        break;
    }
    default:
        fail(cantGetError(
            elementClassName(cls, QString(), true) + QStringLiteral(" of ") + quotedText(text), range));
    }
    return out;
}

Value Interpreter::referenceWith(const Value& base, ObjectSpecifier::Part part) const
{
    if (base.kind() != ValueClass::Reference)
        return Value();
    auto spec = std::make_shared<ObjectSpecifier>(*base.specifier());
    spec->parts.push_back(std::move(part));
    return Value::reference(std::move(spec));
}

Value Interpreter::localReferenceTo(Value base, std::optional<ObjectSpecifier::Part> part)
{
    auto spec = std::make_shared<ObjectSpecifier>();
    spec->base = std::move(base);
    if (part)
        spec->parts.push_back(std::move(*part));
    return Value::reference(std::move(spec));
}

Value Interpreter::contents(const Value& v, const SourceRange& range)
{
    // A list that holds a reference to itself recurses through here: `L as text`.
    checkStack(range);
    Value current = v;
    // A list may hold a reference to its own item: the chain is followed only so far.
    for (int hops = 0; localReference(current); ++hops) {
        if (hops > 1000)
            fail(cantGetError(shown(v), range));
        const ObjectSpecifier& spec = *current.specifier();
        current = spec.parts.empty() ? spec.base : partOf(spec.base, spec.parts.front(), range);
    }
    return current;
}

Value Interpreter::plainValue(const Value& v, const SourceRange& range)
{
    std::vector<const void*> path; // the lists and records being copied: one met again is left as it is
    return plainValueOn(v, range, path);
}

Value Interpreter::plainValueOn(const Value& v, const SourceRange& range, std::vector<const void*>& path)
{
    if (localReference(v))
        return plainValueOn(contents(v, range), range, path);
    if ((v.kind() != ValueClass::List && v.kind() != ValueClass::Record) || path.size() > 100
        || std::find(path.begin(), path.end(), v.storage()) != path.end())
        return v;
    auto holdsReference = [](const Value& item) {
        return localReference(item) || item.kind() == ValueClass::List || item.kind() == ValueClass::Record;
    };
    path.push_back(v.storage());
    Value out = v;
    if (v.kind() == ValueClass::List) {
        if (std::any_of(v.items().begin(), v.items().end(), holdsReference)) {
            List items;
            items.reserve(v.items().size());
            for (const Value& item : v.items())
                items.push_back(plainValueOn(item, range, path));
            out = Value::list(std::move(items));
        }
    } else if (std::any_of(v.fields().begin(), v.fields().end(),
                   [&](const auto& field) { return holdsReference(field.second); })) {
        std::vector<std::pair<QString, Value>> fields;
        fields.reserve(v.fields().size());
        for (const auto& [label, value] : v.fields())
            fields.emplace_back(label, plainValueOn(value, range, path));
        out = Value::record(std::move(fields));
    }
    path.pop_back();
    return out;
}

namespace {

ElementClass elementClassNamed(const QString& name)
{
    static const std::pair<const char*, ElementClass> classes[]
        = {{"item", ElementClass::Item}, {"character", ElementClass::Character}, {"word", ElementClass::Word},
            {"paragraph", ElementClass::Paragraph}, {"text item", ElementClass::TextItem},
            {"text", ElementClass::Text}, {"integer", ElementClass::Integer}, {"real", ElementClass::Real},
            {"list", ElementClass::List}, {"record", ElementClass::Record}};
    for (const auto& [spelled, cls] : classes) {
        if (name == QLatin1String(spelled))
            return cls;
    }
    return ElementClass::Other;
}

} // namespace

Value Interpreter::partOf(const Value& container, const ObjectSpecifier::Part& part, const SourceRange& range)
{
    Node site;
    site.range = range;
    if (part.kind == ObjectSpecifier::PartKind::Property)
        return propertyOf(container, part.name, site);
    // The loop's case first: an item of a list by its index.
    if (part.kind == ObjectSpecifier::PartKind::ElementByIndex && container.kind() == ValueClass::List
        && part.key.kind() == ValueClass::Integer && part.name == QLatin1String("item")) {
        const std::int64_t index = part.key.integerValue();
        const auto size = std::int64_t(container.items().size());
        const std::int64_t i = index < 0 ? size + index : index - 1;
        if (index != 0 && i >= 0 && i < size)
            return container.items()[std::size_t(i)];
    }
    site.op = Op::Element;
    site.aux = int(elementClassNamed(part.name));
    site.name = part.name;
    site.kids.push_back(nullptr);
    auto key = [&](const Value& v) {
        auto literal = std::make_unique<Node>();
        literal->op = Op::Literal;
        literal->literal = v;
        literal->range = range;
        site.kids.push_back(std::move(literal));
    };
    switch (part.kind) {
    case ObjectSpecifier::PartKind::ElementByIndex:
        site.sub = int(ElementForm::Index);
        key(part.key);
        break;
    case ObjectSpecifier::PartKind::ElementRange:
        site.sub = int(ElementForm::Range);
        if (part.key.kind() == ValueClass::List && part.key.count() == 2) {
            key(part.key.items()[0]);
            key(part.key.items()[1]);
        }
        break;
    case ObjectSpecifier::PartKind::EveryElement:
        site.sub = int(ElementForm::Every);
        break;
    case ObjectSpecifier::PartKind::ElementByName:
        site.sub = int(ElementForm::Name);
        key(part.key);
        break;
    default:
        site.sub = int(ElementForm::Id);
        key(part.key);
        break;
    }
    return elementOf(container, site);
}

void Interpreter::setContents(const Value& reference, const Value& value, const SourceRange& range)
{
    const ObjectSpecifier& spec = *reference.specifier();
    auto refuse = [&] {
        fail(makeError(
            -10006, QStringLiteral("Can’t set %1 to %2.").arg(shown(reference), shown(value)), range));
    };
    if (spec.parts.empty())
        refuse();
    const Value& container = spec.base;
    const ObjectSpecifier::Part& part = spec.parts.front();
    if (part.kind == ObjectSpecifier::PartKind::ElementByIndex && container.kind() == ValueClass::List
        && part.name == QLatin1String("item")) {
        const std::int64_t index = asInteger(part.key, range);
        const auto size = std::int64_t(container.items().size());
        const std::int64_t i = index < 0 ? size + index : index - 1;
        if (index == 0 || i < 0 || i >= size)
            fail(cantGetError(shown(reference), range));
        Value v = value.holds(container) ? value.deepCopy() : value;
        if (v.depth() + 1 > 1000)
            fail(makeError(errors::stackOverflow, QStringLiteral("Stack overflow."), range));
        container.growDepth(v.depth());
        container.items()[std::size_t(i)] = std::move(v);
        return;
    }
    if (part.kind == ObjectSpecifier::PartKind::Property && container.kind() == ValueClass::Record) {
        for (auto& field : container.fields()) {
            if (field.first.compare(part.name, Qt::CaseInsensitive) == 0) {
                field.second = value.holds(container) ? value.deepCopy() : value;
                container.growDepth(field.second.depth());
                return;
            }
        }
    }
    if (part.kind == ObjectSpecifier::PartKind::Property && container.kind() == ValueClass::Script) {
        if (Value* slot = propertySlot(container, part.name.toLower())) {
            *slot = value;
            return;
        }
    }
    refuse();
}

Value Interpreter::propertiesOf(const Node& n)
{
    const Value container = evalContainer(n.kids[0].get());
    List items;
    items.reserve(n.kids.size() - 1);
    for (std::size_t i = 1; i < n.kids.size(); ++i) {
        const Node& kid = *n.kids[i];
        items.push_back(
            kid.op == Op::Element ? elementOf(container, kid) : propertyOf(container, kid.name, kid));
    }
    return Value::list(std::move(items));
}

Value Interpreter::handlerOfMe(const Node& n)
{
    std::shared_ptr<ScriptObject> owner;
    if (const Handler* h = findHandler(m_me, n.name, owner))
        return Value::handler(h, owner ? std::move(owner) : m_wholeObject);
    fail(variableNotDefinedError(n.name, n.range));
}

Value Interpreter::referenceTo(const Node& n)
{
    const Node& target = *n.kids[0];
    if (target.op == Op::Element || target.op == Op::Property) {
        const Value container = evalContainer(target.kid(0));
        ObjectSpecifier::Part part = target.op == Op::Element
            ? elementPart(target)
            : ObjectSpecifier::Part {ObjectSpecifier::PartKind::Property, target.name, Value()};
        if (container.kind() == ValueClass::Reference)
            return referenceWith(container, std::move(part));
        return localReferenceTo(container, std::move(part));
    }
    // A variable of the script or of a script object stays one: its contents can be set.
    if ((target.op == Op::Variable || target.op == Op::ToldVariable)
        && (target.scope == VariableScope::Global || target.scope == VariableScope::Property)) {
        Value owner = m_whole;
        if (target.scope == VariableScope::Property) {
            std::shared_ptr<ScriptObject> self = m_self;
            for (int i = 0; i < target.level && self; ++i)
                self = self->outer;
            if (self)
                owner = Value::script(std::move(self));
        }
        evalValue(target); // a variable with no value fails here, as it would when read
        return localReferenceTo(std::move(owner),
            ObjectSpecifier::Part {ObjectSpecifier::PartKind::Property, target.name, Value()});
    }
    Value v = evalValue(target);
    if (v.kind() == ValueClass::Reference)
        return v;
    return localReferenceTo(std::move(v), std::nullopt);
}

std::shared_ptr<ApplicationAdapter> Interpreter::adapterFor(
    const ObjectSpecifier& spec, const SourceRange& range)
{
    std::shared_ptr<ApplicationAdapter> adapter
        = m_services.applications ? m_services.applications->find(spec) : nullptr;
    if (!adapter) {
        fail(cantGetError(spec.applicationId.isEmpty()
                ? QStringLiteral("application ") + quotedText(spec.applicationName)
                : QStringLiteral("application id ") + quotedText(spec.applicationId),
            range));
    }
    adapter->setReplyTimeout(m_timeout);
    return adapter;
}

Value Interpreter::evalContainer(const Node* container)
{
    // `a's b's c's …` and `item 1 of item 1 of …` nest their containers as deep as they are long: the
    // innermost is found first and the others are applied on the way back out.
    const SpineMark mark(m_spine);
    const std::size_t base = mark.base;
    while (container && (container->op == Op::Element || container->op == Op::Property)) {
        if (container->askedFirst)
            break;
        m_spine.push_back(container);
        container = container->kid(0);
    }
    Value value;
    if (!container) {
        value = tellTarget();
    } else if (container->op == Op::Term) {
        const Value target = tellTarget();
        if (target.kind() != ValueClass::Reference)
            fail(variableNotDefinedError(container->name, container->range));
        value = referenceWith(target, {ObjectSpecifier::PartKind::Property, container->name, Value()});
    } else if (container->op == Op::Whose) {
        value = whoseReference(*container);
    } else {
        value = evalValue(*container);
    }
    for (std::size_t i = m_spine.size(); i-- > base;) {
        if (localReference(value))
            value = contents(value, container ? container->range : m_spine[i]->range);
        const Node& outer = *m_spine[i];
        if (outer.op == Op::Element) {
            value = value.kind() != ValueClass::Reference ? elementOf(value, outer)
                                                          : referenceWith(value, elementPart(outer));
        } else {
            value = value.kind() != ValueClass::Reference
                ? propertyOf(value, outer.name, outer)
                : referenceWith(value, {ObjectSpecifier::PartKind::Property, outer.name, Value()});
        }
    }
    if (localReference(value))
        value = contents(value, container ? container->range : SourceRange());
    return value;
}

Value Interpreter::tellTargetOf(const Node& n)
{
    if (n.op != Op::Element && n.op != Op::Whose && n.op != Op::Property && n.op != Op::Term)
        return contents(evalValue(n), n.range);
    // A reference to many objects stays one reference, as written: each term inside asks it of all of
    // them at once (`tell dock items of … to get {name, id}`). One object is looked up first, as before.
    const Value target = evalContainer(&n);
    if (target.kind() != ValueClass::Reference || target.specifier()->parts.empty())
        return target;
    const ObjectSpecifier::PartKind last = target.specifier()->parts.back().kind;
    if (last == ObjectSpecifier::PartKind::EveryElement || last == ObjectSpecifier::PartKind::ElementRange
        || last == ObjectSpecifier::PartKind::ElementWhose)
        return target;
    Value value = pointedAt(
        n.range, [&] { return adapterFor(*target.specifier(), n.range)->get(*target.specifier()); });
    // `mini docks`, `dock items of …`: the elements' plural word reads as a property of its container.
    if (value.kind() == ValueClass::List
        && std::all_of(value.items().begin(), value.items().end(),
            [](const Value& item) { return item.kind() == ValueClass::Reference; }))
        return target;
    return value;
}

Value Interpreter::whoseReference(const Node& n)
{
    const Value base = evalContainer(n.kid(0));
    // The test filters the outermost `every …` (`name of every window whose …`), else the plural word
    // that the trailing properties start from (`shortcuts whose …`, `name of mini docks whose …`).
    ObjectSpecifier::Part* filtered = nullptr;
    std::shared_ptr<ObjectSpecifier> spec;
    if (base.kind() == ValueClass::Reference && !base.specifier()->parts.empty()) {
        spec = std::make_shared<ObjectSpecifier>(*base.specifier());
        for (auto it = spec->parts.rbegin(); it != spec->parts.rend() && !filtered; ++it) {
            if (it->kind == ObjectSpecifier::PartKind::EveryElement)
                filtered = &*it;
        }
        for (auto it = spec->parts.rbegin();
             !filtered && it != spec->parts.rend() && it->kind == ObjectSpecifier::PartKind::Property; ++it) {
            if (std::next(it) == spec->parts.rend()
                || std::next(it)->kind != ObjectSpecifier::PartKind::Property)
                filtered = &*it;
        }
    }
    if (!filtered)
        fail(cantGetError(shown(base) + QStringLiteral(" whose …"), n.range));
    filtered->kind = ObjectSpecifier::PartKind::ElementWhose;
    filtered->key = whoseTest(*n.kids[1]);
    return Value::reference(std::move(spec));
}

Value Interpreter::whoseTest(const Node& test)
{
    checkStack(test.range);
    auto combined = [&](const char* op, std::vector<const Node*> operands) {
        List tests;
        for (const Node* operand : operands)
            tests.push_back(whoseTest(*operand));
        return Value::record({{QStringLiteral("operator"), Value::text(QLatin1String(op))},
            {QStringLiteral("operands"), Value::list(std::move(tests))}});
    };
    // The element's own property: `name`, `its name`, `name of it`.
    auto propertyName = [](const Node& n) -> QString {
        if (n.op == Op::Term || ((n.op == Op::Variable || n.op == Op::ToldVariable) && n.slot < 0))
            return n.name;
        if (n.op == Op::Property && (!n.kid(0) || n.kid(0)->op == Op::It))
            return n.name;
        return {};
    };
    switch (test.op) {
    case Op::And:
    case Op::Or: {
        // `a and b and c …` is one test of all its operands, however long (walked, not recursed).
        std::vector<const Node*> operands;
        const Node* left = &test;
        for (; left->op == test.op; left = left->kid(0))
            operands.push_back(left->kid(1));
        operands.push_back(left);
        std::reverse(operands.begin(), operands.end());
        return combined(test.op == Op::And ? "and" : "or", std::move(operands));
    }
    case Op::Unary:
        if (UnaryOp(test.aux) == UnaryOp::Not)
            return combined("not", {test.kid(0)});
        break;
    case Op::Binary: {
        static const QHash<int, QString> operators {
            {int(BinaryOp::Equal), QStringLiteral("=")},
            {int(BinaryOp::NotEqual), QStringLiteral("!=")},
            {int(BinaryOp::Less), QStringLiteral("<")},
            {int(BinaryOp::LessEqual), QStringLiteral("<=")},
            {int(BinaryOp::Greater), QStringLiteral(">")},
            {int(BinaryOp::GreaterEqual), QStringLiteral(">=")},
            {int(BinaryOp::Contains), QStringLiteral("contains")},
            {int(BinaryOp::NotContains), QStringLiteral("does not contain")},
            {int(BinaryOp::StartsWith), QStringLiteral("starts with")},
            {int(BinaryOp::EndsWith), QStringLiteral("ends with")},
            {int(BinaryOp::IsIn), QStringLiteral("is in")},
            {int(BinaryOp::IsNotIn), QStringLiteral("is not in")},
        };
        const QString property = propertyName(*test.kids[0]);
        const auto op = operators.constFind(test.aux);
        if (property.isEmpty() || op == operators.constEnd())
            break;
        return Value::record({{QStringLiteral("property"), Value::text(property)},
            {QStringLiteral("operator"), Value::text(*op)},
            {QStringLiteral("value"), evalValue(*test.kids[1])}});
    }
    default:
        break;
    }
    fail(makeError(errors::cantMakeInto,
        QStringLiteral("A whose clause compares a property of the elements with a value."), test.range));
}

ObjectSpecifier::Part Interpreter::elementPart(const Node& n)
{
    ObjectSpecifier::Part part;
    part.name = elementClassName(ElementClass(n.aux), n.name, false);
    switch (ElementForm(n.sub)) {
    case ElementForm::Every:
        part.kind = ObjectSpecifier::PartKind::EveryElement;
        break;
    case ElementForm::Name:
        part.kind = ObjectSpecifier::PartKind::ElementByName;
        part.key = evalValue(*n.kids[1]);
        break;
    case ElementForm::Id:
        part.kind = ObjectSpecifier::PartKind::ElementById;
        part.key = evalValue(*n.kids[1]);
        break;
    case ElementForm::Range:
        if (n.kids.size() > 2) {
            part.kind = ObjectSpecifier::PartKind::ElementRange;
            part.key = Value::list({evalValue(*n.kids[1]), evalValue(*n.kids[2])});
            break;
        }
        [[fallthrough]];
    default:
        part.kind = ObjectSpecifier::PartKind::ElementByIndex;
        part.key = n.kids.size() > 1 ? evalValue(*n.kids[1]) : Value::integer(1);
        break;
    }
    return part;
}

Value Interpreter::element(const Node& n)
{
    return elementOf(evalContainer(n.kid(0)), n);
}

Value Interpreter::elementOf(const Value& container, const Node& n)
{
    const ElementClass cls = ElementClass(n.aux);
    const ElementForm form = ElementForm(n.sub);
    if (container.kind() == ValueClass::Reference) {
        Value ref = referenceWith(container, elementPart(n));
        return pointedAt(
            n.range, [&] { return adapterFor(*ref.specifier(), n.range)->get(*ref.specifier()); });
    }
    // The elements as a list of values.
    List items;
    bool fromText = false;
    // The index or range, when it was needed before the elements were made.
    std::optional<std::int64_t> firstKey;
    std::optional<std::int64_t> lastKey;
    auto key = [&](std::optional<std::int64_t>& known, std::size_t k) {
        return known ? *known : asInteger(evalValue(*n.kids[k]), n.kids[k]->range);
    };
    if (container.kind() == ValueClass::Text) {
        if (cls == ElementClass::Text) {
            // handled below by character range
        }
        const ElementClass textClass = cls == ElementClass::Text ? ElementClass::Character : cls;
        if (textClass != ElementClass::Character && textClass != ElementClass::Item
            && textClass != ElementClass::Word && textClass != ElementClass::Paragraph
            && textClass != ElementClass::TextItem) {
            fail(cantGetError(elementClassName(cls, n.name, form == ElementForm::Every)
                    + QStringLiteral(" of ") + shown(container),
                n.range));
        }
        // `character 3 of`, `text 1 thru 10 of` a long text: only the characters up to the last one asked
        // for are cut out, when the index counts from the start.
        qsizetype limit = -1;
        if (textClass == ElementClass::Character
            && (form == ElementForm::Index || form == ElementForm::Range)) {
            firstKey = key(firstKey, 1);
            if (form == ElementForm::Range)
                lastKey = key(lastKey, 2);
            if (*firstKey > 0 && lastKey.value_or(1) > 0)
                limit = qsizetype(std::max(*firstKey, lastKey.value_or(1)));
        }
        items = textElements(container.string(), textClass, n.range, limit);
        fromText = true;
    } else if (container.kind() == ValueClass::List) {
        if (cls == ElementClass::Item) {
            items = container.items();
        } else {
            for (const Value& item : container.items()) {
                const bool match = (cls == ElementClass::Integer && item.kind() == ValueClass::Integer)
                    || (cls == ElementClass::Real && item.kind() == ValueClass::Real)
                    || (cls == ElementClass::String && item.kind() == ValueClass::Text)
                    || (cls == ElementClass::List && item.kind() == ValueClass::List)
                    || (cls == ElementClass::Record && item.kind() == ValueClass::Record);
                if (match)
                    items.push_back(item);
            }
            if (cls == ElementClass::Character || cls == ElementClass::Word || cls == ElementClass::Paragraph
                || cls == ElementClass::TextItem || cls == ElementClass::Text || cls == ElementClass::Other) {
                fail(cantGetError(elementClassName(cls, n.name, form == ElementForm::Every)
                        + QStringLiteral(" of ") + shown(container),
                    n.range));
            }
        }
    } else if (container.kind() == ValueClass::Record && cls == ElementClass::Item
        && form == ElementForm::Every) {
        return asList(container);
    } else {
        QString what = elementClassName(cls, n.name, form == ElementForm::Every);
        if (form == ElementForm::Index && n.kids.size() > 1)
            what += QLatin1Char(' ') + shown(eval(*n.kids[1]));
        fail(cantGetError(what + QStringLiteral(" of ") + shown(container), n.range));
    }
    const auto size = std::int64_t(items.size());
    auto describe = [&](const QString& key) {
        return elementClassName(cls, n.name, false) + QLatin1Char(' ') + key + QStringLiteral(" of ")
            + shown(container);
    };
    switch (form) {
    case ElementForm::Every:
        return Value::list(std::move(items));
    case ElementForm::Middle:
    case ElementForm::Some: {
        if (size == 0)
            fail(cantGetError(
                QStringLiteral("%1 %2 of %3")
                    .arg(form == ElementForm::Middle ? QStringLiteral("middle") : QStringLiteral("some"),
                        elementClassName(cls, n.name, false), shown(container)),
                n.range));
        const std::int64_t i = form == ElementForm::Middle
            ? (size - 1) / 2
            : std::int64_t(QRandomGenerator::global()->bounded(quint64(size)));
        return items[std::size_t(i)];
    }
    case ElementForm::Name:
        fail(cantGetError(describe(shown(evalValue(*n.kids[1]))), n.range));
    case ElementForm::Id:
        fail(cantGetError(describe(QStringLiteral("id ") + shown(evalValue(*n.kids[1]))), n.range));
    case ElementForm::Index: {
        const std::int64_t index = key(firstKey, 1);
        const std::int64_t i = index < 0 ? size + index : index - 1;
        if (index == 0 || i < 0 || i >= size)
            fail(cantGetError(describe(QString::number(index)), n.range));
        return items[std::size_t(i)];
    }
    case ElementForm::Range: {
        const std::int64_t a = key(firstKey, 1);
        const std::int64_t b = key(lastKey, 2);
        std::int64_t i = a < 0 ? size + a : a - 1;
        std::int64_t j = b < 0 ? size + b : b - 1;
        if (i > j)
            std::swap(i, j);
        if (a == 0 || b == 0 || i < 0 || j >= size) {
            const QString name
                = cls == ElementClass::Text ? QStringLiteral("text") : elementClassName(cls, n.name, true);
            fail(cantGetError(
                QStringLiteral("%1 %2 thru %3 of %4").arg(name).arg(a).arg(b).arg(shown(container)),
                n.range));
        }
        if (cls == ElementClass::Text && fromText) {
            QString out;
            for (std::int64_t k = i; k <= j; ++k)
                out += items[std::size_t(k)].string();
            return Value::text(out);
        }
        List slice(items.begin() + i, items.begin() + j + 1);
        return Value::list(std::move(slice));
    }
    }
    return Value();
}

Value Interpreter::property(const Node& n)
{
    const Value container = evalContainer(n.kid(0));
    return propertyOf(container, n.name, n);
}

Value Interpreter::propertyOf(const Value& container, const QString& name, const Node& n)
{
    const QString lower = name.toLower();
    // The few bridged classes and constants scripts use: current application's NSString, …
    if (container.kind() == ValueClass::Constant
        && container.string() == QLatin1String("current application")) {
        static const std::pair<const char*, const char*> classes[]
            = {{"nsstring", "NSString"}, {"nsfont", "NSFont"}, {"nsfilemanager", "NSFileManager"}};
        for (const auto& [key, spelled] : classes) {
            if (lower == QLatin1String(key))
                return Value::constant(QStringLiteral("current application's ") + QLatin1String(spelled));
        }
        if (lower == QLatin1String("nsutf8stringencoding"))
            return Value::integer(4);
        fail(doesNotUnderstandError(name, n.range));
    }
    if (container.kind() == ValueClass::Reference) {
        Value ref = referenceWith(container, {ObjectSpecifier::PartKind::Property, name, Value()});
        return pointedAt(
            n.range, [&] { return adapterFor(*ref.specifier(), n.range)->get(*ref.specifier()); });
    }
    if (container.kind() == ValueClass::Record) {
        if (const Value* field = container.field(name))
            return *field;
    }
    if (foreignObject(container)) {
        if (Interpreter* runner = runnerFor(container)) {
            return elsewhere(
                *runner, n.range, [&](Interpreter& r) { return r.propertyOf(container, name, n); });
        }
    } else if (ownObject(container)) {
        if (const Value* property = findProperty(container, lower);
            property && !(property->isNothing() && wholeScript(container.scriptObject().get())))
            return *property;
        std::shared_ptr<ScriptObject> owner;
        if (const Handler* h = findHandler(container, lower, owner))
            return Value::handler(h, owner ? std::move(owner) : m_wholeObject);
        if (lower == QLatin1String("name"))
            return Value::text(container.scriptObject()->name);
    } else if (container.kind() == ValueClass::Script && !container.scriptObject()) {
        const auto h = m_program.handlerIndex.constFind(lower);
        if (h != m_program.handlerIndex.constEnd()
            && std::find(m_program.globals.begin(), m_program.globals.end(), lower)
                == m_program.globals.end())
            return Value::handler(&m_program.handlers[std::size_t(*h)], nullptr);
    }
    if (lower == QLatin1String("class")) {
        const QString cls = className(container);
        if (!cls.isEmpty())
            return Value::classNamed(cls);
    }
    if (lower == QLatin1String("contents"))
        return container;
    if (container.kind() == ValueClass::Date) {
        if (std::optional<Value> part = dateProperty(container.realValue(), lower))
            return *part;
    }
    if (lower == QLatin1String("length")) {
        if (container.kind() == ValueClass::Text)
            return Value::integer(characterCount(container.string()));
        if (container.kind() == ValueClass::List || container.kind() == ValueClass::Record)
            return Value::integer(std::int64_t(container.count()));
    }
    // `id of "A"` is 65; of a longer text, the list of its characters' code points.
    if (lower == QLatin1String("id") && container.kind() == ValueClass::Text) {
        List codes;
        for (const char32_t code : container.string().toUcs4())
            codes.push_back(Value::integer(std::int64_t(code)));
        if (codes.size() == 1)
            return codes.front();
        return Value::list(std::move(codes));
    }
    if (lower == QLatin1String("rest") && container.kind() == ValueClass::List && !container.items().empty())
        return Value::list(List(container.items().begin() + 1, container.items().end()));
    if (lower == QLatin1String("reverse") && container.kind() == ValueClass::List)
        return Value::list(List(container.items().rbegin(), container.items().rend()));
    if (lower == QLatin1String("posix path")
        && (container.kind() == ValueClass::File || container.kind() == ValueClass::Alias
            || container.kind() == ValueClass::Text))
        return Value::text(container.string());
    if (lower == QLatin1String("quoted form") && container.kind() == ValueClass::Text) {
        // Built in one pass into storage sized first: each apostrophe becomes four characters.
        const QString& plain = container.string();
        const qsizetype apostrophes = plain.count(QLatin1Char('\''));
        checkSize(plain.size() + 3 * apostrophes + 2, n.range);
        QString quoted;
        quoted.reserve(plain.size() + 3 * apostrophes + 2);
        quoted += QLatin1Char('\'');
        for (const QChar c : plain) {
            if (c == QLatin1Char('\''))
                quoted += QLatin1String("'\\''");
            else
                quoted += c;
        }
        quoted += QLatin1Char('\'');
        return Value::text(std::move(quoted));
    }
    if (lower == QLatin1String("text item delimiters") && container.kind() == ValueClass::Constant)
        return m_tids;
    if (container.kind() == ValueClass::Script) {
        // `x of me`: a property or global of the script
        for (std::size_t i = 0; i < m_program.globals.size(); ++i) {
            if (m_program.globals[i] == lower && !m_state.globals[i].isNothing())
                return m_state.globals[i];
        }
    }
    fail(cantGetError(name + QStringLiteral(" of ") + shown(container), n.range));
}

Value Interpreter::count(const Node& n)
{
    const Value v = evalContainer(n.kid(0));
    switch (v.kind()) {
    case ValueClass::List:
    case ValueClass::Record:
        return Value::integer(std::int64_t(v.count()));
    case ValueClass::Text:
        return Value::integer(characterCount(v.string()));
    case ValueClass::Reference: {
        auto adapter = adapterFor(*v.specifier(), n.range);
        CommandCall call;
        call.name = QStringLiteral("count");
        call.timeoutSeconds = m_timeout;
        const std::optional<Value> result = adapter->command(*v.specifier(), call);
        return result ? *result : Value::integer(0);
    }
    default:
        return Value::integer(1);
    }
}

Value Interpreter::commandDirectParameter(const Node& n)
{
    // Applications that resolve objects themselves get `dock item "x"` as written, not its value.
    if (n.op == Op::Element || n.op == Op::Property || n.op == Op::Term || n.op == Op::Whose) {
        const Value target = tellTarget();
        if (target.kind() == ValueClass::Reference) {
            auto adapter
                = m_services.applications ? m_services.applications->find(*target.specifier()) : nullptr;
            if (adapter && adapter->takesReferences())
                return evalContainer(&n);
        }
    }
    return evalValue(n);
}

Value Interpreter::sendCommand(const QString& name, std::optional<Value> direct, const Node& n,
    std::vector<std::pair<QString, Value>> labeledParameters)
{
    const Value target = tellTarget();
    if (target.kind() != ValueClass::Reference)
        fail(doesNotUnderstandError(name, n.range));
    auto adapter = adapterFor(*target.specifier(), n.range);
    CommandCall call;
    call.name = name;
    if (direct)
        direct = plainValue(*direct, n.range);
    for (auto& parameter : labeledParameters)
        parameter.second = plainValue(parameter.second, n.range);
    call.directParameter = std::move(direct);
    call.labeledParameters = std::move(labeledParameters);
    call.timeoutSeconds = m_timeout;
    const std::optional<Value> result
        = pointedAt(n.range, [&] { return adapter->command(*target.specifier(), call); });
    return result ? *result : Value();
}

std::vector<Value> Interpreter::arguments(const Node& n, std::size_t first)
{
    std::vector<Value> args;
    args.reserve(n.kids.size());
    for (std::size_t i = first; i < n.kids.size(); ++i)
        args.push_back(evalValue(*n.kids[i]));
    return args;
}

Value Interpreter::call(const Node& n)
{
    std::vector<Value> args = arguments(n);
    // Inside `tell s`, a call goes to the script object s.
    if (n.aux == 0 && !m_tellStack.empty() && m_tellStack.back().kind() == ValueClass::Script
        && (ownObject(m_tellStack.back()) || foreignObject(m_tellStack.back())))
        return sendToObject(m_tellStack.back(), n.name, std::move(args), n);
    if (n.sentToMe || (n.aux == 1 && m_me.scriptObject())) {
        std::shared_ptr<ScriptObject> owner;
        if (ownObject(m_me)) {
            if (const Handler* h = findHandler(m_me, n.name, owner))
                return callAs(*h, std::move(args), n, m_me, std::move(owner));
            if (const Value* property = findProperty(m_me, n.name);
                property && property->kind() == ValueClass::Handler)
                return callHandlerValue(*property, std::move(args), n, &m_me);
        }
        if (n.slot >= 0) {
            // A handler of a script object around this one, or of the script itself.
            const Handler& h = m_program.handlers[std::size_t(n.slot)];
            if (n.level < 0)
                return callAs(h, std::move(args), n, m_whole, nullptr);
            std::shared_ptr<ScriptObject> self = m_self;
            for (int i = 0; i < n.level && self; ++i)
                self = self->outer;
            Value me = self ? Value::script(self) : m_whole;
            return callAs(h, std::move(args), n, std::move(me), std::move(self));
        }
    } else if (n.slot >= 0) {
        return callHandler(m_program.handlers[std::size_t(n.slot)], std::move(args), n);
    }
    if (n.variableScope != VariableScope::Unresolved) {
        const Value v = slotRef(n.variableScope, n.variableSlot, n.variableLevel);
        if (v.kind() == ValueClass::Handler)
            return callHandlerValue(v, std::move(args), n, nullptr);
    }
    if (n.sub == 1 && n.aux == 0) {
        std::optional<Value> direct;
        if (args.size() == 1)
            direct = args.front();
        else if (!args.empty())
            direct = Value::list(std::move(args));
        return sendCommand(n.name, direct, n);
    }
    fail(doesNotUnderstandError(n.name, n.range));
}

Value& Interpreter::propertySlot(int slot, int level)
{
    ScriptObject* object = m_self.get();
    for (int i = 0; i < level && object; ++i)
        object = object->outer.get();
    if (!object || slot >= int(object->properties.size()))
        fail(makeError(errors::general, QStringLiteral("The script object is not available here.")));
    return object->properties[std::size_t(slot)];
}

Value* Interpreter::dynamicSlot(const Node& n)
{
    if (ownObject(m_me)) {
        if (Value* property = findProperty(m_me, n.name))
            return property;
    }
    return n.slot >= 0 ? &m_state.globals[std::size_t(n.slot)] : nullptr;
}

Value* Interpreter::findProperty(const Value& object, const QString& name, bool declaredOnly)
{
    // Bounded: a parent chain that loops back stops here.
    Value current = object;
    for (int hops = 0; hops < maxParentChain && current.kind() == ValueClass::Script; ++hops) {
        if (foreignObject(current)) {
            Interpreter* runner = runnerFor(current);
            return runner ? runner->findProperty(current, name, declaredOnly) : nullptr;
        }
        if (!current.scriptObject())
            return nullptr;
        ScriptObject& o = *current.scriptObject();
        if (o.declaration < 0) {
            // A loaded script's own properties and globals; its parent is the language's.
            if (Value* global = globalSlot(name))
                return global;
            return name == QLatin1String("parent") ? &o.parent : nullptr;
        }
        if (name == QLatin1String("parent"))
            return &o.parent;
        const ScriptDecl& decl = m_program.scripts[std::size_t(o.declaration)];
        const auto it = decl.propertyIndex.constFind(name);
        if (it != decl.propertyIndex.constEnd() && (!declaredOnly || *it < decl.declaredProperties))
            return &o.properties[std::size_t(*it)];
        current = o.parent;
    }
    return nullptr;
}

Value* Interpreter::globalSlot(const QString& name)
{
    const auto global = std::find(m_program.globals.begin(), m_program.globals.end(), name);
    return global != m_program.globals.end()
        ? &m_state.globals[std::size_t(global - m_program.globals.begin())]
        : nullptr;
}

Value* Interpreter::propertySlot(const Value& container, const QString& name)
{
    if (container.scriptObject() || foreignObject(container))
        return findProperty(container, name);
    // The running script itself (not a loaded one, which is foreign): its properties are its globals.
    return globalSlot(name);
}

const Handler* Interpreter::findHandler(
    const Value& object, const QString& name, std::shared_ptr<ScriptObject>& owner, Value* elsewhere)
{
    Value current = object;
    for (int hops = 0; hops < maxParentChain && current.kind() == ValueClass::Script; ++hops) {
        if (foreignObject(current)) {
            if (elsewhere)
                *elsewhere = current;
            return nullptr;
        }
        if (wholeScript(current.scriptObject().get())) {
            // The script itself: its own handlers end the chain.
            owner = nullptr;
            const auto it = m_program.handlerIndex.constFind(name);
            return it != m_program.handlerIndex.constEnd() ? &m_program.handlers[std::size_t(*it)] : nullptr;
        }
        const std::shared_ptr<ScriptObject>& o = current.scriptObject();
        const ScriptDecl& decl = m_program.scripts[std::size_t(o->declaration)];
        const auto it = decl.handlerIndex.constFind(name);
        if (it != decl.handlerIndex.constEnd()) {
            owner = o;
            return &m_program.handlers[std::size_t(*it)];
        }
        current = o->parent;
    }
    return nullptr;
}

Value Interpreter::makeScriptObject(const Node& n, const std::shared_ptr<ScriptObject>& outer)
{
    const ScriptDecl& decl = m_program.scripts[std::size_t(n.aux)];
    auto object = std::make_shared<ScriptObject>();
    ScriptObjectRegistry::noteMade(object);
    object->name = decl.spelling;
    object->declaration = n.aux;
    object->program = &m_program;
    object->loaded = m_loaded;
    object->outer = outer;
    object->parent = n.kids[0] ? evalValue(*n.kids[0]) : m_whole;
    object->properties.reserve(n.kids.size() - 1);
    for (std::size_t i = 1; i < n.kids.size(); ++i) {
        const Node& kid = *n.kids[i];
        // A captured variable of the handler around may not have a value yet.
        object->properties.push_back(kid.op == Op::ScriptDef ? makeScriptObject(kid, object)
                : kid.op == Op::Variable && kid.sub == 2     ? m_frame[kid.slot]
                                                             : evalValue(kid));
    }
    // An object that names itself in its handlers (`go's h(k - 1)`) captured its own variable before the
    // variable held it: it holds itself there.
    if (!n.name.isEmpty() && n.scope == VariableScope::Local) {
        for (std::size_t i = 1; i < n.kids.size(); ++i) {
            const Node& kid = *n.kids[i];
            if (kid.op == Op::Variable && kid.sub == 2 && kid.slot == n.slot && kid.name == n.name)
                object->properties[i - 1] = Value::script(object);
        }
    }
    Value value = Value::script(std::move(object));
    if (!n.name.isEmpty() && n.slot >= 0)
        slotRef(n.scope, n.slot, n.level) = value;
    return value;
}

Value Interpreter::callAs(
    const Handler& h, std::vector<Value> args, const Node& site, Value me, std::shared_ptr<ScriptObject> self)
{
    std::swap(m_me, me);
    std::swap(m_self, self);
    struct Restore
    {
        Interpreter& i;
        Value& me;
        std::shared_ptr<ScriptObject>& self;
        ~Restore()
        {
            std::swap(i.m_me, me);
            std::swap(i.m_self, self);
        }
    } restore {*this, me, self};
    return callHandler(h, std::move(args), site);
}

Value Interpreter::callHandlerValue(
    const Value& handler, std::vector<Value> args, const Node& site, const Value* me)
{
    const Handler* h = handler.handlerDefinition();
    if (!ownHandler(h)) {
        // A handler of another program runs there.
        Interpreter* runner = runnerFor(handler);
        if (!runner || runner == this || !runner->ownHandler(h))
            notUnderstood(Value::script(), site.name, site.range);
        return elsewhere(*runner, site.range,
            [&](Interpreter& r) { return r.callHandlerValue(handler, std::move(args), site, me); });
    }
    std::shared_ptr<ScriptObject> self = handler.scriptObject();
    if (wholeScript(self.get()))
        self = nullptr;
    Value receiver = me ? *me : self ? Value::script(self) : m_whole;
    return callAs(*h, std::move(args), site, std::move(receiver), std::move(self));
}

Value Interpreter::sendToObject(
    const Value& receiver, const QString& name, std::vector<Value> args, const Node& site)
{
    if (receiver.kind() == ValueClass::Script && foreignObject(receiver)) {
        if (Interpreter* runner = runnerFor(receiver)) {
            return elsewhere(*runner, site.range,
                [&](Interpreter& r) { return r.sendToObject(receiver, name, std::move(args), site); });
        }
    } else if (receiver.kind() == ValueClass::Script) {
        std::shared_ptr<ScriptObject> owner;
        Value inherited;
        if (const Handler* h = findHandler(receiver, name, owner, &inherited))
            return callAs(*h, std::move(args), site, receiver, std::move(owner));
        if (const Value* property = findProperty(receiver, name);
            property && property->kind() == ValueClass::Handler)
            return callHandlerValue(*property, std::move(args), site, &receiver);
        // A parent that another program made (a loaded script) answers for itself.
        if (inherited.kind() == ValueClass::Script)
            return sendToObject(inherited, name, std::move(args), site);
    }
    notUnderstood(receiver, site.name, site.range);
}

Value Interpreter::runScriptObject(const Node& n)
{
    const Value target = evalValue(*n.kids[0]);
    if (foreignObject(target) && target.scriptObject()) {
        if (Interpreter* runner = runnerFor(target)) {
            return elsewhere(*runner, n.range, [&](Interpreter& r) { return r.runObject(target, n); });
        }
    }
    if (!ownObject(target))
        notUnderstood(target, QStringLiteral("run"), n.range);
    return runObject(target, n);
}

Value Interpreter::runObject(const Value& target, const Node& n)
{
    if (target.scriptObject()->declaration < 0) {
        // A loaded script: its run handler, or its top-level statements.
        const Handler& run = m_program.handlers[std::size_t(m_program.runHandler)];
        std::vector<Value> args;
        if (!run.parameters.empty())
            args.push_back(Value::list());
        return callAs(run, std::move(args), n, target, nullptr);
    }
    const ScriptDecl& decl = m_program.scripts[std::size_t(target.scriptObject()->declaration)];
    if (decl.runHandler < 0)
        return Value();
    return callAs(m_program.handlers[std::size_t(decl.runHandler)], {}, n, target, target.scriptObject());
}

Value Interpreter::continueCall(const Node& n)
{
    // The parent of the object whose handler runs, for the same `me`.
    const Value parent = m_self ? m_self->parent : Value();
    std::vector<Value> args = arguments(n);
    std::shared_ptr<ScriptObject> owner;
    Value inherited;
    const Handler* h
        = parent.kind() == ValueClass::Script ? findHandler(parent, n.name, owner, &inherited) : nullptr;
    if (!h && inherited.kind() == ValueClass::Script)
        return sendToObject(inherited, n.name, std::move(args), n);
    if (!h) {
        // The language's own handlers (`continue quit`) do nothing further here.
        if (!m_self)
            return Value();
        notUnderstood(parent, n.name, n.range);
    }
    return callAs(*h, std::move(args), n, m_me, std::move(owner));
}

Value Interpreter::callHandler(const Handler& h, std::vector<Value> args, const Node& site)
{
    if (!site.labels.empty() && !h.labels.empty() && site.op != Op::Command) {
        // Labelled arguments go to the parameters with the same labels, in any order.
        std::vector<Value> ordered(h.parameters.size());
        for (std::size_t i = 0; i < site.labels.size() && i < args.size(); ++i) {
            const auto at = std::find(h.labels.begin(), h.labels.end(), site.labels[i]);
            if (at != h.labels.end())
                ordered[std::size_t(at - h.labels.begin())] = std::move(args[i]);
        }
        bool complete = true;
        for (const Value& v : ordered)
            complete = complete && !v.isNothing();
        args = complete ? std::move(ordered) : std::vector<Value>();
        if (!complete)
            args.resize(0);
    } else if (args.size() > h.parameters.size()) {
        // Arguments beyond the handler's parameters are ignored.
        args.resize(h.parameters.size());
    }
    if (args.size() != h.parameters.size()) {
        QString params;
        for (const QString& p : h.parameters)
            params += (params.isEmpty() ? QString() : QStringLiteral(", ")) + p;
        fail(makeError(-1721,
            QStringLiteral("%1 doesn’t match the parameters {%2} for %3.")
                .arg(shown(Value::list(List(args.begin(), args.end()))), params, h.spelling),
            site.range));
    }
    // A recursion that fills the stack ends at its call, with room to spare for what runs inside.
    if ((m_limits.maxCallDepth > 0 && m_callDepth >= m_limits.maxCallDepth) || stackExhausted(m_callFloor))
        fail(makeError(errors::stackOverflow, QStringLiteral("Stack overflow."), site.range));
    std::vector<Value> frame(std::size_t(std::max(h.slotCount, 1)));
    for (std::size_t i = 0; i < args.size(); ++i)
        frame[i] = std::move(args[i]);
    Value* savedFrame = m_frame;
    Value savedResult = std::move(m_result);
    std::vector<Value> savedTell;
    savedTell.swap(m_tellStack);
    m_result = Value();
    m_frame = frame.data();
    ++m_callDepth;
    struct Restore
    {
        Interpreter& self;
        Value* frame;
        std::vector<Value>& tell;
        ~Restore()
        {
            --self.m_callDepth;
            self.m_frame = frame;
            self.m_tellStack.swap(tell);
        }
    } restore {*this, savedFrame, savedTell};
    const Flow flow = h.body ? execBlock(*h.body) : Flow::Normal;
    Value out = flow == Flow::Return ? std::move(m_returnValue) : std::move(m_result);
    m_returnValue = Value();
    m_result = std::move(savedResult);
    return out;
}

Value Interpreter::addition(const Node& n)
{
    std::map<QString, Value> params;
    for (std::size_t i = 0; i < n.kids.size() && i < n.labels.size(); ++i)
        params[n.labels[i]] = evalValue(*n.kids[i]);
    auto flag = [&](const char* label, bool fallback) {
        const auto it = params.find(QLatin1String(label));
        return it == params.end() ? fallback : asBoolean(it->second, n.range);
    };
    if (n.name == QLatin1String("do shell script")) {
        const auto direct = params.find(QString());
        if (direct == params.end())
            wrongData(n);
        // Scripts get no way to raise their privileges: an administrator asks for them in a terminal.
        if (flag("administrator privileges", false)) {
            fail(makeError(-10004,
                QStringLiteral("Administrator privileges are not available to scripts. Run the command with "
                               "sudo or pkexec in a terminal instead."),
                n.range));
        }
        return doShellScript(asText(direct->second, n.range), flag("altering line endings", true), n);
    }
    if (std::optional<Value> done = desktopAddition(
            {n.name, params, n.range, m_services, [&](const Value& v) { return asText(v, n.range); },
                [&](const Value& v) { return asNumber(v, n.range); },
                [&](const Value& v) { return asBoolean(v, n.range); },
                [&](const Value& v) { return filePath(v, n.range); }}))
        return *done;
    if (n.name == QLatin1String("current date"))
        return Value::date(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    if (n.name == QLatin1String("random number"))
        return randomNumber(n, params);
    if (n.name == QLatin1String("read"))
        return readFile(n, params);
    if (n.name == QLatin1String("write"))
        return writeFile(n, params);
    if (n.name == QLatin1String("open for access"))
        return openForAccess(n, params);
    if (n.name == QLatin1String("close access")) {
        closeAccess(n, params);
        return Value();
    }
    if (n.name == QLatin1String("get eof") || n.name == QLatin1String("set eof"))
        return fileEnd(n, params, n.name == QLatin1String("set eof"));
    auto directValue = [&]() -> const Value& { return directParameter(params, n); };
    if (n.name == QLatin1String("round"))
        return roundNumber(n, params);
    if (n.name == QLatin1String("ascii character"))
        return textFromCodes(n, directValue(), true);
    if (n.name == QLatin1String("ascii number")) {
        const QString text = asText(directValue(), n.range);
        if (text.isEmpty())
            wrongData(n);
        const std::optional<unsigned char> byte = macRomanByte(text.front());
        // A character outside the classic encoding has no number there.
        if (!byte)
            wrongData(n);
        return Value::integer(*byte);
    }
    if (n.name == QLatin1String("character id") || n.name == QLatin1String("string id"))
        return textFromCodes(n, directValue(), false);
    if (n.name == QLatin1String("system attribute")) {
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const auto direct = params.find(QString());
        if (direct == params.end()) {
            List names;
            for (const QString& name : environment.keys())
                names.push_back(Value::text(name));
            return Value::list(std::move(names));
        }
        const QString name = asText(direct->second, n.range);
        // The Mac OS version selectors have no value here: a script that checks the version stops
        // plainly instead of comparing an empty text. Other names are the environment's.
        static const QSet<QString> versionSelectors = {
            QStringLiteral("sysv"), QStringLiteral("sys1"), QStringLiteral("sys2"), QStringLiteral("sys3")};
        if (versionSelectors.contains(name) && !environment.contains(name)) {
            fail(makeError(errors::gestaltUndefinedSelector,
                QStringLiteral(
                    "The system attribute “%1” is a Mac OS version, which this system doesn’t have.")
                    .arg(name),
                n.range));
        }
        return Value::text(environment.value(name));
    }
    if (n.name == QLatin1String("time to gmt"))
        return Value::integer(QDateTime::currentDateTime().offsetFromUtc());
    if (n.name == QLatin1String("run script"))
        return runScript(n, params);
    if (n.name == QLatin1String("load script"))
        return loadScript(n, params);
    if (n.name == QLatin1String("store script")) {
        storeScript(n, params);
        return Value();
    }
    if (n.name == QLatin1String("info for"))
        return infoFor(n, params);
    if (n.name == QLatin1String("choose file") || n.name == QLatin1String("choose folder")
        || n.name == QLatin1String("choose file name"))
        return chooseFile(n, params);
    return userInteraction(n, params);
}

double Interpreter::withDatePart(
    double secondsSinceEpoch, const QString& part, const Value& value, const Node& n)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(secondsSinceEpoch * 1000)));
    QDate date = local.date();
    std::int64_t time = local.time().msecsSinceStartOfDay() / 1000;
    const QString name = part.toLower();
    // A day past the month's end runs on into the next month, as the calendar counts.
    auto onDay = [](int year, int month, int day) { return QDate(year, month, 1).addDays(day - 1); };
    if (name == QLatin1String("year")) {
        date = onDay(int(asInteger(value, n.range)), date.month(), date.day());
    } else if (name == QLatin1String("month")) {
        const std::int64_t month = asInteger(value, n.range);
        if (month < 1 || month > 12)
            fail(makeError(-10006,
                QStringLiteral("Can’t set month of %1 to %2.")
                    .arg(sourceText(Value::date(secondsSinceEpoch)), sourceText(value)),
                n.range));
        date = onDay(date.year(), int(month), date.day());
    } else if (name == QLatin1String("day")) {
        date = onDay(date.year(), date.month(), int(asInteger(value, n.range)));
    } else if (name == QLatin1String("time")) {
        time = asInteger(value, n.range);
    } else if (name == QLatin1String("hours")) {
        time = asInteger(value, n.range) * 3600 + time % 3600;
    } else if (name == QLatin1String("minutes")) {
        time = time / 3600 * 3600 + asInteger(value, n.range) * 60 + time % 60;
    } else if (name == QLatin1String("seconds")) {
        time = time / 60 * 60 + asInteger(value, n.range);
    } else {
        fail(makeError(-10006,
            QStringLiteral("Can’t set %1 of %2 to %3.")
                .arg(part, sourceText(Value::date(secondsSinceEpoch)), sourceText(value)),
            n.range));
    }
    if (!date.isValid())
        fail(makeError(-30720, QStringLiteral("Invalid date and time."), n.range));
    return double(QDateTime(date, QTime(0, 0)).addSecs(time).toMSecsSinceEpoch()) / 1000.0;
}

Interpreter::ScriptFileContents Interpreter::readScriptFile(
    const QString& path, const Node& n, int notAScript)
{
    const ScriptFileKind kind = scriptFileKind(path);
    const bool bundle
        = (kind == ScriptFileKind::Bundle || kind == ScriptFileKind::Applet) && QFileInfo(path).isDir();
    const QString filePath = bundle ? bundleMainScriptPath(path) : path;
    QFile file(filePath);
    if (!file.exists() || QFileInfo(filePath).isDir())
        fail(makeError(errors::fileNotFound, QStringLiteral("File %1 wasn’t found.").arg(path), n.range));
    if (file.size() > maxScriptFileBytes || !file.open(QIODevice::ReadOnly))
        fail(makeError(-5000, QStringLiteral("File %1 can’t be read.").arg(path), n.range));
    const QByteArray bytes = file.readAll();
    ScriptFileContents contents;
    if (looksCompiled(bytes) || bundle) {
        Result<CompiledScript> compiled = readCompiledScript(bytes);
        if (!compiled)
            fail(makeError(notAScript, QStringLiteral("%1: %2").arg(path, compiled.error()), n.range));
        contents.runOnly = compiled->runOnly;
        contents.source = compiled->runOnly ? compiled->compiledText : compiled->source;
        contents.properties = std::move(compiled->properties);
        return contents;
    }
    std::optional<QString> text = decodeScriptText(bytes);
    if (!text)
        fail(makeError(notAScript, QStringLiteral("The file %1 is not a script text.").arg(path), n.range));
    contents.source = std::move(*text);
    return contents;
}

Program Interpreter::compileText(const QString& source, const Node& n)
{
    const ApplicationRegistry* applications = m_services.applications;
    try {
        ParseLimits parseLimits;
        parseLimits.maxDepth = m_limits.maxParseDepth > 0 ? m_limits.maxParseDepth : 200;
        parseLimits.applicationTerms = [applications](const QString& nameOrId, bool byId) {
            const std::shared_ptr<ApplicationAdapter> adapter = !applications ? nullptr
                : byId                                                        ? applications->byId(nameOrId)
                       : applications->byName(nameOrId);
            return adapter ? adapter->terms() : ApplicationTerms();
        };
        Program program = parseProgram(source, parseLimits);
        CompileServices compileServices;
        compileServices.applicationExists = [applications](const QString& name, bool byId) {
            return applications && (byId ? applications->byId(name) : applications->byName(name)) != nullptr;
        };
        resolveProgram(program, compileServices);
        return program;
    } catch (ScriptException& e) {
        // The error is in the other script's text: it points at the command that compiled it.
        e.error().range = n.range;
        throw;
    }
}

Value Interpreter::runScript(const Node& n, const std::map<QString, Value>& params)
{
    const Value& direct = directParameter(params, n);
    QString source;
    QString origin;
    if (direct.kind() == ValueClass::File || direct.kind() == ValueClass::Alias) {
        origin = direct.string();
        source = readScriptFile(origin, n, errors::general).source;
    } else {
        source = asText(direct, n.range);
    }
    std::optional<Value> parameters;
    if (const auto with = params.find(QStringLiteral("with parameters")); with != params.end())
        parameters = asList(with->second);
    const Program program = compileText(source, n);
    RuntimeServices services = m_services;
    services.initialProperties.clear();
    services.originPath = origin;
    services.source = source;
    services.runOnly = false;
    services.resourceFolder.clear();
    ScriptState state;
    // On the heap: a deep nesting of scripts keeps only the calls on the stack.
    auto nested = std::make_unique<Interpreter>(program, state, services);
    // Its handlers count on this run's stack.
    nested->m_callDepth = m_callDepth;
    try {
        return nested->runWithParameters(std::move(parameters));
    } catch (ScriptException& e) {
        e.error().range = n.range;
        throw;
    }
}

Value Interpreter::loadScript(const Node& n, const std::map<QString, Value>& params)
{
    const Value& direct = directParameter(params, n);
    const QString path = filePath(direct, n.range);
    ScriptFileContents contents = readScriptFile(path, n, errors::notAScript);
    auto loaded = std::make_shared<LoadedScript>();
    loaded->program = compileText(contents.source, n);
    loaded->source = std::move(contents.source);
    loaded->runOnly = contents.runOnly;
    loaded->originPath = path;
    const ScriptFileKind kind = scriptFileKind(path);
    if ((kind == ScriptFileKind::Bundle || kind == ScriptFileKind::Applet) && QFileInfo(path).isDir())
        loaded->resourceFolder = bundleResourcesPath(path);
    // The saved values must belong to the properties the script declares.
    const auto& declared = loaded->program.properties;
    bool matches = contents.properties.empty() || declared.size() == contents.properties.size();
    for (std::size_t i = 0; matches && i < contents.properties.size(); ++i) {
        matches = declared[i].name == contents.properties[i].first;
        loaded->savedProperties.push_back(std::move(contents.properties[i].second));
    }
    if (!matches)
        fail(makeError(
            errors::notAScript, QStringLiteral("%1: The compiled script is damaged.").arg(path), n.range));
    std::shared_ptr<ScriptObject> whole = wholeObject(loaded);
    // Its properties get their values now, as a compiled script's have them when it is read.
    Interpreter& runner = loadedRunner(loaded);
    elsewhere(runner, n.range, [](Interpreter& r) {
        r.initialize();
        return Value();
    });
    return Value::script(std::move(whole));
}

std::shared_ptr<ScriptObject> Interpreter::wholeObject(const std::shared_ptr<LoadedScript>& loaded)
{
    if (std::shared_ptr<ScriptObject> whole = loaded->whole.lock())
        return whole;
    auto whole = std::make_shared<ScriptObject>();
    whole->name = QFileInfo(loaded->originPath).completeBaseName();
    whole->program = &loaded->program;
    whole->loaded = loaded;
    // A script's own parent is the language: it answers nothing a script sends it.
    auto language = std::make_shared<ScriptObject>();
    language->name = QStringLiteral("AppleScript");
    whole->parent = Value::script(std::move(language));
    loaded->whole = whole;
    return whole;
}

void Interpreter::runFor(
    Interpreter& caller, std::shared_ptr<LoadedScript> loaded, std::shared_ptr<ScriptObject> whole)
{
    m_caller = &caller;
    m_loaded = std::move(loaded);
    m_wholeObject = std::move(whole);
    m_whole = Value::script(m_wholeObject);
    m_me = m_whole;
}

Interpreter& Interpreter::loadedRunner(const std::shared_ptr<LoadedScript>& loaded)
{
    for (const auto& run : m_loadedRuns) {
        if (run->loaded == loaded)
            return *run->interpreter;
    }
    auto run = std::make_unique<LoadedRun>();
    run->loaded = loaded;
    run->services = m_services;
    run->services.initialProperties = loaded->savedProperties;
    run->services.originPath = loaded->originPath;
    run->services.source = loaded->source;
    run->services.runOnly = loaded->runOnly;
    run->services.resourceFolder = loaded->resourceFolder;
    run->interpreter = std::make_unique<Interpreter>(loaded->program, loaded->state, run->services);
    run->interpreter->runFor(*this, loaded, wholeObject(loaded));
    m_loadedRuns.push_back(std::move(run));
    return *m_loadedRuns.back()->interpreter;
}

Interpreter* Interpreter::runnerFor(const Value& v)
{
    const std::shared_ptr<ScriptObject>& object = v.scriptObject();
    if (object && object->loaded) {
        for (Interpreter* i = this; i; i = i->m_caller) {
            if (i->m_loaded == object->loaded)
                return i;
        }
        return &loadedRunner(object->loaded);
    }
    // The script that loaded the others (null in values), or one of its objects: a run up the calls.
    const void* program = object ? object->program : nullptr;
    for (Interpreter* i = this; i; i = i->m_caller) {
        if (object ? static_cast<const void*>(&i->m_program) == program : !i->m_loaded)
            return i;
    }
    return nullptr;
}

template <typename Step>
Value Interpreter::elsewhere(Interpreter& runner, const SourceRange& range, Step&& step)
{
    if (&runner == this)
        return step(runner);
    struct Shared
    {
        Interpreter& from;
        Interpreter& to;
        int depth = to.m_callDepth;
        int attributes = to.m_textAttributes;
        double timeout = to.m_timeout;
        ~Shared()
        {
            from.m_tids = to.m_tids;
            to.m_callDepth = depth;
            to.m_textAttributes = attributes;
            to.m_timeout = timeout;
        }
    } shared {*this, runner};
    runner.m_callDepth = m_callDepth;
    runner.m_tids = m_tids;
    runner.m_textAttributes = m_textAttributes;
    runner.m_timeout = m_timeout;
    try {
        return step(runner);
    } catch (ScriptException& e) {
        // The other script's text is not this one's: its errors point at what called it.
        e.error().range = range;
        throw;
    }
}

void Interpreter::storeScript(const Node& n, const std::map<QString, Value>& params)
{
    const auto direct = params.find(QString());
    if (direct == params.end() || direct->second.kind() != ValueClass::Script)
        wrongData(n);
    const Value object = direct->second;
    Interpreter* runner = foreignObject(object) ? runnerFor(object) : this;
    if (!runner)
        wrongData(n);
    QString source;
    bool runOnly = runner->m_services.runOnly;
    std::vector<std::pair<QString, std::optional<Value>>> properties;
    const ScriptObject* o = object.scriptObject().get();
    if (runner->wholeScript(o)) {
        // The whole script, with the values its properties have now.
        runner->initialize();
        source = runner->m_services.source;
        for (std::size_t i = 0; i < runner->m_program.properties.size(); ++i)
            properties.emplace_back(runner->m_program.properties[i].name, runner->m_state.globals[i]);
    } else {
        // A script object: the text inside its block, as a script of its own with the object's values.
        const ScriptDecl& decl = runner->m_program.scripts[std::size_t(o->declaration)];
        const QString& all = runner->m_services.source;
        QString block = all.mid(decl.range.location, decl.range.length);
        const auto lineEnd = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
        const qsizetype bodyStart = std::find_if(block.cbegin(), block.cend(), lineEnd) - block.cbegin();
        const qsizetype bodyEnd = block.crend() - std::find_if(block.crbegin(), block.crend(), lineEnd) - 1;
        source = bodyStart >= 0 && bodyEnd > bodyStart ? block.mid(bodyStart + 1, bodyEnd - bodyStart - 1)
                                                       : QString();
        const Program body = compileText(source, n);
        for (const Property& property : body.properties) {
            const auto at = decl.propertyIndex.constFind(property.name);
            std::optional<Value> value;
            if (at != decl.propertyIndex.constEnd() && std::size_t(*at) < o->properties.size())
                value = o->properties[std::size_t(*at)];
            properties.emplace_back(property.name, std::move(value));
        }
    }
    QString path;
    if (const auto in = params.find(QStringLiteral("in")); in != params.end()) {
        path = filePath(in->second, n.range);
    } else {
        // No file named: the user picks one.
        DialogRequest request;
        request.kind = DialogRequest::Kind::ChooseFileName;
        request.text = QStringLiteral("Save the script as:");
        request.defaultName = QStringLiteral("untitled.scpt");
        if (!m_services.dialogs)
            fail(makeError(-1713, QStringLiteral("No user interaction allowed."), n.range));
        const DialogReply reply = m_services.dialogs(request);
        if (reply.canceled || reply.paths.isEmpty())
            fail(userCanceledError(n.range));
        path = reply.paths.front();
    }
    if (path.isEmpty())
        fail(makeError(errors::fileNotFound, QStringLiteral("File %1 wasn’t found.").arg(path), n.range));
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        fail(makeError(errors::fileNotFound, QStringLiteral("File %1 wasn’t found.").arg(path), n.range));
    if (info.exists() || info.isSymLink()) {
        const auto replacing = params.find(QStringLiteral("replacing"));
        const QString answer = replacing == params.end() ? QStringLiteral("ask")
            : replacing->second.kind() == ValueClass::Boolean
            ? QString::fromLatin1(replacing->second.booleanValue() ? "yes" : "no")
            : asText(replacing->second, n.range).toLower();
        if (answer == QLatin1String("no"))
            fail(makeError(
                errors::duplicateFileName, QStringLiteral("The file %1 already exists.").arg(path), n.range));
        if (answer != QLatin1String("yes")) {
            if (!m_services.dialogs)
                fail(makeError(-1713, QStringLiteral("No user interaction allowed."), n.range));
            DialogRequest request;
            request.kind = DialogRequest::Kind::Alert;
            request.text
                = QStringLiteral("“%1” already exists. Do you want to replace it?").arg(info.fileName());
            request.icon = QStringLiteral("warning");
            request.buttons = {QStringLiteral("Cancel"), QStringLiteral("Replace")};
            request.defaultButton = 1;
            request.cancelButton = 0;
            const DialogReply reply = m_services.dialogs(request);
            if (reply.canceled || reply.button != 1)
                fail(userCanceledError(n.range));
        }
    }
    // A block's objects are numbered in the whole script, not in the text stored: they are made again.
    const QByteArray bytes = writeCompiledScript(
        source, runOnly, properties, runner->wholeScript(o) ? &runner->m_program : nullptr);
    if (Result<void> saved = saveCompiledScript(path, bytes); !saved)
        fail(makeError(-5000, saved.error(), n.range));
}

Value Interpreter::infoFor(const Node& n, const std::map<QString, Value>& params)
{
    const Value& direct = directParameter(params, n);
    const QString path = filePath(direct, n.range);
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        fail(makeError(errors::fileNotFound, QStringLiteral("File %1 wasn’t found.").arg(path), n.range));
    const bool folder = info.isDir();
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    const QString extension = folder ? QString() : info.suffix();
    const bool package = folder
        && (name.endsWith(QLatin1String(".app")) || name.endsWith(QLatin1String(".scptd"))
            || name.endsWith(QLatin1String(".bundle")));
    auto seconds = [](const QDateTime& at) { return double(at.toMSecsSinceEpoch()) / 1000.0; };
    const QDateTime created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    std::vector<std::pair<QString, Value>> fields;
    fields.emplace_back(QStringLiteral("name"), Value::text(name));
    fields.emplace_back(QStringLiteral("creation date"), Value::date(seconds(created)));
    fields.emplace_back(QStringLiteral("modification date"), Value::date(seconds(info.lastModified())));
    const auto size = params.find(QStringLiteral("size"));
    if (size == params.end() || asBoolean(size->second, n.range)) {
        std::int64_t bytes = folder ? 0 : info.size();
        if (folder) {
            QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                bytes += it.fileInfo().size();
                if (m_services.cancelled && m_services.cancelled->load())
                    throw RunStopped {userCanceledError(n.range)};
            }
        }
        fields.emplace_back(QStringLiteral("size"), integerOrReal(bytes));
    }
    fields.emplace_back(QStringLiteral("folder"), Value::boolean(folder));
    fields.emplace_back(QStringLiteral("alias"), Value::boolean(info.isSymLink()));
    fields.emplace_back(QStringLiteral("package folder"), Value::boolean(package));
    fields.emplace_back(QStringLiteral("visible"), Value::boolean(!name.startsWith(QLatin1Char('.'))));
    fields.emplace_back(QStringLiteral("extension hidden"), Value::boolean(false));
    fields.emplace_back(
        QStringLiteral("name extension"), extension.isEmpty() ? Value::missing() : Value::text(extension));
    fields.emplace_back(QStringLiteral("displayed name"), Value::text(name));
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    fields.emplace_back(QStringLiteral("kind"), Value::text(type.comment()));
    fields.emplace_back(QStringLiteral("type identifier"), Value::text(type.name()));
    fields.emplace_back(QStringLiteral("locked"), Value::boolean(!info.isWritable()));
    fields.emplace_back(QStringLiteral("busy status"), Value::boolean(false));
    return Value::record(std::move(fields));
}

Value Interpreter::chooseFile(const Node& n, const std::map<QString, Value>& params)
{
    auto flag = [&](const char* label, bool fallback) {
        const auto it = params.find(QLatin1String(label));
        return it == params.end() ? fallback : asBoolean(it->second, n.range);
    };
    DialogRequest request;
    request.kind = n.name == QLatin1String("choose folder") ? DialogRequest::Kind::ChooseFolder
        : n.name == QLatin1String("choose file name")       ? DialogRequest::Kind::ChooseFileName
                                                            : DialogRequest::Kind::ChooseFile;
    if (const auto prompt = params.find(QStringLiteral("with prompt")); prompt != params.end())
        request.text = asText(prompt->second, n.range);
    if (const auto location = params.find(QStringLiteral("default location")); location != params.end())
        request.defaultLocation = filePath(location->second, n.range);
    if (const auto name = params.find(QStringLiteral("default name")); name != params.end())
        request.defaultName = asText(name->second, n.range);
    if (const auto types = params.find(QStringLiteral("of type")); types != params.end()) {
        for (const Value& type : asList(types->second).items())
            request.fileTypes.append(asText(type, n.range));
    }
    request.multipleSelections = flag("multiple selections allowed", false);
    request.invisibles = flag("invisibles", true);
    request.showPackageContents = flag("showing package contents", false);
    if (!m_services.dialogs)
        fail(makeError(-1713, QStringLiteral("No user interaction allowed."), n.range));
    const DialogReply reply = m_services.dialogs(request);
    if (m_services.cancelled && m_services.cancelled->load())
        fail(userCanceledError(n.range));
    if (reply.canceled || reply.paths.isEmpty())
        fail(userCanceledError(n.range));
    auto chosen = [&](const QString& path) {
        if (request.kind == DialogRequest::Kind::ChooseFileName)
            return Value::file(path);
        return Value::alias(
            QFileInfo(path).isDir() && !path.endsWith(QLatin1Char('/')) ? path + QLatin1Char('/') : path);
    };
    if (!request.multipleSelections)
        return chosen(reply.paths.front());
    List items;
    for (const QString& path : reply.paths)
        items.push_back(chosen(path));
    return Value::list(std::move(items));
}

Value Interpreter::roundNumber(const Node& n, const std::map<QString, Value>& params)
{
    const Value& direct = directParameter(params, n);
    if (direct.kind() == ValueClass::Integer)
        return direct;
    const double x = asNumber(direct, n.range);
    const auto rounding = params.find(QStringLiteral("rounding"));
    const QString how = rounding == params.end() ? QStringLiteral("to nearest") : rounding->second.string();
    double r = 0;
    if (how == QLatin1String("up"))
        r = std::ceil(x);
    else if (how == QLatin1String("down"))
        r = std::floor(x);
    else if (how == QLatin1String("toward zero"))
        r = std::trunc(x);
    else if (how == QLatin1String("as taught in school"))
        r = std::round(x); // halves away from zero
    else
        r = x - std::remainder(x, 1.0); // halves to the even neighbour
    if (!std::isfinite(r) || std::fabs(r) > 9e15)
        fail(makeError(errors::numericOverflow,
            QStringLiteral("The result of a numeric operation was too large."), n.range));
    return integerOrReal(std::int64_t(r));
}

Value Interpreter::textFromCodes(const Node& n, const Value& codes, bool classic)
{
    const List items = codes.kind() == ValueClass::List ? codes.items() : List {codes};
    QString out;
    for (const Value& item : items) {
        const std::int64_t code = asInteger(item, n.range);
        if (classic ? (code < 0 || code > 255)
                    : (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            wrongData(n);
        if (classic)
            out += macRomanCharacter(static_cast<unsigned char>(code));
        else {
            const char32_t character = char32_t(code);
            out += QString::fromUcs4(&character, 1);
        }
        checkSize(out.size(), n.range);
    }
    return Value::text(out);
}

Value Interpreter::doShellScript(const QString& command, bool alterLineEndings, const Node& n)
{
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), command});
    process.setStandardInputFile(QProcess::nullDevice());
    // Should the script's process end while the command runs (killed, say), the command ends with it.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start();
    if (!process.waitForStarted(-1))
        fail(makeError(errors::general,
            QStringLiteral("The shell could not be started: %1").arg(process.errorString()), n.range));
    // The output is taken as it comes and bounded as it grows: a command that writes without end stops
    // with "Out of memory." instead of filling the memory first.
    const qint64 cap = m_limits.maxValueSize > 0 ? qint64(m_limits.maxValueSize) * 3 : qint64(1) << 31;
    QByteArray standardOutput;
    QByteArray standardError;
    ValueBudget::Hold held;
    auto drain = [&] {
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        bool fits = standardOutput.size() + out.size() + standardError.size() + err.size() <= cap;
        try {
            // Kept as bytes now and as text later: about three times the bytes.
            if (fits)
                held.add(3 * (std::int64_t(out.size()) + std::int64_t(err.size())));
        } catch (const std::bad_alloc&) {
            fits = false;
        }
        if (!fits) {
            process.kill();
            process.waitForFinished(-1);
            fail(makeError(errors::outOfMemory, QStringLiteral("Out of memory."), n.range));
        }
        standardOutput += out;
        standardError += err;
    };
    while (process.state() != QProcess::NotRunning) {
        // Both pipes are read while waiting, so a chatty command never stalls; stdout closed early
        // makes the first wait return at once, and the second one waits for the end.
        if (!process.waitForReadyRead(50))
            process.waitForFinished(50);
        drain();
        if (m_services.cancelled && m_services.cancelled->load()) {
            process.kill();
            process.waitForFinished(-1);
            fail(userCanceledError(n.range));
        }
    }
    drain();
    auto text = [&](const QByteArray& bytes) {
        QString out = QString::fromUtf8(bytes);
        if (out.endsWith(QLatin1Char('\n')))
            out.chop(1);
        if (alterLineEndings)
            out.replace(QLatin1Char('\n'), QLatin1Char('\r'));
        if (m_limits.maxValueSize > 0 && out.size() > m_limits.maxValueSize)
            fail(makeError(errors::outOfMemory, QStringLiteral("Out of memory."), n.range));
        return out;
    };
    const QString output = text(standardOutput);
    const QString errorOutput = text(standardError);
    if (process.exitStatus() == QProcess::CrashExit)
        fail(makeError(errors::general,
            errorOutput.isEmpty() ? QStringLiteral("The command was terminated.") : errorOutput, n.range));
    if (process.exitCode() != 0) {
        const int status = process.exitCode();
        fail(makeError(status, errorOutput.isEmpty() ? defaultMessageFor(status) : errorOutput, n.range));
    }
    return Value::text(output);
}

QString Interpreter::filePath(const Value& v, const SourceRange& range)
{
    if (v.kind() == ValueClass::File || v.kind() == ValueClass::Alias)
        return v.string();
    return asText(v, range);
}

Interpreter::Access* Interpreter::accessFor(const Value& v, const SourceRange& range)
{
    if (v.kind() != ValueClass::Integer)
        return nullptr;
    const auto it = m_access.find(v.integerValue());
    if (it == m_access.end())
        fail(makeError(-38, QStringLiteral("File not open."), range));
    return &it->second;
}

Value Interpreter::readFile(const Node& n, const std::map<QString, Value>& params)
{
    const Value& direct = directParameter(params, n);
    const qsizetype cap = m_limits.maxValueSize > 0 ? m_limits.maxValueSize * 4 : qsizetype(1) << 30;
    Access* access = accessFor(direct, n.range);
    QByteArray bytes;
    // An open file is read from its mark on; a path from its start.
    std::int64_t mark = 0;
    if (access) {
        QFile& file = *access->file;
        if (file.size() > cap)
            fail(makeError(errors::outOfMemory, QStringLiteral("Out of memory."), n.range));
        mark = std::min(file.pos(), file.size());
        if (!file.seek(0))
            fail(makeError(-5000, QStringLiteral("File %1 can’t be read.").arg(access->path), n.range));
        bytes = file.readAll();
    } else {
        const QString path = filePath(direct, n.range);
        QFile file(path);
        if (!file.exists() || QFileInfo(path).isDir())
            fail(makeError(errors::fileNotFound, QStringLiteral("File %1 wasn’t found.").arg(path), n.range));
        if (!file.open(QIODevice::ReadOnly))
            fail(makeError(-5000, QStringLiteral("File %1 can’t be read.").arg(path), n.range));
        if (file.size() > cap)
            fail(makeError(errors::outOfMemory, QStringLiteral("Out of memory."), n.range));
        bytes = file.readAll();
    }
    auto integerParam = [&](const char* label) -> std::optional<std::int64_t> {
        const auto it = params.find(QLatin1String(label));
        if (it == params.end())
            return std::nullopt;
        if (it->second.kind() == ValueClass::Constant && it->second.string() == QLatin1String("eof"))
            return std::int64_t(bytes.size());
        return wholeNumber(asNumber(it->second, n.range));
    };
    // Positions count bytes from 1; `to` is inclusive, `for` a count.
    std::int64_t from = std::max<std::int64_t>(1, integerParam("from").value_or(mark + 1));
    std::int64_t to = integerParam("to").value_or(bytes.size());
    if (const std::optional<std::int64_t> count = integerParam("for"))
        to = from - 1 + std::max<std::int64_t>(0, *count);
    to = std::min<std::int64_t>(to, bytes.size());
    if (from > to) {
        if (access)
            access->file->seek(std::min<std::int64_t>(from - 1, bytes.size()));
        fail(makeError(-39, QStringLiteral("End of file error."), n.range));
    }
    bytes = bytes.mid(from - 1, to - from + 1);
    // How far the mark moves: past a delimiter that ends the read, also one the text leaves out.
    qsizetype consumed = bytes.size();
    for (const char* label : {"until", "before"}) {
        const auto it = params.find(QLatin1String(label));
        if (it == params.end())
            continue;
        const QByteArray stop = asText(it->second, n.range).toUtf8();
        const qsizetype at = stop.isEmpty() ? -1 : bytes.indexOf(stop);
        if (at >= 0) {
            consumed = at + stop.size();
            bytes.truncate(at + (qstrcmp(label, "until") == 0 ? stop.size() : 0));
        }
    }
    if (access)
        access->file->seek(from - 1 + consumed);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    for (const char* label : {"using delimiter", "using delimiters"}) {
        const auto it = params.find(QLatin1String(label));
        if (it == params.end())
            continue;
        QStringList delimiters;
        if (it->second.kind() == ValueClass::List) {
            for (const Value& d : it->second.items())
                delimiters.append(asText(d, n.range));
        } else {
            delimiters.append(asText(it->second, n.range));
        }
        List items;
        qsizetype startAt = 0;
        for (qsizetype i = 0; i < text.size();) {
            qsizetype matched = 0;
            for (const QString& d : delimiters) {
                if (!d.isEmpty() && QStringView(text).mid(i).startsWith(d)) {
                    matched = d.size();
                    break;
                }
            }
            if (matched > 0) {
                items.push_back(Value::text(text.mid(startAt, i - startAt)));
                i += matched;
                startAt = i;
            } else {
                ++i;
            }
        }
        if (startAt < text.size())
            items.push_back(Value::text(text.mid(startAt)));
        return Value::list(std::move(items));
    }
    const auto as = params.find(QStringLiteral("as"));
    if (as != params.end() && as->second.kind() == ValueClass::Class)
        return coerce(Value::text(text), as->second.string(), n.range);
    return Value::text(text);
}

Value Interpreter::writeFile(const Node& n, const std::map<QString, Value>& params)
{
    const auto direct = params.find(QString());
    const auto target = params.find(QStringLiteral("to"));
    if (direct == params.end() || target == params.end())
        wrongData(n);
    QByteArray bytes = asText(direct->second, n.range).toUtf8();
    if (const auto count = params.find(QStringLiteral("for")); count != params.end())
        bytes.truncate(qsizetype(std::max<std::int64_t>(0, wholeNumber(asNumber(count->second, n.range)))));
    const auto startingAt = params.find(QStringLiteral("starting at"));
    const bool append = startingAt != params.end() && startingAt->second.kind() == ValueClass::Constant
        && startingAt->second.string() == QLatin1String("eof");
    auto position = [&](QFile& file) {
        if (startingAt == params.end() || append)
            return;
        const std::int64_t at = wholeNumber(asNumber(startingAt->second, n.range));
        if (at < 1 || at - 1 > file.size() || !file.seek(at - 1))
            fail(makeError(-39, QStringLiteral("End of file error."), n.range));
    };
    if (Access* access = accessFor(target->second, n.range)) {
        // An open file is written at its mark and keeps what lies behind the new bytes.
        if (!access->writable)
            fail(makeError(-61, QStringLiteral("File not open with write permission."), n.range));
        QFile& file = *access->file;
        if (append)
            file.seek(file.size());
        position(file);
        if (file.write(bytes) != bytes.size() || !file.flush())
            fail(makeError(-61, QStringLiteral("File %1 can’t be written.").arg(access->path), n.range));
        return Value();
    }
    const QString path = filePath(target->second, n.range);
    QFile file(path);
    // Without a position the file holds exactly what was written: no stale tail of a longer old text.
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (append)
        mode |= QIODevice::Append;
    else if (startingAt == params.end())
        mode |= QIODevice::Truncate;
    if (QFileInfo(path).isDir() || !file.open(mode))
        fail(makeError(-61, QStringLiteral("File %1 can’t be written.").arg(path), n.range));
    position(file);
    if (file.write(bytes) != bytes.size() || !file.flush())
        fail(makeError(-61, QStringLiteral("File %1 can’t be written.").arg(path), n.range));
    return Value();
}

Value Interpreter::openForAccess(const Node& n, const std::map<QString, Value>& params)
{
    const auto direct = params.find(QString());
    if (direct == params.end() || direct->second.kind() == ValueClass::Integer)
        wrongData(n);
    const QString path = QFileInfo(filePath(direct->second, n.range)).absoluteFilePath();
    const auto permission = params.find(QStringLiteral("write permission"));
    const bool writable = permission != params.end() && asBoolean(permission->second, n.range);
    // A script that opens files in a loop and never closes them must not run out of descriptors.
    constexpr std::size_t maxOpen = 64;
    if (m_access.size() >= maxOpen)
        fail(makeError(-42, QStringLiteral("Too many files open."), n.range));
    for (const auto& [number, open] : m_access) {
        if (writable && open.writable && open.path == path)
            fail(makeError(-49, QStringLiteral("File %1 is already open.").arg(path), n.range));
    }
    if (QFileInfo(path).isDir() || (!writable && !QFileInfo::exists(path)))
        fail(makeError(errors::fileNotFound, QStringLiteral("File %1 wasn’t found.").arg(path), n.range));
    auto file = std::make_unique<QFile>(path);
    // With write permission a missing file is made; nothing is cut until the script says so.
    if (!file->open(writable ? QIODevice::ReadWrite : QIODevice::ReadOnly)) {
        if (writable)
            fail(makeError(-61, QStringLiteral("File %1 can’t be written.").arg(path), n.range));
        fail(makeError(-5000, QStringLiteral("File %1 can’t be read.").arg(path), n.range));
    }
    const std::int64_t number = m_nextAccess++;
    m_access.emplace(number, Access {path, std::move(file), writable});
    return Value::integer(number);
}

void Interpreter::closeAccess(const Node& n, const std::map<QString, Value>& params)
{
    const Value& direct = directParameter(params, n);
    if (direct.kind() == ValueClass::Integer) {
        if (m_access.erase(direct.integerValue()) == 0)
            fail(makeError(-38, QStringLiteral("File not open."), n.range));
        return;
    }
    // A file named by its path: the access opened for it first.
    const QString path = QFileInfo(filePath(direct, n.range)).absoluteFilePath();
    for (auto it = m_access.begin(); it != m_access.end(); ++it) {
        if (it->second.path == path) {
            m_access.erase(it);
            return;
        }
    }
    fail(makeError(-38, QStringLiteral("File not open."), n.range));
}

Value Interpreter::fileEnd(const Node& n, const std::map<QString, Value>& params, bool set)
{
    const Value& direct = directParameter(params, n);
    Access* access = accessFor(direct, n.range);
    QFile pathFile;
    QFile* file = access ? access->file.get() : &pathFile;
    const QString path = access ? access->path : filePath(direct, n.range);
    if (!access) {
        pathFile.setFileName(path);
        if (!pathFile.exists() || QFileInfo(path).isDir())
            fail(makeError(errors::fileNotFound, QStringLiteral("File %1 wasn’t found.").arg(path), n.range));
    }
    if (!set)
        return Value::integer(std::int64_t(file->size()));
    const auto to = params.find(QStringLiteral("to"));
    if (to == params.end())
        wrongData(n);
    const double size = asNumber(to->second, n.range);
    if (!(size >= 0) || size > double(std::numeric_limits<std::int32_t>::max()))
        fail(makeError(-50, QStringLiteral("Parameter error."), n.range));
    if (access && !access->writable)
        fail(makeError(-61, QStringLiteral("File not open with write permission."), n.range));
    if (!file->resize(qint64(size)))
        fail(makeError(-61, QStringLiteral("File %1 can’t be written.").arg(path), n.range));
    if (access && file->pos() > file->size())
        file->seek(file->size());
    return Value();
}

Value Interpreter::randomNumber(const Node& n, const std::map<QString, Value>& params)
{
    if (const auto seed = params.find(QStringLiteral("with seed")); seed != params.end())
        m_seeded.emplace(quint32(wholeNumber(asNumber(seed->second, n.range))));
    QRandomGenerator& random = m_seeded ? *m_seeded : *QRandomGenerator::global();
    std::optional<Value> low;
    std::optional<Value> high;
    if (const auto direct = params.find(QString()); direct != params.end()) {
        low = Value::integer(0);
        high = direct->second;
    }
    if (const auto from = params.find(QStringLiteral("from")); from != params.end())
        low = from->second;
    if (const auto to = params.find(QStringLiteral("to")); to != params.end())
        high = to->second;
    if (!low && !high)
        return Value::real(random.generateDouble());
    const Value a = low.value_or(Value::integer(0));
    const Value b = high.value_or(Value::integer(1));
    double x = asNumber(a, n.range);
    double y = asNumber(b, n.range);
    if (x > y)
        std::swap(x, y);
    // Integer bounds give an integer, as long as they are integers of the language: beyond, a real.
    if (a.kind() != ValueClass::Real && b.kind() != ValueClass::Real && x >= double(-maxInteger - 1)
        && y <= double(maxInteger)) {
        const std::int64_t lo = std::int64_t(x);
        const std::int64_t hi = std::int64_t(y);
        return Value::integer(lo + std::int64_t(random.bounded(quint64(hi - lo) + 1)));
    }
    return Value::real(x + random.generateDouble() * (y - x));
}

Value Interpreter::userInteraction(const Node& n, const std::map<QString, Value>& params)
{
    auto text = [&](const char* label) {
        const auto it = params.find(QLatin1String(label));
        return it == params.end() ? QString() : asText(it->second, n.range);
    };
    auto has = [&](const char* label) { return params.count(QLatin1String(label)) > 0; };
    DialogRequest request;
    request.text = text("");
    if (n.name == QLatin1String("display notification")) {
        request.kind = DialogRequest::Kind::Notification;
        request.title = text("with title");
        request.message = text("subtitle");
        request.soundName = text("sound name");
    } else if (n.name == QLatin1String("choose from list")) {
        request.kind = DialogRequest::Kind::ChooseFromList;
        const auto direct = params.find(QString());
        if (direct == params.end() || direct->second.kind() != ValueClass::List)
            wrongData(n);
        for (const Value& item : direct->second.items())
            request.items.append(asText(item, n.range));
        request.text
            = has("with prompt") ? text("with prompt") : QStringLiteral("Please make your selection:");
        request.title = text("with title");
        request.buttons = {has("ok button name") ? text("ok button name") : QStringLiteral("OK"),
            has("cancel button name") ? text("cancel button name") : QStringLiteral("Cancel")};
        request.defaultButton = 0;
        request.cancelButton = 1;
        if (const auto defaults = params.find(QStringLiteral("default items")); defaults != params.end()) {
            const List wanted = defaults->second.kind() == ValueClass::List ? defaults->second.items()
                                                                            : List {defaults->second};
            for (const Value& w : wanted) {
                const qsizetype at = request.items.indexOf(asText(w, n.range));
                if (at >= 0)
                    request.defaultItems.append(int(at));
            }
        }
        request.multipleSelections = params.count(QStringLiteral("multiple selections allowed"))
            && asBoolean(params.at(QStringLiteral("multiple selections allowed")), n.range);
        request.emptySelection = params.count(QStringLiteral("empty selection allowed"))
            && asBoolean(params.at(QStringLiteral("empty selection allowed")), n.range);
    } else {
        const bool alert = n.name == QLatin1String("display alert");
        request.kind = alert ? DialogRequest::Kind::Alert : DialogRequest::Kind::Dialog;
        request.title = text("with title");
        request.message = text("message");
        request.icon = alert ? text("as") : text("with icon");
        const bool ownButtons = has("buttons");
        if (ownButtons) {
            const Value& buttons = params.at(QStringLiteral("buttons"));
            const List items = buttons.kind() == ValueClass::List ? buttons.items() : List {buttons};
            for (const Value& b : items)
                request.buttons.append(asText(b, n.range));
            if (request.buttons.size() > 3)
                fail(makeError(-50, QStringLiteral("A dialog can’t have more than three buttons."), n.range));
        } else {
            request.buttons = alert ? QStringList {QStringLiteral("OK")}
                                    : QStringList {QStringLiteral("Cancel"), QStringLiteral("OK")};
        }
        auto buttonIndex = [&](const char* label) -> int {
            const auto it = params.find(QLatin1String(label));
            if (it == params.end())
                return -1;
            if (it->second.isNumber()) {
                const std::int64_t index = wholeNumber(asNumber(it->second, n.range)) - 1;
                if (index < 0 || index >= request.buttons.size())
                    fail(makeError(-50, QStringLiteral("There is no button %1.").arg(index + 1), n.range));
                return int(index);
            }
            const qsizetype at = request.buttons.indexOf(asText(it->second, n.range));
            if (at < 0)
                fail(makeError(-50,
                    QStringLiteral("There is no button “%1”.").arg(asText(it->second, n.range)), n.range));
            return int(at);
        };
        request.defaultButton = buttonIndex("default button");
        request.cancelButton = buttonIndex("cancel button");
        if (!ownButtons && !alert) {
            request.defaultButton = request.defaultButton < 0 ? 1 : request.defaultButton;
            request.cancelButton = request.cancelButton < 0 ? 0 : request.cancelButton;
        } else if (request.cancelButton < 0 && !alert) {
            request.cancelButton = int(request.buttons.indexOf(QStringLiteral("Cancel")));
        }
        if (has("default answer"))
            request.defaultAnswer = text("default answer");
        request.hiddenAnswer = params.count(QStringLiteral("hidden answer"))
            && asBoolean(params.at(QStringLiteral("hidden answer")), n.range);
        if (has("giving up after"))
            request.givingUpAfter
                = std::max(0.0, asNumber(params.at(QStringLiteral("giving up after")), n.range));
    }
    if (!m_services.dialogs)
        fail(makeError(-1713, QStringLiteral("No user interaction allowed."), n.range));
    const DialogReply reply = m_services.dialogs(request);
    if (m_services.cancelled && m_services.cancelled->load())
        fail(userCanceledError(n.range));
    switch (request.kind) {
    case DialogRequest::Kind::Notification:
        return Value();
    case DialogRequest::Kind::ChooseFromList: {
        // A cancelled list is `false`, not an error: scripts test for it.
        if (reply.canceled)
            return Value::boolean(false);
        List chosen;
        const List& items = params.at(QString()).items();
        for (const int index : reply.chosen) {
            if (index >= 0 && std::size_t(index) < items.size())
                chosen.push_back(items[std::size_t(index)]);
        }
        return Value::list(std::move(chosen));
    }
    default:
        break;
    }
    if (reply.canceled || (!reply.gaveUp && reply.button >= 0 && reply.button == request.cancelButton))
        fail(userCanceledError(n.range));
    std::vector<std::pair<QString, Value>> fields;
    fields.emplace_back(QStringLiteral("button returned"),
        Value::text(!reply.gaveUp && reply.button >= 0 && reply.button < request.buttons.size()
                ? request.buttons.at(reply.button)
                : QString()));
    if (request.defaultAnswer)
        fields.emplace_back(QStringLiteral("text returned"), Value::text(reply.text));
    if (request.givingUpAfter > 0)
        fields.emplace_back(QStringLiteral("gave up"), Value::boolean(reply.gaveUp));
    return Value::record(std::move(fields));
}

Value Interpreter::bridgeCall(const Node& n)
{
    const Value receiver = evalValue(*n.kids[0]);
    std::vector<Value> args = arguments(n, 1);
    // `o's f(x)`, `o's foo:1 bar:2`: a handler of a script object.
    if (receiver.kind() == ValueClass::Script)
        return sendToObject(receiver, n.name.toLower(), std::move(args), n);
    const QString& selector = n.name;
    auto is = [&](const char* object) {
        return receiver.kind() == ValueClass::Constant && receiver.string() == QLatin1String(object);
    };
    auto textArg = [&](std::size_t i) { return asText(args[i], n.kids[i + 1]->range); };
    // Only UTF-8 (4) is spoken here.
    auto utf8 = [&](std::size_t i) { return args[i].isNumber() && args[i].realValue() == 4; };
    if (is("current application") && selector == QLatin1String("NSTemporaryDirectory") && args.empty())
        return Value::text(QDir::tempPath() + QLatin1Char('/'));
    if (is("current application's NSString")) {
        if (selector == QLatin1String("stringWithString:"))
            return Value::text(textArg(0));
        if (selector == QLatin1String("stringWithContentsOfFile:encoding:error:")) {
            QFile file(textArg(0));
            if (!utf8(1) || !file.open(QIODevice::ReadOnly))
                return Value::missing();
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString text = decoder.decode(file.readAll());
            return decoder.hasError() ? Value::missing() : Value::text(text);
        }
    }
    if (is("current application's NSFont") && selector == QLatin1String("systemFontSize") && args.empty())
        return Value::real(13.0);
    if (is("current application's NSFileManager") && selector == QLatin1String("defaultManager")
        && args.empty())
        return Value::constant(QStringLiteral("current application's NSFileManager's defaultManager()"));
    if (is("current application's NSFileManager's defaultManager()")) {
        if (selector == QLatin1String("fileExistsAtPath:"))
            return Value::boolean(QFileInfo::exists(textArg(0)));
        if (selector == QLatin1String("removeItemAtPath:error:")) {
            const QString path = textArg(0);
            const QFileInfo info(path);
            if (!info.exists() && !info.isSymLink())
                return Value::boolean(false);
            return Value::boolean(
                info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path));
        }
    }
    if (receiver.kind() == ValueClass::Text) {
        if (selector == QLatin1String("uppercaseString") && args.empty())
            return Value::text(receiver.string().toUpper());
        if (selector == QLatin1String("writeToFile:atomically:encoding:error:")) {
            if (!utf8(2))
                return Value::boolean(false);
            const QByteArray bytes = receiver.string().toUtf8();
            if (asBoolean(args[1], n.kids[2]->range)) {
                QSaveFile file(textArg(0));
                return Value::boolean(
                    file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit());
            }
            QFile file(textArg(0));
            return Value::boolean(
                file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
        }
    }
    fail(doesNotUnderstandError(selector, n.range));
}

} // namespace

RunResult runProgram(
    const Program& program, ScriptState& state, const RuntimeServices& services, const QStringList& arguments)
{
    Interpreter interpreter(program, state, services);
    return interpreter.run(arguments);
}

RunResult callProgramHandler(const Program& program, ScriptState& state, const RuntimeServices& services,
    const QString& name, std::vector<Value> arguments)
{
    Interpreter interpreter(program, state, services);
    return interpreter.callNamed(name, std::move(arguments));
}

Result<void, ScriptError> initializeProperties(
    const Program& program, ScriptState& state, const RuntimeServices& services)
{
    Interpreter interpreter(program, state, services);
    return interpreter.initializeOnly();
}

} // namespace lumarel::osa::internal

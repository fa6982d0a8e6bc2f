#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace lumarel::osa {

class Value;
struct ObjectSpecifier;
struct ScriptObject;
namespace internal {
struct Handler;
struct LoadedScript;
} // namespace internal

// AppleScript's value classes, as `class of` names them.
enum class ValueClass
{
    Nothing, // no value at all: a statement or handler that returned nothing
    Text,
    Integer,
    Real,
    Boolean,
    MissingValue,
    List,
    Record,
    File, // `file "…"` (may not exist)
    Alias, // `alias "…"` (an existing file)
    Class, // a class name used as a value: `integer`, `text`, …
    Constant, // an enumeration or constant word: `ask`, `yes`, …
    Reference, // an object of an application or of the script
    Script, // the script itself (`me`)
    Date, // seconds since 1970 (UTC) in `realValue()`
    Handler, // a handler used as a value: `set g to f`
};

using List = std::vector<Value>;

// What the values of a script may hold in all: texts, lists and records count their storage as they are
// made and as they grow, and give it back when they go. Going over the limit throws std::bad_alloc,
// which a run reports as "Out of memory." (-108).
class ValueBudget
{
public:
    explicit ValueBudget(std::int64_t limitBytes)
        : m_limit(limitBytes)
    { }
    std::int64_t limit() const { return m_limit; }
    std::int64_t used() const { return m_used.load(std::memory_order_relaxed); }
    // Counts `bytes` more, or throws std::bad_alloc and counts nothing.
    void charge(std::int64_t bytes);
    void release(std::int64_t bytes) noexcept { m_used.fetch_sub(bytes, std::memory_order_relaxed); }

    // While a scope lives, the values made on its thread are counted against `budget` (none: not counted).
    class Scope
    {
    public:
        explicit Scope(std::shared_ptr<ValueBudget> budget);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<ValueBudget> m_previous;
    };
    static const std::shared_ptr<ValueBudget>& current();

    // Memory held for a while outside any value (the pieces of a text being split, a command's output):
    // counted against this thread's budget while the hold lives.
    class Hold
    {
    public:
        Hold() = default;
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        // Counts `bytes` more (less, when negative).
        void add(std::int64_t bytes);

    private:
        std::shared_ptr<ValueBudget> m_budget;
        std::int64_t m_bytes = 0;
    };

private:
    const std::int64_t m_limit;
    std::atomic<std::int64_t> m_used {0};
};

// One value of the language. Lists and records are shared by reference as in AppleScript
// (`set b to a` makes both names see later changes; `copy` makes a deep copy).
class Value
{
public:
    Value() = default;
    static Value nothing() { return Value(); }
    static Value integer(std::int64_t v);
    static Value real(double v);
    static Value boolean(bool v);
    static Value text(QString v);
    static Value missing();
    static Value list(List items = {});
    static Value record(std::vector<std::pair<QString, Value>> fields = {});
    static Value file(QString posixPath);
    static Value alias(QString posixPath);
    static Value classNamed(QString name);
    static Value constant(QString name);
    static Value reference(std::shared_ptr<const ObjectSpecifier> specifier);
    // The script itself (`me` at its top level), or one of its script objects.
    static Value script(std::shared_ptr<ScriptObject> object = nullptr);
    // A handler as a value; `self` is the script object it was taken from (null: the script itself).
    static Value handler(const internal::Handler* handler, std::shared_ptr<ScriptObject> self);
    static Value date(double secondsSinceEpoch);

    ValueClass kind() const { return m_kind; }
    bool isNothing() const { return m_kind == ValueClass::Nothing; }
    bool isNumber() const { return m_kind == ValueClass::Integer || m_kind == ValueClass::Real; }

    std::int64_t integerValue() const { return m_int; }
    double realValue() const { return m_kind == ValueClass::Integer ? double(m_int) : m_real; }
    bool booleanValue() const { return m_int != 0; }
    // Text, file and alias paths, class and constant names.
    const QString& string() const { return m_text; }
    // Takes a text's characters out and leaves nothing: what grows them then copies them no more.
    QString takeText();

    // The items of a list; shared with every other holder of the same list. After adding items, call
    // `itemsGrew` so the budget counts them.
    List& items() const;
    void itemsGrew() const;
    std::size_t count() const;
    // The fields of a record, in declaration order.
    std::vector<std::pair<QString, Value>>& fields() const;
    const Value* field(const QString& label) const;
    const std::shared_ptr<const ObjectSpecifier>& specifier() const { return m_specifier; }
    // A script object (null for the script itself), or the script object a handler value was taken from.
    const std::shared_ptr<ScriptObject>& scriptObject() const;
    const internal::Handler* handlerDefinition() const;

    // Nesting depth of lists and records (a scalar is 0).
    int depth() const;
    // Records that an item of this list or record now holds a value of `childDepth` levels.
    void growDepth(int childDepth) const;
    // A copy that shares nothing with this value (AppleScript's `copy`): lists, records and script objects
    // at any depth are copied, each once (an object that holds itself, its copy holds the copy); a script
    // object's parent stays shared.
    Value deepCopy() const;
    // Whether this list or record is `other`'s own storage or holds it at any depth.
    bool holds(const Value& container) const;
    bool sameStorage(const Value& other) const;
    // What tells a list's or record's storage apart from another's (for walks that meet it twice).
    const void* storage() const { return m_compound.get(); }

private:
    friend class ScriptObjectRegistry;
    struct Compound;
    ValueClass m_kind = ValueClass::Nothing;
    union {
        std::int64_t m_int = 0;
        double m_real;
    };
    QString m_text;
    std::shared_ptr<Compound> m_compound;
    std::shared_ptr<const ObjectSpecifier> m_specifier;
};

// A script object can hold itself: a property that holds it, a list in one that does, a handler bound to
// it. Counted pointers never free such a cycle. Every script object made while a registry is current on
// the thread is noted there, and `collect` takes apart the ones that nothing but such cycles holds.
class ScriptObjectRegistry
{
public:
    // While a scope lives, the script objects made on its thread are noted in `registry` (none: not noted).
    class Scope
    {
    public:
        explicit Scope(ScriptObjectRegistry* registry);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ScriptObjectRegistry* m_previous;
    };

    // Notes a new object in the thread's current registry.
    static void noteMade(const std::shared_ptr<ScriptObject>& object);
    // Frees the noted objects that only cycles among script objects and the lists, records and handler
    // values they hold keep alive (whatever a variable, a property of the script or the caller holds is
    // kept, with all it reaches); gives how many. Call only while none of them is in use by a run.
    std::size_t collect();

private:
    template <typename OnValue, typename OnObject>
    static void visitHeld(const ScriptObject& o, OnValue&& onValue, OnObject&& onObject);
    template <typename OnValue, typename OnObject>
    static void visitHeld(const Value::Compound& c, OnValue&& onValue, OnObject&& onObject);

    std::vector<std::weak_ptr<ScriptObject>> m_objects;
    std::size_t m_pruneAt = 64;
};

// A path to an object inside an application (or the script): `name of window 1 of application "X"`.
struct ObjectSpecifier
{
    enum class PartKind
    {
        Property,
        ElementByIndex,
        ElementByName,
        EveryElement,
        ElementById, // `mini dock id "…"`
        ElementRange, // key: a list of the first and the last index
        ElementWhose // key: the test, see whoseTestMatches
    };
    struct Part
    {
        PartKind kind = PartKind::Property;
        QString name; // property name or element class
        Value key; // index or name
    };
    QString applicationName; // as written in `application "…"`, empty when given by id
    QString applicationId; // `application id "…"`
    std::vector<Part> parts; // outermost last: `name of window 1` is {window 1, name}
    // A reference into a value of the script (`item 2 of {1, 2}`, `a reference to x of r`): the value the
    // parts are taken from. Nothing for an application's object.
    Value base;
};

// A script object made by a `script … end script` block: its own properties, its parent and the script
// object its block is written in (null: the script itself). A script loaded from a file (`load script`)
// is one too: the whole script, with no block (`declaration` -1), its properties kept with its program.
struct ScriptObject
{
    // How many script objects exist in the process: what a check for leaks counts.
    static std::int64_t liveCount();
    struct Counted
    {
        Counted();
        Counted(const Counted&);
        Counted& operator=(const Counted&) = default;
        ~Counted();
    };

    Counted counted;
    QString name; // as declared; empty for an anonymous one
    int declaration = -1; // index of its block in the program that made it; -1 a whole script
    const void* program = nullptr; // the program that made it: handlers run only there
    std::vector<Value> properties;
    Value parent; // `property parent`; the script itself when not declared
    std::shared_ptr<ScriptObject> outer;
    // The loaded script whose program made it (null: the script that runs); keeps that program alive.
    std::shared_ptr<internal::LoadedScript> loaded;
};

} // namespace lumarel::osa

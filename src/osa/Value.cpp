#include "osa/Value.h"

#include "osa/internal/Ast.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace lumarel::osa {

namespace {

thread_local std::shared_ptr<ValueBudget> t_budget;
thread_local ScriptObjectRegistry* t_registry = nullptr;
std::atomic<std::int64_t> g_liveScriptObjects {0};

// Texts shorter than this are counted with the list item or variable that holds them.
constexpr qsizetype countedTextLength = 32;

} // namespace

void ValueBudget::charge(std::int64_t bytes)
{
    const std::int64_t before = m_used.fetch_add(bytes, std::memory_order_relaxed);
    if (m_limit > 0 && before + bytes > m_limit) {
        m_used.fetch_sub(bytes, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
}

ValueBudget::Scope::Scope(std::shared_ptr<ValueBudget> budget)
    : m_previous(std::exchange(t_budget, std::move(budget)))
{ }

ValueBudget::Scope::~Scope()
{
    t_budget = std::move(m_previous);
}

const std::shared_ptr<ValueBudget>& ValueBudget::current()
{
    return t_budget;
}

void ValueBudget::Hold::add(std::int64_t bytes)
{
    if (!m_budget) {
        if (!t_budget)
            return;
        m_budget = t_budget;
    }
    m_budget->charge(bytes);
    m_bytes += bytes;
}

ValueBudget::Hold::~Hold()
{
    if (m_budget)
        m_budget->release(m_bytes);
}

// The storage of a list or record, or the count of a long text's characters (then without items).
struct Value::Compound
{
    Compound() = default;
    Compound(const Compound&) = delete;
    Compound& operator=(const Compound&) = delete;
    ~Compound();

    // Counts what the storage takes now beyond what was counted before.
    void count(std::int64_t bytes)
    {
        if (bytes <= charged)
            return;
        if (!budget) {
            if (!t_budget)
                return;
            budget = t_budget;
        }
        budget->charge(bytes - charged);
        charged = bytes;
    }
    std::int64_t storageBytes() const
    {
        return std::int64_t(sizeof(Compound) + items.capacity() * sizeof(Value)
            + fields.capacity() * sizeof(std::pair<QString, Value>));
    }

    List items;
    std::vector<std::pair<QString, Value>> fields;
    int depth = 1;
    std::shared_ptr<ValueBudget> budget;
    std::int64_t charged = 0;
    std::shared_ptr<ScriptObject> script; // script objects and handler values
    const internal::Handler* handler = nullptr;
};

// A list nested 300,000 deep is freed without recursion: the storages only this one holds are taken
// apart here, one level at a time.
Value::Compound::~Compound()
{
    if (budget)
        budget->release(charged);
    std::vector<std::shared_ptr<Compound>> pending;
    auto takeApart = [&pending](Compound& c) {
        for (Value& item : c.items) {
            if (item.m_compound)
                pending.push_back(std::move(item.m_compound));
        }
        for (auto& field : c.fields) {
            if (field.second.m_compound)
                pending.push_back(std::move(field.second.m_compound));
        }
    };
    takeApart(*this);
    while (!pending.empty()) {
        std::shared_ptr<Compound> c = std::move(pending.back());
        pending.pop_back();
        if (c.use_count() == 1)
            takeApart(*c);
    }
}

namespace {

bool isCompound(ValueClass kind)
{
    return kind == ValueClass::List || kind == ValueClass::Record;
}

int childDepth(const Value& v)
{
    return isCompound(v.kind()) ? v.depth() : 0;
}

} // namespace

Value Value::integer(std::int64_t v)
{
    Value r;
    r.m_kind = ValueClass::Integer;
    r.m_int = v;
    return r;
}

Value Value::real(double v)
{
    Value r;
    r.m_kind = ValueClass::Real;
    r.m_real = v;
    return r;
}

Value Value::boolean(bool v)
{
    Value r;
    r.m_kind = ValueClass::Boolean;
    r.m_int = v ? 1 : 0;
    return r;
}

Value Value::text(QString v)
{
    Value r;
    r.m_kind = ValueClass::Text;
    r.m_text = std::move(v);
    if (r.m_text.size() >= countedTextLength && t_budget) {
        r.m_compound = std::make_shared<Compound>();
        r.m_compound->count(std::int64_t(sizeof(Compound)) + 2 * std::int64_t(r.m_text.capacity()));
    }
    return r;
}

QString Value::takeText()
{
    QString taken = std::move(m_text);
    *this = Value();
    return taken;
}

Value Value::missing()
{
    Value r;
    r.m_kind = ValueClass::MissingValue;
    return r;
}

Value Value::list(List items)
{
    Value r;
    r.m_kind = ValueClass::List;
    r.m_compound = std::make_shared<Compound>();
    int depth = 0;
    for (const Value& item : items)
        depth = std::max(depth, childDepth(item));
    r.m_compound->depth = depth + 1;
    r.m_compound->items = std::move(items);
    r.m_compound->count(r.m_compound->storageBytes());
    return r;
}

Value Value::record(std::vector<std::pair<QString, Value>> fields)
{
    Value r;
    r.m_kind = ValueClass::Record;
    r.m_compound = std::make_shared<Compound>();
    int depth = 0;
    for (const auto& field : fields)
        depth = std::max(depth, childDepth(field.second));
    r.m_compound->depth = depth + 1;
    r.m_compound->fields = std::move(fields);
    r.m_compound->count(r.m_compound->storageBytes());
    return r;
}

Value Value::file(QString posixPath)
{
    Value r;
    r.m_kind = ValueClass::File;
    r.m_text = std::move(posixPath);
    return r;
}

Value Value::date(double secondsSinceEpoch)
{
    Value r;
    r.m_kind = ValueClass::Date;
    r.m_real = secondsSinceEpoch;
    return r;
}

Value Value::alias(QString posixPath)
{
    Value r;
    r.m_kind = ValueClass::Alias;
    r.m_text = std::move(posixPath);
    return r;
}

Value Value::classNamed(QString name)
{
    Value r;
    r.m_kind = ValueClass::Class;
    r.m_text = std::move(name);
    return r;
}

Value Value::constant(QString name)
{
    Value r;
    r.m_kind = ValueClass::Constant;
    r.m_text = std::move(name);
    return r;
}

Value Value::reference(std::shared_ptr<const ObjectSpecifier> specifier)
{
    Value r;
    r.m_kind = ValueClass::Reference;
    r.m_specifier = std::move(specifier);
    return r;
}

Value Value::script(std::shared_ptr<ScriptObject> object)
{
    Value r;
    r.m_kind = ValueClass::Script;
    if (object) {
        r.m_compound = std::make_shared<Compound>();
        r.m_compound->depth = 0;
        r.m_compound->script = std::move(object);
    }
    return r;
}

Value Value::handler(const internal::Handler* handler, std::shared_ptr<ScriptObject> self)
{
    Value r;
    r.m_kind = ValueClass::Handler;
    r.m_compound = std::make_shared<Compound>();
    r.m_compound->depth = 0;
    r.m_compound->handler = handler;
    r.m_compound->script = std::move(self);
    // Its name stays readable when the value outlives the script it came from (a run's result).
    if (handler)
        r.m_text = handler->spelling;
    return r;
}

const std::shared_ptr<ScriptObject>& Value::scriptObject() const
{
    static const std::shared_ptr<ScriptObject> none;
    return m_compound ? m_compound->script : none;
}

const internal::Handler* Value::handlerDefinition() const
{
    return m_compound ? m_compound->handler : nullptr;
}

List& Value::items() const
{
    return m_compound->items;
}

void Value::itemsGrew() const
{
    if (m_compound)
        m_compound->count(m_compound->storageBytes());
}

std::size_t Value::count() const
{
    if (m_kind == ValueClass::List)
        return m_compound->items.size();
    if (m_kind == ValueClass::Record)
        return m_compound->fields.size();
    return 0;
}

std::vector<std::pair<QString, Value>>& Value::fields() const
{
    return m_compound->fields;
}

const Value* Value::field(const QString& label) const
{
    if (m_kind != ValueClass::Record)
        return nullptr;
    for (const auto& f : m_compound->fields) {
        if (f.first.compare(label, Qt::CaseInsensitive) == 0)
            return &f.second;
    }
    return nullptr;
}

int Value::depth() const
{
    if (!m_compound || !isCompound(m_kind))
        return 0;
    // Storage shared with a list that grew deeper since may report less; callers treat this as a floor.
    int depth = m_compound->depth;
    return depth;
}

void Value::growDepth(int childDepth) const
{
    if (m_compound && isCompound(m_kind))
        m_compound->depth = std::max(m_compound->depth, childDepth + 1);
}

Value Value::deepCopy() const
{
    const bool object = m_kind == ValueClass::Script && m_compound && m_compound->script;
    if (!object && !isCompound(m_kind))
        return *this;
    // Each new storage or object first shares its values with the original; the walk then replaces every
    // list, record or script object among them with its own copy, level by level, without recursion. An
    // object met again (one that holds itself) gets the copy made the first time.
    std::vector<Compound*> pendingStorages;
    std::vector<ScriptObject*> pendingObjects;
    std::vector<Value*> handlers; // handler values in the copies, bound once every object is copied
    std::unordered_map<const ScriptObject*, std::shared_ptr<ScriptObject>> copies;
    auto copied = [&](const Value& v) -> Value {
        if (isCompound(v.m_kind)) {
            Value copy
                = v.m_kind == ValueClass::List ? list(v.m_compound->items) : record(v.m_compound->fields);
            copy.m_compound->depth = v.m_compound->depth;
            pendingStorages.push_back(copy.m_compound.get());
            return copy;
        }
        auto [at, fresh] = copies.try_emplace(v.m_compound->script.get());
        if (fresh) {
            at->second = std::make_shared<ScriptObject>(*v.m_compound->script);
            ScriptObjectRegistry::noteMade(at->second);
            pendingObjects.push_back(at->second.get());
        }
        return script(at->second);
    };
    auto replace = [&](Value& v) {
        if (isCompound(v.m_kind) || (v.m_kind == ValueClass::Script && v.m_compound && v.m_compound->script))
            v = copied(v);
        else if (v.m_kind == ValueClass::Handler && v.m_compound && v.m_compound->script)
            handlers.push_back(&v);
    };
    Value root = copied(*this);
    while (!pendingStorages.empty() || !pendingObjects.empty()) {
        if (!pendingObjects.empty()) {
            ScriptObject* o = pendingObjects.back();
            pendingObjects.pop_back();
            for (Value& property : o->properties)
                replace(property);
            continue;
        }
        Compound* c = pendingStorages.back();
        pendingStorages.pop_back();
        for (Value& item : c->items)
            replace(item);
        for (auto& field : c->fields)
            replace(field.second);
    }
    // A handler taken from an object that was copied belongs to the copy.
    for (Value* h : handlers) {
        const auto at = copies.find(h->m_compound->script.get());
        if (at != copies.end())
            *h = handler(h->m_compound->handler, at->second);
    }
    return root;
}

std::int64_t ScriptObject::liveCount()
{
    return g_liveScriptObjects.load(std::memory_order_relaxed);
}

ScriptObject::Counted::Counted()
{
    g_liveScriptObjects.fetch_add(1, std::memory_order_relaxed);
}

ScriptObject::Counted::Counted(const Counted&)
    : Counted()
{ }

ScriptObject::Counted::~Counted()
{
    g_liveScriptObjects.fetch_sub(1, std::memory_order_relaxed);
}

ScriptObjectRegistry::Scope::Scope(ScriptObjectRegistry* registry)
    : m_previous(std::exchange(t_registry, registry))
{ }

ScriptObjectRegistry::Scope::~Scope()
{
    t_registry = m_previous;
}

void ScriptObjectRegistry::noteMade(const std::shared_ptr<ScriptObject>& object)
{
    ScriptObjectRegistry* registry = t_registry;
    if (!registry)
        return;
    // Objects that went the usual way leave their entry behind (and with it their memory): dropped as the
    // list doubles.
    if (registry->m_objects.size() >= registry->m_pruneAt) {
        std::erase_if(registry->m_objects, [](const std::weak_ptr<ScriptObject>& w) { return w.expired(); });
        registry->m_pruneAt = std::max<std::size_t>(64, 2 * registry->m_objects.size());
    }
    registry->m_objects.push_back(object);
}

// What a script object holds and what a storage holds, edge by edge: `onValue` for each value that has a
// storage of its own, `onObject` for each object held directly.
template <typename OnValue, typename OnObject>
void ScriptObjectRegistry::visitHeld(const ScriptObject& o, OnValue&& onValue, OnObject&& onObject)
{
    for (const Value& property : o.properties)
        onValue(property);
    onValue(o.parent);
    if (o.outer)
        onObject(o.outer);
}

template <typename OnValue, typename OnObject>
void ScriptObjectRegistry::visitHeld(const Value::Compound& c, OnValue&& onValue, OnObject&& onObject)
{
    for (const Value& item : c.items)
        onValue(item);
    for (const auto& field : c.fields)
        onValue(field.second);
    if (c.script)
        onObject(c.script);
}

// Trial deletion: over everything the noted objects reach, the references that come from inside it are
// counted; what is held more often than that is held from outside (a variable, the caller), and it and
// all it reaches stay. The rest only holds itself: its objects let go of their values and are freed.
std::size_t ScriptObjectRegistry::collect()
{
    std::erase_if(m_objects, [](const std::weak_ptr<ScriptObject>& w) { return w.expired(); });
    m_pruneAt = std::max<std::size_t>(64, 2 * m_objects.size());
    if (m_objects.empty())
        return 0;
    struct Seen
    {
        long held = 0; // references in all
        long inside = 0; // references from what the walk reached
        bool kept = false;
    };
    std::unordered_map<const ScriptObject*, Seen> objects;
    std::unordered_map<const Value::Compound*, Seen> storages;
    std::unordered_map<const ScriptObject*, std::weak_ptr<ScriptObject>> handles;
    std::vector<const ScriptObject*> objectQueue;
    std::vector<const Value::Compound*> storageQueue;
    auto reachObject = [&](const std::shared_ptr<ScriptObject>& o) -> Seen& {
        auto [at, fresh] = objects.try_emplace(o.get());
        if (fresh) {
            at->second.held = o.use_count();
            handles.emplace(o.get(), o);
            objectQueue.push_back(o.get());
        }
        return at->second;
    };
    auto reachValue = [&](const Value& v) {
        if (!v.m_compound)
            return;
        auto [at, fresh] = storages.try_emplace(v.m_compound.get());
        if (fresh) {
            at->second.held = v.m_compound.use_count();
            storageQueue.push_back(v.m_compound.get());
        }
        ++at->second.inside;
    };
    auto reachHeldObject = [&](const std::shared_ptr<ScriptObject>& o) { ++reachObject(o).inside; };
    for (const std::weak_ptr<ScriptObject>& w : m_objects) {
        if (const std::shared_ptr<ScriptObject> o = w.lock()) {
            const bool fresh = !objects.contains(o.get());
            Seen& seen = reachObject(o);
            if (fresh)
                --seen.held; // the lock's own reference
        }
    }
    for (std::size_t nextObject = 0, nextStorage = 0;
         nextObject < objectQueue.size() || nextStorage < storageQueue.size();) {
        if (nextObject < objectQueue.size())
            visitHeld(*objectQueue[nextObject++], reachValue, reachHeldObject);
        else
            visitHeld(*storageQueue[nextStorage++], reachValue, reachHeldObject);
    }
    // What is held from outside stays, and all it reaches.
    std::vector<const ScriptObject*> keepObjects;
    std::vector<const Value::Compound*> keepStorages;
    for (auto& [o, seen] : objects) {
        if (seen.held > seen.inside) {
            seen.kept = true;
            keepObjects.push_back(o);
        }
    }
    for (auto& [c, seen] : storages) {
        if (seen.held > seen.inside) {
            seen.kept = true;
            keepStorages.push_back(c);
        }
    }
    auto keepValue = [&](const Value& v) {
        if (v.m_compound && !std::exchange(storages[v.m_compound.get()].kept, true))
            keepStorages.push_back(v.m_compound.get());
    };
    auto keepObject = [&](const std::shared_ptr<ScriptObject>& o) {
        if (!std::exchange(objects[o.get()].kept, true))
            keepObjects.push_back(o.get());
    };
    while (!keepObjects.empty() || !keepStorages.empty()) {
        if (!keepObjects.empty()) {
            const ScriptObject* o = keepObjects.back();
            keepObjects.pop_back();
            visitHeld(*o, keepValue, keepObject);
        } else {
            const Value::Compound* c = keepStorages.back();
            keepStorages.pop_back();
            visitHeld(*c, keepValue, keepObject);
        }
    }
    // The rest let go of what they hold; they go when the last of them lets go.
    std::vector<std::shared_ptr<ScriptObject>> garbage;
    for (const auto& [o, seen] : objects) {
        if (!seen.kept) {
            if (std::shared_ptr<ScriptObject> held = handles[o].lock())
                garbage.push_back(std::move(held));
        }
    }
    std::vector<Value> released;
    std::vector<std::shared_ptr<ScriptObject>> releasedOuter;
    for (const std::shared_ptr<ScriptObject>& o : garbage) {
        for (Value& property : o->properties)
            released.push_back(std::move(property));
        o->properties.clear();
        released.push_back(std::exchange(o->parent, Value()));
        releasedOuter.push_back(std::move(o->outer));
    }
    released.clear();
    releasedOuter.clear();
    const std::size_t freed = garbage.size();
    garbage.clear();
    std::erase_if(m_objects, [](const std::weak_ptr<ScriptObject>& w) { return w.expired(); });
    return freed;
}

bool Value::sameStorage(const Value& other) const
{
    return m_compound && isCompound(m_kind) && m_compound == other.m_compound;
}

bool Value::holds(const Value& container) const
{
    if (!isCompound(m_kind) || !isCompound(container.m_kind))
        return false;
    if (m_compound == container.m_compound)
        return true;
    // Any depth, each storage once (lists may share their items many times over).
    std::vector<const Compound*> pending {m_compound.get()};
    std::unordered_set<const Compound*> seen {m_compound.get()};
    auto visit = [&](const Value& v) {
        if (!isCompound(v.m_kind))
            return false;
        if (v.m_compound == container.m_compound)
            return true;
        if (seen.insert(v.m_compound.get()).second)
            pending.push_back(v.m_compound.get());
        return false;
    };
    while (!pending.empty()) {
        const Compound* c = pending.back();
        pending.pop_back();
        for (const Value& item : c->items) {
            if (visit(item))
                return true;
        }
        for (const auto& f : c->fields) {
            if (visit(f.second))
                return true;
        }
    }
    return false;
}

} // namespace lumarel::osa

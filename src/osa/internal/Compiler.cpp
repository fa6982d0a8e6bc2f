#include "osa/internal/Compiler.h"

#include <QHash>
#include <QSet>

namespace lumarel::osa::internal {

namespace {

// Visits `root` and every node below it, each before its kids and the kids in order, without recursion:
// a chain of operators is a tree as deep as it is long. `leave` runs after a node's kids when `enter`
// returns true.
template <typename NodeT, typename Enter, typename Leave>
void walkTree(NodeT& root, Enter&& enter, Leave&& leave)
{
    struct Step
    {
        NodeT* node;
        bool leaving;
    };
    std::vector<Step> pending {{&root, false}};
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        if (step.leaving) {
            leave(*step.node);
            continue;
        }
        if (enter(*step.node))
            pending.push_back({step.node, true});
        for (auto kid = step.node->kids.rbegin(); kid != step.node->kids.rend(); ++kid) {
            if (*kid)
                pending.push_back({kid->get(), false});
        }
    }
}

template <typename NodeT, typename Enter> void walkTree(NodeT& root, Enter&& enter)
{
    walkTree(
        root,
        [&](NodeT& n) {
            enter(n);
            return false;
        },
        [](NodeT&) {});
}

class Resolver
{
public:
    Resolver(Program& program, const CompileServices& services)
        : m_program(program)
        , m_services(services)
    { }

    void run()
    {
        for (const Program::Library& library : m_program.usedLibraries) {
            if (!m_services.libraryExists || !m_services.libraryExists(library.name)) {
                throw ScriptException(makeError(errors::cantGet,
                    QStringLiteral("Can’t get script \"%1\".").arg(library.name), library.range));
            }
        }
        for (std::size_t i = 0; i < m_program.properties.size(); ++i) {
            addGlobal(m_program.properties[i].name);
            m_topVisible.insert(m_program.properties[i].name);
        }
        // Globals declared at the top level are seen by every handler.
        for (const QString& name : m_program.declaredGlobals)
            m_topGlobals.insert(name);
        if (m_program.runHandler >= 0) {
            Handler& run = m_program.handlers[std::size_t(m_program.runHandler)];
            if (run.body)
                collectGlobals(*run.body, m_topGlobals);
        }
        m_topVisible.unite(m_topGlobals);
        // A name declared global anywhere is one of the script's globals: the top level's own variable of
        // that name is the same one (only a handler or script object that declares it sees it).
        m_anyGlobal = m_topGlobals;
        for (const Handler& h : m_program.handlers) {
            if (h.body)
                collectGlobals(*h.body, m_anyGlobal);
        }
        for (const ScriptDecl& decl : m_program.scripts) {
            for (const QString& name : decl.globals)
                m_anyGlobal.insert(name);
        }
        for (const QString& name : m_anyGlobal)
            addGlobal(name);
        for (std::size_t i = 0; i < m_program.handlers.size(); ++i) {
            const Handler& h = m_program.handlers[i];
            if (h.owner < 0)
                m_program.handlerIndex.insert(h.name, int(i));
            else
                m_program.scripts[std::size_t(h.owner)].handlerIndex.insert(h.name, int(i));
        }
        for (ScriptDecl& decl : m_program.scripts) {
            for (std::size_t i = 0; i < decl.properties.size(); ++i)
                decl.propertyIndex.insert(decl.properties[i], int(i));
            decl.declaredProperties = int(decl.properties.size());
        }
        m_enclosing.resize(m_program.scripts.size());
        for (Property& p : m_program.properties) {
            m_locals.clear();
            m_ownGlobals = m_topGlobals;
            m_topLevel = true;
            m_slotCount = 0;
            m_owner = -1;
            resolve(*p.initializer);
        }
        // A script object's handlers after the handler its block is written in, whose variables they
        // may use.
        std::vector<int> order(m_program.handlers.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        auto depth = [this](int decl) {
            int d = 0;
            for (; decl >= 0; decl = m_program.scripts[std::size_t(decl)].outer)
                ++d;
            return d;
        };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return depth(m_program.handlers[std::size_t(a)].owner)
                < depth(m_program.handlers[std::size_t(b)].owner);
        });
        for (int i : order)
            resolveHandler(m_program.handlers[std::size_t(i)], i == m_program.runHandler);
    }

private:
    int addGlobal(const QString& name)
    {
        const auto it = m_globalIndex.constFind(name);
        if (it != m_globalIndex.constEnd())
            return *it;
        const int slot = int(m_program.globals.size());
        m_program.globals.push_back(name);
        m_globalIndex.insert(name, slot);
        return slot;
    }

    void collectGlobals(const Node& root, QSet<QString>& into)
    {
        walkTree(root, [&into](const Node& n) {
            if (n.op == Op::Nop && n.aux == 1) {
                for (const QString& name : n.labels)
                    into.insert(name);
            }
        });
    }

    // What a name not local to the handler being resolved is, looked for outwards from it: a global the
    // handler declares; then, for each script object it is written in, the object's property, a global the
    // object (or the handler its block is written in) declares; then the script's properties and the
    // globals its top level declares. With `capture`, a variable of the handler a script object's block is
    // written in becomes a property of the object, with the variable's value when the object is made.
    VariableScope outerScope(const QString& name, int& level, int& slot, bool capture = false)
    {
        level = 0;
        m_declaredGlobal = true;
        if (m_ownGlobals.contains(name))
            return globalScope(name, slot);
        for (int decl = m_owner; decl >= 0; decl = m_program.scripts[std::size_t(decl)].outer, ++level) {
            ScriptDecl& script = m_program.scripts[std::size_t(decl)];
            const auto it = script.propertyIndex.constFind(name);
            if (it != script.propertyIndex.constEnd()) {
                slot = *it;
                return VariableScope::Property;
            }
            const Enclosing& around = m_enclosing[std::size_t(decl)];
            if (std::find(script.globals.begin(), script.globals.end(), name) != script.globals.end()
                || around.globals.contains(name))
                return globalScope(name, slot);
            const auto local = around.locals.constFind(name);
            if (capture && around.definition && local != around.locals.constEnd()) {
                slot = int(script.properties.size());
                script.properties.push_back(name);
                script.propertyIndex.insert(name, slot);
                auto value = std::make_unique<Node>();
                value->op = Op::Variable;
                value->name = name;
                value->scope = VariableScope::Local;
                value->slot = *local;
                value->sub = 2; // captured: may not have a value yet
                value->range = around.definition->range;
                around.definition->kids.push_back(std::move(value));
                return VariableScope::Property;
            }
        }
        level = 0;
        m_declaredGlobal = m_topGlobals.contains(name);
        if (m_topVisible.contains(name) || (m_topLevel && m_anyGlobal.contains(name)))
            return globalScope(name, slot);
        return VariableScope::Unresolved;
    }

    VariableScope globalScope(const QString& name, int& slot)
    {
        slot = addGlobal(name);
        return VariableScope::Global;
    }

    // The handler a name calls where it is written: the script object's own, then those around it; level
    // -1 for the script's own handlers.
    int lexicalHandler(const QString& name, int& level) const
    {
        level = 0;
        for (int decl = m_owner; decl >= 0; decl = m_program.scripts[std::size_t(decl)].outer, ++level) {
            const auto it = m_program.scripts[std::size_t(decl)].handlerIndex.constFind(name);
            if (it != m_program.scripts[std::size_t(decl)].handlerIndex.constEnd())
                return *it;
        }
        level = -1;
        return m_program.handlerIndex.value(name, -1);
    }

    void collectLocals(const Node& root)
    {
        walkTree(root, [this](const Node& n) { collectLocalsOf(n); });
    }

    void collectLocalsOf(const Node& n)
    {
        auto declare = [&](const QString& name) {
            int level = 0;
            int slot = 0;
            if (m_locals.contains(name))
                return;
            const VariableScope scope = outerScope(name, level, slot);
            if (scope == VariableScope::Unresolved)
                m_locals.insert(name, m_slotCount++);
            else if (scope == VariableScope::Global && m_topLevel && !m_topVisible.contains(name))
                m_topImplicit.insert(name);
        };
        switch (n.op) {
        case Op::Nop:
            if (n.aux == 2) {
                for (const QString& name : n.labels) {
                    if (m_ownGlobals.contains(name) || m_topGlobals.contains(name)) {
                        throw ScriptException(makeError(-2754,
                            QStringLiteral("Can’t declare %1 as both a local and global variable.").arg(name),
                            n.range));
                    }
                    if (!m_locals.contains(name))
                        m_locals.insert(name, m_slotCount++);
                    m_declaredLocals.insert(name);
                }
            }
            break;
        case Op::Set:
        case Op::Copy: {
            const Node* target = n.op == Op::Set ? n.kid(0) : n.kid(1);
            declareTargets(*target, declare);
            break;
        }
        case Op::RepeatFrom:
        case Op::RepeatIn:
            declare(n.name);
            m_declaredLocals.insert(n.name);
            break;
        case Op::ScriptDef:
            if (!n.name.isEmpty())
                declare(n.name);
            break;
        case Op::Try:
            if (n.errorVariables) {
                for (const QString& name : n.errorVariables->names) {
                    if (!name.isEmpty()) {
                        declare(name);
                        m_declaredLocals.insert(name);
                    }
                }
            }
            break;
        default:
            break;
        }
    }

    template <typename F> void declareTargets(const Node& target, F& declare)
    {
        // A property of the told application (sub 3) becomes a variable only where one exists already.
        if (target.op == Op::Variable && target.aux == 0 && target.sub != 3)
            declare(target.name);
        else if (target.op == Op::ListLit || target.op == Op::RecordLit) {
            for (const auto& kid : target.kids)
                declareTargets(*kid, declare);
        }
    }

    void resolveHandler(Handler& h, bool run)
    {
        m_owner = h.owner;
        m_topLevel = run;
        m_locals.clear();
        m_declaredLocals.clear();
        m_slotCount = 0;
        m_ownGlobals.clear();
        m_loopDepth = 0;
        // The run handler's own globals are the top-level ones, seen everywhere already.
        if (h.body && !run)
            collectGlobals(*h.body, m_ownGlobals);
        for (const QString& param : h.parameters) {
            m_locals.insert(param, m_slotCount++);
            m_declaredLocals.insert(param);
        }
        if (h.body) {
            collectLocals(*h.body);
            resolve(*h.body);
        }
        h.slotCount = m_slotCount;
    }

    void resolveVariable(Node& n)
    {
        n.told = n.told && n.aux == 0; // `my x` is never the told object's
        if (n.aux == 0) {
            const auto local = m_locals.constFind(n.name);
            if (local != m_locals.constEnd()) {
                n.scope = VariableScope::Local;
                n.slot = *local;
                // Inside `tell o`, a declared variable (a parameter, `local`, a loop's) is never o's.
                n.told = n.told && !m_declaredLocals.contains(n.name);
                return;
            }
            n.scope = outerScope(n.name, n.level, n.slot, true);
            n.told = n.told && !(n.scope == VariableScope::Global && m_declaredGlobal);
            if (n.scope != VariableScope::Unresolved)
                return;
        } else if (m_owner >= 0) {
            // `my x` in a script object: the object the handler runs for, found when it runs.
            n.scope = VariableScope::Dynamic;
            n.slot = m_globalIndex.value(n.name, -1);
            return;
        } else if (const auto global = m_globalIndex.constFind(n.name); global != m_globalIndex.constEnd()) {
            // `my x` at the top level: the script's own.
            n.scope = VariableScope::Global;
            n.slot = *global;
            return;
        }
        // A handler's name alone (or after `my`) is the handler as a value.
        if (n.op == Op::Variable && n.sub == 0) {
            int level = 0;
            const int handler = lexicalHandler(n.name, level);
            if (handler >= 0) {
                n.op = Op::HandlerRef;
                n.slot = handler;
                n.level = level;
                return;
            }
        }
        // Not a variable: inside an application's tell block it is one of the application's terms.
        if (n.sub == 1 || n.sub == 3)
            n.op = Op::Term;
    }

    // A node that sets the variable `n.name` (a loop's, a script block's) gets its slot.
    void resolveNamedVariable(Node& n)
    {
        Node probe;
        probe.op = Op::Variable;
        probe.name = n.name;
        resolveVariable(probe);
        n.slot = probe.slot;
        n.scope = probe.scope;
        n.level = probe.level;
    }

    void resolveErrorVariables(ErrorVariables& variables)
    {
        for (int i = 0; i < 5; ++i) {
            if (variables.names[i].isEmpty())
                continue;
            Node probe;
            probe.op = Op::Variable;
            probe.name = variables.names[i];
            resolveVariable(probe);
            variables.slots[i] = probe.slot;
            variables.scopes[i] = probe.scope;
            variables.levels[i] = probe.level;
        }
    }

    void resolve(Node& root)
    {
        auto isLoop = [](const Node& n) {
            return n.op == Op::RepeatForever || n.op == Op::RepeatTimes || n.op == Op::RepeatWhile
                || n.op == Op::RepeatFrom || n.op == Op::RepeatIn;
        };
        walkTree(
            root,
            [&](Node& n) {
                resolveOne(n);
                if (!isLoop(n))
                    return false;
                ++m_loopDepth;
                return true;
            },
            [this](Node&) { --m_loopDepth; });
    }

    void resolveOne(Node& n)
    {
        switch (n.op) {
        case Op::Variable:
            resolveVariable(n);
            // Only these look at the tell target when they run; every other variable goes straight to its
            // slot.
            if (n.told && n.op == Op::Variable)
                n.op = Op::ToldVariable;
            break;
        case Op::RepeatFrom:
        case Op::RepeatIn:
            resolveNamedVariable(n);
            break;
        case Op::ScriptDef:
            m_enclosing[std::size_t(n.aux)] = {m_locals, m_topLevel ? m_topImplicit : m_ownGlobals, &n};
            if (!n.name.isEmpty())
                resolveNamedVariable(n);
            break;
        case Op::Try:
            if (n.errorVariables)
                resolveErrorVariables(*n.errorVariables);
            break;
        case Op::Call: {
            // In a script object a call goes first to the object it runs for, which may inherit or
            // override the handler; the handlers around it answer the rest.
            n.sentToMe = m_owner >= 0;
            n.slot = lexicalHandler(n.name, n.level);
            if (n.slot < 0) {
                // A variable that holds a handler: `set g to f` … `g(2)`.
                Node probe;
                probe.op = Op::Variable;
                probe.name = n.name;
                resolveVariable(probe);
                if (probe.op == Op::Variable && probe.scope != VariableScope::Unresolved
                    && probe.scope != VariableScope::Dynamic) {
                    n.variableScope = probe.scope;
                    n.variableSlot = probe.slot;
                    n.variableLevel = probe.level;
                }
            }
            break;
        }
        case Op::ExitRepeat:
            if (m_loopDepth == 0) {
                throw ScriptException(makeError(errors::exitOutsideRepeat,
                    QStringLiteral("Exit statement was not in a repeat loop."), n.range));
            }
            break;
        case Op::Application:
            if (n.kid(0) && n.kid(0)->op == Op::Literal && n.kid(0)->literal.kind() == ValueClass::Text) {
                const QString name = n.kid(0)->literal.string();
                if (!m_services.applicationExists || !m_services.applicationExists(name, n.aux == 1)) {
                    throw ScriptException(makeError(errors::cantGet,
                        QStringLiteral("Can’t get application %1\"%2\".")
                            .arg(n.aux == 1 ? QStringLiteral("id ") : QString(), name),
                        n.range));
                }
            }
            break;
        default:
            break;
        }
    }

    Program& m_program;
    const CompileServices& m_services;
    QHash<QString, int> m_globalIndex;
    QSet<QString> m_topGlobals; // declared at the top level
    QSet<QString> m_topVisible; // the script's properties and the globals its top level declares
    QSet<QString> m_anyGlobal; // declared global anywhere
    QSet<QString> m_topImplicit; // the top level's own variables that are globals declared elsewhere
    QSet<QString> m_ownGlobals; // declared by the handler being resolved
    QSet<QString> m_declaredLocals; // its parameters, `local` names, loop and error variables
    bool m_declaredGlobal = false; // the last global found by outerScope was declared `global`
    bool m_topLevel = false; // resolving the script's run handler or a property's initial value
    QHash<QString, int> m_locals;
    // For each script object: the variables of the handler its block is written in, the globals that
    // handler declares, and the block.
    struct Enclosing
    {
        QHash<QString, int> locals;
        QSet<QString> globals;
        Node* definition = nullptr;
    };
    std::vector<Enclosing> m_enclosing;
    int m_owner = -1; // the script object whose handler is being resolved, -1 the script itself
    int m_slotCount = 0;
    int m_loopDepth = 0;
};

} // namespace

void resolveProgram(Program& program, const CompileServices& services)
{
    Resolver(program, services).run();
}

} // namespace lumarel::osa::internal

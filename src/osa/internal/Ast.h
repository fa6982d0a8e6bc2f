#pragma once

#include "osa/ScriptError.h"
#include "osa/Value.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace lumarel::osa::internal {

// Node kinds of the tree. Statements and expressions share one node type; `kids` holds the operands in
// the order each kind documents.
enum class Op : std::uint8_t
{
    // expressions
    Literal, // literal
    ListLit, // kids: items
    RecordLit, // kids: values, labels in `labels`
    Variable, // name; resolved: scope + slot
    ToldVariable, // a Variable written inside `tell <value>` (see Node::told), made so by the resolver
    Term, // an unresolved word inside a tell block: a property of the target, or a command without arguments
    Me,
    It,
    ResultVar,
    Call, // name(kids...); slot = handler index or -1; aux = 1 for `my`
    Command, // name [kids[0] direct parameter, then values labelled in `labels`]: sent to the tell target
    Unary, // aux: UnaryOp; kids[0]
    Binary, // aux: BinaryOp; kids[0], kids[1]
    And,
    Or,
    Coerce, // kids[0] as class `name`
    Element, // aux: ElementClass; sub: ElementForm; kids[0] container (may be null: tell target), kids[1..]
             // keys
    Property, // name of kids[0] (kids[0] null: tell target)
    Whose, // kids[0] the elements, kids[1] the test (`mini docks whose name is "x"`)
    PropertiesOf, // `{a, b} of f(x)`: kids[0] the container, worked out once; kids[1..] Property or Element
                  // nodes of no container, each taken of it in turn into a list
    ReferenceTo, // `a reference to kids[0]`
    Count, // kids[0]
    Offset, // offset of kids[0] in kids[1]
    PosixFile, // kids[0]
    FileLit, // aux 0 file, 1 alias; kids[0]
    Application, // kids[0] name; aux 1 = by id
    PathTo, // name: what (me, home folder, …)
    TextItemDelimiters,
    ProgressProperty, // aux: which
    CurrentApplication,
    BridgeCall, // a bridged method: kids[0] receiver, kids[1..] arguments, `name` the selector
    Addition, // a scripting addition `name`; kids: values, `labels` their labels (empty for the direct one)
    ScriptDef, // `script … end script`: aux the script's index in Program::scripts; name the variable it
               // sets (empty: anonymous); kids[0] the parent's initializer (may be null), then the
               // property initializers in declaration order
    HandlerRef, // a handler named as a value: slot its index, level how many enclosing scripts up it lives
    ObjectCall, // name(kids[1..]) of kids[0]: a handler of a script object; `labels` as for Call
    RunScript, // `run kids[0]`
    Continue, // `continue name(kids…)`: the handler of the parent of the script whose handler runs
              // statements
    Block, // kids: statements
    ExprStatement, // kids[0]
    Set, // kids[0] target, kids[1] value
    Copy, // kids[0] value, kids[1] target
    SetEnd, // aux 0 end, 1 beginning; kids[0] list target, kids[1] value
    Return, // kids[0] optional
    If, // kids: cond, block, cond, block, …, [else block] ; aux = has else
    RepeatForever, // kids[0] body
    RepeatTimes, // kids[0] count, kids[1] body
    RepeatWhile, // aux 1 = until; kids[0] cond, kids[1] body
    RepeatFrom, // slot var; kids: from, to, by(optional null), body
    RepeatIn, // slot var; kids: list, body
    ExitRepeat,
    Try, // kids[0] body, kids[1] handler block or null; handlerVars: message, number, from, to, partial
         // result slots
    Error, // kids: message, number, from, partialResult, to (each may be null)
    Tell, // kids[0] target, kids[1] body
    Considering, // aux: the TextAttribute bits considered, sub: those ignored; kids[0] body
    Timeout, // kids[0] seconds, kids[1] body
    Delay, // kids[0] optional
    Log, // kids[0]
    Nop,
};

// What text comparisons take into account (`considering case`, `ignoring white space`, …), as bits.
namespace TextAttribute {
enum : int
{
    Case = 1,
    Diacriticals = 2,
    Hyphens = 4,
    Punctuation = 8,
    WhiteSpace = 16,
    NumericStrings = 32,
    // The language's defaults: case and numeric strings are ignored, the rest considered.
    Defaults = Diacriticals | Hyphens | Punctuation | WhiteSpace,
};
}

enum class UnaryOp : int
{
    Negate,
    Plus,
    Not
};

enum class BinaryOp : int
{
    Add,
    Subtract,
    Multiply,
    Divide,
    Div,
    Mod,
    Power,
    Concat,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Contains,
    NotContains,
    IsIn,
    IsNotIn,
    StartsWith,
    EndsWith,
};

enum class ElementClass : int
{
    Item,
    Character,
    Word,
    Paragraph,
    TextItem,
    Text, // `text i thru j of`
    Integer,
    Real,
    String,
    List,
    Record,
    Other, // an application's element class, named in `name`
};

enum class ElementForm : int
{
    Index,
    Range,
    Every,
    Middle,
    Some,
    Name,
    Id // an application's element by its unique id
};

enum class VariableScope : std::uint8_t
{
    Unresolved,
    Local,
    Global,
    Property, // a property of the script object whose handler runs, `level` scripts out
    Dynamic // `my x` inside a script object: looked up by name where the call was sent
};

// The variables a `try` block's `on error` names: message, number, from, to and partial result (an empty
// name: none), resolved to their slots (-1 = none).
struct ErrorVariables
{
    QString names[5];
    int slots[5] = {-1, -1, -1, -1, -1};
    VariableScope scopes[5] = {};
    int levels[5] = {};
};

struct Node
{
    Node() = default;
    Node(Node&&) = default;
    Node& operator=(Node&&) = default;
    // A chain of 100,000 operators is a tree that deep: it is taken apart without recursion.
    ~Node()
    {
        if (kids.empty())
            return;
        std::vector<std::unique_ptr<Node>> pending = std::move(kids);
        while (!pending.empty()) {
            std::unique_ptr<Node> n = std::move(pending.back());
            pending.pop_back();
            if (!n)
                continue;
            for (auto& kid : n->kids) {
                if (kid)
                    pending.push_back(std::move(kid));
            }
            n->kids.clear();
        }
    }

    Op op = Op::Nop;
    SourceRange range;
    int aux = 0;
    int sub = 0;
    int slot = -1;
    VariableScope scope = VariableScope::Unresolved;
    int level = 0; // Property scope: how many enclosing script objects out
    // Call: a variable that holds the handler to call (when no handler has the name), and whether the
    // call is sent to the script object that runs (`me`) before the handlers around it are tried.
    int variableSlot = -1;
    VariableScope variableScope = VariableScope::Unresolved;
    int variableLevel = 0;
    bool sentToMe = false;
    // Variable: written inside `tell <value>` without being declared: the told script object's property of
    // that name when it has one, else the variable.
    bool told = false;
    // Element or Property: worked out as a value before anything is taken of it (`item 1 of (get …)`),
    // not folded into the reference around it.
    bool askedFirst = false;
    QString name;
    Value literal;
    std::vector<QString> labels;
    std::vector<std::unique_ptr<Node>> kids;
    std::unique_ptr<ErrorVariables> errorVariables; // Try only: kept apart, every node is allocated

    Node* kid(std::size_t i) const { return i < kids.size() ? kids[i].get() : nullptr; }
};

using NodePtr = std::unique_ptr<Node>;

struct Handler
{
    QString name; // lower-cased
    QString spelling;
    std::vector<QString> parameters; // lower-cased
    // Labelled handlers: each parameter's label, "" for the direct one, a preposition (`from`, `thru`) or
    // `given` labels as written after `given`. Empty for a handler with positional parameters.
    std::vector<QString> labels;
    int listPatternSize = 0; // `on run {a, b}`: the items its one parameter is split into
    NodePtr body;
    int slotCount = 0;
    int owner = -1; // the script object it belongs to (index into Program::scripts), -1 the script itself
    SourceRange range;
};

struct Property
{
    QString name;
    NodePtr initializer;
    SourceRange range;
};

// A `script … end script` block.
struct ScriptDecl
{
    QString name; // lower-cased; empty for an anonymous one
    QString spelling;
    std::vector<QString> properties; // lower-cased, in the order of ScriptDef's initializers
    // The first this many are declared with `property`; the rest are variables of the handler around it
    // that its code uses (captured when the object is made).
    int declaredProperties = 0;
    std::vector<QString> globals; // declared at its top level: seen by its handlers and the blocks inside it
    std::vector<int> handlers; // indexes into Program::handlers
    QHash<QString, int> handlerIndex; // name → index into Program::handlers
    QHash<QString, int> propertyIndex;
    int runHandler = -1;
    int outer = -1; // the script object it is written in, -1 the script itself
    SourceRange range;
};

// A parsed and resolved script.
struct Program
{
    std::vector<ScriptDecl> scripts;
    QHash<QString, int> handlerIndex; // the script's own handlers by name
    std::vector<Property> properties; // global slots 0..n-1
    std::vector<QString> globals; // all global slots, properties first
    std::vector<QString> declaredGlobals; // `global` at the top level: seen by every handler
    std::vector<Handler> handlers;
    int runHandler = -1; // index into handlers (the explicit `on run` or the top-level statements)
    bool runTakesArguments = false;
    struct Library
    {
        QString name;
        SourceRange range;
    };
    std::vector<Library> usedLibraries;
};

} // namespace lumarel::osa::internal

#include "osa/internal/Parser.h"

#include "osa/internal/DesktopAdditions.h"
#include "osa/internal/StackLimit.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace lumarel::osa::internal {

namespace {

constexpr std::int64_t maxInteger = 536870911;

const QSet<QString>& reservedWords()
{
    static const QSet<QString> words = {QStringLiteral("end"), QStringLiteral("then"), QStringLiteral("else"),
        QStringLiteral("if"), QStringLiteral("repeat"), QStringLiteral("to"), QStringLiteral("of"),
        QStringLiteral("on"), QStringLiteral("error"), QStringLiteral("try"), QStringLiteral("tell"),
        QStringLiteral("set"), QStringLiteral("return"), QStringLiteral("by"), QStringLiteral("from"),
        QStringLiteral("with"), QStringLiteral("in"), QStringLiteral("thru"), QStringLiteral("through"),
        QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not"), QStringLiteral("is"),
        QStringLiteral("as"), QStringLiteral("div"), QStringLiteral("mod"), QStringLiteral("contains"),
        QStringLiteral("times"), QStringLiteral("while"), QStringLiteral("until"), QStringLiteral("exit"),
        QStringLiteral("property"), QStringLiteral("global"), QStringLiteral("local"), QStringLiteral("copy"),
        QStringLiteral("my"), QStringLiteral("every"), QStringLiteral("whose"), QStringLiteral("where")};
    return words;
}

// The scripting additions: commands of the language's standard library, with their labeled parameters.
// A label whose value is given by `with`/`without` alone is a flag.
// A name or label of one or more words, split once: the parser compares it at many tokens.
struct Term
{
    Term(const char* text)
        : spelling(text)
        , words(QString::fromLatin1(text).split(QLatin1Char(' ')))
    { }
    const char* spelling;
    QStringList words;
};

struct AdditionSpec
{
    Term name;
    bool direct; // takes a direct parameter
    std::vector<Term> labels;
    std::vector<Term> flags;
};

const std::vector<AdditionSpec>& additions()
{
    static const std::vector<AdditionSpec> specs = {
        {"do shell script", true, {"user name", "password"},
            {"administrator privileges", "altering line endings"}},
        {"display dialog", true,
            {"with title", "with icon", "buttons", "default button", "cancel button", "default answer",
                "giving up after"},
            {"hidden answer"}},
        {"display alert", true,
            {"message", "as", "buttons", "default button", "cancel button", "giving up after"}, {}},
        {"display notification", true, {"with title", "subtitle", "sound name"}, {}},
        {"choose from list", true,
            {"with title", "with prompt", "default items", "ok button name", "cancel button name"},
            {"multiple selections allowed", "empty selection allowed"}},
        {"current date", false, {}, {}},
        {"round", true, {"rounding"}, {}},
        {"ascii character", true, {}, {}},
        {"ascii number", true, {}, {}},
        {"system attribute", true, {"has"}, {}},
        {"time to gmt", false, {}, {}},
        {"run script", true, {"with parameters", "in"}, {}},
        {"load script", true, {}, {}},
        {"store script", true, {"in", "replacing"}, {}},
        {"info for", true, {}, {"size"}},
        {"choose file name", false, {"with prompt", "default name", "default location"}, {}},
        {"choose file", false, {"with prompt", "of type", "default location"},
            {"invisibles", "multiple selections allowed", "showing package contents"}},
        {"choose folder", false, {"with prompt", "default location"},
            {"invisibles", "multiple selections allowed", "showing package contents"}},
        {"random number", true, {"from", "to", "with seed"}, {}},
        {"read", true, {"from", "for", "to", "before", "until", "using delimiter", "using delimiters", "as"},
            {}},
        {"write", true, {"to", "starting at", "for", "as"}, {}},
        {"open for access", true, {}, {"write permission"}},
        {"close access", true, {}, {}},
        {"get eof", true, {}, {}},
        {"set eof", true, {"to"}, {}},
        // What the desktop does for scripts: sounds, speech, addresses, applications, the clipboard.
        {"beep", true, {}, {}},
        {"say", true,
            {"displaying", "using", "speaking rate", "pitch", "modulation", "volume",
                "stopping current speech", "waiting until completion", "saving to"},
            {"stopping current speech", "waiting until completion"}},
        {"system info", false, {}, {}},
        {"open location", true, {"error reporting"}, {}},
        {"choose application", false, {"with title", "with prompt", "as"}, {"multiple selections allowed"}},
        {"choose color", false, {"default color"}, {}},
        {"choose url", false, {"showing", "editable url"}, {"editable url"}},
        {"choose remote application", false, {"with title", "with prompt"}, {}},
        {"get volume settings", false, {}, {}},
        {"set volume", true, {"output volume", "input volume", "alert volume", "output muted"},
            {"output muted"}},
        // `the clipboard`: the lexer drops `the`.
        {"clipboard info", false, {"for"}, {}},
        {"clipboard", false, {"as"}, {}},
        {"set clipboard to", true, {}, {}},
        {"list disks", false, {}, {}},
        {"list folder", true, {"invisibles"}, {"invisibles"}},
        {"scripting components", false, {}, {}},
        {"localized string", true, {"from table", "in bundle"}, {}},
        {"mount volume", true, {"on server", "in appletalk zone", "as user name", "with password"}, {}},
        {"summarize", true, {"in"}, {}},
    };
    return specs;
}

// The folder actions' event handlers: names of several words, a direct parameter (the folder) and at most
// one labelled parameter.
struct EventHandlerForm
{
    Term name;
    Term label; // "" for none
};

const std::vector<EventHandlerForm>& eventHandlerForms()
{
    static const std::vector<EventHandlerForm> forms = {
        {"adding folder items to", "after receiving"},
        {"removing folder items from", "after losing"},
        {"opening folder", ""},
        {"closing folder window for", ""},
        {"moving folder window for", "from"},
    };
    return forms;
}

int ordinalIndex(const QString& w)
{
    static const std::array<const char*, 10> names
        = {"first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (w == QLatin1String(names[i]))
            return int(i) + 1;
    }
    if (w == QLatin1String("front"))
        return 1;
    return 0;
}

struct ElementWord
{
    const char* singular;
    const char* plural;
    ElementClass cls;
};

constexpr ElementWord elementWords[] = {
    {"item", "items", ElementClass::Item},
    {"character", "characters", ElementClass::Character},
    {"word", "words", ElementClass::Word},
    {"paragraph", "paragraphs", ElementClass::Paragraph},
    {"integer", "integers", ElementClass::Integer},
    {"real", "reals", ElementClass::Real},
    {"string", "strings", ElementClass::String},
    {"list", "lists", ElementClass::List},
    {"record", "records", ElementClass::Record},
};

// `item 2 of …`, `characters of …`: the language's own elements, not an application's command.
bool isLanguageElementWord(const QString& word)
{
    return std::any_of(std::begin(elementWords), std::end(elementWords), [&](const ElementWord& w) {
        return word == QLatin1String(w.singular) || word == QLatin1String(w.plural);
    });
}

const QSet<QString>& classNames()
{
    static const QSet<QString> names = {QStringLiteral("integer"), QStringLiteral("real"),
        QStringLiteral("text"), QStringLiteral("string"), QStringLiteral("list"), QStringLiteral("record"),
        QStringLiteral("boolean"), QStringLiteral("number"), QStringLiteral("class"), QStringLiteral("alias"),
        QStringLiteral("file"), QStringLiteral("script"), QStringLiteral("reference"), QStringLiteral("date"),
        QStringLiteral("constant"), QStringLiteral("handler"), QStringLiteral("application")};
    return names;
}

class Parser
{
public:
    Parser(std::vector<Token> tokens, const ParseLimits& limits, QSet<QString> elementClasses,
        QSet<QString> commandLabels, QSet<QString> commands, QSet<QString> properties)
        : m_t(std::move(tokens))
        , m_limits(limits)
        , m_elementClasses(std::move(elementClasses))
        , m_commandLabels(std::move(commandLabels))
        , m_commands(std::move(commands))
        , m_properties(std::move(properties))
    { }

    Program run();

private:
    // tokens
    const Token& cur() const { return m_t[m_p]; }
    const Token& at(std::size_t k) const { return m_t[std::min(m_p + k, m_t.size() - 1)]; }
    bool isWord(const char* w, std::size_t k = 0) const
    {
        const Token& t = at(k);
        return t.kind == TokenKind::Word && t.text == QLatin1String(w);
    }
    bool isWords(std::initializer_list<const char*> words) const
    {
        std::size_t k = 0;
        for (const char* w : words) {
            if (!isWord(w, k++))
                return false;
        }
        return true;
    }
    bool isSymbol(const char* s, std::size_t k = 0) const
    {
        const Token& t = at(k);
        if (t.kind != TokenKind::Symbol)
            return false;
        // Every symbol but ≠ ≤ ≥ is one ASCII character.
        if (s[1] == 0)
            return t.text.size() == 1 && t.text.at(0) == QLatin1Char(s[0]);
        return t.text == QString::fromUtf8(s);
    }
    bool atLineEnd() const { return cur().kind == TokenKind::Newline || cur().kind == TokenKind::End; }
    bool atLineEnd_at(std::size_t k) const
    {
        return at(k).kind == TokenKind::Newline || at(k).kind == TokenKind::End;
    }
    const Token& take() { return m_t[m_p < m_t.size() - 1 ? m_p++ : m_p]; }
    bool acceptWord(const char* w)
    {
        if (!isWord(w))
            return false;
        ++m_p;
        return true;
    }
    bool acceptWords(std::initializer_list<const char*> words)
    {
        if (!isWords(words))
            return false;
        m_p += words.size();
        return true;
    }
    bool acceptSymbol(const char* s)
    {
        if (!isSymbol(s))
            return false;
        ++m_p;
        return true;
    }
    void skipNewlines()
    {
        while (cur().kind == TokenKind::Newline)
            ++m_p;
    }
    qsizetype lastEnd() const { return m_p > 0 ? m_t[m_p - 1].range.end() : 0; }

    QString found(const Token& t) const
    {
        if (t.kind == TokenKind::Word && reservedWords().contains(t.text))
            return QStringLiteral("“%1”").arg(t.text);
        return describeToken(t);
    }
    [[noreturn]] void expected(const QString& what) const
    {
        throw ScriptException(makeError(errors::syntaxExpected,
            QStringLiteral("Expected %1 but found %2.").arg(what, found(cur())), cur().range));
    }
    void expectWord(const char* w)
    {
        if (!acceptWord(w))
            expected(QStringLiteral("“%1”").arg(QLatin1String(w)));
    }
    void expectSymbol(const char* s)
    {
        if (!acceptSymbol(s))
            expected(QStringLiteral("“%1”").arg(QString::fromUtf8(s)));
    }
    void expectLineEnd()
    {
        if (atLineEnd())
            return;
        const Token& prev = m_t[m_p > 0 ? m_p - 1 : 0];
        const Token& t = cur();
        auto isOperand = [](const Token& x) {
            return x.kind == TokenKind::Word || x.kind == TokenKind::PipedWord || x.kind == TokenKind::Integer
                || x.kind == TokenKind::Real || x.kind == TokenKind::String;
        };
        if (m_p > 0 && isOperand(prev) && isOperand(t) && !reservedWords().contains(t.text)
            && !reservedWords().contains(prev.text)) {
            const QString what = describeToken(t);
            // "An identifier", "A number": the article goes by the word's first letter.
            const bool vowel = QStringLiteral("aeiou").contains(what.left(1));
            throw ScriptException(makeError(errors::syntaxCantGoAfter,
                QStringLiteral("%1 %2 can’t go after this %3.")
                    .arg(vowel ? QStringLiteral("An") : QStringLiteral("A"), what, describeToken(prev)),
                t.range));
        }
        expected(QStringLiteral("end of line"));
    }

    struct DepthGuard
    {
        Parser& p;
        explicit DepthGuard(Parser& parser)
            : p(parser)
        {
            if (++p.m_depth > p.m_limits.maxDepth || stackExhausted(p.m_stackFloor)) {
                --p.m_depth;
                throw ScriptException(
                    makeError(errors::stackOverflow, QStringLiteral("Stack overflow."), p.cur().range));
            }
        }
        ~DepthGuard() { --p.m_depth; }
    };

    NodePtr node(Op op, qsizetype start)
    {
        auto n = std::make_unique<Node>();
        n->op = op;
        n->range = {start, std::max<qsizetype>(0, lastEnd() - start)};
        return n;
    }
    void finish(Node& n, qsizetype start) { n.range = {start, std::max<qsizetype>(0, lastEnd() - start)}; }
    // `op` over `left` and `right`, from `start` to the last token taken.
    NodePtr joined(Op op, int aux, NodePtr left, NodePtr right, qsizetype start)
    {
        auto n = std::make_unique<Node>();
        n->op = op;
        n->aux = aux;
        n->kids.push_back(std::move(left));
        n->kids.push_back(std::move(right));
        finish(*n, start);
        return n;
    }

    // top level
    void parseTopLevel(Node& body);
    void parseHandler();
    void parseProperty();
    // `script [name]` alone on its line: a script object's block.
    bool atScriptBlock() const
    {
        return isWord("script")
            && (atLineEnd_at(1)
                || ((at(1).kind == TokenKind::Word || at(1).kind == TokenKind::PipedWord)
                    && atLineEnd_at(2)));
    }
    NodePtr parseScriptBlock();
    // A script block at the top level of a script or script object: a named one is a property of it.
    void parseScriptDeclaration(Node& body);
    // The preposition labelling a handler's parameter here (`from`, `apart from`), or none.
    const QStringList* parameterLabelHere() const;
    NodePtr parseLabelledCall(qsizetype start);
    // `foo:x bar:y`: a handler call whose name is interleaved with its arguments.
    NodePtr parseInterleavedCall(qsizetype start);
    NodePtr parseCallArguments(NodePtr call);
    // `f(x) of o`: the handler of a script object.
    NodePtr objectCall(NodePtr call, NodePtr container, qsizetype start);
    // `{a, {b, c}}`, `{name:n}`: the variables a value is split into; with `targets`, anything `set` can
    // set in place of each variable.
    NodePtr parsePattern(bool targets = false);
    void parseUse();
    NodePtr parseBlock(bool inTry = false);
    void parseEnd(const char* keyword, const char* keyword2 = nullptr);

    // statements
    NodePtr parseStatement();
    NodePtr parseSetTarget();
    // `activate`, `quit`, `launch`, `reopen`, `run` with their direct parameter.
    NodePtr parseStandardCommand();
    NodePtr parseIf(qsizetype start);
    NodePtr parseRepeat(qsizetype start);
    NodePtr parseTry(qsizetype start);
    NodePtr parseError(qsizetype start);
    NodePtr parseTell(qsizetype start);
    NodePtr parseConsidering(qsizetype start, bool considering);
    NodePtr parseDeclaration(qsizetype start, int kind);

    // expressions
    NodePtr parseExpression();
    NodePtr parseOr();
    NodePtr parseAnd();
    NodePtr parseNot();
    NodePtr parseComparison();
    NodePtr parseConcat();
    NodePtr parseAdditive();
    NodePtr parseMultiplicative();
    NodePtr parsePower();
    NodePtr parseUnary();
    NodePtr parsePostfix();
    NodePtr parsePrimary(bool allowOf = true);
    NodePtr attachTo(NodePtr inner, NodePtr container, qsizetype start);
    NodePtr parseWord(bool allowOf);
    // A raw code the language has no term for: `«class isot»` a class, `«constant ****xxxx»` a constant,
    // `«property xxxx» of x` a property, `«event xxxxyyyy» x` a command no one answers.
    static bool isRawCode(const Token& t)
    {
        return t.kind == TokenKind::Word && t.text.startsWith(QChar(0x00AB));
    }
    NodePtr parseRawCode(bool allowOf);
    NodePtr parseBridgeCall(NodePtr receiver, qsizetype start);
    // The addition whose name starts at the current token, or none.
    const AdditionSpec* additionHere() const;
    const EventHandlerForm* eventHandlerHere(std::size_t k = 0) const;
    // `adding folder items to f after receiving x`: a call of that event handler.
    NodePtr parseEventHandlerCall(const EventHandlerForm& form);
    bool wordsHere(const QStringList& words, std::size_t k = 0) const;
    NodePtr parseAddition(const AdditionSpec& spec);
    NodePtr parseIndex();
    NodePtr parseContainer();
    NodePtr parseElement(ElementClass cls, const QString& className, int ordinal, bool every, bool plural,
        qsizetype start, bool allowOf);
    NodePtr parseListOrRecord();
    NodePtr parseServiceKinds();
    // Whether evaluating the expression twice does no more than once: no command or handler call.
    static bool isPure(const Node& n);
    static NodePtr copyOf(const Node& n);
    bool matchComparison(BinaryOp& op, bool& negated);
    QString parseClassName();
    bool startsExpression(std::size_t k = 0) const;
    bool isElementWord(ElementClass& cls, bool& plural, std::size_t& words) const;
    // Inside an application command's parameters, `as` before anything but a class name is the
    // command's own `as` parameter (`export mini dock 1 as "Work.json"`), not a coercion.
    bool asStartsParameter() const;
    NodePtr parseCommandParameter();
    // A command standing alone on its line: a statement whose value is the command's result.
    static NodePtr asStatement(NodePtr command);
    // A command of the told application with its direct and labelled parameters, as a statement or
    // inside an expression: `set d to make new mini dock named "X"`.
    bool startsApplicationCommand() const;
    NodePtr parseApplicationCommand();
    bool isCommandLabel(std::size_t k) const;
    bool startsCommandLabel(std::size_t k) const;
    bool startsCommandFlag(std::size_t k) const;

    std::vector<Token> m_t;
    std::size_t m_p = 0;
    ParseLimits m_limits;
    int m_depth = 0;
    const std::uintptr_t m_stackFloor = stackFloor();
    int m_tellApplication = 0;
    int m_tellValue = 0; // tell blocks of a value that may be a script object
    int m_containerDepth = 0; // inside `of …`: a `whose` belongs to the outer elements
    QSet<QString> m_elementClasses; // of the applications the script tells
    QSet<QString> m_commandLabels; // their commands' parameter labels
    QSet<QString> m_commands; // their commands' names
    QSet<QString> m_properties; // their objects' properties
    bool m_inCommandParameter = false;
    Program m_program;
    bool m_sawExplicitRun = false;
    int m_owner = -1; // the script object whose block is being read, -1 the script itself
    std::vector<Node*> m_scriptDefs; // the script blocks being read, innermost last
    QSet<QString> m_labelledHandlers; // handlers declared with labelled parameters, called without ()

public:
    void setLabelledHandlers(QSet<QString> names) { m_labelledHandlers = std::move(names); }
};

Program Parser::run()
{
    Handler implicitRun;
    implicitRun.name = QStringLiteral("run");
    implicitRun.body = std::make_unique<Node>();
    implicitRun.body->op = Op::Block;
    parseTopLevel(*implicitRun.body);
    if (!m_sawExplicitRun) {
        m_program.runHandler = int(m_program.handlers.size());
        m_program.handlers.push_back(std::move(implicitRun));
        return std::move(m_program);
    }
    // Beside an explicit run handler, the top level may only declare globals: they go to that handler,
    // where every handler sees them.
    auto& top = implicitRun.body->kids;
    const auto statement = std::find_if(
        top.begin(), top.end(), [](const NodePtr& n) { return n->op != Op::Nop || n->aux != 1; });
    if (statement != top.end()) {
        throw ScriptException(makeError(errors::handlerTwice,
            QStringLiteral("The run handler is specified more than once."), (*statement)->range));
    }
    Node* explicitBody = m_program.handlers[std::size_t(m_program.runHandler)].body.get();
    if (!top.empty() && explicitBody)
        explicitBody->kids.insert(explicitBody->kids.begin(), std::make_move_iterator(top.begin()),
            std::make_move_iterator(top.end()));
    return std::move(m_program);
}

void Parser::parseTopLevel(Node& body)
{
    for (;;) {
        skipNewlines();
        if (cur().kind == TokenKind::End)
            return;
        if (isWord("on") || isWord("to")) {
            if (isWord("on") && isWord("error", 1))
                expected(QStringLiteral("expression"));
            parseHandler();
        } else if (isWord("property") || isWord("prop")) {
            parseProperty();
        } else if (isWord("use")) {
            parseUse();
        } else if (atScriptBlock()) {
            parseScriptDeclaration(body);
        } else if (isWord("global")) {
            // Declarations, not statements: they sit beside an explicit run handler.
            const NodePtr declaration = parseStatement();
            m_program.declaredGlobals.insert(
                m_program.declaredGlobals.end(), declaration->labels.begin(), declaration->labels.end());
        } else if (isWord("end") || isWord("else")) {
            expected(QStringLiteral("end of script"));
        } else {
            body.kids.push_back(parseStatement());
        }
        expectLineEnd();
    }
}

void Parser::parseHandler()
{
    const qsizetype start = cur().range.location;
    take();
    auto isName = [this](std::size_t k = 0) {
        return at(k).kind == TokenKind::Word || at(k).kind == TokenKind::PipedWord;
    };
    if (!isName())
        expected(QStringLiteral("identifier"));
    Handler h;
    h.owner = m_owner;
    h.spelling = cur().kind == TokenKind::Word ? cur().spelling : cur().text;
    h.name = cur().text.toLower();
    // Parameters written as patterns (`{a, b}`) are split by a `set` before the body.
    std::vector<std::pair<QString, NodePtr>> patterns;
    auto addParameter = [&](const QString& param, const QString& label, bool labelled) {
        if (std::find(h.parameters.begin(), h.parameters.end(), param) != h.parameters.end()) {
            throw ScriptException(
                makeError(-2750, QStringLiteral("The %1 parameter is specified more than once.").arg(param),
                    m_t[m_p - 1].range));
        }
        h.parameters.push_back(param);
        if (labelled)
            h.labels.push_back(label);
    };
    auto parameterName = [&]() -> QString {
        if (isSymbol("{")) {
            const QString hidden = QStringLiteral(" pattern %1").arg(patterns.size());
            patterns.emplace_back(hidden, parsePattern());
            return hidden;
        }
        if (!isName())
            expected(QStringLiteral("identifier"));
        return take().text.toLower();
    };
    const EventHandlerForm* event = eventHandlerHere();
    if (event) {
        // `on adding folder items to f after receiving x`
        h.name = h.spelling = QString::fromLatin1(event->name.spelling);
        m_p += std::size_t(event->name.words.size());
        addParameter(parameterName(), QString(), true);
        if (event->label.spelling[0] != '\0') {
            if (!wordsHere(event->label.words))
                expected(QStringLiteral("“%1”").arg(QLatin1String(event->label.spelling)));
            m_p += std::size_t(event->label.words.size());
            addParameter(parameterName(), QString::fromLatin1(event->label.spelling), true);
        }
    } else if (isSymbol(":", 1)) {
        // `on foo:x bar:y`: the name is the parts with their colons.
        h.name.clear();
        h.spelling.clear();
        while (isName() && isSymbol(":", 1)) {
            const Token& part = take();
            h.spelling += (part.kind == TokenKind::Word ? part.spelling : part.text) + QLatin1Char(':');
            take();
            addParameter(parameterName(), QString(), false);
        }
        h.name = h.spelling.toLower();
    } else {
        take();
        if (acceptSymbol("(")) {
            if (!acceptSymbol(")")) {
                for (;;) {
                    addParameter(parameterName(), QString(), false);
                    if (acceptSymbol(")"))
                        break;
                    expectSymbol(",");
                }
            }
        } else if (!atLineEnd()) {
            // Labelled parameters: `on f of x from a thru b given name:n, age:g`; `on run argv`.
            if (acceptWord("of") || acceptWord("in") || isSymbol("{")
                || (isName() && !parameterLabelHere() && !isWord("given")))
                addParameter(parameterName(), QString(), true);
            for (;;) {
                if (const QStringList* label = parameterLabelHere()) {
                    m_p += std::size_t(label->size());
                    const QString name = label->join(QLatin1Char(' '));
                    addParameter(parameterName(),
                        name == QLatin1String("through") ? QStringLiteral("thru") : name, true);
                } else if (acceptWord("given")) {
                    do {
                        if (!isName() || !isSymbol(":", 1))
                            expected(QStringLiteral("identifier"));
                        const QString label = take().text.toLower();
                        take();
                        addParameter(parameterName(), label, true);
                    } while (acceptSymbol(","));
                } else {
                    break;
                }
            }
        }
    }
    if (!atLineEnd())
        expectLineEnd();
    if (h.name == QLatin1String("run") && patterns.size() == 1 && patterns.front().second->op == Op::ListLit)
        h.listPatternSize = int(patterns.front().second->kids.size());
    h.body = parseBlock();
    for (auto it = patterns.rbegin(); it != patterns.rend(); ++it) {
        auto set = std::make_unique<Node>();
        set->op = Op::Set;
        set->range = it->second->range;
        auto value = std::make_unique<Node>();
        value->op = Op::Variable;
        value->name = it->first;
        value->range = set->range;
        set->kids.push_back(std::move(it->second));
        set->kids.push_back(std::move(value));
        h.body->kids.insert(h.body->kids.begin(), std::move(set));
    }
    if (!isWord("end"))
        expected(QStringLiteral("“end”"));
    take();
    if (!atLineEnd()) {
        const Token& t = cur();
        QString closing;
        // `end foo:bar:` closes an interleaved handler.
        while (h.name.endsWith(QLatin1Char(':'))
            && (cur().kind == TokenKind::Word || cur().kind == TokenKind::PipedWord) && isSymbol(":", 1)) {
            closing += take().text.toLower() + QLatin1Char(':');
            take();
        }
        if (!closing.isEmpty() && closing == h.name)
            ;
        else if (event && wordsHere(event->name.words))
            m_p += std::size_t(event->name.words.size());
        else if (closing.isEmpty() && (t.kind == TokenKind::Word || t.kind == TokenKind::PipedWord)
            && t.text.toLower() == h.name)
            take();
        else
            expected(QStringLiteral("“end %1”").arg(h.spelling));
    }
    h.range = {start, lastEnd() - start};
    for (const Handler& other : m_program.handlers) {
        if (other.name == h.name && other.owner == h.owner) {
            throw ScriptException(makeError(errors::handlerTwice,
                QStringLiteral("The %1 handler is specified more than once.").arg(h.spelling), h.range));
        }
    }
    const int index = int(m_program.handlers.size());
    if (m_owner >= 0) {
        ScriptDecl& decl = m_program.scripts[std::size_t(m_owner)];
        decl.handlers.push_back(index);
        if (h.name == QLatin1String("run"))
            decl.runHandler = index;
    } else if (h.name == QLatin1String("run")) {
        m_sawExplicitRun = true;
        m_program.runHandler = index;
        m_program.runTakesArguments = !h.parameters.empty();
    }
    m_program.handlers.push_back(std::move(h));
}

const QStringList* Parser::parameterLabelHere() const
{
    static const std::vector<QStringList> labels = [] {
        std::vector<QStringList> all;
        for (const char* label : {"apart from", "aside from", "instead of", "out of", "about", "above",
                 "against", "around", "at", "below", "beneath", "beside", "between", "by", "for", "from",
                 "into", "on", "onto", "over", "since", "thru", "through", "under", "to"})
            all.push_back(QString::fromLatin1(label).split(QLatin1Char(' ')));
        return all;
    }();
    for (const QStringList& label : labels) {
        if (wordsHere(label)
            && (at(std::size_t(label.size())).kind == TokenKind::Word
                || at(std::size_t(label.size())).kind == TokenKind::PipedWord
                || startsExpression(std::size_t(label.size())) || isSymbol("(", std::size_t(label.size()))
                || isSymbol("{", std::size_t(label.size()))))
            return &label;
    }
    return nullptr;
}

NodePtr Parser::parsePattern(bool targets)
{
    const qsizetype start = cur().range.location;
    if (!isSymbol("{")) {
        if (targets)
            return parseSetTarget();
        if (cur().kind != TokenKind::Word && cur().kind != TokenKind::PipedWord)
            expected(QStringLiteral("identifier"));
        auto n = node(Op::Variable, start);
        n->name = take().text.toLower();
        finish(*n, start);
        return n;
    }
    take();
    auto n = std::make_unique<Node>();
    n->op = Op::ListLit;
    if (!acceptSymbol("}")) {
        const bool record
            = (cur().kind == TokenKind::Word || cur().kind == TokenKind::PipedWord) && isSymbol(":", 1);
        if (record)
            n->op = Op::RecordLit;
        for (;;) {
            if (record) {
                if ((cur().kind != TokenKind::Word && cur().kind != TokenKind::PipedWord)
                    || !isSymbol(":", 1))
                    expected(QStringLiteral("identifier"));
                n->labels.push_back(take().text);
                take();
            }
            n->kids.push_back(parsePattern(targets));
            if (acceptSymbol("}"))
                break;
            expectSymbol(",");
        }
    }
    finish(*n, start);
    return n;
}

NodePtr Parser::parseScriptBlock()
{
    DepthGuard guard(*this);
    const qsizetype start = cur().range.location;
    take(); // script
    ScriptDecl decl;
    decl.outer = m_owner;
    if (!atLineEnd()) {
        decl.spelling = cur().kind == TokenKind::Word ? cur().spelling : cur().text;
        decl.name = take().text.toLower();
    }
    const int index = int(m_program.scripts.size());
    m_program.scripts.push_back(decl);
    auto def = std::make_unique<Node>();
    def->op = Op::ScriptDef;
    def->aux = index;
    def->name = decl.name;
    def->kids.push_back(nullptr); // the parent
    Handler implicitRun;
    implicitRun.name = QStringLiteral("run");
    implicitRun.spelling = QStringLiteral("run");
    implicitRun.owner = index;
    implicitRun.body = std::make_unique<Node>();
    implicitRun.body->op = Op::Block;
    const int outer = std::exchange(m_owner, index);
    m_scriptDefs.push_back(def.get());
    for (;;) {
        skipNewlines();
        if (cur().kind == TokenKind::End || isWord("end"))
            break;
        if (isWord("on") || isWord("to")) {
            if (isWord("on") && isWord("error", 1))
                expected(QStringLiteral("expression"));
            parseHandler();
        } else if (isWord("property") || isWord("prop")) {
            parseProperty();
        } else if (atScriptBlock()) {
            parseScriptDeclaration(*implicitRun.body);
        } else if (isWord("global")) {
            const NodePtr declaration = parseStatement();
            std::vector<QString>& globals = m_program.scripts[std::size_t(index)].globals;
            globals.insert(globals.end(), declaration->labels.begin(), declaration->labels.end());
        } else if (isWord("else")) {
            expected(QStringLiteral("“end”"));
        } else {
            implicitRun.body->kids.push_back(parseStatement());
        }
        expectLineEnd();
    }
    parseEnd("script");
    m_scriptDefs.pop_back();
    m_owner = outer;
    ScriptDecl& made = m_program.scripts[std::size_t(index)];
    if (made.runHandler < 0 && !implicitRun.body->kids.empty()) {
        made.runHandler = int(m_program.handlers.size());
        made.handlers.push_back(made.runHandler);
        implicitRun.range = {start, lastEnd() - start};
        m_program.handlers.push_back(std::move(implicitRun));
    } else if (!implicitRun.body->kids.empty()) {
        throw ScriptException(
            makeError(errors::handlerTwice, QStringLiteral("The run handler is specified more than once."),
                implicitRun.body->kids.front()->range));
    }
    made.range = {start, lastEnd() - start};
    finish(*def, start);
    return def;
}

void Parser::parseScriptDeclaration(Node& body)
{
    const qsizetype start = cur().range.location;
    NodePtr def = parseScriptBlock();
    if (def->name.isEmpty()) {
        body.kids.push_back(std::move(def));
        return;
    }
    // Made once with the script or script object around it, as its properties are.
    const QString name = std::exchange(def->name, QString());
    const SourceRange range {start, lastEnd() - start};
    if (m_owner < 0) {
        for (const Property& other : m_program.properties) {
            if (other.name == name) {
                throw ScriptException(makeError(
                    -2751, QStringLiteral("The %1 property is specified more than once.").arg(name), range));
            }
        }
        m_program.properties.push_back({name, std::move(def), range});
        return;
    }
    ScriptDecl& decl = m_program.scripts[std::size_t(m_owner)];
    if (std::find(decl.properties.begin(), decl.properties.end(), name) != decl.properties.end()) {
        throw ScriptException(makeError(
            -2751, QStringLiteral("The %1 property is specified more than once.").arg(name), range));
    }
    decl.properties.push_back(name);
    m_scriptDefs.back()->kids.push_back(std::move(def));
}

void Parser::parseProperty()
{
    const qsizetype start = cur().range.location;
    take();
    if (cur().kind != TokenKind::Word && cur().kind != TokenKind::PipedWord)
        expected(QStringLiteral("identifier"));
    Property p;
    p.name = take().text.toLower();
    if (!acceptSymbol(":"))
        expected(QStringLiteral("“:”"));
    p.initializer = parseExpression();
    p.range = {start, lastEnd() - start};
    if (m_owner >= 0) {
        Node& def = *m_scriptDefs.back();
        ScriptDecl& decl = m_program.scripts[std::size_t(m_owner)];
        const bool twice = p.name == QLatin1String("parent")
            ? def.kids[0] != nullptr
            : std::find(decl.properties.begin(), decl.properties.end(), p.name) != decl.properties.end();
        if (twice) {
            throw ScriptException(makeError(
                -2751, QStringLiteral("The %1 property is specified more than once.").arg(p.name), p.range));
        }
        if (p.name == QLatin1String("parent")) {
            def.kids[0] = std::move(p.initializer);
        } else {
            decl.properties.push_back(p.name);
            def.kids.push_back(std::move(p.initializer));
        }
        return;
    }
    for (const Property& other : m_program.properties) {
        if (other.name == p.name) {
            throw ScriptException(makeError(
                -2751, QStringLiteral("The %1 property is specified more than once.").arg(p.name), p.range));
        }
    }
    m_program.properties.push_back(std::move(p));
}

void Parser::parseUse()
{
    const qsizetype start = cur().range.location;
    take();
    // `use name : script "X"` binds a property; `use script "X"` imports its terms.
    if ((cur().kind == TokenKind::Word || cur().kind == TokenKind::PipedWord) && isSymbol(":", 1))
        m_p += 2;
    if (acceptWords({"scripting", "additions"})) {
        return;
    }
    if (acceptWord("framework")) {
        if (cur().kind != TokenKind::String)
            expected(QStringLiteral("“\"”"));
        take();
        return;
    }
    if (acceptWord("applescript")) {
        if (acceptWord("version"))
            parsePrimary();
        return;
    }
    if (acceptWord("script") || acceptWord("application")) {
        const Token& nameToken = cur();
        if (nameToken.kind != TokenKind::String)
            expected(QStringLiteral("“\"”"));
        take();
        const QString name = nameToken.text;
        if (acceptWord("version"))
            parsePrimary();
        m_program.usedLibraries.push_back({name, {start, lastEnd() - start}});
        return;
    }
    expected(QStringLiteral("“script”, “framework” or “scripting additions”"));
}

NodePtr Parser::parseBlock(bool inTry)
{
    DepthGuard guard(*this);
    auto block = std::make_unique<Node>();
    block->op = Op::Block;
    const qsizetype start = cur().range.location;
    for (;;) {
        skipNewlines();
        if (cur().kind == TokenKind::End)
            break;
        if (isWord("end") || isWord("else") || (inTry && isWord("on") && isWord("error", 1)))
            break;
        if (isWord("on") || isWord("to") || isWord("property")) {
            if (isWord("to"))
                expected(QStringLiteral("expression"));
            expected(QStringLiteral("“end”"));
        }
        block->kids.push_back(parseStatement());
        expectLineEnd();
    }
    block->range = {start, std::max<qsizetype>(0, lastEnd() - start)};
    return block;
}

void Parser::parseEnd(const char* keyword, const char* keyword2)
{
    if (!isWord("end"))
        expected(QStringLiteral("“end”"));
    take();
    if (atLineEnd())
        return;
    if (acceptWord(keyword))
        return;
    if (keyword2 && acceptWord(keyword2))
        return;
    expected(QStringLiteral("“end %1”").arg(QLatin1String(keyword)));
}

NodePtr Parser::parseStatement()
{
    DepthGuard guard(*this);
    const qsizetype start = cur().range.location;
    // `set eof f to 0`, `get eof f`, `set volume 3`, `get volume settings` are commands, not assignments;
    // `set volume to x` and `set volume of x to y` set a variable or a property.
    const bool eofCommand = (isWord("set") || isWord("get")) && additionHere()
        && !isWords({"set", "volume", "to"}) && !isWords({"set", "volume", "of"});
    if (!eofCommand && acceptWord("set")) {
        if (isWord("end") || isWord("beginning")) {
            const bool beginning = isWord("beginning");
            take();
            if (!acceptWord("of"))
                expected(QStringLiteral("“of”"));
            auto n = std::make_unique<Node>();
            n->op = Op::SetEnd;
            n->aux = beginning ? 1 : 0;
            n->kids.push_back(parseContainer());
            expectWord("to");
            n->kids.push_back(parseExpression());
            finish(*n, start);
            return n;
        }
        auto target = parseSetTarget();
        expectWord("to");
        auto value = parseExpression();
        auto n = std::make_unique<Node>();
        n->op = Op::Set;
        n->kids.push_back(std::move(target));
        n->kids.push_back(std::move(value));
        finish(*n, start);
        return n;
    }
    if (acceptWord("copy")) {
        auto value = parseExpression();
        expectWord("to");
        auto n = std::make_unique<Node>();
        if (isWord("end") || isWord("beginning")) {
            n->op = Op::SetEnd;
            n->aux = isWord("beginning") ? 1 : 0;
            take();
            expectWord("of");
            n->kids.push_back(parseContainer());
            n->kids.push_back(std::move(value));
            n->sub = 1; // copy
        } else {
            n->op = Op::Copy;
            n->kids.push_back(std::move(value));
            n->kids.push_back(parseSetTarget());
        }
        finish(*n, start);
        return n;
    }
    if (acceptWord("return")) {
        auto n = std::make_unique<Node>();
        n->op = Op::Return;
        if (!atLineEnd() && !isWord("else"))
            n->kids.push_back(parseExpression());
        finish(*n, start);
        return n;
    }
    if (acceptWord("if"))
        return parseIf(start);
    if (acceptWord("repeat"))
        return parseRepeat(start);
    if (acceptWord("exit")) {
        acceptWord("repeat");
        return node(Op::ExitRepeat, start);
    }
    if (acceptWord("try"))
        return parseTry(start);
    if (acceptWord("error"))
        return parseError(start);
    if (acceptWord("tell"))
        return parseTell(start);
    if (acceptWords({"using", "terms", "from"})) {
        auto target = parseExpression();
        auto n = std::make_unique<Node>();
        n->op = Op::Tell;
        n->sub = 1; // terms only: the body does not send to the target
        n->kids.push_back(std::move(target));
        expectLineEnd();
        n->kids.push_back(parseBlock());
        if (!isWord("end"))
            expected(QStringLiteral("“end”"));
        take();
        acceptWords({"using", "terms", "from"});
        finish(*n, start);
        return n;
    }
    if (acceptWord("considering"))
        return parseConsidering(start, true);
    if (acceptWord("ignoring"))
        return parseConsidering(start, false);
    if (isWords({"with", "timeout"})) {
        m_p += 2;
        acceptWord("of");
        auto seconds = parseExpression();
        if (!acceptWord("seconds") && !acceptWord("second"))
            expected(QStringLiteral("“seconds”"));
        expectLineEnd();
        auto n = std::make_unique<Node>();
        n->op = Op::Timeout;
        n->kids.push_back(std::move(seconds));
        n->kids.push_back(parseBlock());
        parseEnd("timeout");
        finish(*n, start);
        return n;
    }
    if (acceptWord("delay")) {
        auto n = std::make_unique<Node>();
        n->op = Op::Delay;
        if (!atLineEnd())
            n->kids.push_back(parseExpression());
        finish(*n, start);
        return n;
    }
    if (acceptWord("log")) {
        auto n = std::make_unique<Node>();
        n->op = Op::Log;
        n->kids.push_back(parseExpression());
        finish(*n, start);
        return n;
    }
    if (atScriptBlock())
        return parseScriptBlock();
    // `foo:1 bar:2` alone is a call of an interleaved handler.
    if ((cur().kind == TokenKind::Word || cur().kind == TokenKind::PipedWord) && isSymbol(":", 1)
        && !reservedWords().contains(cur().text)) {
        auto n = std::make_unique<Node>();
        n->op = Op::ExprStatement;
        n->kids.push_back(parseInterleavedCall(start));
        finish(*n, start);
        return n;
    }
    if (acceptWord("global"))
        return parseDeclaration(start, 1);
    if (acceptWord("local"))
        return parseDeclaration(start, 2);
    if (!eofCommand && acceptWord("get")) {
        auto n = std::make_unique<Node>();
        n->op = Op::ExprStatement;
        n->kids.push_back(parseExpression());
        finish(*n, start);
        return n;
    }
    // The commands every application understands.
    if (m_tellApplication > 0
        && (isWord("activate") || isWord("quit") || isWord("launch") || isWord("reopen") || isWord("run"))
        && (atLineEnd_at(1) || startsExpression(1)))
        return asStatement(parseStandardCommand());
    // The terminal's `do script "…"`: two words, one command.
    if (m_tellApplication > 0 && isWords({"do", "script"}) && startsExpression(2)) {
        auto n = std::make_unique<Node>();
        n->op = Op::Command;
        n->name = QStringLiteral("do script");
        m_p += 2;
        n->kids.push_back(parseExpression());
        finish(*n, start);
        return asStatement(std::move(n));
    }
    // Inside an application's tell block, `word expression` is a command with a direct parameter.
    if (startsApplicationCommand())
        return asStatement(parseApplicationCommand());
    auto n = std::make_unique<Node>();
    n->op = Op::ExprStatement;
    n->kids.push_back(parseExpression());
    finish(*n, start);
    return n;
}

NodePtr Parser::asStatement(NodePtr command)
{
    auto s = std::make_unique<Node>();
    s->op = Op::ExprStatement;
    s->range = command->range;
    s->kids.push_back(std::move(command));
    return s;
}

bool Parser::isCommandLabel(std::size_t k) const
{
    return k < m_t.size() - m_p && m_t[m_p + k].kind == TokenKind::Word
        && m_commandLabels.contains(m_t[m_p + k].text);
}

bool Parser::startsCommandLabel(std::size_t k) const
{
    return isCommandLabel(k) && (startsExpression(k + 1) || isSymbol("(", k + 1));
}

bool Parser::startsCommandFlag(std::size_t k) const
{
    // `with label and label`, `without label`: Boolean parameters, written as flags.
    return (isWord("with", k) || isWord("without", k)) && isCommandLabel(k + 1);
}

bool Parser::startsApplicationCommand() const
{
    // A term of several words, or a command of the told application, is no handler's name:
    // `duplicate dock item (x) to …` and `delete (x)` are those commands.
    const bool termWithGroup
        = isSymbol("(", 1) && (cur().text.contains(QLatin1Char(' ')) || m_commands.contains(cur().text));
    return m_tellApplication > 0 && cur().kind == TokenKind::Word && !reservedWords().contains(cur().text)
        && !classNames().contains(cur().text) && !m_elementClasses.contains(cur().text)
        && !(isLanguageElementWord(cur().text) && !m_commands.contains(cur().text))
        && !m_commandLabels.contains(cur().text)
        && (startsExpression(1) || startsCommandLabel(1) || startsCommandFlag(1) || termWithGroup)
        && !additionHere();
}

NodePtr Parser::parseApplicationCommand()
{
    // Labelled parameters follow: `add url "…" to mini dock 1`, `make new mini dock named "x"`.
    const qsizetype start = cur().range.location;
    auto n = std::make_unique<Node>();
    n->op = Op::Command;
    n->name = take().text;
    if (!startsCommandLabel(0) && !startsCommandFlag(0))
        n->kids.push_back(parseCommandParameter());
    for (;;) {
        if (startsCommandLabel(0)) {
            n->labels.push_back(take().text);
            n->kids.push_back(parseCommandParameter());
        } else if (startsCommandFlag(0)) {
            const bool on = take().text == QLatin1String("with");
            do {
                auto flag = node(Op::Literal, cur().range.location);
                n->labels.push_back(take().text);
                flag->literal = Value::boolean(on);
                n->kids.push_back(std::move(flag));
            } while (isWord("and") && isCommandLabel(1) && (take(), true));
        } else {
            break;
        }
    }
    finish(*n, start);
    return n;
}

NodePtr Parser::parseCommandParameter()
{
    const bool outer = m_inCommandParameter;
    m_inCommandParameter = true;
    NodePtr value = parseExpression();
    m_inCommandParameter = outer;
    return value;
}

bool Parser::asStartsParameter() const
{
    if (!m_inCommandParameter || !isWord("as") || !m_commandLabels.contains(QStringLiteral("as")))
        return false;
    // `as ("a" & "b")`: the parameter, computed.
    if (isSymbol("(", 1))
        return true;
    if (!startsExpression(1))
        return false;
    const Token& next = m_t[m_p + 1];
    if (next.kind != TokenKind::Word)
        return true;
    return !classNames().contains(next.text) && next.text != QLatin1String("unicode")
        && next.text != QLatin1String("posix");
}

NodePtr Parser::parseStandardCommand()
{
    const qsizetype start = cur().range.location;
    auto n = std::make_unique<Node>();
    n->op = Op::Command;
    n->name = take().text;
    if (!atLineEnd())
        n->kids.push_back(parseExpression());
    // `run shortcut "x" with input y`: the one labelled parameter these commands take.
    if (n->name == QLatin1String("run") && n->kids.size() == 1 && isWords({"with", "input"})) {
        m_p += 2;
        n->labels = {QStringLiteral("with input")};
        n->kids.push_back(parseExpression());
    }
    finish(*n, start);
    return n;
}

NodePtr Parser::parseSetTarget()
{
    if (isSymbol("{"))
        return parsePattern(true);
    auto target = parsePostfix();
    // `set p of every x whose test to v`: the test picks the elements, whose property is set.
    if (target->op == Op::Whose && target->kids.size() == 2 && target->kids[0]
        && target->kids[0]->op == Op::Property && !target->kids[0]->kids.empty()
        && target->kids[0]->kids[0]) {
        NodePtr property = std::move(target->kids[0]);
        target->kids[0] = std::move(property->kids[0]);
        property->kids[0] = std::move(target);
        return property;
    }
    switch (target->op) {
    case Op::Variable:
    case Op::Term:
    case Op::Element:
    case Op::Property:
    case Op::TextItemDelimiters:
    case Op::ProgressProperty:
        return target;
    default:
        break;
    }
    throw ScriptException(
        makeError(-10006, QStringLiteral("Can’t set that. Access not allowed."), target->range));
}

NodePtr Parser::parseIf(qsizetype start)
{
    auto n = std::make_unique<Node>();
    n->op = Op::If;
    n->kids.push_back(parseExpression());
    acceptWord("then");
    if (!atLineEnd()) {
        // one-line form
        auto block = std::make_unique<Node>();
        block->op = Op::Block;
        block->kids.push_back(parseStatement());
        block->range = block->kids.back()->range;
        n->kids.push_back(std::move(block));
        finish(*n, start);
        return n;
    }
    n->kids.push_back(parseBlock());
    for (;;) {
        if (isWords({"else", "if"})) {
            m_p += 2;
            n->kids.push_back(parseExpression());
            acceptWord("then");
            expectLineEnd();
            n->kids.push_back(parseBlock());
            continue;
        }
        if (acceptWord("else")) {
            expectLineEnd();
            n->kids.push_back(parseBlock());
            n->aux = 1;
        }
        break;
    }
    parseEnd("if");
    finish(*n, start);
    return n;
}

NodePtr Parser::parseRepeat(qsizetype start)
{
    auto n = std::make_unique<Node>();
    if (atLineEnd()) {
        n->op = Op::RepeatForever;
    } else if (acceptWord("while") || (isWord("until") && take().kind == TokenKind::Word)) {
        n->op = Op::RepeatWhile;
        n->aux = m_t[m_p - 1].text == QLatin1String("until") ? 1 : 0;
        n->kids.push_back(parseExpression());
    } else if (acceptWord("with")) {
        if (cur().kind != TokenKind::Word && cur().kind != TokenKind::PipedWord)
            expected(QStringLiteral("identifier"));
        n->name = take().text.toLower();
        if (acceptWord("from")) {
            n->op = Op::RepeatFrom;
            n->kids.push_back(parseExpression());
            expectWord("to");
            n->kids.push_back(parseExpression());
            if (acceptWord("by"))
                n->kids.push_back(parseExpression());
            else
                n->kids.push_back(nullptr);
        } else if (acceptWord("in")) {
            n->op = Op::RepeatIn;
            n->kids.push_back(parseExpression());
        } else {
            expected(QStringLiteral("“from” or “in”"));
        }
    } else {
        n->op = Op::RepeatTimes;
        n->kids.push_back(parseExpression());
        acceptWord("times");
    }
    expectLineEnd();
    n->kids.push_back(parseBlock());
    parseEnd("repeat");
    finish(*n, start);
    return n;
}

NodePtr Parser::parseTry(qsizetype start)
{
    auto n = std::make_unique<Node>();
    n->op = Op::Try;
    n->errorVariables = std::make_unique<ErrorVariables>();
    expectLineEnd();
    n->kids.push_back(parseBlock(true));
    if (isWord("on") && isWord("error", 1)) {
        m_p += 2;
        auto varName = [&](int index) {
            // `on error number -128`: a literal names no variable; the handler takes every error.
            if (cur().kind == TokenKind::Integer || cur().kind == TokenKind::String
                || (isSymbol("-") && at(1).kind == TokenKind::Integer)) {
                m_p += isSymbol("-") ? 2 : 1;
                return;
            }
            if (cur().kind != TokenKind::Word && cur().kind != TokenKind::PipedWord)
                expected(QStringLiteral("identifier"));
            n->errorVariables->names[index] = take().text.toLower();
        };
        if ((cur().kind == TokenKind::Word && !isWord("number") && !isWord("from") && !isWord("to")
                && !isWord("partial"))
            || cur().kind == TokenKind::PipedWord)
            varName(0);
        for (;;) {
            if (acceptWord("number"))
                varName(1);
            else if (acceptWord("from"))
                varName(2);
            else if (acceptWord("to"))
                varName(3);
            else if (acceptWords({"partial", "result"}))
                varName(4);
            else
                break;
        }
        expectLineEnd();
        n->kids.push_back(parseBlock());
    } else {
        n->kids.push_back(nullptr);
    }
    parseEnd("try", "error");
    finish(*n, start);
    return n;
}

NodePtr Parser::parseError(qsizetype start)
{
    auto n = std::make_unique<Node>();
    n->op = Op::Error;
    n->kids.resize(5);
    if (!atLineEnd() && !isWord("number") && !isWord("from") && !isWord("partial") && !isWord("to"))
        n->kids[0] = parseExpression();
    for (;;) {
        if (acceptWord("number"))
            n->kids[1] = parseExpression();
        else if (acceptWord("from"))
            n->kids[2] = parseExpression();
        else if (acceptWords({"partial", "result"}))
            n->kids[3] = parseExpression();
        else if (acceptWord("to")) {
            const qsizetype classStart = cur().range.location;
            auto cls = std::make_unique<Node>();
            cls->op = Op::Literal;
            cls->literal = Value::classNamed(parseClassName());
            finish(*cls, classStart);
            n->kids[4] = std::move(cls);
        } else
            break;
    }
    finish(*n, start);
    return n;
}

NodePtr Parser::parseTell(qsizetype start)
{
    auto n = std::make_unique<Node>();
    n->op = Op::Tell;
    n->kids.push_back(parseExpression());
    const bool application = n->kids[0]->op == Op::Application;
    int& tells = application ? m_tellApplication : m_tellValue;
    ++tells;
    if (acceptWord("to")) {
        auto block = std::make_unique<Node>();
        block->op = Op::Block;
        block->kids.push_back(parseStatement());
        block->range = block->kids.back()->range;
        n->kids.push_back(std::move(block));
    } else {
        expectLineEnd();
        n->kids.push_back(parseBlock());
        parseEnd("tell");
    }
    --tells;
    finish(*n, start);
    return n;
}

NodePtr Parser::parseConsidering(qsizetype start, bool considering)
{
    auto n = std::make_unique<Node>();
    n->op = Op::Considering;
    bool mode = considering;
    for (;;) {
        int attribute = 0;
        if (acceptWord("case"))
            attribute = TextAttribute::Case;
        else if (acceptWords({"white", "space"}))
            attribute = TextAttribute::WhiteSpace;
        else if (acceptWord("diacriticals"))
            attribute = TextAttribute::Diacriticals;
        else if (acceptWord("hyphens"))
            attribute = TextAttribute::Hyphens;
        else if (acceptWord("punctuation"))
            attribute = TextAttribute::Punctuation;
        else if (acceptWords({"numeric", "strings"}))
            attribute = TextAttribute::NumericStrings;
        // Accepted for the scripts that name them; they change no comparison here.
        else if (!acceptWord("expansion") && !acceptWords({"application", "responses"}))
            expected(QStringLiteral("attribute"));
        if (mode) {
            n->aux |= attribute;
            n->sub &= ~attribute;
        } else {
            n->sub |= attribute;
            n->aux &= ~attribute;
        }
        if (acceptSymbol(",") || acceptWord("and"))
            continue;
        if (acceptWord("but")) {
            if (acceptWord("ignoring"))
                mode = false;
            else if (acceptWord("considering"))
                mode = true;
            else
                expected(QStringLiteral("“considering” or “ignoring”"));
            continue;
        }
        break;
    }
    expectLineEnd();
    n->kids.push_back(parseBlock());
    parseEnd(considering ? "considering" : "ignoring");
    finish(*n, start);
    return n;
}

NodePtr Parser::parseDeclaration(qsizetype start, int kind)
{
    auto n = std::make_unique<Node>();
    n->op = Op::Nop;
    n->aux = kind;
    for (;;) {
        if (cur().kind != TokenKind::Word && cur().kind != TokenKind::PipedWord)
            expected(QStringLiteral("identifier"));
        n->labels.push_back(take().text.toLower());
        if (!acceptSymbol(","))
            break;
    }
    finish(*n, start);
    return n;
}

// expressions

bool Parser::startsExpression(std::size_t k) const
{
    const Token& t = at(k);
    switch (t.kind) {
    case TokenKind::Integer:
    case TokenKind::Real:
    case TokenKind::String:
    case TokenKind::PipedWord:
        return true;
    case TokenKind::Word:
        return !reservedWords().contains(t.text) || t.text == QLatin1String("my")
            || t.text == QLatin1String("every") || t.text == QLatin1String("not");
    case TokenKind::Symbol:
        return t.text == QLatin1String("{") || t.text == QLatin1String("-");
    default:
        return false;
    }
}

NodePtr Parser::parseExpression()
{
    DepthGuard guard(*this);
    // A parenthesised container may filter again: `(dock items whose …) of mini dock 1`.
    const int containerDepth = std::exchange(m_containerDepth, 0);
    auto expression = parseOr();
    m_containerDepth = containerDepth;
    return expression;
}

NodePtr Parser::parseOr()
{
    const qsizetype start = cur().range.location;
    auto left = parseAnd();
    while (acceptWord("or")) {
        left = joined(Op::Or, 0, std::move(left), parseAnd(), start);
    }
    return left;
}

NodePtr Parser::parseAnd()
{
    const qsizetype start = cur().range.location;
    auto left = parseNot();
    while (acceptWord("and")) {
        left = joined(Op::And, 0, std::move(left), parseNot(), start);
    }
    return left;
}

NodePtr Parser::parseNot()
{
    const qsizetype start = cur().range.location;
    if (acceptWord("not")) {
        DepthGuard guard(*this);
        auto n = std::make_unique<Node>();
        n->op = Op::Unary;
        n->aux = int(UnaryOp::Not);
        n->kids.push_back(parseNot());
        finish(*n, start);
        return n;
    }
    return parseComparison();
}

bool Parser::matchComparison(BinaryOp& op, bool& negated)
{
    negated = false;
    if (cur().kind == TokenKind::Symbol) {
        const QString& s = cur().text;
        if (s.size() != 1)
            return false;
        const struct
        {
            char16_t symbol;
            BinaryOp op;
        } symbols[] = {{u'=', BinaryOp::Equal}, {u'≠', BinaryOp::NotEqual}, {u'<', BinaryOp::Less},
            {u'≤', BinaryOp::LessEqual}, {u'>', BinaryOp::Greater}, {u'≥', BinaryOp::GreaterEqual}};
        for (const auto& entry : symbols) {
            if (s.at(0) == QChar(entry.symbol)) {
                op = entry.op;
                ++m_p;
                return true;
            }
        }
        return false;
    }
    if (cur().kind != TokenKind::Word)
        return false;
    struct Phrase
    {
        std::initializer_list<const char*> words;
        BinaryOp op;
        bool negated = false;
    };
    static const Phrase phrases[] = {
        {{"does", "not", "start", "with"}, BinaryOp::StartsWith, true},
        {{"does", "not", "begin", "with"}, BinaryOp::StartsWith, true},
        {{"does", "not", "end", "with"}, BinaryOp::EndsWith, true},
        {{"doesn't", "start", "with"}, BinaryOp::StartsWith, true},
        {{"doesn't", "begin", "with"}, BinaryOp::StartsWith, true},
        {{"doesn't", "end", "with"}, BinaryOp::EndsWith, true},
        {{"is", "not", "greater", "than", "or", "equal", "to"}, BinaryOp::Less},
        {{"is", "not", "less", "than", "or", "equal", "to"}, BinaryOp::Greater},
        {{"is", "greater", "than", "or", "equal", "to"}, BinaryOp::GreaterEqual},
        {{"is", "less", "than", "or", "equal", "to"}, BinaryOp::LessEqual},
        {{"greater", "than", "or", "equal", "to"}, BinaryOp::GreaterEqual},
        {{"less", "than", "or", "equal", "to"}, BinaryOp::LessEqual},
        {{"is", "not", "equal", "to"}, BinaryOp::NotEqual},
        {{"isn't", "equal", "to"}, BinaryOp::NotEqual},
        {{"is", "not", "greater", "than"}, BinaryOp::LessEqual},
        {{"is", "not", "less", "than"}, BinaryOp::GreaterEqual},
        {{"is", "not", "contained", "by"}, BinaryOp::IsNotIn},
        {{"does", "not", "come", "before"}, BinaryOp::GreaterEqual},
        {{"does", "not", "come", "after"}, BinaryOp::LessEqual},
        {{"is", "greater", "than"}, BinaryOp::Greater},
        {{"is", "less", "than"}, BinaryOp::Less},
        {{"is", "equal", "to"}, BinaryOp::Equal},
        {{"is", "contained", "by"}, BinaryOp::IsIn},
        {{"does", "not", "equal"}, BinaryOp::NotEqual},
        {{"does", "not", "contain"}, BinaryOp::NotContains},
        {{"doesn't", "come", "before"}, BinaryOp::GreaterEqual},
        {{"doesn't", "come", "after"}, BinaryOp::LessEqual},
        {{"is", "not", "in"}, BinaryOp::IsNotIn},
        {{"greater", "than"}, BinaryOp::Greater},
        {{"less", "than"}, BinaryOp::Less},
        {{"equal", "to"}, BinaryOp::Equal},
        {{"is", "not"}, BinaryOp::NotEqual},
        {{"is", "in"}, BinaryOp::IsIn},
        {{"isn't", "in"}, BinaryOp::IsNotIn},
        {{"doesn't", "equal"}, BinaryOp::NotEqual},
        {{"doesn't", "contain"}, BinaryOp::NotContains},
        {{"comes", "before"}, BinaryOp::Less},
        {{"comes", "after"}, BinaryOp::Greater},
        {{"starts", "with"}, BinaryOp::StartsWith},
        {{"start", "with"}, BinaryOp::StartsWith},
        {{"begins", "with"}, BinaryOp::StartsWith},
        {{"begin", "with"}, BinaryOp::StartsWith},
        {{"ends", "with"}, BinaryOp::EndsWith},
        {{"end", "with"}, BinaryOp::EndsWith},
        {{"isn't"}, BinaryOp::NotEqual},
        {{"is"}, BinaryOp::Equal},
        {{"equals"}, BinaryOp::Equal},
        {{"contains"}, BinaryOp::Contains},
    };
    for (const Phrase& phrase : phrases) {
        if (isWords(phrase.words)) {
            m_p += phrase.words.size();
            op = phrase.op;
            negated = phrase.negated;
            return true;
        }
    }
    return false;
}

NodePtr Parser::parseComparison()
{
    const qsizetype start = cur().range.location;
    auto left = parseConcat();
    BinaryOp op;
    bool negated = false;
    while (matchComparison(op, negated)) {
        auto n = joined(Op::Binary, int(op), std::move(left), parseConcat(), start);
        if (negated) {
            auto negation = std::make_unique<Node>();
            negation->op = Op::Unary;
            negation->aux = int(UnaryOp::Not);
            negation->kids.push_back(std::move(n));
            finish(*negation, start);
            n = std::move(negation);
        }
        left = std::move(n);
    }
    return left;
}

QString Parser::parseClassName()
{
    if (acceptWords({"unicode", "text"}))
        return QStringLiteral("text");
    if (acceptWords({"posix", "file"}))
        return QStringLiteral("file");
    if (acceptWords({"posix", "path"}))
        return QStringLiteral("posix path");
    if (cur().kind == TokenKind::Word || cur().kind == TokenKind::PipedWord) {
        // A raw code keeps its case: `«class TEXT»` is not `«class text»`.
        QString name = isRawCode(cur()) ? take().text : take().text.toLower();
        if (name == QLatin1String("string"))
            name = QStringLiteral("text");
        return name;
    }
    expected(QStringLiteral("class name"));
}

NodePtr Parser::parseConcat()
{
    const qsizetype start = cur().range.location;
    auto left = parseAdditive();
    for (;;) {
        if (acceptSymbol("&")) {
            left = joined(Op::Binary, int(BinaryOp::Concat), std::move(left), parseAdditive(), start);
        } else if (!asStartsParameter() && acceptWord("as")) {
            auto n = std::make_unique<Node>();
            n->op = Op::Coerce;
            n->name = parseClassName();
            n->kids.push_back(std::move(left));
            finish(*n, start);
            left = std::move(n);
        } else {
            return left;
        }
    }
}

NodePtr Parser::parseAdditive()
{
    const qsizetype start = cur().range.location;
    auto left = parseMultiplicative();
    for (;;) {
        BinaryOp op;
        if (isSymbol("+"))
            op = BinaryOp::Add;
        else if (isSymbol("-"))
            op = BinaryOp::Subtract;
        else
            return left;
        take();
        left = joined(Op::Binary, int(op), std::move(left), parseMultiplicative(), start);
    }
}

NodePtr Parser::parseMultiplicative()
{
    const qsizetype start = cur().range.location;
    auto left = parsePower();
    for (;;) {
        BinaryOp op;
        if (isSymbol("*"))
            op = BinaryOp::Multiply;
        else if (isSymbol("/"))
            op = BinaryOp::Divide;
        else if (isWord("div"))
            op = BinaryOp::Div;
        else if (isWord("mod"))
            op = BinaryOp::Mod;
        else
            return left;
        take();
        left = joined(Op::Binary, int(op), std::move(left), parsePower(), start);
    }
}

NodePtr Parser::parsePower()
{
    const qsizetype start = cur().range.location;
    auto left = parseUnary();
    if (acceptSymbol("^")) {
        DepthGuard guard(*this);
        return joined(Op::Binary, int(BinaryOp::Power), std::move(left), parsePower(), start);
    }
    return left;
}

NodePtr Parser::parseUnary()
{
    const qsizetype start = cur().range.location;
    if (isSymbol("-") || isSymbol("+")) {
        DepthGuard guard(*this);
        const bool negate = isSymbol("-");
        take();
        auto operand = parseUnary();
        // A negative number literal stays a literal.
        if (negate && operand->op == Op::Literal && operand->literal.isNumber()) {
            if (operand->literal.kind() == ValueClass::Integer)
                operand->literal = Value::integer(-operand->literal.integerValue());
            else
                operand->literal = Value::real(-operand->literal.realValue());
            finish(*operand, start);
            return operand;
        }
        auto n = std::make_unique<Node>();
        n->op = Op::Unary;
        n->aux = int(negate ? UnaryOp::Negate : UnaryOp::Plus);
        n->kids.push_back(std::move(operand));
        finish(*n, start);
        return n;
    }
    return parsePostfix();
}

NodePtr Parser::parsePostfix()
{
    DepthGuard guard(*this);
    const qsizetype start = cur().range.location;
    auto left = parsePrimary();
    while (cur().kind == TokenKind::Possessive) {
        take();
        // Bridged methods: x's name(), x's part:value part:value…
        const bool word = cur().kind == TokenKind::Word || cur().kind == TokenKind::PipedWord;
        if (word && left->op != Op::Me && (isSymbol(":", 1) || isSymbol("(", 1))) {
            left = parseBridgeCall(std::move(left), start);
            continue;
        }
        // x's property, x's item 2
        auto inner = parsePrimary(false);
        left = attachTo(std::move(inner), std::move(left), start);
    }
    // `every dock item of mini dock 1 whose …` filters the dock items, not the Mini-Dock.
    if (m_containerDepth == 0 && (isWord("whose") || isWord("where"))) {
        take();
        return joined(Op::Whose, 0, std::move(left), parseExpression(), start);
    }
    return left;
}

NodePtr Parser::parseCallArguments(NodePtr call)
{
    take(); // (
    skipNewlines();
    if (!acceptSymbol(")")) {
        for (;;) {
            call->kids.push_back(parseExpression());
            skipNewlines();
            if (acceptSymbol(")"))
                break;
            expectSymbol(",");
        }
    }
    return call;
}

NodePtr Parser::objectCall(NodePtr call, NodePtr container, qsizetype start)
{
    call->op = Op::ObjectCall;
    call->kids.insert(call->kids.begin(), std::move(container));
    finish(*call, start);
    return call;
}

NodePtr Parser::parseInterleavedCall(qsizetype start)
{
    auto n = std::make_unique<Node>();
    n->op = Op::Call;
    n->sub = m_tellApplication > 0 ? 1 : 0;
    while ((cur().kind == TokenKind::Word || cur().kind == TokenKind::PipedWord) && isSymbol(":", 1)) {
        n->name += take().text.toLower() + QLatin1Char(':');
        take();
        n->kids.push_back(parseExpression());
    }
    finish(*n, start);
    return n;
}

NodePtr Parser::parseLabelledCall(qsizetype start)
{
    auto n = std::make_unique<Node>();
    n->op = Op::Call;
    n->name = take().text;
    n->sub = m_tellApplication > 0 ? 1 : 0;
    auto add = [&](const QString& label, NodePtr value) {
        n->labels.push_back(label);
        n->kids.push_back(std::move(value));
    };
    const bool flagsNext = (isWord("with") || isWord("without"))
        && (at(1).kind == TokenKind::Word || at(1).kind == TokenKind::PipedWord);
    if (acceptWord("of") || acceptWord("in")
        || (!atLineEnd() && (startsExpression() || isSymbol("(")) && !parameterLabelHere() && !isWord("given")
            && !flagsNext))
        add(QString(), parseExpression());
    for (;;) {
        if (const QStringList* label = parameterLabelHere()) {
            m_p += std::size_t(label->size());
            QString name = label->join(QLatin1Char(' '));
            if (name == QLatin1String("through"))
                name = QStringLiteral("thru");
            add(name, parseExpression());
        } else if (acceptWord("given")) {
            do {
                if ((cur().kind != TokenKind::Word && cur().kind != TokenKind::PipedWord)
                    || !isSymbol(":", 1))
                    expected(QStringLiteral("identifier"));
                const QString label = take().text.toLower();
                take();
                add(label, parseExpression());
                // A comma goes on only to another `label:`; otherwise it belongs to a list around the call.
            } while (isSymbol(",") && (at(1).kind == TokenKind::Word || at(1).kind == TokenKind::PipedWord)
                && isSymbol(":", 2) && (take(), true));
        } else if ((isWord("with") || isWord("without"))
            && (at(1).kind == TokenKind::Word || at(1).kind == TokenKind::PipedWord)) {
            // `with a and b`, `without c`: Boolean `given` parameters.
            const bool on = take().text == QLatin1String("with");
            do {
                auto flag = node(Op::Literal, cur().range.location);
                flag->literal = Value::boolean(on);
                add(take().text.toLower(), std::move(flag));
            } while (
                (isWord("and") || (isSymbol(",") && isWord("and", 2)) || (isSymbol(",") && isSymbol(",", 2)))
                && (at(1).kind == TokenKind::Word || at(1).kind == TokenKind::PipedWord) && (take(), true));
        } else {
            break;
        }
    }
    finish(*n, start);
    return n;
}

NodePtr Parser::parseBridgeCall(NodePtr receiver, qsizetype start)
{
    auto n = std::make_unique<Node>();
    n->op = Op::BridgeCall;
    n->kids.push_back(std::move(receiver));
    auto spelled = [](const Token& t) { return t.kind == TokenKind::Word ? t.spelling : t.text; };
    if (isSymbol("(", 1)) {
        n->name = spelled(take());
        take();
        skipNewlines();
        if (!acceptSymbol(")")) {
            for (;;) {
                n->kids.push_back(parseExpression());
                skipNewlines();
                if (acceptSymbol(")"))
                    break;
                expectSymbol(",");
            }
        }
    } else {
        // The selector is the parts with their colons: writeToFile:atomically:encoding:error:
        while ((cur().kind == TokenKind::Word || cur().kind == TokenKind::PipedWord) && isSymbol(":", 1)) {
            n->name += spelled(take()) + QLatin1Char(':');
            take();
            n->kids.push_back(parseExpression());
        }
    }
    finish(*n, start);
    return n;
}

NodePtr Parser::attachTo(NodePtr inner, NodePtr container, qsizetype start)
{
    if (container->op == Op::Literal && container->literal.kind() == ValueClass::Constant
        && container->literal.string() == QLatin1String("AppleScript")
        && (inner->op == Op::TextItemDelimiters || inner->op == Op::ProgressProperty)) {
        finish(*inner, start);
        return inner;
    }
    if (container->op == Op::Me && (inner->op == Op::Variable || inner->op == Op::Call)) {
        inner->aux = 1; // my x, me's f()
        finish(*inner, start);
        return inner;
    }
    if (inner->op == Op::Call)
        return objectCall(std::move(inner), std::move(container), start);
    if ((inner->op == Op::Element || inner->op == Op::Property) && !inner->kids[0]) {
        inner->kids[0] = std::move(container);
        finish(*inner, start);
        return inner;
    }
    if (inner->op == Op::Variable || inner->op == Op::Term) {
        auto n = std::make_unique<Node>();
        n->op = Op::Property;
        n->name = inner->name;
        n->kids.push_back(std::move(container));
        finish(*n, start);
        return n;
    }
    if (inner->op == Op::Literal && inner->literal.kind() == ValueClass::Class) {
        auto n = std::make_unique<Node>();
        n->op = Op::Property;
        n->name = inner->literal.string();
        n->kids.push_back(std::move(container));
        finish(*n, start);
        return n;
    }
    if (inner->op == Op::Count && !inner->kids[0]) {
        inner->kids[0] = std::move(container);
        finish(*inner, start);
        return inner;
    }
    throw ScriptException(makeError(errors::syntaxExpected,
        QStringLiteral("Expected property or element but found expression."), inner->range));
}

NodePtr Parser::parseContainer()
{
    DepthGuard guard(*this);
    ++m_containerDepth;
    auto container = parsePostfix();
    --m_containerDepth;
    return container;
}

NodePtr Parser::parseIndex()
{
    DepthGuard guard(*this);
    const qsizetype start = cur().range.location;
    if (isSymbol("-")) {
        take();
        auto operand = parseIndex();
        if (operand->op == Op::Literal && operand->literal.kind() == ValueClass::Integer) {
            operand->literal = Value::integer(-operand->literal.integerValue());
            finish(*operand, start);
            return operand;
        }
        auto n = std::make_unique<Node>();
        n->op = Op::Unary;
        n->aux = int(UnaryOp::Negate);
        n->kids.push_back(std::move(operand));
        finish(*n, start);
        return n;
    }
    return parsePrimary(false);
}

bool Parser::isElementWord(ElementClass& cls, bool& plural, std::size_t& words) const
{
    if (isWords({"text", "items"}) || isWords({"text", "item"})) {
        cls = ElementClass::TextItem;
        plural = isWord("items", 1);
        words = 2;
        return true;
    }
    if (cur().kind != TokenKind::Word)
        return false;
    for (const ElementWord& w : elementWords) {
        if (cur().text == QLatin1String(w.singular) || cur().text == QLatin1String(w.plural)) {
            cls = w.cls;
            plural = cur().text == QLatin1String(w.plural);
            words = 1;
            return true;
        }
    }
    return false;
}

NodePtr Parser::parseElement(ElementClass cls, const QString& className, int ordinal, bool every, bool plural,
    qsizetype start, bool allowOf)
{
    auto n = std::make_unique<Node>();
    n->op = Op::Element;
    n->aux = int(cls);
    n->name = className;
    n->kids.push_back(nullptr);
    auto literalIndex = [&](std::int64_t index) {
        auto key = std::make_unique<Node>();
        key->op = Op::Literal;
        key->literal = Value::integer(index);
        return key;
    };
    if (every) {
        n->sub = int(ElementForm::Every);
    } else if (ordinal != 0) {
        if (ordinal == 1000) {
            n->sub = int(ElementForm::Middle);
        } else if (ordinal == 1001) {
            n->sub = int(ElementForm::Some);
        } else {
            n->sub = int(ElementForm::Index);
            n->kids.push_back(literalIndex(ordinal));
        }
    } else if (cls == ElementClass::Text && !plural) {
        // `text i thru j`; `text i` alone is the character there, as text.
        n->kids.push_back(parseIndex());
        if (acceptWord("thru") || acceptWord("through")) {
            n->sub = int(ElementForm::Range);
            n->kids.push_back(parseIndex());
        } else {
            n->aux = int(ElementClass::Character);
            n->sub = int(ElementForm::Index);
        }
    } else if (plural
        && (isWord("of") || isWord("in") || atLineEnd() || (!startsExpression() && !isSymbol("(")))) {
        n->sub = int(ElementForm::Every);
    } else {
        auto key = parseIndex();
        if (acceptWord("thru") || acceptWord("through")) {
            n->sub = int(ElementForm::Range);
            n->kids.push_back(std::move(key));
            n->kids.push_back(parseIndex());
        } else {
            n->sub = key->op == Op::Literal && key->literal.kind() == ValueClass::Text
                ? int(ElementForm::Name)
                : int(ElementForm::Index);
            n->kids.push_back(std::move(key));
        }
    }
    if (allowOf && (isWord("of") || isWord("in"))
        && !(isWord("in") && n->sub == int(ElementForm::Index) && false)) {
        take();
        n->kids[0] = parseContainer();
    }
    finish(*n, start);
    return n;
}

NodePtr Parser::parseServiceKinds()
{
    // `choose URL showing Web servers`, or a list of them; anything else is a value, checked when it runs.
    auto kind = [&]() -> NodePtr {
        static const struct
        {
            const char* first;
            const char* second;
            const char* spelled;
        } kinds[] = {{"web", "servers", "Web servers"}, {"ftp", "servers", "FTP Servers"},
            {"telnet", "hosts", "Telnet hosts"}, {"file", "servers", "File servers"},
            {"news", "servers", "News servers"}, {"directory", "services", "Directory services"},
            {"media", "servers", "Media servers"}, {"remote", "applications", "Remote applications"}};
        for (const auto& k : kinds) {
            if (!isWord(k.first) || !isWord(k.second, 1))
                continue;
            const qsizetype at = cur().range.location;
            m_p += 2;
            auto constant = node(Op::Literal, at);
            constant->literal = Value::constant(QLatin1String(k.spelled));
            return constant;
        }
        return parseExpression();
    };
    if (!isSymbol("{"))
        return kind();
    const qsizetype start = cur().range.location;
    take(); // {
    auto n = std::make_unique<Node>();
    n->op = Op::ListLit;
    skipNewlines();
    while (!acceptSymbol("}")) {
        if (!n->kids.empty()) {
            expectSymbol(",");
            skipNewlines();
        }
        n->kids.push_back(kind());
        skipNewlines();
    }
    finish(*n, start);
    return n;
}

NodePtr Parser::parseListOrRecord()
{
    const qsizetype start = cur().range.location;
    take(); // {
    auto n = std::make_unique<Node>();
    n->op = Op::ListLit;
    skipNewlines();
    if (acceptSymbol("}")) {
        finish(*n, start);
        return n;
    }
    const bool record
        = (cur().kind == TokenKind::Word || cur().kind == TokenKind::PipedWord) && isSymbol(":", 1);
    if (record)
        n->op = Op::RecordLit;
    for (;;) {
        skipNewlines();
        if (record) {
            if ((cur().kind != TokenKind::Word && cur().kind != TokenKind::PipedWord) || !isSymbol(":", 1))
                expected(QStringLiteral("identifier"));
            const Token& label = take();
            const QString text = label.kind == TokenKind::Word ? label.spelling : label.text;
            const qsizetype labelStart = label.range.location;
            take(); // :
            n->kids.push_back(parseExpression());
            for (const QString& other : n->labels) {
                if (other.compare(text, Qt::CaseInsensitive) == 0) {
                    throw ScriptException(makeError(-2751,
                        QStringLiteral("The %1 property is specified more than once.").arg(text),
                        {labelStart, lastEnd() - labelStart}));
                }
            }
            n->labels.push_back(text);
        } else {
            n->kids.push_back(parseExpression());
        }
        skipNewlines();
        if (acceptSymbol("}"))
            break;
        if (!acceptSymbol(","))
            expected(QStringLiteral("“,” or “}”"));
    }
    finish(*n, start);
    return n;
}

NodePtr Parser::parsePrimary(bool allowOf)
{
    DepthGuard guard(*this);
    const qsizetype start = cur().range.location;
    const Token& t = cur();
    switch (t.kind) {
    case TokenKind::Integer: {
        take();
        auto n = node(Op::Literal, start);
        if (t.number > double(maxInteger) || t.text.size() > 10)
            n->literal = Value::real(t.number);
        else
            n->literal = Value::integer(std::int64_t(t.number));
        return n;
    }
    case TokenKind::Real: {
        take();
        auto n = node(Op::Literal, start);
        n->literal = Value::real(t.number);
        return n;
    }
    case TokenKind::String: {
        take();
        auto n = node(Op::Literal, start);
        n->literal = Value::text(t.text);
        return n;
    }
    case TokenKind::Symbol:
        if (t.text == QLatin1String("(")) {
            take();
            skipNewlines();
            auto inner = parseExpression();
            skipNewlines();
            expectSymbol(")");
            // An application's property in parentheses is asked for on its own; what follows works on
            // the answer.
            if (m_tellApplication > 0 && inner->op == Op::Property)
                inner->askedFirst = true;
            // The parentheses belong to the expression's range for error reports.
            inner->range = {start, lastEnd() - start};
            return inner;
        }
        if (t.text == QLatin1String("{")) {
            auto list = parseListOrRecord();
            // `{name, target} of x`: each property of x, in a list.
            if (allowOf && list->op == Op::ListLit && !list->kids.empty() && isWord("of")
                && std::all_of(list->kids.begin(), list->kids.end(), [](const NodePtr& kid) {
                       return kid->op == Op::Variable || kid->op == Op::Term
                           || ((kid->op == Op::Property || kid->op == Op::Element) && !kid->kids[0]);
                   })) {
                take();
                NodePtr container = parseContainer();
                if (!isPure(*container)) {
                    // A command's result is worked out once and each property taken of it.
                    auto n = std::make_unique<Node>();
                    n->op = Op::PropertiesOf;
                    n->kids.push_back(std::move(container));
                    for (NodePtr& kid : list->kids) {
                        if (kid->op == Op::Variable || kid->op == Op::Term) {
                            auto property = std::make_unique<Node>();
                            property->op = Op::Property;
                            property->name = kid->name;
                            property->range = kid->range;
                            property->kids.push_back(nullptr);
                            kid = std::move(property);
                        }
                        n->kids.push_back(std::move(kid));
                    }
                    finish(*n, start);
                    return n;
                }
                for (NodePtr& kid : list->kids) {
                    const qsizetype at = kid->range.location;
                    kid = attachTo(std::move(kid), copyOf(*container), at);
                }
                finish(*list, start);
            }
            return list;
        }
        if (t.text == QLatin1String("-") || t.text == QLatin1String("+"))
            return parseUnary();
        expected(QStringLiteral("expression"));
    case TokenKind::PipedWord: {
        take();
        auto n = node(Op::Variable, start);
        n->name = t.text.toLower();
        if (allowOf && acceptWord("of")) {
            n->op = Op::Property;
            n->name = t.text;
            n->kids.push_back(parseContainer());
            finish(*n, start);
        }
        if (n->op == Op::Variable && isSymbol("(")) {
            n->op = Op::Call;
            n = parseCallArguments(std::move(n));
            if (allowOf && (isWord("of") || isWord("in"))) {
                take();
                return objectCall(std::move(n), parseContainer(), start);
            }
            finish(*n, start);
        }
        return n;
    }
    case TokenKind::Word:
        return parseWord(allowOf);
    default:
        expected(QStringLiteral("expression"));
    }
}

bool Parser::isPure(const Node& n)
{
    if (n.op == Op::Command || n.op == Op::Call || n.op == Op::BridgeCall)
        return false;
    return std::all_of(n.kids.begin(), n.kids.end(), [](const NodePtr& kid) { return !kid || isPure(*kid); });
}

NodePtr Parser::copyOf(const Node& n)
{
    auto copy = std::make_unique<Node>();
    copy->op = n.op;
    copy->range = n.range;
    copy->aux = n.aux;
    copy->sub = n.sub;
    copy->slot = n.slot;
    copy->scope = n.scope;
    copy->level = n.level;
    copy->variableSlot = n.variableSlot;
    copy->variableScope = n.variableScope;
    copy->variableLevel = n.variableLevel;
    copy->sentToMe = n.sentToMe;
    copy->told = n.told;
    copy->askedFirst = n.askedFirst;
    copy->name = n.name;
    copy->literal = n.literal;
    copy->labels = n.labels;
    for (const NodePtr& kid : n.kids)
        copy->kids.push_back(kid ? copyOf(*kid) : nullptr);
    if (n.errorVariables)
        copy->errorVariables = std::make_unique<ErrorVariables>(*n.errorVariables);
    return copy;
}

bool Parser::wordsHere(const QStringList& words, std::size_t k) const
{
    for (const QString& w : words) {
        const Token& t = at(k++);
        if (t.kind != TokenKind::Word || t.text != w)
            return false;
    }
    return true;
}

const EventHandlerForm* Parser::eventHandlerHere(std::size_t k) const
{
    if (at(k).kind != TokenKind::Word)
        return nullptr;
    for (const EventHandlerForm& form : eventHandlerForms()) {
        if (wordsHere(form.name.words, k))
            return &form;
    }
    return nullptr;
}

NodePtr Parser::parseEventHandlerCall(const EventHandlerForm& form)
{
    const qsizetype start = cur().range.location;
    m_p += std::size_t(form.name.words.size());
    auto n = node(Op::Call, start);
    n->name = QString::fromLatin1(form.name.spelling);
    n->labels.push_back(QString());
    n->kids.push_back(parseExpression());
    if (form.label.spelling[0] != '\0') {
        if (!wordsHere(form.label.words))
            expected(QStringLiteral("“%1”").arg(QLatin1String(form.label.spelling)));
        m_p += std::size_t(form.label.words.size());
        n->labels.push_back(QString::fromLatin1(form.label.spelling));
        n->kids.push_back(parseExpression());
    }
    finish(*n, start);
    return n;
}

const AdditionSpec* Parser::additionHere() const
{
    if (cur().kind != TokenKind::Word)
        return nullptr;
    for (const AdditionSpec& spec : additions()) {
        if (wordsHere(spec.name.words))
            return &spec;
    }
    return nullptr;
}

NodePtr Parser::parseAddition(const AdditionSpec& spec)
{
    const qsizetype start = cur().range.location;
    auto n = std::make_unique<Node>();
    n->op = Op::Addition;
    n->name = QString::fromLatin1(spec.name.spelling);
    m_p += std::size_t(spec.name.words.size());
    auto labelHere = [&](const std::vector<Term>& labels) -> const Term* {
        const Term* best = nullptr;
        for (const Term& label : labels) {
            if ((!best || label.words.size() > best->words.size()) && wordsHere(label.words))
                best = &label;
        }
        return best;
    };
    // `mount volume "x" on server "s" as user name "u"`: what reads as a coercion to `user` is the value
    // followed by the `as user name` parameter, which `add` puts after it.
    NodePtr userName;
    auto parseValue = [&]() -> NodePtr {
        NodePtr value = parseExpression();
        if (n->name == QLatin1String("mount volume") && value->op == Op::Coerce
            && value->name == QLatin1String("user") && acceptWord("name")) {
            userName = parseExpression();
            return std::move(value->kids[0]);
        }
        return value;
    };
    auto add = [&](const QString& label, NodePtr value) {
        n->labels.push_back(label);
        n->kids.push_back(std::move(value));
        if (userName) {
            n->labels.push_back(QStringLiteral("as user name"));
            n->kids.push_back(std::move(userName));
        }
    };
    // `return` is the return character here, not the statement: `ASCII number return`.
    if (spec.direct && !atLineEnd() && !labelHere(spec.labels) && !isWord("with") && !isWord("without")
        && (startsExpression() || isSymbol("(") || isWord("return"))) {
        NodePtr direct = parseValue();
        // `read f as text`, `display alert "x" as critical`: the coercion is the command's `as` parameter.
        const bool read = n->name == QLatin1String("read");
        const bool alert = n->name == QLatin1String("display alert");
        if ((read || alert) && direct->op == Op::Coerce && direct->name != QLatin1String("alias")
            && direct->name != QLatin1String("file")) {
            add(QString(), std::move(direct->kids[0]));
            auto cls = node(Op::Literal, direct->range.location);
            cls->literal = read ? Value::classNamed(direct->name) : Value::constant(direct->name);
            add(QStringLiteral("as"), std::move(cls));
        } else {
            add(QString(), std::move(direct));
        }
    }
    for (;;) {
        if (const Term* label = labelHere(spec.labels)) {
            const qsizetype labelStart = cur().range.location;
            m_p += std::size_t(label->words.size());
            // Icons and alert kinds are plain words: `with icon caution`, `as critical`.
            const QString name = QString::fromLatin1(label->spelling);
            if (name == QLatin1String("rounding")) {
                static const std::initializer_list<const char*> directions[] = {{"up"}, {"down"},
                    {"toward", "zero"}, {"to", "nearest"}, {"as", "taught", "in", "school"}};
                const auto* direction = std::find_if(std::begin(directions), std::end(directions),
                    [&](const auto& words) { return isWords(words); });
                if (direction == std::end(directions))
                    expected(
                        QStringLiteral("“up”, “down”, “toward zero”, “to nearest” or “as taught in school”"));
                QStringList words;
                for (const char* word : *direction)
                    words.append(QLatin1String(word));
                m_p += direction->size();
                auto constant = node(Op::Literal, labelStart);
                constant->literal = Value::constant(words.join(QLatin1Char(' ')));
                add(name, std::move(constant));
                continue;
            }
            if (name == QLatin1String("showing")) {
                add(name, parseServiceKinds());
                continue;
            }
            if ((((name == QLatin1String("with icon") || name == QLatin1String("as"))
                     && !reservedWords().contains(cur().text))
                    || isWord("eof")
                    || (name == QLatin1String("replacing")
                        && (isWord("yes") || isWord("no") || isWord("ask"))))
                && cur().kind == TokenKind::Word) {
                auto constant = node(Op::Literal, labelStart);
                constant->literal = Value::constant(take().text);
                add(name, std::move(constant));
            } else {
                NodePtr value = parseValue();
                // `… with prompt "x" as alias`: the coercion is the command's `as` parameter.
                const bool takesAs = n->name == QLatin1String("display alert")
                    || n->name == QLatin1String("choose application");
                if (takesAs && value->op == Op::Coerce) {
                    auto kind = node(Op::Literal, value->range.location);
                    kind->literal = Value::constant(value->name);
                    add(name, std::move(value->kids[0]));
                    add(QStringLiteral("as"), std::move(kind));
                } else {
                    add(name, std::move(value));
                }
            }
            continue;
        }
        if ((isWord("with") || isWord("without")) && !spec.flags.empty()) {
            const bool on = take().text == QLatin1String("with");
            bool any = false;
            for (;;) {
                const Term* flag = labelHere(spec.flags);
                if (!flag)
                    break;
                const qsizetype flagStart = cur().range.location;
                m_p += std::size_t(flag->words.size());
                auto value = node(Op::Literal, flagStart);
                value->literal = Value::boolean(on);
                add(QString::fromLatin1(flag->spelling), std::move(value));
                any = true;
                if (!acceptWord("and") && !acceptSymbol(","))
                    break;
            }
            if (!any)
                expected(QStringLiteral("a parameter of “%1”").arg(n->name));
            continue;
        }
        break;
    }
    finish(*n, start);
    return n;
}

NodePtr Parser::parseRawCode(bool allowOf)
{
    const qsizetype start = cur().range.location;
    const QString raw = take().text;
    const QString kind = raw.mid(1, raw.indexOf(QLatin1Char(' ')) - 1);
    if (kind == QLatin1String("event")) {
        auto n = node(Op::Call, start);
        n->name = raw;
        if (!atLineEnd() && (startsExpression() || isSymbol("(")))
            n->kids.push_back(parseExpression());
        finish(*n, start);
        return n;
    }
    if ((kind == QLatin1String("class") || kind == QLatin1String("property")) && allowOf
        && acceptWord("of")) {
        auto n = std::make_unique<Node>();
        n->op = Op::Property;
        n->name = raw;
        n->kids.push_back(parseContainer());
        finish(*n, start);
        return n;
    }
    auto n = node(Op::Literal, start);
    n->literal = kind == QLatin1String("class") || kind == QLatin1String("type") ? Value::classNamed(raw)
                                                                                 : Value::constant(raw);
    return n;
}

NodePtr Parser::parseWord(bool allowOf)
{
    const qsizetype start = cur().range.location;
    const Token& t = cur();
    const QString w = t.text;
    auto literal = [&](Value v, std::size_t words) {
        m_p += words;
        auto n = node(Op::Literal, start);
        n->literal = std::move(v);
        return n;
    };
    if (isRawCode(t))
        return parseRawCode(allowOf);
    // `a reference to item 1 of L` (also `a ref to`).
    if (isWords({"a", "reference", "to"}) || isWords({"a", "ref", "to"})) {
        m_p += 3;
        auto n = std::make_unique<Node>();
        n->op = Op::ReferenceTo;
        n->kids.push_back(parsePostfix());
        finish(*n, start);
        return n;
    }
    if (const AdditionSpec* addition = additionHere())
        return parseAddition(*addition);
    // A command of the told application inside an expression: `set d to make new mini dock named "X"`,
    // `name of (add url "…" to mini dock 1)`, `{exists mini dock "X", 1}`.
    if ((m_commands.contains(w) || w == QLatin1String("exists")) && startsApplicationCommand())
        return parseApplicationCommand();
    // `character id 65`, `string id {72, 105}`: text from code points.
    if ((isWords({"character", "id"}) || isWords({"string", "id"}))
        && (startsExpression(2) || isSymbol("(", 2)) && !isWord("of", 2)) {
        auto n = std::make_unique<Node>();
        n->op = Op::Addition;
        n->name = w + QStringLiteral(" id");
        m_p += 2;
        n->labels.push_back(QString());
        n->kids.push_back(parsePostfix());
        finish(*n, start);
        return n;
    }
    // `date "…"` reads a date from its text, as `"…" as date` does.
    if (w == QLatin1String("date")
        && (at(1).kind == TokenKind::String || at(1).kind == TokenKind::PipedWord || isSymbol("(", 1)
            || (at(1).kind == TokenKind::Word && startsExpression(1) && !isWord("of", 1)
                && !isWord("string", 1)))) {
        take();
        auto n = std::make_unique<Node>();
        n->op = Op::Coerce;
        n->name = QStringLiteral("date");
        n->kids.push_back(parsePostfix());
        finish(*n, start);
        return n;
    }
    // The months and weekdays are constants; the lengths of time are seconds unless they name a
    // date's property (`hours of d`).
    static const QSet<QString> calendarWords
        = {QStringLiteral("january"), QStringLiteral("february"), QStringLiteral("march"),
            QStringLiteral("april"), QStringLiteral("may"), QStringLiteral("june"), QStringLiteral("july"),
            QStringLiteral("august"), QStringLiteral("september"), QStringLiteral("october"),
            QStringLiteral("november"), QStringLiteral("december"), QStringLiteral("monday"),
            QStringLiteral("tuesday"), QStringLiteral("wednesday"), QStringLiteral("thursday"),
            QStringLiteral("friday"), QStringLiteral("saturday"), QStringLiteral("sunday")};
    if (t.kind == TokenKind::Word && calendarWords.contains(w)) {
        QString name = w;
        name[0] = name[0].toUpper();
        return literal(Value::constant(name), 1);
    }
    if (allowOf && t.kind == TokenKind::Word && !isWord("of", 1)) {
        static const std::pair<const char*, int> lengths[]
            = {{"minutes", 60}, {"hours", 3600}, {"days", 86400}, {"weeks", 604800}};
        for (const auto& [name, seconds] : lengths) {
            if (w == QLatin1String(name))
                return literal(Value::integer(seconds), 1);
        }
    }
    // `set output to run shortcut "x" with input y` inside an application's tell block.
    if (m_tellApplication > 0 && w == QLatin1String("run") && startsExpression(1))
        return parseStandardCommand();
    // two-word built-in properties
    static const std::array<std::array<const char*, 2>, 16> twoWordProperties
        = {{{"posix", "path"}, {"quoted", "form"}, {"button", "returned"}, {"text", "returned"},
            {"gave", "up"}, {"date", "string"}, {"time", "string"},
            // what `info for` tells of a file
            {"creation", "date"}, {"modification", "date"}, {"package", "folder"}, {"extension", "hidden"},
            {"name", "extension"}, {"displayed", "name"}, {"type", "identifier"}, {"busy", "status"},
            {"default", "application"}}};
    if (isWords({"short", "date", "string"})) {
        auto n = std::make_unique<Node>();
        n->op = Op::Property;
        n->name = QStringLiteral("short date string");
        m_p += 3;
        n->kids.push_back(nullptr);
        if (allowOf && acceptWord("of"))
            n->kids[0] = parseContainer();
        finish(*n, start);
        return n;
    }
    // The fields of what `system info` and `get volume settings` give.
    static const std::vector<QStringList> desktopFields = [] {
        std::vector<QStringList> fields;
        for (const QString& label : desktopRecordLabels())
            fields.push_back(label.toLower().split(QLatin1Char(' ')));
        return fields;
    }();
    const auto field = std::find_if(desktopFields.begin(), desktopFields.end(),
        [&](const QStringList& words) { return wordsHere(words); });
    if (field != desktopFields.end()) {
        auto n = std::make_unique<Node>();
        n->op = Op::Property;
        n->name = field->join(QLatin1Char(' '));
        m_p += std::size_t(field->size());
        n->kids.push_back(nullptr);
        if (allowOf && acceptWord("of"))
            n->kids[0] = parseContainer();
        finish(*n, start);
        return n;
    }
    const auto twoWords = std::find_if(twoWordProperties.begin(), twoWordProperties.end(),
        [&](const auto& words) { return isWord(words[0]) && isWord(words[1], 1); });
    if (twoWords != twoWordProperties.end()) {
        auto n = std::make_unique<Node>();
        n->op = Op::Property;
        n->name = QLatin1String((*twoWords)[0]) + QLatin1Char(' ') + QLatin1String((*twoWords)[1]);
        m_p += 2;
        n->kids.push_back(nullptr);
        if (allowOf && acceptWord("of"))
            n->kids[0] = parseContainer();
        finish(*n, start);
        return n;
    }
    if (w == QLatin1String("true"))
        return literal(Value::boolean(true), 1);
    if (w == QLatin1String("false"))
        return literal(Value::boolean(false), 1);
    if (isWords({"missing", "value"}))
        return literal(Value::missing(), 2);
    if (w == QLatin1String("return"))
        return literal(Value::text(QStringLiteral("\r")), 1);
    if (w == QLatin1String("linefeed"))
        return literal(Value::text(QStringLiteral("\n")), 1);
    if (w == QLatin1String("tab"))
        return literal(Value::text(QStringLiteral("\t")), 1);
    if (w == QLatin1String("space"))
        return literal(Value::text(QStringLiteral(" ")), 1);
    if (w == QLatin1String("quote"))
        return literal(Value::text(QStringLiteral("\"")), 1);
    if (w == QLatin1String("pi"))
        return literal(Value::real(3.14159265358979), 1);
    if (w == QLatin1String("applescript"))
        return literal(Value::constant(QStringLiteral("AppleScript")), 1);
    if ((w == QLatin1String("my") || w == QLatin1String("its"))
        && (at(1).kind == TokenKind::Word || at(1).kind == TokenKind::PipedWord) && isSymbol(":", 2)) {
        take();
        auto call = parseInterleavedCall(cur().range.location);
        if (w == QLatin1String("my")) {
            call->aux = 1;
            finish(*call, start);
            return call;
        }
        return objectCall(std::move(call), node(Op::It, start), start);
    }
    if (w == QLatin1String("me")) {
        take();
        return node(Op::Me, start);
    }
    if (w == QLatin1String("it")) {
        take();
        return node(Op::It, start);
    }
    if (w == QLatin1String("its") && (at(1).kind == TokenKind::Word || at(1).kind == TokenKind::PipedWord)) {
        take();
        auto it = node(Op::It, start);
        return attachTo(parsePrimary(false), std::move(it), start);
    }
    if (w == QLatin1String("result")) {
        take();
        return node(Op::ResultVar, start);
    }
    if (w == QLatin1String("continue")
        && (at(1).kind == TokenKind::PipedWord
            || (at(1).kind == TokenKind::Word && !reservedWords().contains(at(1).text)))
        && (isSymbol("(", 2) || isSymbol(":", 2) || atLineEnd_at(2))) {
        take();
        auto n = isSymbol(":", 1) ? parseInterleavedCall(cur().range.location) : [&] {
            auto call = std::make_unique<Node>();
            call->op = Op::Call;
            call->name = take().text.toLower();
            return isSymbol("(") ? parseCallArguments(std::move(call)) : std::move(call);
        }();
        n->op = Op::Continue;
        finish(*n, start);
        return n;
    }
    // `run s`: a script object's run handler (`run script` is the command that compiles text).
    if (w == QLatin1String("run") && m_tellApplication == 0 && startsExpression(1) && !isWord("script", 1)) {
        take();
        auto n = std::make_unique<Node>();
        n->op = Op::RunScript;
        n->kids.push_back(parseExpression());
        finish(*n, start);
        return n;
    }
    if (m_labelledHandlers.contains(w) && !isSymbol("(", 1))
        return parseLabelledCall(start);
    if (const EventHandlerForm* event = m_tellApplication == 0 ? eventHandlerHere() : nullptr)
        return parseEventHandlerCall(*event);
    // `return script` … `end script`: an anonymous script object as a value.
    if (w == QLatin1String("script") && atLineEnd_at(1) && cur().kind == TokenKind::Word)
        return parseScriptBlock();
    if (w == QLatin1String("my")) {
        take();
        auto inner = parsePrimary(allowOf);
        if (inner->op == Op::Variable || inner->op == Op::Call)
            inner->aux = 1;
        finish(*inner, start);
        return inner;
    }
    if (w == QLatin1String("get")) {
        take();
        auto asked = parsePostfix();
        asked->askedFirst = true;
        return asked;
    }
    if (isWords({"current", "application"})) {
        m_p += 2;
        return node(Op::CurrentApplication, start);
    }
    if (isWords({"text", "item", "delimiters"})) {
        m_p += 3;
        if (allowOf && isWord("of") && isWord("applescript", 1))
            m_p += 2;
        return node(Op::TextItemDelimiters, start);
    }
    if (w == QLatin1String("progress")) {
        static const std::initializer_list<const char*> which[]
            = {{"progress", "total", "steps"}, {"progress", "completed", "steps"},
                {"progress", "description"}, {"progress", "additional", "description"}};
        for (int i = 0; i < 4; ++i) {
            if (isWords(which[i])) {
                m_p += which[i].size();
                auto n = node(Op::ProgressProperty, start);
                n->aux = i;
                return n;
            }
        }
    }
    if (isWords({"path", "to"})) {
        m_p += 2;
        auto n = std::make_unique<Node>();
        n->op = Op::PathTo;
        QStringList words;
        while (cur().kind == TokenKind::Word && !reservedWords().contains(cur().text) && !isWord("as")
            && !isWord("without"))
            words.append(take().text);
        if (isWord("me")) {
            take();
            words.append(QStringLiteral("me"));
        }
        // `path to application "Name"`, `path to application id "org.example.App"`.
        if ((words == QStringList {QStringLiteral("application")}
                || words == QStringList {QStringLiteral("application"), QStringLiteral("id")})
            && startsExpression()) {
            n->kids.push_back(parsePostfix());
            n->name = words.join(QLatin1Char(' '));
            finish(*n, start);
            return n;
        }
        if (words == QStringList {QStringLiteral("resource")}) {
            n->kids.push_back(parseExpression());
            finish(*n, start);
            n->name = words.first();
            return n;
        }
        if (words.isEmpty())
            expected(QStringLiteral("“me” or a folder"));
        n->name = words.join(QLatin1Char(' '));
        // `from user domain` (the default), `from local domain`, `from system domain`.
        if (acceptWord("from")) {
            static const char* const domains[] = {"user", "local", "system", "network"};
            const auto* domain = std::find_if(
                std::begin(domains), std::end(domains), [&](const char* d) { return isWord(d); });
            if (domain == std::end(domains) || !isWord("domain", 1))
                expected(QStringLiteral("a domain"));
            n->aux = int(domain - std::begin(domains));
            m_p += 2;
        }
        // Folders are made when missing unless the script says otherwise.
        if (isWords({"with", "folder", "creation"}) || isWords({"without", "folder", "creation"})) {
            n->sub = isWord("without") ? 1 : 0;
            m_p += 3;
        }
        finish(*n, start);
        return n;
    }
    if (isWords({"posix", "file"})) {
        m_p += 2;
        auto n = std::make_unique<Node>();
        n->op = Op::PosixFile;
        n->kids.push_back(parsePostfix());
        finish(*n, start);
        return n;
    }
    if ((w == QLatin1String("file") || w == QLatin1String("alias")) && startsExpression(1)
        && !isWord("of", 1)) {
        take();
        auto n = std::make_unique<Node>();
        n->op = Op::FileLit;
        n->aux = w == QLatin1String("alias") ? 1 : 0;
        n->kids.push_back(parsePostfix());
        finish(*n, start);
        return n;
    }
    if (w == QLatin1String("application") && (startsExpression(1) || isWord("id", 1)) && !isWord("of", 1)) {
        take();
        auto n = std::make_unique<Node>();
        n->op = Op::Application;
        if (acceptWord("id"))
            n->aux = 1;
        n->kids.push_back(parsePostfix());
        finish(*n, start);
        return n;
    }
    if (w == QLatin1String("count") || (isWords({"number", "of"}) && allowOf)) {
        m_p += w == QLatin1String("count") ? 1 : 2;
        acceptWord("of");
        acceptWord("each");
        auto n = std::make_unique<Node>();
        n->op = Op::Count;
        if (atLineEnd() || !(startsExpression() || isSymbol("(")))
            n->kids.push_back(nullptr);
        else
            n->kids.push_back(parsePostfix());
        finish(*n, start);
        return n;
    }
    if (isWords({"offset", "of"})) {
        m_p += 2;
        auto n = std::make_unique<Node>();
        n->op = Op::Offset;
        n->kids.push_back(parsePrimary(false));
        expectWord("in");
        n->kids.push_back(parsePostfix());
        finish(*n, start);
        return n;
    }
    // elements: item 1, items 2 thru 3, every item, first item, last character, …
    int ordinal = ordinalIndex(w);
    if (w == QLatin1String("last") || w == QLatin1String("back"))
        ordinal = -1;
    else if (w == QLatin1String("middle"))
        ordinal = 1000;
    else if (w == QLatin1String("some"))
        ordinal = 1001;
    const bool every = w == QLatin1String("every");
    if (ordinal != 0 || every) {
        take();
        ElementClass cls;
        bool plural = false;
        std::size_t words = 0;
        if (isElementWord(cls, plural, words)) {
            m_p += words;
            return parseElement(cls, QString(), ordinal, every, plural, start, allowOf);
        }
        if (isWord("text")) {
            take();
            return parseElement(ElementClass::Character, QString(), ordinal, every, false, start, allowOf);
        }
        if (cur().kind == TokenKind::Word || cur().kind == TokenKind::PipedWord) {
            const QString name = take().text;
            return parseElement(ElementClass::Other, name, ordinal, every, false, start, allowOf);
        }
        expected(QStringLiteral("class name"));
    }
    {
        ElementClass cls;
        bool plural = false;
        std::size_t words = 0;
        if (isElementWord(cls, plural, words)) {
            // `integer` alone is a class; `integer 1 of`, `items of` are elements.
            const bool isClassWord = cls != ElementClass::Item && cls != ElementClass::Character
                && cls != ElementClass::Word && cls != ElementClass::Paragraph
                && cls != ElementClass::TextItem;
            const bool followedByKey = (startsExpression(words) || isSymbol("(", words))
                && !isWord("of", words) && !isWord("in", words);
            if (!(isClassWord && !plural && !followedByKey)) {
                if (plural || followedByKey) {
                    m_p += words;
                    return parseElement(cls, QString(), 0, false, plural, start, allowOf);
                }
            }
        }
        if (w == QLatin1String("text") && (startsExpression(1) || isSymbol("(", 1)) && !isWord("of", 1)
            && !isWord("item", 1)) {
            take();
            return parseElement(ElementClass::Text, QString(), 0, false, false, start, allowOf);
        }
    }
    if (reservedWords().contains(w) && w != QLatin1String("every"))
        expected(QStringLiteral("expression"));
    take();
    if (allowOf && isWord("of")) {
        take();
        auto n = std::make_unique<Node>();
        n->op = Op::Property;
        n->name = w;
        n->kids.push_back(parseContainer());
        finish(*n, start);
        return n;
    }
    if (isSymbol("(")) {
        auto n = std::make_unique<Node>();
        n->op = Op::Call;
        n->name = w;
        n->sub = m_tellApplication > 0 ? 1 : 0;
        n = parseCallArguments(std::move(n));
        if (allowOf && isWord("of")) {
            take();
            return objectCall(std::move(n), parseContainer(), start);
        }
        finish(*n, start);
        return n;
    }
    if (classNames().contains(w)) {
        auto n = node(Op::Literal, start);
        n->literal = Value::classNamed(w == QLatin1String("string") ? QStringLiteral("text") : w);
        return n;
    }
    // Inside an application's tell block, `window 1` and `document "x"` name its elements.
    if (m_tellApplication > 0 && (cur().kind == TokenKind::Integer || cur().kind == TokenKind::String)) {
        return parseElement(ElementClass::Other, w, 0, false, false, start, allowOf);
    }
    // … counted from the end, `dock item -1 of …`, when the word is one of its element classes.
    if (m_tellApplication > 0 && m_elementClasses.contains(w) && isSymbol("-")
        && at(1).kind == TokenKind::Integer) {
        return parseElement(ElementClass::Other, w, 0, false, false, start, allowOf);
    }
    // … and `mini dock id "…"` one by its unique id.
    if (m_tellApplication > 0 && isWord("id") && startsExpression(1) && !isWord("of", 1)) {
        take();
        auto n = std::make_unique<Node>();
        n->op = Op::Element;
        n->aux = int(ElementClass::Other);
        n->sub = int(ElementForm::Id);
        n->name = w;
        n->kids.push_back(nullptr);
        n->kids.push_back(parseIndex());
        if (allowOf && (isWord("of") || isWord("in"))) {
            take();
            n->kids[0] = parseContainer();
        }
        finish(*n, start);
        return n;
    }
    auto n = node(Op::Variable, start);
    n->name = w;
    // Inside a tell block a property the told application names is its property, unless the script made
    // a variable of that name: `set name to "X"` sets the told object's name.
    n->sub = m_tellApplication > 0 ? (m_properties.contains(w) ? 3 : 1) : 0;
    n->told = m_tellValue > 0 && m_tellApplication == 0;
    // A term of the told application's several words (`launch at login`) is its property, never a
    // variable of the script: `set launch at login to false` sets it there.
    if (m_tellApplication > 0 && w.contains(QLatin1Char(' ')))
        n->op = Op::Term;
    return n;
}

} // namespace

// The application named at tokens[i] (`application "X"`, `application id "X"`): its key, or empty.
QString applicationKeyAt(const std::vector<Token>& tokens, std::size_t i)
{
    if (i + 1 >= tokens.size() || tokens[i].kind != TokenKind::Word
        || tokens[i].text != QLatin1String("application"))
        return {};
    const bool byId = tokens[i + 1].kind == TokenKind::Word && tokens[i + 1].text == QLatin1String("id")
        && i + 2 < tokens.size();
    const Token& name = tokens[i + (byId ? 2 : 1)];
    if (name.kind != TokenKind::String)
        return {};
    return (byId ? QStringLiteral("id:") : QStringLiteral("name:")) + name.text.toLower();
}

// For each token, the applications whose tell blocks it is inside: `tell application "X"` … `end tell`,
// or the rest of the line after `tell application "X" to`. Blocks are followed by their opening words.
std::vector<QStringList> tellScopes(const std::vector<Token>& tokens)
{
    std::vector<QStringList> scopes(tokens.size());
    QStringList stack; // one entry per open block: the told application's key, or empty
    std::size_t lineStart = 0;
    while (lineStart < tokens.size()) {
        std::size_t lineEnd = lineStart;
        while (lineEnd < tokens.size() && tokens[lineEnd].kind != TokenKind::Newline
            && tokens[lineEnd].kind != TokenKind::End)
            ++lineEnd;
        auto word = [&](std::size_t i, const char* w) {
            return i < lineEnd && tokens[i].kind == TokenKind::Word && tokens[i].text == QLatin1String(w);
        };
        QStringList inScope;
        for (const QString& key : std::as_const(stack))
            if (!key.isEmpty() && !inScope.contains(key))
                inScope.append(key);
        bool opens = false;
        QString openedKey;
        if (word(lineStart, "end")) {
            if (!stack.isEmpty())
                stack.removeLast();
        } else if (word(lineStart, "repeat") || word(lineStart, "try") || word(lineStart, "considering")
            || word(lineStart, "ignoring") || word(lineStart, "using") || word(lineStart, "script")
            || (word(lineStart, "with")
                && (word(lineStart + 1, "timeout") || word(lineStart + 1, "transaction")))
            || (word(lineStart, "on") && !word(lineStart + 1, "error")) || word(lineStart, "to")
            || (word(lineStart, "if") && lineEnd > lineStart && word(lineEnd - 1, "then"))) {
            opens = true;
        }
        for (std::size_t i = lineStart; i < lineEnd; ++i) {
            scopes[i] = inScope;
            if (!word(i, "tell"))
                continue;
            const QString key = applicationKeyAt(tokens, i + 1);
            bool oneLine = false;
            for (std::size_t k = i + 1; k < lineEnd && !oneLine; ++k)
                oneLine = word(k, "to");
            if (oneLine) {
                if (!key.isEmpty() && !inScope.contains(key))
                    inScope.append(key);
            } else if (i == lineStart) {
                opens = true;
                openedKey = key;
            }
        }
        if (opens)
            stack.append(openedKey);
        lineStart = lineEnd + 1;
    }
    return scopes;
}

// Joins the words of the told applications' terms into single words inside their tell blocks, longest
// term first; gives their element classes.
QSet<QString> joinApplicationTerms(std::vector<Token>& tokens, const ParseLimits& limits,
    QSet<QString>& labels, QSet<QString>& commands, QSet<QString>& properties)
{
    QSet<QString> elementClasses;
    if (!limits.applicationTerms)
        return elementClasses;
    struct Term
    {
        QStringList words;
        QString application;
    };
    std::vector<Term> terms;
    QStringList asked;
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Word || tokens[i].text != QLatin1String("application"))
            continue;
        const bool byId = tokens[i + 1].kind == TokenKind::Word && tokens[i + 1].text == QLatin1String("id")
            && i + 2 < tokens.size();
        const Token& name = tokens[i + (byId ? 2 : 1)];
        if (name.kind != TokenKind::String)
            continue;
        const QString key = (byId ? QStringLiteral("id:") : QStringLiteral("name:")) + name.text.toLower();
        if (asked.contains(key))
            continue;
        asked.append(key);
        const ApplicationTerms named = limits.applicationTerms(name.text, byId);
        for (const QString& term : named.multiWord) {
            const QStringList words = term.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.size() > 1)
                terms.push_back({words, key});
        }
        for (const QString& cls : named.elementClasses)
            elementClasses.insert(cls.toLower());
        for (const QString& label : named.commandLabels)
            labels.insert(label.toLower());
        for (const QString& command : named.commands)
            commands.insert(command.toLower());
        for (const QString& property : named.properties)
            properties.insert(property.toLower());
    }
    if (terms.empty())
        return elementClasses;
    std::stable_sort(terms.begin(), terms.end(),
        [](const Term& a, const Term& b) { return a.words.size() > b.words.size(); });
    const std::vector<QStringList> scopes = tellScopes(tokens);
    std::vector<Token> joined;
    joined.reserve(tokens.size());
    for (std::size_t i = 0; i < tokens.size();) {
        const QStringList* match = nullptr;
        if (tokens[i].kind == TokenKind::Word && !scopes[i].isEmpty()) {
            for (const Term& term : terms) {
                const QStringList& words = term.words;
                if (!scopes[i].contains(term.application) || i + std::size_t(words.size()) > tokens.size())
                    continue;
                bool same = true;
                for (qsizetype w = 0; w < words.size() && same; ++w) {
                    const Token& t = tokens[i + std::size_t(w)];
                    same = t.kind == TokenKind::Word && t.text == words[w];
                }
                if (same) {
                    match = &term.words;
                    break;
                }
            }
        }
        if (!match) {
            joined.push_back(std::move(tokens[i]));
            ++i;
            continue;
        }
        Token term = tokens[i];
        const std::size_t last = i + std::size_t(match->size()) - 1;
        term.text = match->join(QLatin1Char(' '));
        for (std::size_t k = i + 1; k <= last; ++k)
            term.spelling += QLatin1Char(' ') + tokens[k].spelling;
        term.range.length = tokens[last].range.end() - term.range.location;
        joined.push_back(std::move(term));
        i = last + 1;
    }
    tokens = std::move(joined);
    return elementClasses;
}

Program parseProgram(const QString& source, const ParseLimits& limits)
{
    std::vector<Token> tokens = tokenize(source);
    QSet<QString> labels;
    QSet<QString> commands;
    QSet<QString> properties;
    QSet<QString> elementClasses = joinApplicationTerms(tokens, limits, labels, commands, properties);
    // Handlers declared with labelled parameters (`on area of r`, `on f given x:a`) are called without
    // parentheses anywhere in the script, before or after their definition.
    QSet<QString> labelled;
    for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
        const bool lineStart = i == 0 || tokens[i - 1].kind == TokenKind::Newline;
        const Token& keyword = tokens[i];
        if (!lineStart || keyword.kind != TokenKind::Word
            || (keyword.text != QLatin1String("on") && keyword.text != QLatin1String("to")))
            continue;
        const Token& name = tokens[i + 1];
        const Token& next = tokens[i + 2];
        static const QSet<QString> events = {QStringLiteral("error"), QStringLiteral("run"),
            QStringLiteral("open"), QStringLiteral("idle"), QStringLiteral("quit"), QStringLiteral("reopen")};
        if (name.kind != TokenKind::Word || events.contains(name.text) || reservedWords().contains(name.text))
            continue;
        // A folder action's handler is named by all its words, never by its first alone.
        if (next.kind == TokenKind::Word && next.text == QLatin1String("folder"))
            continue;
        if (next.kind == TokenKind::Newline || next.kind == TokenKind::End
            || (next.kind == TokenKind::Symbol
                && (next.text == QLatin1String("(") || next.text == QLatin1String(":"))))
            continue;
        labelled.insert(name.text);
    }
    Parser parser(std::move(tokens), limits, std::move(elementClasses), std::move(labels),
        std::move(commands), std::move(properties));
    parser.setLabelledHandlers(std::move(labelled));
    return parser.run();
}

} // namespace lumarel::osa::internal

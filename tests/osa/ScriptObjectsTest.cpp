// Script objects, handlers as values, labelled and pattern parameters, and the expression forms real
// scripts use: tables of small scripts and their results or errors, one table per area.

#include "OsaTestSupport.h"

#include <gtest/gtest.h>

using namespace lumarel::osa;
using namespace lumarel::osa::test;

namespace {

class LanguageResult : public ::testing::TestWithParam<ResultCase>
{ };

TEST_P(LanguageResult, GivesItsValueInSourceForm)
{
    const ResultCase& c = GetParam();
    EXPECT_EQ(outcomeText(runScript(QString::fromUtf8(c.script))), QString::fromUtf8(c.expected));
}

class LanguageFailure : public ::testing::TestWithParam<ErrorCase>
{ };

TEST_P(LanguageFailure, ReportsNumberMessageAndRange)
{
    expectFailure(GetParam());
}

const char* const counterScript = "script counter\n"
                                  "  property n : 0\n"
                                  "  on increment()\n"
                                  "    set n to n + 1\n"
                                  "    return n\n"
                                  "  end increment\n"
                                  "end script\n";

// The inheritance example of the language guide: a call without a target goes to the object the handler
// runs for, so the child's getName answers for it.
const char* const alexScript = "script Alex\n"
                               "  on sayHello()\n"
                               "    return \"Hello, \" & getName()\n"
                               "  end sayHello\n"
                               "  on getName()\n"
                               "    return \"Alex\"\n"
                               "  end getName\n"
                               "end script\n"
                               "script AlexJunior\n"
                               "  property parent : Alex\n"
                               "  on getName()\n"
                               "    return \"Alex Jr\"\n"
                               "  end getName\n"
                               "end script\n";

// The pure-function style: a handler passed as a value is wrapped in a script object and called through
// its |λ| property, with more arguments than it declares.
const char* const mapScript = "on mReturn(f)\n"
                              "  if class of f is script then\n"
                              "    f\n"
                              "  else\n"
                              "    script\n"
                              "      property |λ| : f\n"
                              "    end script\n"
                              "  end if\n"
                              "end mReturn\n"
                              "on map(f, xs)\n"
                              "  tell mReturn(f)\n"
                              "    set out to {}\n"
                              "    repeat with i from 1 to length of xs\n"
                              "      set end of out to |λ|(item i of xs, i, xs)\n"
                              "    end repeat\n"
                              "    return out\n"
                              "  end tell\n"
                              "end map\n"
                              "on double(x)\n"
                              "  return x * 2\n"
                              "end double\n";

std::string with(const char* prefix, const char* rest)
{
    return std::string(prefix) + rest;
}

struct ObjectCase
{
    std::string script;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const ObjectCase& c)
{
    return out << c.script;
}

class ScriptObjectResult : public ::testing::TestWithParam<ObjectCase>
{ };

TEST_P(ScriptObjectResult, GivesItsValueInSourceForm)
{
    const ObjectCase& c = GetParam();
    EXPECT_EQ(outcomeText(runScript(QString::fromStdString(c.script))), QString::fromUtf8(c.expected));
}

const ObjectCase scriptObjects[] = {
    {with(counterScript, "counter's increment()\nreturn counter's increment()"), "2"},
    {with(counterScript, "tell counter to increment()\nreturn increment() of counter"), "2"},
    {with(counterScript, "tell counter\n  increment()\n  return increment()\nend tell"), "2"},
    {with(counterScript, "return n of counter"), "0"},
    {with(counterScript, "set n of counter to 10\nreturn counter's increment()"), "11"},
    {with(counterScript, "return class of counter"), "script"},
    {with(counterScript, "return counter"), "«script counter»"},
    // set shares the object, copy makes a new one
    {with(counterScript, "set other to counter\nother's increment()\nreturn counter's n"), "1"},
    {with(counterScript,
         "copy counter to other\nother's increment()\nother's increment()\n"
         "return {counter's n, other's n}"),
        "{0, 2}"},
    // copy is a deep copy: the script objects a list, a record or an object holds are copied too
    {"script John\n  property Vegetable : \"Spinach\"\nend script\nset a to {John}\ncopy a to b\n"
     "set Vegetable of John to \"Swiss chard\"\nreturn {Vegetable of item 1 of a, Vegetable of item 1 of b}",
        R"({"Swiss chard", "Spinach"})"},
    {"script John\n  property Vegetable : \"Spinach\"\nend script\ncopy {who:{John}} to r\n"
     "set Vegetable of item 1 of who of r to \"Kale\"\nreturn {Vegetable of John, Vegetable of item 1 of who "
     "of r}",
        R"({"Spinach", "Kale"})"},
    {"script inner\n  property v : 1\nend script\nscript outer\n  property child : inner\nend script\n"
     "copy outer to c\nset v of child of c to 2\nreturn {v of inner, v of child of c}",
        "{1, 2}"},
    // an object that holds itself: its copy holds the copy, once
    {"on make()\n  script node\n    property myself : missing value\n    property all : {}\n  end script\n"
     "  set node's myself to node\n  set end of node's all to node\n  return node\nend make\n"
     "set n to make()\ncopy n to c\n"
     "return {c's myself is c, item 1 of c's all is c, c's myself is n, n's myself is n}",
        "{true, true, false, true}"},
    // the constructor pattern: each call makes a new object with its own properties
    {"on makeCounter()\n  script\n    property n : 0\n    on increment()\n      set n to n + 1\n"
     "      return n\n    end increment\n  end script\nend makeCounter\n"
     "set a to makeCounter()\nset b to makeCounter()\na's increment()\na's increment()\nb's increment()\n"
     "return {a's increment(), b's increment()}",
        "{3, 2}"},
    {"on makePoint(x0, y0)\n  script point\n    property x : x0\n    property y : y0\n"
     "    on total()\n      return x + y\n    end total\n  end script\n  return point\nend makePoint\n"
     "return total() of makePoint(3, 4)",
        "7"},
    {with(alexScript, "return {Alex's sayHello(), AlexJunior's sayHello()}"),
        R"({"Hello, Alex", "Hello, Alex Jr"})"},
    {with(alexScript, "tell AlexJunior to return sayHello()"), R"("Hello, Alex Jr")"},
    // continue: the parent's handler, for the same object
    {"script Animal\n  on speak()\n    return \"...\"\n  end speak\nend script\n"
     "script Dog\n  property parent : Animal\n  on speak()\n    return \"Woof \" & (continue speak())\n"
     "  end speak\nend script\nreturn Dog's speak()",
        R"("Woof ...")"},
    // properties are inherited; `my` finds the one of the object the handler runs for
    {"script A\n  property x : 5\nend script\nscript B\n  property parent : A\nend script\nreturn x of B",
        "5"},
    {"script A\n  property label : \"A\"\n  on describe()\n    return my label\n  end describe\nend script\n"
     "script B\n  property parent : A\n  property label : \"B\"\nend script\n"
     "return {A's describe(), B's describe()}",
        R"({"A", "B"})"},
    {"script s\n  property v : 3\n  on get_v()\n    return its v\n  end get_v\nend script\nreturn s's "
     "get_v()",
        "3"},
    // run runs the script object's top-level statements or its run handler
    {"script s\n  return \"ran\"\nend script\nreturn run s", R"("ran")"},
    {"on twice(x)\n  return x * 2\nend twice\nscript s\n  on run\n    return twice(4)\n  end run\nend "
     "script\n"
     "return run s",
        "8"},
    // a nested script object sees the properties of the one it is written in
    {"script outer\n  property greeting : \"hi\"\n  script inner\n    on talk()\n      return greeting\n"
     "    end talk\n  end script\nend script\nreturn outer's inner's talk()",
        R"("hi")"},
    // a script object made inside a handler, as the handler's result
    {"on make()\n  script\n    property v : 7\n  end script\nend make\nreturn v of make()", "7"},
    // handlers as values
    {"on double(x)\n  return x * 2\nend double\nset g to double\nreturn g(21)", "42"},
    {"on double(x)\n  return x * 2\nend double\nreturn double", "«handler double»"},
    {"on double(x)\n  return x * 2\nend double\nreturn class of double", "handler"},
    {"on double(x)\n  return x * 2\nend double\nset g to my double\nreturn {class of g, g(4)}",
        "{handler, 8}"},
    {"script s\n  on double(x)\n    return x * 2\n  end double\n  on pick()\n    return my double\n  end "
     "pick\n"
     "end script\nreturn s's pick()",
        "«handler double»"},
    {with(mapScript, "return map(double, {1, 2, 3})"), "{2, 4, 6}"},
    {with(mapScript, "return mReturn(double)'s |λ|(5)"), "10"},
    // extra arguments are ignored
    {"on f(x)\n  return x\nend f\nreturn f(1, 2, 3)", "1"},
    // a script object made in a handler keeps the handler's variables its handlers use
    {with(mapScript,
         "on curry(f)\n  script\n    on |λ|(a)\n      script\n        on |λ|(b)\n"
         "          |λ|(a, b) of mReturn(f)\n        end |λ|\n      end script\n    end |λ|\n"
         "  end script\nend curry\non add(a, b)\n  a + b\nend add\n"
         "return curry(add)'s |λ|(3)'s |λ|(4)"),
        "7"},
    {"on make()\n  return script\n    property v : 8\n  end script\nend make\nreturn v of make()", "8"},
    // a script object made in a handler names itself in its own handlers
    {"on f(n)\n  script go\n    on h(k)\n      if k = 0 then return 0\n      return 1 + (go's h(k - 1))\n    "
     "end h\n"
     "  end script\n  go's h(n)\nend f\nf(3)",
        "3"},
    // a handler sees the properties of the object it is written in, whoever inherits it
    {"script P\n  property v : 1\n  on show()\n    return v\n  end show\nend script\n"
     "script C\n  property parent : P\n  property v : 2\nend script\nreturn C's show()",
        "1"},
    {"script A\nend script\nscript B\n  property parent : A\nend script\nreturn parent of B is A", "true"},
};
INSTANTIATE_TEST_SUITE_P(ScriptObjects, ScriptObjectResult, ::testing::ValuesIn(scriptObjects));

const ErrorCase scriptObjectErrors[] = {
    {"script s\nend script\nreturn s's nope()", -1708, "«script s» doesn’t understand the “nope” message.",
        "s's nope()"},
};
INSTANTIATE_TEST_SUITE_P(ScriptObjectErrors, LanguageFailure, ::testing::ValuesIn(scriptObjectErrors));

// Script objects that hold themselves (through a property, a list, a record or a handler bound to them) are
// freed by the script once nothing but each other holds them; what the caller holds stays whole.
class ScriptObjectCycles : public ::testing::Test
{
protected:
    const ApplicationRegistry applications;
    const ScriptEnvironment environment {applications, noDesktop()};
    const std::int64_t before = ScriptObject::liveCount();
};

const char* const cycleMaker = "on make(i)\n"
                               "  script node\n"
                               "    property id : i\n"
                               "    property myself : missing value\n"
                               "    property others : {}\n"
                               "    property box : {}\n"
                               "    on who()\n"
                               "      return id\n"
                               "    end who\n"
                               "  end script\n"
                               "  set node's myself to node\n"
                               "  set end of node's others to node\n"
                               "  set node's box to {inside:{node}, say:node's who}\n"
                               "  return node\n"
                               "end make\n"
                               "on pair()\n"
                               "  set a to make(1)\n"
                               "  set b to make(2)\n"
                               "  set a's myself to b\n"
                               "  set b's myself to a\n"
                               "end pair\n"
                               "on nest()\n"
                               "  script outer\n"
                               "    script inner\n"
                               "      on f()\n"
                               "        return 1\n"
                               "      end f\n"
                               "    end script\n"
                               "  end script\n"
                               "  return outer\n"
                               "end nest\n";

TEST_F(ScriptObjectCycles, AreFreedWhenTheRunEnds)
{
    Script script(environment,
        QString::fromUtf8(cycleMaker)
            + QStringLiteral(
                "repeat with i from 1 to 500\n  make(i)\n  pair()\n  nest()'s inner's f()\nend repeat\n"
                "copy make(0) to c\nreturn 1"));
    const RunResult result = script.execute();
    ASSERT_TRUE(result.ok()) << outcomeText(result).toStdString();
    EXPECT_EQ(ScriptObject::liveCount(), before);
}

TEST_F(ScriptObjectCycles, ThatARunReturnsStayWholeThroughLaterRuns)
{
    auto script = std::make_unique<Script>(environment,
        QString::fromUtf8(cycleMaker)
            + QStringLiteral("on run argv\n  make(1)\n  if argv is {\"keep\"} then return make(7)\n"
                             "  return 0\nend run"));
    RunResult first = script->execute({QStringLiteral("keep")});
    ASSERT_TRUE(first.ok() && *first) << outcomeText(first).toStdString();
    Value node = **first;
    ASSERT_TRUE(script->execute().ok());
    // Only the object returned first is left; it still holds itself, its list and its record.
    EXPECT_EQ(ScriptObject::liveCount(), before + 1);
    ASSERT_EQ(node.scriptObject()->properties.size(), 4u);
    EXPECT_EQ(node.scriptObject()->properties[0].integerValue(), 7);
    EXPECT_EQ(node.scriptObject()->properties[1].scriptObject(), node.scriptObject());
    EXPECT_EQ(node.scriptObject()->properties[2].items().at(0).scriptObject(), node.scriptObject());
    EXPECT_EQ(sourceText(node.scriptObject()->properties[3]),
        QStringLiteral("{inside:{«script node»}, say:«handler who»}"));
    first = RunResult(std::nullopt);
    node = Value();
    script.reset();
    EXPECT_EQ(ScriptObject::liveCount(), before);
}

TEST_F(ScriptObjectCycles, ThatTheScriptKeepsAreFreedWithIt)
{
    {
        Script script(environment,
            QStringLiteral("script s\n  property myself : missing value\nend script\nset s's myself to s\n"
                           "set t to s\nreturn 0"));
        ASSERT_TRUE(script.execute().ok());
        ASSERT_TRUE(script.execute().ok());
        EXPECT_EQ(ScriptObject::liveCount(), before + 1); // s, kept by the script between runs
    }
    EXPECT_EQ(ScriptObject::liveCount(), before);
}

// Where a name declared in a script object is seen: the language guide's examples of the scope of
// properties and globals declared at the top level of a script object, in a handler and at the top level.
const ResultCase declarationScopes[] = {
    // a global declared in a script object is the script's global of that name
    {"set theCount to 0\nscript Joe\n  global theCount\n  on increment()\n    set theCount to theCount + 1\n"
     "    return theCount\n  end increment\nend script\n"
     "return {(Joe's increment()), (Joe's increment()), theCount}",
        "{1, 2, 2}"},
    // … even where the object around it has a property of that name
    {"property theCount : 0\nscript Norah\n  property theCount : 20\n  script Joe\n    global theCount\n"
     "    on increment()\n      set theCount to theCount + 1\n      return theCount\n    end increment\n"
     "  end script\n  tell Joe to increment()\nend script\n"
     "return {(run Norah), (run Norah), theCount, theCount of Norah}",
        "{1, 2, 2, 20}"},
    // without the declaration the name is the property of the object around it
    {"property theCount : 0\nscript Norah\n  property theCount : 20\n  script Joe\n"
     "    on increment()\n      set theCount to theCount + 1\n      return theCount\n    end increment\n"
     "  end script\n  tell Joe to increment()\nend script\n"
     "return {(run Norah), (run Norah), theCount, theCount of Norah}",
        "{21, 22, 0, 22}"},
    // a property of a script object is its own, apart from the script's property of that name
    {"property theCount : 0\nscript Joe\n  property theCount : 0\n  on increment()\n"
     "    set theCount to theCount + 1\n    return theCount\n  end increment\nend script\n"
     "return {(Joe's increment()), (Joe's increment()), theCount}",
        "{1, 2, 0}"},
    // a variable set at the top level of a script object is its run handler's own
    {"script Joe\n  set thecount to 10\n  on increment()\n    global thecount\n"
     "    set thecount to thecount + 2\n  end increment\n  return thecount\nend script\n"
     "try\n  tell Joe to increment()\non error m\nend try\nreturn {m, run Joe}",
        R"({"The variable thecount is not defined.", 10})"},
    // … and so is one declared local there, even with a property of that name further out
    {"property theCount : 0\nscript Joe\n  local theCount\n  set theCount to 5\n  on increment()\n"
     "    set theCount to theCount + 1\n  end increment\nend script\n"
     "return {(run Joe), (Joe's increment()), theCount}",
        "{5, 1, 1}"},
    // a set at the top level of a script object, another in its handler: two variables
    {"script Henry\n  set currentCount to 10\n  on increment()\n    set currentCount to 5\n  end increment\n"
     "  return currentCount\nend script\nreturn {(Henry's increment()), (run Henry)}",
        "{5, 10}"},
    // a handler's global is the top level's variable; another handler without the declaration has its own
    {"set currentCount to 10\non increment()\n  global currentCount\n  set currentCount to currentCount + 2\n"
     "end increment\nincrement()\nreturn currentCount",
        "12"},
    {"set currentcount to 10\non increment()\n  global currentcount\n  set currentcount to currentcount + 2\n"
     "end increment\non other()\n  return currentcount\nend other\nincrement()\n"
     "try\n  other()\non error m\n  return {m, currentcount}\nend try",
        R"({"The variable currentcount is not defined.", 12})"},
    // a variable declared local at the top level is not the global of that name
    {"local thecount\nset thecount to 10\non increment()\n  global thecount\n  set thecount to thecount + 2\n"
     "end increment\ntry\n  increment()\non error m\nend try\nreturn {m, thecount}",
        R"({"The variable thecount is not defined.", 10})"},
    // a global declared in a script object is seen by the script objects written in it
    {"script Outer\n  global total\n  script Inner\n    on add(x)\n      set total to total + x\n    end "
     "add\n"
     "  end script\nend script\nset total to 1\nOuter's Inner's add(2)\nreturn total",
        "3"},
    // top-level globals sit beside an explicit run handler, in the script and in its script objects
    {"global g\non run\n  set g to 2\n  return {f(), s's h()}\nend run\non f()\n  return g\nend f\n"
     "script s\n  global g\n  on run\n    return 0\n  end run\n  on h()\n    return g * 10\n  end h\nend "
     "script",
        "{2, 20}"},
};
INSTANTIATE_TEST_SUITE_P(DeclarationScopes, LanguageResult, ::testing::ValuesIn(declarationScopes));

// Inside `tell o`, o is the default target: a name written without `my` or `its` is o's property when o
// has one, unless the script declared a variable of that name (a parameter, `local`, `global`, a loop's).
const ResultCase tellScriptObject[] = {
    {"script o\n  property x : 1\nend script\ntell o to set x to 3\nreturn o's x", "3"},
    {"script o\n  property x : 1\nend script\ntell o\n  set x to x + 10\n  set y to x * 2\nend tell\n"
     "return {o's x, y}",
        "{11, 22}"},
    {"property x : \"mine\"\nscript o\n  property x : \"its\"\nend script\ntell o\n"
     "  return {x, its x, my x}\nend tell",
        R"({"its", "its", "mine"})"},
    // the object's parent answers for a property the object lacks
    {"script p\n  property x : 1\nend script\nscript c\n  property parent : p\nend script\n"
     "tell c to set x to 7\nreturn {p's x, c's x}",
        "{7, 7}"},
    // declared variables keep their meaning
    {"script o\n  property x : 1\nend script\nlocal x\nset x to 2\ntell o to set x to 5\nreturn {x, o's x}",
        "{5, 1}"},
    {"script o\n  property x : 1\nend script\non f(x)\n  tell o to return x\nend f\nreturn f(9)", "9"},
    {"script o\n  property i : 0\nend script\nset total to 0\nrepeat with i from 1 to 3\n"
     "  tell o to set total to total + i\nend repeat\nreturn {total, o's i}",
        "{6, 0}"},
    {"global x\nset x to 2\nscript o\n  property x : 1\nend script\ntell o to set x to 4\nreturn {x, o's x}",
        "{4, 1}"},
    // an object made by a handler, told through a variable
    {"on makeCounter()\n  script\n    property n : 0\n    on increment()\n      set n to n + 1\n"
     "      return n\n    end increment\n  end script\nend makeCounter\nset c to makeCounter()\n"
     "tell c\n  set n to 5\n  increment()\nend tell\nreturn c's n",
        "6"},
    // a value that is not a script object: the names are the script's variables
    {"set x to 1\ntell {1, 2}\n  set x to x + 1\nend tell\nreturn x", "2"},
    // a variable an object captured from the handler around it is no property: the handler that tells
    // the object keeps its own variable of that name
    {"on mk(v)\n  script p\n    on getV()\n      return v\n    end getV\n  end script\nend mk\non f(p)\n"
     "  tell p\n    set v to 0\n  end tell\n  p's getV()\nend f\nf(mk(7))",
        "7"},
    {"on difference(xs, ys)\n  script p\n    on |λ|(v)\n      ys does not contain v\n    end |λ|\n  end "
     "script\n"
     "  filter(p, xs)\nend difference\non filter(p, xs)\n  tell p\n    set ys to {}\n"
     "    repeat with x in xs\n      if |λ|(contents of x) then set end of ys to contents of x\n    end "
     "repeat\n"
     "    return ys\n  end tell\nend filter\nreturn difference({1, 2, 3, 4}, {2, 4})",
        "{1, 3}"},
};
INSTANTIATE_TEST_SUITE_P(TellScriptObject, LanguageResult, ::testing::ValuesIn(tellScriptObject));

TEST(ScriptObjectInheritance, FindsAHandlerThousandsOfParentsUpAndStopsOnACircle)
{
    QString chain = QStringLiteral("script a0\n  on g()\n    return 0\n  end g\nend script\n");
    for (int i = 1; i < 3000; ++i)
        chain += QStringLiteral("script a%1\n  property parent : a%2\nend script\n").arg(i).arg(i - 1);
    EXPECT_EQ(outcomeText(runScript(chain + QStringLiteral("return a2999's g()"))), QStringLiteral("0"));
    // Parents set to each other: the lookup ends instead of going round.
    EXPECT_EQ(outcomeText(runScript(QStringLiteral("script a\nend script\nscript b\n  property parent : a\n"
                                                   "end script\nset parent of a to b\nreturn b's foo()"))),
        QStringLiteral("error -1708: «script b» doesn’t understand the “foo” message."));
}

// Labelled parameters (prepositions, `given`, `with`/`without`), interleaved names and patterns.
const ResultCase handlerParameters[] = {
    {"on area of r\n  return (item 1 of r) * (item 2 of r)\nend area\nreturn area of {3, 4}", "12"},
    {"on distance from a to b\n  return b - a\nend distance\nreturn distance from 3 to 10", "7"},
    {"on total from a thru b\n  set s to 0\n  repeat with i from a to b\n    set s to s + i\n"
     "  end repeat\n  return s\nend total\nreturn {total from 1 thru 4, total from 2 through 3}",
        "{10, 5}"},
    {"on greet given name:n, greeting:g\n  return g & \", \" & n\nend greet\n"
     "return greet given greeting:\"Hi\", name:\"Ann\"",
        R"("Hi, Ann")"},
    {"on show given loud:l\n  if l then return \"LOUD\"\n  return \"quiet\"\nend show\n"
     "return {show with loud, show without loud}",
        R"({"LOUD", "quiet"})"},
    {"on pad of t given width:w\n  repeat while length of t < w\n    set t to \" \" & t\n  end repeat\n"
     "  return t\nend pad\nreturn pad of \"x\" given width:3",
        R"("  x")"},
    // a labelled handler may be called before its definition
    {"return half of 10\non half of x\n  return x div 2\nend half", "5"},
    {"on addNumber:a toNumber:b\n  return a + b\nend addNumber:toNumber:\nreturn my addNumber:2 toNumber:3",
        "5"},
    {"on addNumber:a toNumber:b\n  return a + b\nend addNumber:toNumber:\ntell me to addNumber:4 toNumber:5",
        "9"},
    {"on total({a, b})\n  return a + b\nend total\nreturn total({3, 4})", "7"},
    {"on first_of({a, {b, c}}, d)\n  return {a, b, c, d}\nend first_of\nreturn first_of({1, {2, 3}}, 4)",
        "{1, 2, 3, 4}"},
    {"try\n  error number -39\non error number -39\n  return \"caught\"\nend try", R"("caught")"},
    // a comma after a `given` value goes on only to another label; `with a, b and c`
    {"on f given a:x, b:y\n  return x & y\nend f\nreturn {f given a:\"1\", b:\"2\", 3}", R"({"12", 3})"},
    {"on f given a:x, b:y, c:z\n  return {x, y, z}\nend f\nreturn f with a, b and c", "{true, true, true}"},
    {"script s\n  on foo:a bar:b\n    return a - b\n  end foo:bar:\nend script\nreturn s's foo:5 bar:2", "3"},
};
INSTANTIATE_TEST_SUITE_P(HandlerParameters, LanguageResult, ::testing::ValuesIn(handlerParameters));

TEST(RunHandlerPattern, SplitsTheArgumentsIntoItsVariables)
{
    static const ApplicationRegistry none;
    ScriptEnvironment environment(none, noDesktop());
    Script script(
        environment, QStringLiteral("on run {input, parameters}\n  return {parameters, input}\nend run"));
    EXPECT_EQ(outcomeText(script.execute({QStringLiteral("a"), QStringLiteral("b")})),
        QStringLiteral(R"({"b", "a"})"));
}

// Parenthesised arguments and indexes, text elements, negated comparisons, raw codes and quotes.
const ResultCase expressionForms[] = {
    {"set x to \"hi\"\nreturn do shell script (\"echo \" & x)", R"("hi")"},
    {"set l to {1, 2, 3}\nset i to 1\nreturn item (i + 1) of l", "2"},
    {"set l to {1, 2, 3}\nset i to 1\nreturn items (i + 1) thru -1 of l", "{2, 3}"},
    {"set s to \"hello\"\nset i to 1\nreturn text (i + 1) thru -1 of s", R"("ello")"},
    {"return text -1 of \"hello\"", R"("o")"},
    {"return text 2 of \"hello\"", R"("e")"},
    {"return {\"abc\" does not start with \"b\", \"abc\" does not end with \"c\"}", "{true, false}"},
    {"return {\"abc\" doesn't start with \"a\", \"abc\" doesn't end with \"b\"}", "{false, true}"},
    {"return 5 as «class ktxt»", R"("5")"},
    {"return class of 2.5 is «class doub»", "true"},
    {"return «event sysoexec» \"echo raw\"", R"("raw")"},
    {"return \"say ”hi”\"", R"("say ”hi”")"},
    {"set l to {1}\ncopy 2 to end of l\nset end of l to 3\nreturn l", "{1, 2, 3}"},
};
INSTANTIATE_TEST_SUITE_P(ExpressionForms, LanguageResult, ::testing::ValuesIn(expressionForms));

} // namespace

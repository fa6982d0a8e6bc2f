#include "osa/internal/Lexer.h"

#include <QHash>
#include <QRegularExpression>

namespace lumarel::osa::internal {

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.category() == QChar::Mark_NonSpacing;
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029);
}

bool isOpeningQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QChar(0x201C);
}

// A straight quote ends only at a straight quote, so a curly one can stand inside it; a curly quote ends at
// either.
bool isClosingQuote(QChar c, QChar opening)
{
    return c == QLatin1Char('"') || (opening == QChar(0x201C) && c == QChar(0x201D));
}

// The raw codes of the classes and commands the language has: «class ktxt», «event sysoexec».
QString rawCodeTerm(const QString& code)
{
    static const QHash<QString, QString> terms = {
        {QStringLiteral("class ktxt"), QStringLiteral("text")},
        {QStringLiteral("class utxt"), QStringLiteral("text")},
        {QStringLiteral("class TEXT"), QStringLiteral("text")},
        {QStringLiteral("class long"), QStringLiteral("integer")},
        {QStringLiteral("class doub"), QStringLiteral("real")},
        {QStringLiteral("class nmbr"), QStringLiteral("number")},
        {QStringLiteral("class bool"), QStringLiteral("boolean")},
        {QStringLiteral("class list"), QStringLiteral("list")},
        {QStringLiteral("class reco"), QStringLiteral("record")},
        {QStringLiteral("class furl"), QStringLiteral("file")},
        {QStringLiteral("class alis"), QStringLiteral("alias")},
        {QStringLiteral("class ldt "), QStringLiteral("date")},
        {QStringLiteral("class scpt"), QStringLiteral("script")},
        {QStringLiteral("class type"), QStringLiteral("class")},
        {QStringLiteral("class enum"), QStringLiteral("constant")},
        {QStringLiteral("class pnam"), QStringLiteral("name")},
        {QStringLiteral("class pcls"), QStringLiteral("class")},
        {QStringLiteral("class leng"), QStringLiteral("length")},
        {QStringLiteral("event sysoexec"), QStringLiteral("do shell script")},
        {QStringLiteral("event sysodlog"), QStringLiteral("display dialog")},
        {QStringLiteral("event sysodisA"), QStringLiteral("display alert")},
        {QStringLiteral("event sysonotf"), QStringLiteral("display notification")},
        {QStringLiteral("event sysorand"), QStringLiteral("random number")},
        {QStringLiteral("event sysodela"), QStringLiteral("delay")},
        {QStringLiteral("event ascrcmnt"), QStringLiteral("log")},
        {QStringLiteral("event misccurd"), QStringLiteral("current date")},
        {QStringLiteral("event gtqpchlt"), QStringLiteral("choose from list")},
        {QStringLiteral("event rdwrread"), QStringLiteral("read")},
        {QStringLiteral("event rdwrwrit"), QStringLiteral("write")},
        {QStringLiteral("event rdwropen"), QStringLiteral("open for access")},
        {QStringLiteral("event rdwrclos"), QStringLiteral("close access")},
    };
    return terms.value(code);
}

[[noreturn]] void fail(const QString& expected, const QString& found, SourceRange range)
{
    throw ScriptException(makeError(
        errors::syntaxExpected, QStringLiteral("Expected %1 but found %2.").arg(expected, found), range));
}

} // namespace

QString describeToken(const Token& token)
{
    switch (token.kind) {
    case TokenKind::Word:
        return QStringLiteral("identifier");
    case TokenKind::PipedWord:
        return QStringLiteral("identifier");
    case TokenKind::Integer:
    case TokenKind::Real:
        return QStringLiteral("number");
    case TokenKind::String:
        return QStringLiteral("“\"”");
    case TokenKind::Symbol:
    case TokenKind::Possessive:
        return QStringLiteral("“%1”").arg(token.text);
    case TokenKind::Newline:
        // The line end added after the last line is the end of the script.
        return token.range.length == 0 ? QStringLiteral("end of script") : QStringLiteral("end of line");
    case TokenKind::End:
        return QStringLiteral("end of script");
    }
    return {};
}

std::vector<Token> tokenize(const QString& source)
{
    std::vector<Token> tokens;
    const qsizetype n = source.size();
    // A token every three or four characters in dense code: growing the vector costs more than the room.
    tokens.reserve(std::size_t(n / 3) + 16);
    qsizetype i = 0;
    auto push = [&](TokenKind kind, qsizetype start, QString text) {
        Token t;
        t.kind = kind;
        t.text = std::move(text);
        t.range = {start, i - start};
        tokens.push_back(std::move(t));
    };
    auto pushNewline = [&](qsizetype start) {
        if (!tokens.empty() && tokens.back().kind == TokenKind::Newline)
            return;
        push(TokenKind::Newline, start, QString());
    };
    while (i < n) {
        const QChar c = source.at(i);
        const qsizetype start = i;
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0xA0) || c == QChar(0xFEFF)
            || c == QLatin1Char('\f') || c == QLatin1Char('\v')) {
            ++i;
            continue;
        }
        if (isLineBreak(c)) {
            ++i;
            pushNewline(start);
            continue;
        }
        // Continuation: ¬ joins the next line to this one.
        if (c == QChar(0x00AC)) {
            ++i;
            while (i < n && (source.at(i) == QLatin1Char(' ') || source.at(i) == QLatin1Char('\t')))
                ++i;
            if (i < n && source.at(i) == QLatin1Char('\r'))
                ++i;
            if (i < n && source.at(i) == QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('#')
            || (c == QLatin1Char('-') && i + 1 < n && source.at(i + 1) == QLatin1Char('-'))) {
            while (i < n && !isLineBreak(source.at(i)))
                ++i;
            continue;
        }
        if (c == QLatin1Char('(') && i + 1 < n && source.at(i + 1) == QLatin1Char('*')) {
            int level = 0;
            while (i < n) {
                if (source.at(i) == QLatin1Char('(') && i + 1 < n && source.at(i + 1) == QLatin1Char('*')) {
                    ++level;
                    i += 2;
                } else if (source.at(i) == QLatin1Char('*') && i + 1 < n
                    && source.at(i + 1) == QLatin1Char(')')) {
                    --level;
                    i += 2;
                    if (level == 0)
                        break;
                } else {
                    ++i;
                }
            }
            if (level != 0)
                fail(QStringLiteral("“*)”"), QStringLiteral("end of script"), {n, 0});
            continue;
        }
        if (c == QChar(0x00AB)) {
            const qsizetype close = source.indexOf(QChar(0x00BB), i + 1);
            const qsizetype lineEnd = [&] {
                qsizetype k = i + 1;
                while (k < n && !isLineBreak(source.at(k)))
                    ++k;
                return k;
            }();
            if (close < 0 || close > lineEnd)
                fail(QStringLiteral("“»”"), QStringLiteral("end of line"), {lineEnd, 0});
            const QString code = source.mid(i + 1, close - i - 1);
            QString term = rawCodeTerm(code);
            if (term.isEmpty())
                term = rawCodeTerm(code.trimmed());
            i = close + 1;
            if (term.isEmpty()) {
                // Any other code stays raw, one word as written: `«class isot»`, `«constant ****rtxt»`.
                static const QRegularExpression rawForm(
                    QStringLiteral("^\\s*([A-Za-z]+)\\s+(\\S(?:.*\\S)?)\\s*$"));
                const QRegularExpressionMatch form = rawForm.match(code);
                if (!form.hasMatch())
                    fail(QStringLiteral("expression"), QStringLiteral("unknown token"), {start, i - start});
                const QString raw
                    = QStringLiteral("«%1 %2»").arg(form.captured(1).toLower(), form.captured(2));
                push(TokenKind::Word, start, raw);
                tokens.back().spelling = raw;
                continue;
            }
            // One word token per word of the term, each covering the whole code.
            for (const QString& word : term.split(QLatin1Char(' '))) {
                push(TokenKind::Word, start, word);
                tokens.back().spelling = word;
            }
            continue;
        }
        if (isOpeningQuote(c)) {
            ++i;
            QString text;
            bool closed = false;
            while (i < n) {
                const QChar d = source.at(i);
                if (isClosingQuote(d, c)) {
                    ++i;
                    closed = true;
                    break;
                }
                if (d == QLatin1Char('\\') && i + 1 < n) {
                    const QChar e = source.at(i + 1);
                    i += 2;
                    if (e == QLatin1Char('n'))
                        text.append(QLatin1Char('\n'));
                    else if (e == QLatin1Char('r'))
                        text.append(QLatin1Char('\r'));
                    else if (e == QLatin1Char('t'))
                        text.append(QLatin1Char('\t'));
                    else if (e == QLatin1Char('"') || e == QLatin1Char('\\') || e == QChar(0x201D)
                        || e == QChar(0x201C))
                        text.append(e);
                    else
                        fail(QStringLiteral("“\"”"), QStringLiteral("unknown token"), {i - 2, 2});
                    continue;
                }
                text.append(d);
                ++i;
            }
            if (!closed)
                fail(QStringLiteral("“\"”"), QStringLiteral("end of script"), {n, 0});
            push(TokenKind::String, start, std::move(text));
            continue;
        }
        if (c == QLatin1Char('|')) {
            ++i;
            while (i < n && source.at(i) != QLatin1Char('|') && !isLineBreak(source.at(i)))
                ++i;
            if (i >= n || source.at(i) != QLatin1Char('|'))
                fail(QStringLiteral("“|”"),
                    i >= n ? QStringLiteral("end of script") : QStringLiteral("end of line"), {i, 0});
            const QString name = source.mid(start + 1, i - start - 1);
            ++i;
            push(TokenKind::PipedWord, start, name);
            tokens.back().spelling = name;
            continue;
        }
        if (c.isDigit() && c.unicode() < 128) {
            while (i < n && source.at(i).isDigit() && source.at(i).unicode() < 128)
                ++i;
            bool real = false;
            if (i + 1 < n && source.at(i) == QLatin1Char('.') && source.at(i + 1).isDigit()
                && source.at(i + 1).unicode() < 128) {
                real = true;
                ++i;
                while (i < n && source.at(i).isDigit() && source.at(i).unicode() < 128)
                    ++i;
            }
            if (i < n && (source.at(i) == QLatin1Char('e') || source.at(i) == QLatin1Char('E'))) {
                qsizetype j = i + 1;
                if (j < n && (source.at(j) == QLatin1Char('+') || source.at(j) == QLatin1Char('-')))
                    ++j;
                if (j < n && source.at(j).isDigit() && source.at(j).unicode() < 128) {
                    real = true;
                    i = j;
                    while (i < n && source.at(i).isDigit() && source.at(i).unicode() < 128)
                        ++i;
                }
            }
            const QString digits = source.mid(start, i - start);
            Token t;
            t.kind = real ? TokenKind::Real : TokenKind::Integer;
            t.text = digits;
            t.number = digits.toDouble();
            t.range = {start, i - start};
            tokens.push_back(std::move(t));
            continue;
        }
        if (isWordStart(c)) {
            while (i < n && isWordChar(source.at(i)))
                ++i;
            // isn't, doesn't, aren't: one word each
            if (i + 1 < n && (source.at(i) == QLatin1Char('\'') || source.at(i) == QChar(0x2019))
                && (source.at(i + 1) == QLatin1Char('t') || source.at(i + 1) == QLatin1Char('T'))
                && source.at(i - 1).toLower() == QLatin1Char('n')
                && (i + 2 >= n || !isWordChar(source.at(i + 2))))
                i += 2;
            QString word = source.mid(start, i - start);
            word.replace(QChar(0x2019), QLatin1Char('\''));
            // `the` is a filler word.
            if (word.compare(QLatin1String("the"), Qt::CaseInsensitive) == 0)
                continue;
            push(TokenKind::Word, start, word.toLower());
            tokens.back().spelling = word;
            continue;
        }
        // 's after a word, a closing parenthesis or a string: possessive.
        if ((c == QLatin1Char('\'') || c == QChar(0x2019)) && i + 1 < n
            && (source.at(i + 1) == QLatin1Char('s') || source.at(i + 1) == QLatin1Char('S'))
            && (i + 2 >= n || !isWordChar(source.at(i + 2)))) {
            i += 2;
            push(TokenKind::Possessive, start, QStringLiteral("'s"));
            continue;
        }
        if (i + 1 < n && (c == QLatin1Char('<') || c == QLatin1Char('>'))) {
            const QChar d = source.at(i + 1);
            if (d == QLatin1Char('=') || (c == QLatin1Char('<') && d == QLatin1Char('>'))) {
                i += 2;
                push(TokenKind::Symbol, start,
                    d == QLatin1Char('>')       ? QStringLiteral("≠")
                        : c == QLatin1Char('<') ? QStringLiteral("≤")
                                                : QStringLiteral("≥"));
                continue;
            }
        }
        static const QString singles = QStringLiteral("(){},:&+-*/^=<>≠≤≥÷");
        if (singles.contains(c)) {
            ++i;
            push(TokenKind::Symbol, start, c == QChar(0x00F7) ? QStringLiteral("/") : QString(c));
            continue;
        }
        // Lists written in square brackets, as some libraries do: `[1, 2]` is `{1, 2}`.
        if (c == QLatin1Char('[') || c == QLatin1Char(']')) {
            ++i;
            push(TokenKind::Symbol, start, c == QLatin1Char('[') ? QStringLiteral("{") : QStringLiteral("}"));
            continue;
        }
        ++i;
        fail(QStringLiteral("expression"), QStringLiteral("unknown token"), {start, 1});
    }
    pushNewline(n);
    Token end;
    end.kind = TokenKind::End;
    end.range = {n, 0};
    tokens.push_back(end);
    return tokens;
}

} // namespace lumarel::osa::internal

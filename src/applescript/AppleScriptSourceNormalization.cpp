#include "applescript/AppleScriptSourceNormalization.h"

namespace lumarel {

namespace {

constexpr QChar leftQuote(0x201C);
constexpr QChar rightQuote(0x201D);
constexpr QChar straightQuote(u'"');

} // namespace

QString normalizedAppleScriptSource(const QString& source)
{
    enum class State
    {
        code,
        string,
        lineComment,
        blockComment,
    };
    QString text = source;
    State state = State::code;
    // A string opened by a curly quote may be closed by either kind; one opened straight only straight.
    bool curlyOpened = false;
    int commentDepth = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < size ? text.at(i + 1) : QChar();
        switch (state) {
        case State::code:
            if (c == straightQuote || c == leftQuote) {
                curlyOpened = c == leftQuote;
                text[i] = straightQuote;
                state = State::string;
            } else if (c == u'#' || (c == u'-' && next == u'-')) {
                state = State::lineComment;
            } else if (c == u'(' && next == u'*') {
                state = State::blockComment;
                commentDepth = 1;
                ++i;
            }
            break;
        case State::string:
            if (c == u'\\') {
                ++i;
            } else if (c == straightQuote || (curlyOpened && c == rightQuote)) {
                text[i] = straightQuote;
                state = State::code;
            }
            break;
        case State::lineComment:
            if (c == u'\n' || c == u'\r')
                state = State::code;
            break;
        case State::blockComment:
            if (c == u'(' && next == u'*') {
                ++commentDepth;
                ++i;
            } else if (c == u'*' && next == u')') {
                ++i;
                if (--commentDepth == 0)
                    state = State::code;
            }
            break;
        }
    }
    return text.trimmed();
}

} // namespace lumarel

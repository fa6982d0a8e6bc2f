/*
 * Turns a reason why a search cannot start into an Error that carries the shared domain, the code
 * and a translated sentence. The detail is joined on after translation, so translators see only
 * the fixed text.
 */
#include "search/GrepSearchRunnerError.h"

#include <QCoreApplication>

namespace lumarel::GrepSearchRunnerError {

namespace {

QString message(Code code, const QString& detail)
{
    switch (code) {
    case invalidRegex:
        return QCoreApplication::translate("GrepSearchRunnerError", "The regular expression is invalid: ")
            + detail;
    case unreadableRoot:
        return QCoreApplication::translate(
                   "GrepSearchRunnerError", "Lumarel could not read the search folder: ")
            + detail;
    // From here on the detail is ignored, as these sentences are complete on their own.
    case emptyQuery:
        return QCoreApplication::translate(
            "GrepSearchRunnerError", "Enter search text before running this Lumarel Search.");
    case missingRoot:
        return QCoreApplication::translate(
            "GrepSearchRunnerError", "Choose a folder before running this Lumarel Search.");
    }
    return {};
}

} // namespace

Error make(Code code, const QString& detail)
{
    return {domain, code, message(code, detail)};
}

} // namespace lumarel::GrepSearchRunnerError

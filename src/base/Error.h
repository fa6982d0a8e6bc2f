#pragma once

#include <QString>

namespace lumarel {

// Why an operation failed, where callers tell failures apart: the domain and code are part of the
// program's interface (scripts and error panels show them), the message is shown as written. Errors that
// carry more (a store's underlying error) extend it; failures that are only a sentence stay Result<T>'s
// text.
struct Error
{
    QString domain;
    int code = 0;
    QString message;

    bool operator==(const Error&) const = default;
};

} // namespace lumarel

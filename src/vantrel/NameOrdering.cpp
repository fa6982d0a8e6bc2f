#include "vantrel/NameOrdering.h"

#include <QCollator>

namespace lumarel::vantrel {

int localizedStandardCompare(const QString& a, const QString& b)
{
    // One collator per thread: QCollator is not safe to share between threads.
    thread_local QCollator collator = [] {
        // The C locale collates by code point alone, without numbers or case folding.
        const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
        QCollator c(locale);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator.compare(a, b);
}

} // namespace lumarel::vantrel

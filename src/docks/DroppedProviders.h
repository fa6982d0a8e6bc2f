#pragma once

#include "docks/ItemProvider.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace lumarel {

// How far a load got by the time the call returned: providers whose data is at hand finish at once,
// so a drop target can refuse a drop that yields nothing instead of reporting it as taken.
enum class ProviderLoadStatus
{
    pending, // the completion runs later
    succeeded, // the completion already ran with a non-blank text
    failed, // the completion already ran with nothing (or a blank text)
};

using DroppedTextCompletion = std::function<void(const std::optional<QString>& text)>;

// The first non-blank text of the providers: those registered as web URLs first, then other URL
// providers that are not files, then text providers. The text is handed on untrimmed; nothing when
// no provider yields one. The completion runs exactly once.
ProviderLoadStatus loadDroppedProviders(
    const QList<ItemProviderPtr>& providers, DroppedTextCompletion completion);
// The text of one provider: its URL representations, then its text; whatever it is, blank or not.
ProviderLoadStatus loadDroppedProviderText(const ItemProviderPtr& provider, DroppedTextCompletion completion);

// The text of a loaded item: a URL's absolute text, a string as it is, the first text of a property
// list; data as a URL with a scheme, else as a JSON property list, else as UTF-8.
std::optional<QString> decodeLoadedItem(const QVariant& value);
// A non-empty string; the first element of a list or value of a map that yields one.
std::optional<QString> firstTextInPropertyList(const QVariant& value);

} // namespace lumarel

#pragma once

#include "model/DockItem.h"

#include <QString>

namespace lumarel {

// The text an item's label shows and speech reads: the title as stored; for a web link whose title is
// empty or itself a web address, the short display form of its target.
QString spokenLabel(const DockItem& item);

// The short display form of a web address: host, first and last path pieces, and the query (cut to
// 120 characters); what is no URL with a host comes back as typed. Long results are cut to 320
// characters plus an ellipsis where the rules say so.
QString urlDisplayText(const QString& text);

// The text unchanged when it has at most `limit` user-perceived characters, else its first `limit`
// followed by the horizontal ellipsis.
QString cutText(const QString& text, int limit);

} // namespace lumarel

#pragma once

#include "docks/DockItemNamePresenter.h"
#include "docks/InternalItemDragRecord.h"
#include "model/DockItem.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace lumarel {

struct EmailAddressMatch
{
    QString address;
    // The display name written before the address ("Jane Doe <jane@example.com>").
    std::optional<QString> name;

    bool operator==(const EmailAddressMatch&) const = default;
};

// An e-mail address that makes up the whole text, apart from a display name before it and closing
// brackets or quotes after it. Texts that are web addresses have none.
std::optional<EmailAddressMatch> extractEmailAddress(const QString& text);

// The text as a web URL: no inner white space, a scheme among the supported ones (not file:),
// "https://" put in front of a bare "www." host.
std::optional<QUrl> webURLFromDroppedText(const QString& text);

// The URL's last path component (decoded), else its host, else its whole text; "/" for a root path.
QString urlItemDefaultName(const QUrl& url);
// The first line, trimmed; cut to 45 characters and "…" from 49 characters on; "Clipping" for none.
QString clippingDefaultName(const QString& text);

// Asks without waiting: `answered` gets the name typed into the prompt, trimmed (possibly empty: callers
// use the default name then), or nothing when cancelled.
void askDockItemName(const DockItemNamePresenter::Request& request, DockItemNamePresenter& presenter,
    std::function<void(std::optional<QString>)> answered);

// A mail-to item, a web URL item or a clipping from a dropped text, handed to `made` once its name prompt
// is answered; nothing for a blank text, for the id of the Dock Item being dragged (in `dragRecord`), or
// when the user cancels. Stores nothing: the caller looks up again where the item goes.
void makeDockItemFromDroppedText(const QString& text, DockItemNamePresenter& presenter,
    const InternalItemDragRecord& dragRecord, std::function<void(std::optional<DockItem>)> made);

} // namespace lumarel

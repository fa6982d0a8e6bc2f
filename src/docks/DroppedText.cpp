/*
 * Decides what dropped text stands for and builds a dock item from it once the user has confirmed
 * a name. makeDockItemFromDroppedText tests for an email address, then for a web URL, and treats
 * what remains as a clipping. Each case supplies its own prompt, default name and item builder to
 * one shared helper, which waits for the presenter's answer. The result goes to the `made`
 * callback, with nothing for blank text, for the program's own item drags and for a cancelled
 * prompt.
 */
#include "docks/DroppedText.h"

#include "docks/InternalItemDragRecord.h"
#include "docks/SupportedURLSchemes.h"
#include "model/SettingsCoding.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <functional>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    // A fixed context, as these free functions belong to no QObject class that would supply one.
    return QCoreApplication::translate("DroppedText", text);
}

QString trimmedBy(const QString& text, const std::function<bool(QChar)>& drop)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The bounds check comes first in both loops, so a text made only of dropped characters ends
    // as an empty string.
    while (begin < end && drop(text.at(begin)))
        ++begin;
    while (end > begin && drop(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    // Marks a character that is no hex digit; callers must test for it before doing arithmetic.
    return -1;
}

// Percent escapes decoded as UTF-8; nothing when an escape is malformed or the bytes are not UTF-8.
std::optional<QString> removingPercentEncoding(const QString& text)
{
    // Escapes are gathered as bytes and decoded together, because one character may span several:
    // "%C3%A9" is the two bytes of "é".
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8.at(i) != '%') {
            bytes.append(utf8.at(i));
            continue;
        }
        // Two digits must follow the percent sign, so "50%" as a whole counts as malformed.
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int high = hexValue(QChar::fromLatin1(utf8.at(i + 1)));
        const int low = hexValue(QChar::fromLatin1(utf8.at(i + 2)));
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "%2F" this is 2 * 16 + 15 = 47, the slash.
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // The flag keeps a leading byte order mark as a character instead of dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(bytes);
    // Decoding is lazy and runs when the result becomes a QString, so the error state can be read
    // only after that line.
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

bool isNewlineCharacter(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The leading user-perceived characters of `text`, never splitting one.
QString leadingCharacters(const QString& text, int count, int* total)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Counting goes on past the cut, since the caller needs the full total. `count` must be at
    // least 1: zero is never matched and the whole text would come back.
    int seen = 0;
    qsizetype cut = text.size();
    qsizetype position = 0;
    while ((position = finder.toNextBoundary()) != -1) {
        ++seen;
        if (seen == count)
            cut = position;
    }
    *total = seen;
    return text.left(cut);
}

DockItem makeClippingItem(const QString& title, const QString& target)
{
    DockItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.kind = DockItemKind::clipping;
    item.target = target;
    return item;
}

QString nameOrDefault(const QString& entered, const QString& defaultName)
{
    // The entered name was already trimmed by askDockItemName, so a name of spaces also gives the
    // default.
    return entered.isEmpty() ? defaultName : entered;
}

} // namespace

std::optional<EmailAddressMatch> extractEmailAddress(const QString& text)
{
    // Text with a malformed escape is kept as it stands, so an ordinary percent sign does not rule
    // out an address.
    QString work = removingPercentEncoding(text).value_or(text);
    const QString lowered = work.trimmed().toLower();
    // A web address may contain an "@" part in its query; refusing it here leaves it to the URL
    // test.
    if (lowered.startsWith(QLatin1String("http://")) || lowered.startsWith(QLatin1String("https://")))
        return std::nullopt;

    work.replace(QLatin1String("%20"), QLatin1String(" "), Qt::CaseInsensitive);
    work.replace(QLatin1String("%3C"), QLatin1String("<"), Qt::CaseInsensitive);
    work.replace(QLatin1String("%3E"), QLatin1String(">"), Qt::CaseInsensitive);
    // Must follow the three replacements above, or "%20" would turn into " 20". It is needed
    // because the pattern accepts "%" inside an address and would swallow a stray one.
    work.replace(QLatin1Char('%'), QLatin1Char(' '));

    static const QRegularExpression pattern(QStringLiteral("[A-Z0-9._%+\\-]+@[A-Z0-9.\\-]+\\.[A-Z]{2,}"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(work);
    if (!match.hasMatch())
        return std::nullopt;

    static const QString closers = QStringLiteral(">)]}\"'");
    const QString rest = work.mid(match.capturedEnd()).trimmed();
    // Only closing marks may follow the address. A sentence that goes on after it is no contact
    // and ends up as a clipping.
    for (const QChar c : rest)
        if (!closers.contains(c))
            return std::nullopt;

    const QString before = work.left(match.capturedStart());
    const QString openers = QStringLiteral("<(\"'");
    // What stands before the address becomes the name: `"Sales Team" <` gives Sales Team.
    QString name = trimmedBy(before, [&openers](QChar c) { return c.isSpace() || openers.contains(c); });
    const QString brackets = QStringLiteral("<([{");
    name = trimmedBy(name, [&brackets](QChar c) { return brackets.contains(c); });

    EmailAddressMatch result {match.captured(), std::nullopt};
    // A bare "mailto:" prefix is no name, so the caller's default is used instead.
    if (!name.isEmpty() && name.compare(QLatin1String("mailto:"), Qt::CaseInsensitive) != 0)
        result.name = name;
    return result;
}

std::optional<QUrl> webURLFromDroppedText(const QString& text)
{
    QString candidate = text.trimmed();
    if (candidate.isEmpty())
        return std::nullopt;
    // One space inside is enough to refuse: the whole text must be the URL, not merely contain
    // one.
    for (const QChar c : candidate)
        if (c.isSpace())
            return std::nullopt;
    if (candidate.toLower().startsWith(QLatin1String("www.")))
        candidate.prepend(QLatin1String("https://"));
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.isLocalFile() || url.scheme().isEmpty())
        return std::nullopt;
    // The scheme is compared in lower case, and text with a scheme outside the set is left to
    // become a clipping.
    if (!supportedURLSchemes().contains(url.scheme().toLower()))
        return std::nullopt;
    return url;
}

QString urlItemDefaultName(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    QString component;
    if (path == QLatin1String("/")) {
        component = path;
    } else {
        QString stripped = path;
        // Trailing slashes go first, so "/docs/my%20file/" gives "my%20file" and, decoded, "my
        // file". The size check keeps one slash of a path made only of them.
        while (stripped.size() > 1 && stripped.endsWith(QLatin1Char('/')))
            stripped.chop(1);
        component = stripped.mid(stripped.lastIndexOf(QLatin1Char('/')) + 1);
        if (component.isEmpty() && !stripped.isEmpty())
            component = stripped; // a path of slashes only
    }
    if (!component.isEmpty()) {
        if (const std::optional<QString> decoded = removingPercentEncoding(component);
            decoded && !decoded->isEmpty())
            return *decoded;
        // Reached when the escapes are malformed; the raw component still serves as a name.
        return component;
    }
    const QString host = url.host(QUrl::FullyEncoded);
    if (!host.isEmpty())
        return host;
    return url.toString(QUrl::FullyEncoded);
}

QString clippingDefaultName(const QString& text)
{
    static const QString fallback = QStringLiteral("Clipping");
    // Leading line breaks are skipped, but a first line holding only spaces gives the fallback
    // even if text follows.
    qsizetype start = 0;
    while (start < text.size() && isNewlineCharacter(text.at(start)))
        ++start;
    if (start >= text.size())
        return fallback;
    qsizetype end = start;
    while (end < text.size() && !isNewlineCharacter(text.at(end)))
        ++end;
    const QString line = text.mid(start, end - start).trimmed();
    if (line.isEmpty())
        return fallback;
    int total = 0;
    const QString head = leadingCharacters(line, 45, &total);
    // The limit is above the cut on purpose of length: 46 to 48 characters stay whole, while 49
    // become 45 and an ellipsis.
    if (total >= 49)
        return head + QChar(0x2026);
    return line;
}

void askDockItemName(const DockItemNamePresenter::Request& request, DockItemNamePresenter& presenter,
    std::function<void(std::optional<QString>)> answered)
{
    presenter.askName(request, [answered = std::move(answered)](const std::optional<QString>& entered) {
        // Keeps two answers apart: no value means cancelled, an empty string means confirmed
        // without a name.
        answered(entered ? std::optional<QString>(entered->trimmed()) : std::nullopt);
    });
}

void makeDockItemFromDroppedText(const QString& text, DockItemNamePresenter& presenter,
    const InternalItemDragRecord& dragRecord, std::function<void(std::optional<DockItem>)> made)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        // Every early exit calls `made` itself; the other paths hand it to the prompt.
        made(std::nullopt);
        return;
    }
    // The payload of one of our own item drags that arrived through a text path.
    if (dragRecord.draggedItemID
        && trimmed.compare(uuidText(*dragRecord.draggedItemID), Qt::CaseInsensitive) == 0) {
        made(std::nullopt);
        return;
    }

    // The item once the name prompt is answered; nothing when it was cancelled.
    const auto ask = [&presenter, &made](const DockItemNamePresenter::Request& request,
                         std::function<DockItem(const QString& name)> item) {
        // Moves `made` into the prompt's callback, which may run after this function has returned.
        // `ask` can therefore be called only once, and each branch that uses it returns straight
        // afterwards.
        askDockItemName(request, presenter,
            [defaultName = request.defaultName, item = std::move(item), made = std::move(made)](
                const std::optional<QString>& name) {
                if (!name)
                    made(std::nullopt);
                else
                    made(item(nameOrDefault(*name, defaultName)));
            });
    };

    // Tested before the URL, so a plain mailto text is handled here, with its address taken out.
    if (const std::optional<EmailAddressMatch> email = extractEmailAddress(text)) {
        const QString address = email->address;
        ask({tr("Add Mail To URL Dock Item?"),
                tr("This text contains an email address:\n%1\n\nEnter an optional Dock Item name.")
                    .arg(address),
                email->name.value_or(tr("Mail to: %1").arg(address)), tr("Add Mail To URL")},
            [address](const QString& name) {
                // The target holds the address alone; a name found in the text serves only as the
                // suggested title.
                return DockItem::makeURLItem(name, QStringLiteral("mailto:") + address);
            });
        return;
    }

    if (const std::optional<QUrl> url = webURLFromDroppedText(text)) {
        // The same encoded form is shown in the prompt and stored as the target, so the user
        // confirms exactly what is saved.
        const QString absolute = url->toString(QUrl::FullyEncoded);
        ask({tr("Add URL Dock Item?"),
                tr("This text is a URL:\n%1\n\nEnter an optional Dock Item name.").arg(absolute),
                urlItemDefaultName(*url), tr("Add URL")},
            [absolute](const QString& name) { return DockItem::makeURLItem(name, absolute); });
        return;
    }

    // Accepts whatever is left. The clipping stores the text untrimmed, as its spaces and line
    // breaks are part of what gets inserted.
    ask({tr("Add Clipping Dock Item?"),
            tr("This text will be saved as a Clipping. Clicking it inserts the text at the current cursor "
               "position.\n\nEnter an optional Dock Item name."),
            clippingDefaultName(text), tr("Add Clipping")},
        [text](const QString& name) { return makeClippingItem(name, text); });
}

} // namespace lumarel

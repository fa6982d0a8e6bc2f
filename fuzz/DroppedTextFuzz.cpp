// Text and URI lists dropped onto a panel come from any program. Turning them into items must never
// crash; a web URL it finds has a scheme, and file URLs come out clean and without repeats.

#include "FuzzSupport.h"
#include "docks/DockExternalDropState.h"
#include "docks/DockItemNamePresenter.h"
#include "docks/DroppedText.h"
#include "docks/InternalItemDragRecord.h"

#include <QCoreApplication>
#include <QSet>

using namespace lumarel;
using namespace lumarel::fuzz;

namespace {

// Accepts every name prompt with the name offered.
class AcceptingPresenter final : public DockItemNamePresenter
{
public:
    void askName(const Request& request, std::function<void(std::optional<QString>)> answered) override
    {
        answered(request.defaultName);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const QString text = QString::fromUtf8(bytes);

    extractEmailAddress(text);
    if (const std::optional<QUrl> url = webURLFromDroppedText(text)) {
        require(!url->scheme().isEmpty());
        urlItemDefaultName(*url);
    }
    clippingDefaultName(text);
    AcceptingPresenter presenter;
    const InternalItemDragRecord noDrag;
    bool made = false;
    makeDockItemFromDroppedText(
        text, presenter, noDrag, [&](const std::optional<DockItem>&) { made = true; });
    // Every drop ends: with an item, or with nothing.
    require(made);

    // The same bytes as a text/uri-list.
    QList<QUrl> urls;
    for (const QByteArray& line : bytes.split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            urls.append(QUrl::fromEncoded(line.trimmed(), QUrl::StrictMode));
    const QList<QUrl> files = uniqueStandardizedFileURLs(urls);
    QSet<QString> seen;
    for (const QUrl& file : files) {
        require(file.isLocalFile());
        require(!seen.contains(file.toLocalFile()));
        seen.insert(file.toLocalFile());
    }
    return 0;
}

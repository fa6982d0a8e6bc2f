#include "dockview/MediaItemMenuHooks.h"

#include "media/MediaItemServices.h"

#include <QPointer>

namespace lumarel {

void connectMediaItemServices(MediaItemServices& media, ItemContextMenuServices::Hooks& hooks)
{
    QPointer<MediaItemServices> self(&media);
    hooks.stopMediaPlayback = [self](const DockItem& item) {
        if (self)
            self->playback().stop(item.id);
    };
    hooks.closeVideoPreview = [self](const DockItem& item) {
        if (self)
            self->videoPreview().closePreview(item.id);
    };
    hooks.exportMedia = [self](const DockItem& item, std::function<void()> sourceReplaced) {
        if (self)
            self->exporter().exportWithSavePanel(item, std::move(sourceReplaced));
    };
}

ItemDragSource::MediaDragURLProvider mediaDragURLs(MediaItemServices& media)
{
    return [self = QPointer<MediaItemServices>(&media)](const DockItem& item) -> std::optional<QUrl> {
        return self ? self->exporter().dragURL(item) : std::nullopt;
    };
}

} // namespace lumarel

#pragma once

#include "model/DockItem.h"
#include "platform/Media.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QSlider;
class QToolButton;
class QVideoWidget;

namespace lumarel {

// The program's own window that shows a local video between its clip start and end, with a small bar
// of controls. Keeps its own copy of the item, its player and the file access while it is open; deletes
// itself when closed.
class MediaVideoPreviewWindow : public QWidget
{
    Q_OBJECT
public:
    MediaVideoPreviewWindow(const DockItem& item, const QUrl& resourceURL,
        std::unique_ptr<MediaPlayer> player, std::function<void(const QUuid&)> onClose);
    ~MediaVideoPreviewWindow() override;

    // Seeks to the clip start and plays.
    void restartFromClipStart();

    const DockItem& item() const { return m_item; }
    MediaPlayer* player() const { return m_player.get(); }

    static constexpr QSize contentSize {720, 480};
    static constexpr QSize minimumContentSize {480, 320};

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateControls();

    DockItem m_item;
    QUrl m_resourceURL;
    bool m_isAccessingResource = false;
    std::function<void(const QUuid&)> m_onClose;
    std::unique_ptr<MediaPlayer> m_player;
    QVideoWidget* m_previewView = nullptr;
    QToolButton* m_playButton = nullptr;
    QSlider* m_positionSlider = nullptr;
    bool m_closed = false;
};

} // namespace lumarel

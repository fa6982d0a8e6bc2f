/*
 * Shows one video with a play button and a position slider, and owns the player and the file
 * access for as long as it lives. The constructor opens the access, builds the controls, connects
 * the player's signals and then starts loading. Player signals drive the slider and the button,
 * while user input goes straight to the player. Closing pauses and tells the owner; the destructor
 * later takes down the player and then the access.
 */
#include "media/MediaVideoPreviewWindow.h"

#include "media/MediaClipRange.h"
#include "platform/Bookmarks.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace lumarel {

MediaVideoPreviewWindow::MediaVideoPreviewWindow(const DockItem& item, const QUrl& resourceURL,
    std::unique_ptr<MediaPlayer> player, std::function<void(const QUuid&)> onClose)
    : QWidget(nullptr, Qt::Window)
    , m_item(item)
    , m_resourceURL(resourceURL)
    , m_onClose(std::move(onClose))
    , m_player(std::move(player))
{
    m_isAccessingResource = Bookmarks::startAccessingSecurityScopedResource(resourceURL.toLocalFile());
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(item.title);
    setAccessibleName(item.title);
    setMinimumSize(minimumContentSize);
    resize(contentSize);

    m_previewView = new QVideoWidget(this);
    m_previewView->setAspectRatioMode(Qt::KeepAspectRatio);
    m_previewView->setAccessibleName(tr("Video"));
    m_playButton = new QToolButton(this);
    m_playButton->setAutoRaise(true);
    m_positionSlider = new QSlider(Qt::Horizontal, this);
    m_positionSlider->setAccessibleName(tr("Position"));

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(8, 4, 8, 6);
    controls->addWidget(m_playButton);
    controls->addWidget(m_positionSlider, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_previewView, 1);
    layout->addLayout(controls);

    connect(m_playButton, &QToolButton::clicked, this, [this] {
        if (m_player->isPlaying())
            m_player->pause();
        else
            m_player->play();
    });
    // sliderMoved comes from the user dragging, not from setValue(), so the position updates below
    // do not seek the player again.
    connect(m_positionSlider, &QSlider::sliderMoved, this, [this](int ms) { m_player->setPosition(ms); });
    // The slider counts milliseconds over the whole file, not just the clip. Its range is an int,
    // so longer durations are capped at INT_MAX, about 24.8 days.
    connect(m_player.get(), &MediaPlayer::loaded, this,
        [this] { m_positionSlider->setRange(0, int(std::min<qint64>(m_player->duration(), INT_MAX))); });
    connect(m_player.get(), &MediaPlayer::positionChanged, this, [this](qint64 ms) {
        // While the user holds the handle, playback must not pull it away.
        if (!m_positionSlider->isSliderDown())
            m_positionSlider->setValue(int(std::min<qint64>(ms, INT_MAX)));
    });
    connect(m_player.get(), &MediaPlayer::playingChanged, this, [this] { updateControls(); });
    updateControls();

    m_player->setVideoOutput(m_previewView);
    m_player->setVolume(MediaClipRange::volume(m_item));
    m_player->setClipEnd(MediaClipRange::forVideoPreview(m_item).endMs);
    m_player->load(resourceURL);

    // Centres the window: with an available area of 1920 x 1040 at the origin, (959, 519) minus
    // (359, 239) puts its corner at (600, 280).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MediaVideoPreviewWindow::~MediaVideoPreviewWindow()
{
    // The player goes before the view it draws into.
    if (m_player)
        m_player->setVideoOutput(nullptr);
    m_player.reset();
    // Given back after the player is gone, and only if it was granted.
    if (m_isAccessingResource)
        Bookmarks::stopAccessingSecurityScopedResource(m_resourceURL.toLocalFile());
}

void MediaVideoPreviewWindow::restartFromClipStart()
{
    m_player->playFrom(MediaClipRange::forVideoPreview(m_item).startMs);
}

void MediaVideoPreviewWindow::closeEvent(QCloseEvent* event)
{
    // Silences the video now, as the window is deleted only later.
    m_player->pause();
    // A second close event before the deletion must not call the owner again.
    if (!m_closed) {
        m_closed = true;
        if (m_onClose)
            m_onClose(m_item.id);
    }
    event->accept();
}

void MediaVideoPreviewWindow::updateControls()
{
    const bool playing = m_player->isPlaying();
    m_playButton->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_playButton->setAccessibleName(playing ? tr("Pause") : tr("Play"));
}

} // namespace lumarel

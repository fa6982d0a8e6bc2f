#pragma once

#include "model/DockItem.h"
#include "platform/Media.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace lumarel {

class MediaItemServices;

// The "Media Settings" sheet of one local media item: its name, an optional clip range and its volume,
// with a preview through the program's media services. It saves nothing itself: "Done" hands the edited
// item to `onSave`. Every way of closing it (Done, Cancel, Escape, the window's close button) stops the
// item's playback and closes its preview window first.
class MediaEditorView : public QDialog
{
    Q_OBJECT
public:
    struct Services
    {
        // Plays and stops previews; none: Preview and Stop do nothing.
        MediaItemServices* media = nullptr;
        // Reads a file's duration; empty: ffprobe through probeMedia. It may outlive the sheet, so it must
        // not be a lambda coroutine that reads its captures.
        std::function<QCoro::Task<Result<MediaInfo>>(QString path)> probe;
    };

    MediaEditorView(const DockItem& item, std::function<void(const DockItem&)> onSave, Services services,
        QWidget* parent = nullptr);
    ~MediaEditorView() override;

    const DockItem& item() const { return m_item; }

    // ---- State
    QString title() const { return m_title; }
    bool usesClipRange() const { return m_usesClipRange; }
    double startTime() const { return m_startTime; }
    double endTime() const { return m_endTime; }
    double volume() const { return m_volume; }
    std::optional<double> duration() const { return m_duration; }
    std::optional<QString> durationError() const { return m_durationError; }
    void setTitle(const QString& title);
    void setUsesClipRange(bool on);
    void setStartTime(double seconds);
    void setEndTime(double seconds);
    void setVolume(double volume);

    // ---- Derived
    bool isClipRangeValid() const;
    bool canSave() const;
    DockItem makeEditedItem() const;
    QString durationText() const;
    // "75%".
    QString volumePercentText() const;
    bool isDurationLoadFinished() const { return m_duration || m_durationError; }

    // ---- Buttons
    void preview();
    void stop();
    void saveAndClose();
    // Cancel, Escape and the close button.
    void reject() override;

    // ---- Parts, for tests and accessibility checks
    QLineEdit* nameField() const { return m_nameField; }
    QLabel* sourceLabel() const { return m_sourceLabel; }
    QLabel* durationLabel() const { return m_durationLabel; }
    QCheckBox* clipRangeToggle() const { return m_clipToggle; }
    QLineEdit* startField() const { return m_startField; }
    QLineEdit* endField() const { return m_endField; }
    QLabel* invalidRangeLabel() const { return m_invalidLabel; }
    QSlider* volumeSlider() const { return m_volumeSlider; }
    QLabel* volumePercentLabel() const { return m_percentLabel; }
    QPushButton* previewButton() const { return m_previewButton; }
    QPushButton* stopButton() const { return m_stopButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* doneButton() const { return m_doneButton; }

    // Seconds as the number fields and the duration row show them: the current locale, two fraction digits.
    static QString formatSeconds(double seconds);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> loadDuration();
    void refresh();
    void applyTimeField(QLineEdit* field, bool isStart);

    DockItem m_item;
    std::function<void(const DockItem&)> m_onSave;
    QPointer<MediaItemServices> m_media;
    std::function<QCoro::Task<Result<MediaInfo>>(QString path)> m_probe;

    QString m_title;
    bool m_usesClipRange = false;
    double m_startTime = 0;
    double m_endTime = 0;
    double m_volume = 1;
    std::optional<double> m_duration;
    std::optional<QString> m_durationError;
    bool m_didStartLoad = false;
    bool m_isClosing = false;
    QLineEdit* m_editingField = nullptr; // the time field being typed in

    QLineEdit* m_nameField = nullptr;
    QLabel* m_sourceLabel = nullptr;
    QLabel* m_durationLabel = nullptr;
    QCheckBox* m_clipToggle = nullptr;
    QWidget* m_clipSection = nullptr;
    QLineEdit* m_startField = nullptr;
    QLineEdit* m_endField = nullptr;
    QLabel* m_invalidLabel = nullptr;
    QSlider* m_volumeSlider = nullptr;
    QLabel* m_percentLabel = nullptr;
    QPushButton* m_previewButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_doneButton = nullptr;
};

} // namespace lumarel

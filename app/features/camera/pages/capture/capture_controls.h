#pragma once
// The controls of the live viewfinder: the bottom bar with the last-shot thumbnail, the
// shutter and its line, and the zoom pill over the preview.
#include "app_export.h"
#include "widgets/ui/pressable.h"
#include "features/camera/models/media_item.h"

#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class GlassSurface;
class IconView;
class QLabel;
class QTimer;
class QVariantAnimation;

// The ratio over the preview ("1×", "2.5×"); a tap cycles the presets.
class APP_EXPORT ZoomPill : public QAbstractButton {
    Q_OBJECT
public:
    explicit ZoomPill(QWidget* parent = nullptr);
    // One decimal, a trailing ".0" dropped: 1.0 → "1", 2.5 → "2.5", 2.96 → "3".
    static QString format(double ratio);
    // Repaints the pill alone.
    void setRatio(double ratio);
    double ratio() const { return m_ratio; }
    QString shownText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    GlassSurface* m_glass;
    QLabel* m_text;
    double m_ratio = 1;
};

// The newest library item in the thumbnail slot: the photo, or a video's still with a play
// badge, decoded small on a worker; the movie placeholder when there is no picture to show.
class APP_EXPORT LastShotThumb : public QWidget {
    Q_OBJECT
public:
    explicit LastShotThumb(QWidget* parent = nullptr);
    void setItem(const MediaItem& item);
    const MediaItem& item() const { return m_item; }
    // The decoded picture; null while loading and for the placeholder.
    const QImage& image() const { return m_image; }
    bool showsPlaceholder() const { return m_image.isNull(); }

Q_SIGNALS:
    void imageLoaded();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    MediaItem m_item;
    QString m_source;
    QImage m_image;
    int m_loads = 0;
};

// The round shutter: a tap takes a photo, a press held records until it is let go.
class APP_EXPORT ShutterButton : public QWidget, public Pressable {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> tap;
        std::function<void()> recordStart;
        std::function<void()> recordEnd;
    };
    explicit ShutterButton(Actions actions, QWidget* parent = nullptr);
    void setState(bool saving, bool recording);
    bool isSaving() const { return m_saving; }
    bool isRecording() const { return m_recording; }
    // The look between photo (0) and recording (1), animated over 140 ms.
    double recordingLook() const { return m_look; }
    QSize sizeHint() const override { return QSize(74, 74); }
    // A tap: takes a photo (recording needs a held press).
    void press() override;
    bool canPress() const override { return !m_saving && bool(m_actions.tap); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void released();

    Actions m_actions;
    QTimer* m_hold;
    QVariantAnimation* m_lookAnimation;
    QVariantAnimation* m_savingAnimation;
    QVariantAnimation* m_spin;
    bool m_saving = false;
    bool m_recording = false;
    bool m_pressed = false;
    bool m_longPress = false;
    double m_look = 0;
    double m_savingLook = 0;
};

// The bar under the preview: thumbnail slot, shutter with its line, and a space as wide as
// the slot that keeps the shutter centred.
class APP_EXPORT BottomBar : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool saving = false;
        bool recording = false;
        int elapsed = 0; // whole seconds of the recording
        std::optional<MediaItem> lastShot;
        QString hint;
    };
    struct Actions {
        std::function<void()> shutter;
        std::function<void()> recordStart;
        std::function<void()> recordEnd;
        std::function<void()> openGallery;
    };
    explicit BottomBar(Actions actions, QWidget* parent = nullptr);
    void setState(const State& state);
    const State& state() const { return m_state; }

    // "mm:ss", each part at least two digits: 75 → "01:15", 3600 → "60:00".
    static QString mmss(int seconds);

    QAbstractButton* thumbSlot() const { return m_slot; }
    LastShotThumb* thumb() const { return m_thumb; }
    IconView* libraryIcon() const { return m_libraryIcon; }
    ShutterButton* shutter() const { return m_shutter; }
    QLabel* label() const { return m_label; }

private:
    State m_state;
    GlassSurface* m_glass;
    QAbstractButton* m_slot;
    IconView* m_libraryIcon;
    LastShotThumb* m_thumb;
    ShutterButton* m_shutter;
    QLabel* m_label;
};

#pragma once
// The full-window photo pager: looks through a record's photos by keys, side clicks or swipes,
// zooms each one and saves the shown photo into the user's album.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QWidget>
#include <memory>

class PhotoSaverIO;
class QLabel;
class MediaService;
class QVariantAnimation;

namespace photo_viewer_detail {
class CircleButton;
class CaptionPill;
class TopShade;
} // namespace photo_viewer_detail

class APP_EXPORT PhotoViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.5;
    static constexpr double kMaxScale = 4.0;

    // urls: absolute photo addresses (at least one). captions: optional, by the same index.
    // saver: the program's photo saver (PhotoSaver::get(); null fails at saving). media: loads
    // the photos (AppContext::media(); null: a media service of the viewer's own).
    PhotoViewer(QStringList urls, int startIndex, QStringList captions, PhotoSaverIO* saver,
                MediaService* media = nullptr, QWidget* parent = nullptr);
    ~PhotoViewer() override;

    int currentIndex() const { return m_current; }
    int count() const { return int(m_urls.size()); }
    // Zoom of the shown photo, relative to fitting the window.
    double zoom() const { return m_scale; }
    bool isAnimating() const;

    void next();
    void previous();
    // Saves the shown photo into the album; the result is announced in a snack bar.
    void saveCurrent();

Q_SIGNALS:
    // Close button, Escape or a click in the middle: the page should be popped.
    void closeRequested();
    void currentIndexChanged(int index);
    // The text shown after saving, and whether it is the success text.
    void saveFinished(const QString& text, bool ok);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Photo {
        QImage image;
        qint64 received = 0;
        qint64 total = -1;
        bool requested = false;
        bool failed = false;
    };

    static QCoro::Task<> loadPhoto(std::shared_ptr<bool> alive, PhotoViewer* self, int index);
    static QCoro::Task<> savePhoto(std::shared_ptr<bool> alive, PhotoViewer* self, QString url);

    void animateTo(int page);
    void setPosition(double position);
    void onCurrentChanged();
    void updateChrome(bool animate);
    void layoutChrome();
    void ensureLoaded();
    void zoomAt(double factor, QPointF at);
    void clampPan();
    QRectF photoRect(int index, double pageOffset) const;
    void tap(QPointF pos);
    void showSnack(const QString& text, const QColor& color);
    bool anyLoadingVisible() const;

    QStringList m_urls;
    QStringList m_captions;
    PhotoSaverIO* m_saver;
    MediaService* m_media;
    bool m_ownsMedia; // m_media is the viewer's own
    QList<Photo> m_photos;
    int m_current = 0;
    double m_position = 0; // in pages; fractional while swiping or animating
    double m_scale = 1.0;
    QPointF m_pan;
    QVariantAnimation* m_pageAnimation;
    QVariantAnimation* m_spinner;
    double m_spinAngle = 0;

    // Pointer state: a press becomes a tap, a swipe (at fit) or a pan (zoomed in).
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_panning = false;
    QPointF m_pressPos;
    double m_pressPosition = 0;
    QPointF m_pressPan;

    photo_viewer_detail::TopShade* m_topShade;
    QLabel* m_counter;
    photo_viewer_detail::CircleButton* m_saveButton;
    photo_viewer_detail::CircleButton* m_closeButton;
    photo_viewer_detail::CircleButton* m_prevArrow;
    photo_viewer_detail::CircleButton* m_nextArrow;
    photo_viewer_detail::CaptionPill* m_caption;
    QLabel* m_hint;
    std::shared_ptr<bool> m_alive;
};

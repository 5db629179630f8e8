#pragma once
// The camera section's full-screen photo viewer over a list of picture files: pages left and
// right, zooms and pans the shown picture, shows its label and position, and for pictures of
// the device album swaps the small thumbnail for the full-size file once that has been fetched.
// No editing, sharing or deleting; the bar's back arrow (or Esc) leaves it.
//
// Desktop input: a drag pages (pans while zoomed in), the wheel or a pinch zooms, Left and Right
// page as a swipe does. While the shown picture is zoomed in, it does not page.
#include "app_export.h"
#include "navigation/router.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class BusyIndicator;
class AppBar;
class MediaTileImages;
class QLabel;

class APP_EXPORT PhotoViewerPage : public QWidget {
    Q_OBJECT
public:
    // Fetches the full-size file of a device-album id; nothing when none can be had.
    using FullImageLoader = std::function<QCoro::Task<std::optional<QString>>(QString id)>;
    // Device-album ids by index; an entry without one is the app's own picture.
    using SystemIds = std::optional<QList<std::optional<QString>>>;

    static constexpr double kMaxScale = 6;
    static constexpr double kZoomedAbove = 1.01;
    static constexpr int kCollageRadius = 18;

    static QString undecodableText() { return QStringLiteral("这张图打不开了\n（可能被删掉或损坏）"); }
    static QString fetchFailedText() { return QStringLiteral("原图加载失败，当前为缩略图"); }

    // Opens the viewer at the first of `files` whose path is `start` (else at the first) and
    // completes when it is closed; opens nothing for an empty list.
    static QCoro::Task<void> openAt(PageContext ctx, QStringList files, QString start, SystemIds systemIds,
                                    FullImageLoader fullImageLoader, bool isCollage, QStringList labels);

    PhotoViewerPage(const PageContext& ctx, QStringList files, int initialIndex, SystemIds systemIds,
                    FullImageLoader fullImageLoader, bool isCollage, QStringList labels, QWidget* parent = nullptr);

    int count() const { return int(m_files.size()); }
    // The pictures are collages (drawn with rounded corners).
    bool isCollage() const { return m_isCollage; }
    int currentIndex() const { return m_index; }
    // The full-size file fetched for the page, else its own file.
    QString fileAt(int index) const;
    QString title() const;
    // "2 / 5"; empty with a single picture.
    QString counterText() const;
    double zoom() const { return m_scale; }
    QPointF pan() const { return m_pan; }
    bool isZoomed() const { return m_zoomed; }
    bool isResolving(int index) const { return m_resolving.contains(index); }
    bool hasFailed(int index) const { return m_failed.contains(index); }
    // The width pictures are decoded at: the window's logical width × pixel ratio × 1.5.
    int decodeWidth() const;
    // The picture of the page cannot be decoded (known once decoding has ended).
    bool isUndecodable(int index) const;
    // Decodings under way.
    int decoding() const;
    AppBar* bar() const { return m_bar; }
    QLabel* counter() const { return m_counter; }
    BusyIndicator* ring() const { return m_ring; }
    QLabel* failedNote() const { return m_failedNote; }

    // Turns to the page as a swipe does (nothing while zoomed in or outside the list).
    void swipeTo(int index);
    // Zooms by `factor` around `at` (page coordinates), between 1 and kMaxScale.
    void zoomBy(double factor, QPointF at);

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
    void onPageChanged(int index);
    void onTransform();
    QCoro::Task<void> resolve(int index);
    void showChrome();
    void layoutChrome();
    // The picture of page `index` fitted into the page `offset` pixels to the side.
    QRectF pictureRect(const QSizeF& picture, int index, double offset) const;
    void clampPan();

    PageContext m_ctx;
    QStringList m_files;
    SystemIds m_systemIds;
    FullImageLoader m_loader;
    bool m_isCollage;
    QStringList m_labels;

    int m_index;
    double m_scale = 1;
    QPointF m_pan;
    bool m_zoomed = false;
    QHash<int, QString> m_resolved;
    QSet<int> m_resolving;
    QSet<int> m_failed;
    bool m_started = false;

    // Pointer: a press becomes a page drag (at fit) or a pan (zoomed in).
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPos;
    QPointF m_pressPan;
    double m_dragPages = 0; // how far a page drag has moved, in pages

    MediaTileImages* m_images;
    AppBar* m_bar;
    QLabel* m_counter;
    BusyIndicator* m_ring;
    QLabel* m_failedNote;
};

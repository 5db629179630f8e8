#pragma once
// The pages of a scan one at a time, large enough to check them: a vertical pager with one
// page per screen, each picture fitted whole. It only shows: it works on a copy of the pages
// taken when it opens and changes nothing. The scan review page pushes it built, inside the
// camera frame.
//
// Desktop input: the wheel, PageUp/PageDown, the Up and Down arrows and a vertical drag turn
// the page.
#include "app_export.h"
#include "navigation/router.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/scan_options.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QWidget>

class AppBar;
class QLabel;
class QVariantAnimation;

// The pager: one page per screen, moving vertically; each page's picture decoded on a worker.
class APP_EXPORT ScanPagePager : public QWidget {
    Q_OBJECT
public:
    // The width pictures are decoded at.
    static constexpr int kDecodeWidth = 1400;

    ScanPagePager(QList<ScanPage> pages, int index, QWidget* parent = nullptr);

    int count() const { return int(m_pages.size()); }
    int currentIndex() const { return m_index; }
    // Turns to the page (limited to the list), moving there in a short glide.
    void turnTo(int index);
    bool isGliding() const;
    // The picture decoded for the page so far; null while it decodes or when neither of its
    // files can be read.
    QImage imageAt(int index) const { return m_images.value(index); }
    // The page's decoding has ended (with or without a picture).
    bool isDecoded(int index) const { return m_decoded.contains(index); }
    // Where the page's picture is drawn now.
    QRectF pictureRect(int index) const;

Q_SIGNALS:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setPosition(double position);
    void decodeAround(int index);

    QList<ScanPage> m_pages;
    int m_index = 0;
    double m_position = 0; // in pages; fractional while dragged or gliding
    QHash<int, QImage> m_images;
    QSet<int> m_decoding;
    QSet<int> m_decoded;
    QVariantAnimation* m_glide;
    int m_wheelRest = 0; // wheel movement short of a whole notch
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPos;
    double m_pressPosition = 0;
};

class APP_EXPORT ScanPagePreviewPage : public QWidget {
    Q_OBJECT
public:
    // `pages`: a copy of the session's pages; `initialIndex` is limited to them.
    ScanPagePreviewPage(const PageContext& ctx, QList<ScanPage> pages, int initialIndex, ScanOptions options,
                        QWidget* parent = nullptr);

    // "预览 · 第 N / M 页" for the page shown.
    QString title() const;
    // The options the review page handed over: "已校正"/"未校正" · "已增强"/"原色".
    static QString optionsText(const ScanOptions& options);
    int currentIndex() const { return m_pager->currentIndex(); }
    AppBar* bar() const { return m_bar; }
    QLabel* optionsLabel() const { return m_options; }
    ScanPagePager* pager() const { return m_pager; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;

private:
    void showIndex();

    AppBar* m_bar;
    QLabel* m_options;
    ScanPagePager* m_pager;
};

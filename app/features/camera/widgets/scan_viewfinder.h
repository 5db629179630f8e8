#pragma once
// The document-scan layer of the camera screen: the framing guide over the preview (or the
// outline of the document the camera found) and the line that tells the user what to do.
//
// Nothing here keeps state of its own: what is drawn follows from the inputs the camera
// screen sets.
#include "app_export.h"
#include "features/camera/services/capture_flow.h"
#include "native_camera/native_camera.h"

#include <QAbstractButton>
#include <QImage>
#include <functional>

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <optional>

class GlassSurface;
class QLabel;
class QPainter;
class QVariantAnimation;

namespace scanlook {
// The gold of active icons and pill segments (never the user's accent colour).
inline constexpr QRgb kActiveGold = 0xFFD9A302;
// The outline of a detected document and the hint that goes with it.
inline constexpr QRgb kDetectedGreen = 0xFF2E9E5B;
} // namespace scanlook

// The smallest 3:4 box covering a page of `page`, centred (the blurred background).
APP_EXPORT QRectF coverRectFor(QSizeF page);

// The line under the guide: it only asks whether a corner list is present.
APP_EXPORT QString scanHintText(bool forTable, bool hasCorners);
APP_EXPORT QColor scanHintColour(bool hasCorners);

// Draws the guide over a window of `size`: the document's quadrilateral when `corners` holds
// exactly 8 fractions (x, y of four corners in order around it), else the default frame.
APP_EXPORT void paintScanGuide(QPainter& painter, QSizeF size, const std::optional<QList<double>>& corners);

// The guide over the preview window; ignores the mouse. Repaints only when the corner list
// differs element by element (two absent lists are equal).
class APP_EXPORT ScanGuide : public QWidget {
    Q_OBJECT
public:
    explicit ScanGuide(QWidget* parent = nullptr);
    void setCorners(const std::optional<QList<double>>& corners);
    const std::optional<QList<double>>& corners() const { return m_corners; }
    // How often the guide asked to be repainted for new corners.
    int repaints() const { return m_repaints; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QList<double>> m_corners;
    int m_repaints = 0;
};

// A round button of the top bar: a 42 × 42 dark circle with an icon, gold when active; the
// tooltip (and accessible name) says what it does.
class APP_EXPORT ScanRoundIcon : public QAbstractButton {
    Q_OBJECT
public:
    ScanRoundIcon(const QString& icon, const QString& tooltip, QWidget* parent = nullptr);
    void setLook(const QString& icon, const QString& tooltip, bool active);
    const QString& iconName() const { return m_icon; }
    bool isActive() const { return m_active; }
    QSize sizeHint() const override { return QSize(42, 42); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    bool m_active = false;
};

// One segment of the purpose pill; its fill, border and spacing animate over 180 ms.
class APP_EXPORT ScanPillSegment : public QAbstractButton {
    Q_OBJECT
public:
    ScanPillSegment(const QString& icon, const QString& label, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // 0 unselected … 1 selected, animated.
    double selection() const { return m_selection; }
    QVariantAnimation* animation() const { return m_animation; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    bool m_selected = false;
    double m_selection = 0;
    QVariantAnimation* m_animation;
};

// The scan shutter: a 68 × 68 white ring around a disc in the primary container colour.
class APP_EXPORT ScanShutter : public QAbstractButton {
    Q_OBJECT
public:
    explicit ScanShutter(QWidget* parent = nullptr);
    void setBusy(bool busy);
    double ringAlpha() const { return m_busy ? 0.4 : 0.95; }
    QSize sizeHint() const override { return QSize(68, 68); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_busy = false;
};

// The side slot left of the shutter: the last page with the page count (document) or the
// table icon over "<n> 张" (table extraction).
class APP_EXPORT ScanSideSlot : public QAbstractButton {
    Q_OBJECT
public:
    explicit ScanSideSlot(QWidget* parent = nullptr);
    void setPages(const QList<ScanPage>& pages, bool forTable);
    // The last page's picture, decoded at a width of 200 on a worker; null while decoding or
    // when it cannot be read.
    const QImage& thumbnail() const { return m_thumb; }
    bool thumbnailFailed() const { return m_failed; }
    // What the slot shows: "scanner", "page", "broken" or "table".
    QString content() const;
    QSize sizeHint() const override { return QSize(52, 52); }

Q_SIGNALS:
    void thumbnailLoaded();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<ScanPage> m_pages;
    bool m_forTable = false;
    QString m_loaded;
    QImage m_thumb;
    bool m_failed = false;
    int m_loads = 0;
};

// The layer the camera screen shows in scan mode instead of its photo controls. Every input
// is set by the camera screen; the callbacks are called on taps only.
class APP_EXPORT ScanViewfinder : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QList<ScanPage> pages;
        std::optional<QList<double>> corners;
        NativeFlashMode flashMode = NativeFlashMode::Off;
        bool busy = false;
        int dockReserve = 0;
        bool forTable = false;
    };
    struct Actions {
        std::function<void()> exit;
        std::function<void()> flash;
        std::function<void()> shutter;
        std::function<void()> review;
        std::function<void(bool)> purpose;
    };
    explicit ScanViewfinder(Actions actions, QWidget* parent = nullptr);

    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }
    // The sharp preview picture and the backdrop already blurred (sigma 24, as the photo
    // viewfinder's); either may be null.
    void setPreview(const QImage& frame, const QImage& blurred);

    // The preview window in an area of `size` with `dockReserve` kept at the bottom.
    static QRectF previewWindow(QSizeF size, qreal dockReserve);

    ScanRoundIcon* exitButton() const { return m_exit; }
    ScanRoundIcon* flashButton() const { return m_flash; }
    QLabel* pageChip() const { return m_chip; }
    QLabel* hint() const { return m_hint; }
    ScanGuide* guide() const { return m_guide; }
    GlassSurface* bottomBar() const { return m_bar; }
    QWidget* purposePill() const { return m_pill; }
    ScanPillSegment* documentSegment() const { return m_document; }
    ScanPillSegment* tableSegment() const { return m_table; }
    ScanSideSlot* sideSlot() const { return m_side; }
    ScanShutter* shutter() const { return m_shutter; }
    QLabel* caption() const { return m_caption; }
    QWidget* busyLayer() const { return m_busyLayer; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutParts();

    Actions m_actions;
    Inputs m_inputs;
    QImage m_frame;
    QImage m_blurred;
    ScanGuide* m_guide;
    QLabel* m_hint;
    ScanRoundIcon* m_exit;
    ScanRoundIcon* m_flash;
    QLabel* m_chip;
    GlassSurface* m_bar;
    QWidget* m_pill;
    ScanPillSegment* m_document;
    ScanPillSegment* m_table;
    ScanSideSlot* m_side;
    ScanShutter* m_shutter;
    QLabel* m_caption;
    QWidget* m_busyLayer;
};

#pragma once
// Decorations nearly every screen uses for its cards, computed from the active palette at the
// moment of the call, and one painter for them.
#include "app_export.h"

#include <QColor>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QRectF>
#include <array>
#include <optional>

class QPainter;
class QPainterPath;
struct ScopedTheme;

struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blur = 0;
};

struct BoxBorder {
    QColor color;
    qreal width = 1;
};

// Two colours from the top-left to the bottom-right corner of the box.
struct DiagonalGradient {
    QColor from;
    QColor to;
};

struct APP_EXPORT BoxDecoration {
    std::optional<QColor> color;
    std::optional<DiagonalGradient> gradient; // painted over `color` when both are set
    std::optional<BoxBorder> border;
    qreal radius = 0;
    QList<BoxShadow> shadows; // painted in order, below the box

    // How far the shadows reach beyond the box on each side (whole pixels).
    QMargins shadowExtent() const;
};

struct CardStyle {
    std::optional<QColor> color;
    std::optional<QColor> borderColor;
    std::optional<qreal> radius;
    bool withBorder = true;
};

class APP_EXPORT AppStyles {
public:
    AppStyles() = delete;

    // surface fill, 1 px border (border at 50 % unless given; none without withBorder), radius
    // 10 unless given, and the two shadows. Inside a themed scope (`theme`), its surface and
    // card radius, and neither border nor shadows when its cards are flat.
    static BoxDecoration card(const CardStyle& style = {}, const ScopedTheme* theme = nullptr);
    static DiagonalGradient overviewGradient();
    static BoxDecoration overviewCard(qreal radius);
    static QColor onOverview();
    static QColor onOverviewSoft(const QColor& color);
    static bool isLightTheme();

    // The outline of `box` with its own radius at each corner (top-left, top-right,
    // bottom-right, bottom-left), each at most half the box's shorter side.
    static QPainterPath cornerPath(const QRectF& box, const std::array<qreal, 4>& radii);

    // Paints `decoration` for a box occupying `box`; shadows are drawn outside it, so callers
    // leave room for shadowExtent() around the box.
    static void paint(QPainter& painter, const QRectF& box, const BoxDecoration& decoration);
};

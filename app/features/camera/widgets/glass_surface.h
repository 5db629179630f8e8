#pragma once
// The frosted panel behind the camera section's floating controls and bars: a translucent
// fill, a thin outer border, a light from above and the content in white (over the camera
// picture) or in the page's text colour (over ordinary content).
//
// Widgets cannot blur what lies behind them: the panel draws the frosted look without blur,
// more opaque, unless it is handed a blurred picture of its background (setBackdrop).
#include "app_export.h"

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QWidget>
#include <array>
#include <optional>

enum class GlassTone { onCamera, surface };

// How the panel is drawn: whether the background is blurred, and the fill opacity, the light's
// and the inner edge's alphas and the colours.
struct APP_EXPORT GlassLook {
    bool blur = false;
    double fillOpacity = 0;
    double highlightAlpha = 0;
    double innerEdgeAlpha = 0;
    QColor fill;
    QColor border;
    QColor content;

    // Blur needs a sigma above 0, animations not reduced and a blurred backdrop to draw. With
    // blur: `opacity` within minOpacity .. 0.92; without: `opacity` + 0.1 within
    // minOpacity .. 0.94.
    static bool usesBlur(double blurSigma, bool animationsReduced, bool backdropAvailable);
    static double fillOpacityFor(double opacity, double minOpacity, bool blur);
    // `dark`: the theme's scheme is dark; `surface`, `outlineVariant`, `onSurface` from it.
    static GlassLook of(GlassTone tone, bool dark, bool blur, double opacity, double minOpacity,
                        const QColor& surface, const QColor& outlineVariant,
                        const QColor& onSurface);
};

class APP_EXPORT GlassSurface : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double opacity = 0.5;
        double minOpacity = 0.2;
        double blurSigma = 20;
        GlassTone tone = GlassTone::surface;
        qreal radius = 16;  // every corner, unless radii is given
        std::optional<std::array<qreal, 4>> radii; // top-left, top-right, bottom-right, bottom-left
        QMargins padding;   // none: the child touches the edges
    };
    explicit GlassSurface(QWidget* child, const Options& options, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    const Options& options() const { return m_options; }
    // Another tone (a bar that floats over the camera on one page, over content on the next).
    void setTone(GlassTone tone);
    // A blurred picture of what lies behind the panel, in the panel's size; null: none.
    void setBackdrop(const QImage& blurred);
    // The look as the panel paints it now (theme, platform and backdrop read at the call).
    GlassLook look() const;
    // The colour of the child's text and icons.
    QColor contentColor() const { return m_contentColor; }
    // Whether the platform asked for fewer animations (its general UI effects are off).
    static bool animationsReduced();

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void applyContentColor();

    QWidget* m_child;
    QWidget* m_content;
    QColor m_contentColor;
    Options m_options;
    QImage m_backdrop;
};

/*
 * Works out how a frosted panel looks and paints it around one child. look() gathers the scheme,
 * the options and the backdrop and lets GlassLook::of() turn them into colours and alphas;
 * painting and the child's text colour both start from it, so they agree. The look is worked out
 * anew each time, whereas the text colour is pushed to the child only when a setter or a change
 * event calls applyContentColor().
 */
#include "features/camera/widgets/glass_surface.h"

#include "theme/app_styles.h"
#include "features/camera/theme/camera_theme.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

bool GlassLook::usesBlur(double blurSigma, bool animationsReduced, bool backdropAvailable)
{
    return blurSigma > 0 && !animationsReduced && backdropAvailable;
}

double GlassLook::fillOpacityFor(double opacity, double minOpacity, bool blur)
{
    // Without blur the background shows through sharply, so the fill is made denser: an opacity of
    // 0.5 stays 0.5 with blur and becomes 0.6 without.
    const double wanted = blur ? opacity : opacity + 0.1;
    const double top = blur ? 0.92 : 0.94;
    // std::clamp needs its lower bound not to exceed the upper one, hence the inner min: with
    // blur, a minOpacity of 0.95 gives 0.92.
    return std::clamp(wanted, std::min(minOpacity, top), top);
}

GlassLook GlassLook::of(GlassTone tone, bool dark, bool blur, double opacity, double minOpacity,
                        const QColor& surface, const QColor& outlineVariant,
                        const QColor& onSurface)
{
    const bool onCamera = tone == GlassTone::onCamera;
    GlassLook l;
    l.blur = blur;
    l.fillOpacity = fillOpacityFor(opacity, minOpacity, blur);
    l.highlightAlpha = onCamera || dark ? 0.09 : 0.14;
    l.innerEdgeAlpha = onCamera || dark ? 0.10 : 0.12;
    if (onCamera) {
        // Over the camera the black is thinned to about a third, so the picture stays visible: a
        // fill opacity of 0.5 gives an alpha of 0.17.
        l.fill = withAlphaF(Qt::black, l.fillOpacity * 0.34);
        l.border = withAlphaF(Qt::white, 0.16);
        l.content = Qt::white;
    } else {
        l.fill = withAlphaF(surface, l.fillOpacity);
        l.border = withAlphaF(outlineVariant, 0.55);
        l.content = onSurface;
    }
    return l;
}

GlassSurface::GlassSurface(QWidget* child, const Options& options, QWidget* parent)
    : QWidget(parent), m_child(child), m_options(options)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(m_options.padding);
    box->setSpacing(0);
    // The content colour reaches the child's labels through a sheet of the holder's own (a
    // palette is not passed on under style sheets); the child keeps any sheet it has.
    m_content = new QWidget(this);
    auto* inner = new QVBoxLayout(m_content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    // A null child is accepted and leaves the holder empty.
    if (m_child)
        inner->addWidget(m_child);
    box->addWidget(m_content);
    applyContentColor();
}

bool GlassSurface::animationsReduced() { return !QApplication::isEffectEnabled(Qt::UI_General); }

// A null image takes the panel back to the denser look, as usesBlur() then answers no.
void GlassSurface::setBackdrop(const QImage& blurred)
{
    m_backdrop = blurred;
    applyContentColor();
    update();
}

void GlassSurface::setTone(GlassTone tone)
{
    if (tone == m_options.tone)
        return;
    m_options.tone = tone;
    applyContentColor();
    update();
}

GlassLook GlassSurface::look() const
{
    const ColorScheme scheme = colorSchemeOf(this);
    const bool blur =
        GlassLook::usesBlur(m_options.blurSigma, animationsReduced(), !m_backdrop.isNull());
    // An invalid colour stands for a role the scheme does not have.
    const QColor outline =
        scheme.outlineVariant.isValid() ? scheme.outlineVariant : scheme.onBackground;
    return GlassLook::of(m_options.tone, scheme.dark, blur, m_options.opacity,
                         m_options.minOpacity, scheme.surface, outline, scheme.onSurface);
}

void GlassSurface::applyContentColor()
{
    const QColor content = look().content;
    // A new style sheet restyles everything below the holder, so an unchanged colour stops here.
    // m_contentColor starts out invalid, and the constructor's call therefore goes through.
    if (content == m_contentColor)
        return;
    m_contentColor = content;
    QPalette pal = m_content->palette();
    // The palette serves children that read it themselves, the sheet below serves the labels. The
    // sheet's colour is written with its alpha.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, content);
    m_content->setPalette(pal);
    m_content->setStyleSheet(
        QStringLiteral("QLabel { color: %1; }").arg(content.name(QColor::HexArgb)));
}

void GlassSurface::changeEvent(QEvent* e)
{
    // A new parent (another theme) or palette: the content colour follows.
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::StyleChange)
        applyContentColor();
    QWidget::changeEvent(e);
}

// Layers go from back to front: backdrop, fill, border, glow, inner edge. The clip is set first
// because the backdrop is a plain rectangle and would fill the corners.
void GlassSurface::paintEvent(QPaintEvent*)
{
    const GlassLook l = look();
    const std::array<qreal, 4> radii = m_options.radii.value_or(
        std::array<qreal, 4>{m_options.radius, m_options.radius, m_options.radius, m_options.radius});
    const QRectF box = rect();
    const QPainterPath shape = AppStyles::cornerPath(box, radii);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(shape);
    // The picture is stretched to the box, so one of another shape comes out distorted.
    if (l.blur)
        p.drawImage(box, m_backdrop);
    p.fillPath(shape, l.fill);
    // The outer border, inside the box.
    p.setPen(QPen(l.border, 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards, so that the 1-wide line lies wholly within the widget; on the very
    // edge its outer half would be cut off.
    p.drawPath(AppStyles::cornerPath(box.adjusted(0.5, 0.5, -0.5, -0.5), radii));
    // The light: a faint inner edge and a glow fading out above 38 % of the height.
    QLinearGradient glow(box.topLeft(), box.bottomLeft());
    // Both stops are white and differ only in alpha. Past the last stop the gradient stays clear:
    // in a panel 100 high nothing is added below 38.
    glow.setColorAt(0.0, withAlphaF(Qt::white, l.highlightAlpha));
    glow.setColorAt(0.38, withAlphaF(Qt::white, 0.0));
    p.setPen(Qt::NoPen);
    p.fillPath(shape, glow);
    p.setPen(QPen(withAlphaF(Qt::white, l.innerEdgeAlpha), 1));
    // The inner edge runs along the same path as the border, so it lightens that line and adds no
    // second one.
    p.drawPath(AppStyles::cornerPath(box.adjusted(0.5, 0.5, -0.5, -0.5), radii));
}

#include "moc_glass_surface.cpp"

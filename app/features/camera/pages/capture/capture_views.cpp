/*
 * Builds the screens and controls shown around a camera picture: a starting screen, an error
 * screen, a dimming layer with a spinner, a glass icon button and a blur for still frames. The
 * starting screen places its glow and brand by hand on every resize, while the other widgets leave
 * placement to box layouts. The error screen reports back only through the two callbacks given to
 * its constructor. The error screen and the icon button store theme colours in their child
 * widgets, so both push them again when the style, palette or parent changes. The blur stands
 * apart from the widgets: it shrinks the frame, runs box passes over the small copy and scales it
 * back up.
 */
#include "features/camera/pages/capture/capture_views.h"

#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/app_icon.h"
#include "features/camera/widgets/glass_surface.h"
#include "features/camera/widgets/startup_background.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/interface_timer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kIconTile = 104;
constexpr int kLogoHeight = 26;

// Three box passes over the rows and the columns: close to a Gaussian of the same sigma.
void boxBlur(QImage& image, int radius)
{
    // A radius below 1 leaves the image untouched. Pixels are read and written as QRgb, so the
    // image must be in a 32-bit ARGB format, which blurredFrame ensures by converting first.
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    // One buffer serves both directions, so it is as long as the longer side. It holds the
    // unblurred line, because the pass writes its results straight back into the image and would
    // otherwise average pixels it had already changed.
    QList<QRgb> line(std::max(w, h));
    // Blurs count lines of length pixels. The at callback turns (line, position) into a pixel
    // address, so the same code runs along rows, where the line is y, and along columns, where it
    // is x.
    auto pass = [&](int count, int length, auto at) {
        for (int n = 0; n < count; ++n) {
            for (int i = 0; i < length; ++i)
                line[i] = *at(n, i);
            int sum[4] = {0, 0, 0, 0};
            auto add = [&](QRgb c, int sign) {
                sum[0] += sign * qRed(c);
                sum[1] += sign * qGreen(c);
                sum[2] += sign * qBlue(c);
                sum[3] += sign * qAlpha(c);
            };
            // Clamped edges: the first and last pixels repeat outwards.
            auto px = [&](int i) { return line[std::clamp(i, 0, length - 1)]; };
            // Fills the window centred on pixel 0. With radius 2 it takes positions -2 to 2, and
            // clamping makes pixel 0 count three times, so the window holds 5 samples even at the
            // edge.
            for (int i = -radius; i <= radius; ++i)
                add(px(i), 1);
            const int span = 2 * radius + 1;
            // Slides the window instead of summing it afresh, so the cost per pixel does not grow
            // with the radius. With radius 2, position 0 stores the mean of -2 to 2, then adds 3
            // and drops -2, leaving -1 to 3 for position 1. The write must come before the two
            // updates.
            for (int i = 0; i < length; ++i) {
                *at(n, i) = qRgba(sum[0] / span, sum[1] / span, sum[2] / span, sum[3] / span);
                add(px(i + radius + 1), 1);
                add(px(i - radius), -1);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(h, w, [&](int y, int x) { return reinterpret_cast<QRgb*>(image.scanLine(y)) + x; });
        pass(w, h, [&](int x, int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)) + x; });
    }
}

// The soft white light behind the brand.
class BrandGlow : public QWidget {
public:
    using QWidget::QWidget;
    // Centre and diameter are plain fields in widget coordinates. Whoever changes them must call
    // update(), and until StartingView::resizeEvent sets them the zero diameter gives no visible
    // glow.
    QPointF centre;
    qreal diameter = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient and the ellipse share one radius, so the light has faded to nothing exactly
        // where the shape ends and no rim shows.
        QRadialGradient glow(centre, diameter / 2);
        glow.setColorAt(0, QColor(255, 255, 255, qRound(255 * 0.38)));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, diameter / 2, diameter / 2);
    }
};

} // namespace

// ---- HairlineProgress ---------------------------------------------------------------------

HairlineProgress::HairlineProgress(QWidget* parent) : QWidget(parent), m_run(new QVariantAnimation(this))
{
    setFixedSize(104, 3);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_run->setStartValue(0.0);
    m_run->setEndValue(1.0);
    m_run->setDuration(1400);
    m_run->setLoopCount(-1);
    pauseWhileWindowInactive(m_run, this);
    // The animation only asks for repaints; paintEvent reads the current value itself.
    connect(m_run, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_run->start();
}

void HairlineProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 2, 2);
    // The rounded clip shapes both the track and the bar, so the bar's square ends never stick out
    // at the corners.
    p.setClipPath(clip);
    p.fillRect(rect(), QColor(255, 255, 255, qRound(255 * 0.14)));
    // A bar of 40 % of the track slides through from the left edge out to the right.
    const qreal t = m_run->currentValue().toReal();
    const qreal barWidth = width() * 0.4;
    // On the 104 px track the bar is 41.6 px wide: x runs from -41.6 at t = 0 through 31.2 at t =
    // 0.5 to 104 at t = 1. It is fully out of sight at both ends, so the endless loop restarts
    // without a visible jump.
    const qreal x = -barWidth + t * (width() + barWidth);
    p.fillRect(QRectF(x, 0, barWidth, height()), BrandColors::gold());
}

// ---- StartingView -------------------------------------------------------------------------

StartingView::StartingView(const QImage& colourLogo, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraStartingView"));
    // Siblings stack in order of creation, so the background must be made first, then the glow,
    // then the brand on top.
    m_background = new StartupBackground(this);
    auto* glow = new BrandGlow(this);
    glow->setObjectName(QStringLiteral("cameraStartingGlow"));
    glow->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_brand = new QWidget(this);
    m_brand->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(m_brand);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppIconTile(kIconTile, m_brand), 0, Qt::AlignHCenter);
    column->addSpacing(26);
    const QImage& logo = colourLogo;
    if (!logo.isNull()) {
        m_logo = new QLabel(m_brand);
        m_logo->setObjectName(QStringLiteral("cameraStartingLogo"));
        // The logo is scaled to device pixels and then tagged with the ratio, which keeps it sharp
        // on dense screens: at ratio 1.5 it is 39 pixels high and still takes 26 logical ones.
        const qreal ratio = m_logo->devicePixelRatioF();
        QPixmap scaled = QPixmap::fromImage(
            logo.scaledToHeight(qRound(kLogoHeight * ratio), Qt::SmoothTransformation));
        scaled.setDevicePixelRatio(ratio);
        m_logo->setPixmap(scaled);
        m_logo->setFixedHeight(kLogoHeight);
        column->addWidget(m_logo, 0, Qt::AlignHCenter);
    } else {
        // Without its picture the logo keeps its place, so the column does not jump.
        column->addSpacing(kLogoHeight);
    }
    column->addSpacing(34);
    column->addWidget(new HairlineProgress(m_brand), 0, Qt::AlignHCenter);
    setAccessibleName(QStringLiteral("相机启动中"));
}

void StartingView::resizeEvent(QResizeEvent*)
{
    m_background->setGeometry(rect());
    // The glow and the brand share one centre, placed as alignment (0, -0.24) places the glow.
    const qreal glowSize = width() * 1.24;
    // An alignment of -0.24 puts (1 - 0.24) / 2 = 38 % of the free height above the glow. A 400 ×
    // 800 view has a glow of 496, so its top is at 115.52 and its centre at 363.52. In a wide view
    // the free height is negative and the glow runs past both edges, yet the formula still holds.
    const qreal centreY = (height() - glowSize) * (1 - 0.24) / 2 + glowSize / 2;
    const QPointF centre(width() / 2.0, centreY);
    // BrandGlow has no Q_OBJECT, so the type in this lookup matches any QWidget and the object
    // name alone picks out the glow. No other child may carry that name, since the result is cast
    // to BrandGlow.
    if (auto* glow = findChild<BrandGlow*>(QStringLiteral("cameraStartingGlow"))) {
        glow->setGeometry(rect());
        glow->centre = centre;
        glow->diameter = glowSize;
        glow->update();
    }
    // The brand sits in no layout of this view, so its own column's size hint decides its size
    // here.
    const QSize brand = m_brand->sizeHint();
    m_brand->setGeometry(QRectF(centre.x() - brand.width() / 2.0, centre.y() - brand.height() / 2.0,
                                brand.width(), brand.height())
                             .toRect());
}

void StartingView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

// ---- ErrorView ----------------------------------------------------------------------------

ErrorView::ErrorView(std::function<void()> retry, std::function<void()> openDrawer, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraErrorView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 0, 32, 0);
    column->setSpacing(0);
    column->addStretch(1);
    m_icon = new IconView(QStringLiteral("no_photography"), 44, PaletteColor(Qt::white), this);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("cameraErrorMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setFont(cameraFont(this, 14));
    m_message->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 178); background: transparent;"));
    column->addWidget(m_message);
    column->addSpacing(24);
    m_retry = new QPushButton(QStringLiteral("重试"), this);
    m_retry->setObjectName(QStringLiteral("cameraRetryButton"));
    m_retry->setAccessibleName(m_retry->text());
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setMinimumWidth(120);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    m_drawer = new QPushButton(QStringLiteral("更多功能 / 退出登录"), this);
    m_drawer->setObjectName(QStringLiteral("cameraErrorDrawerButton"));
    m_drawer->setAccessibleName(m_drawer->text());
    m_drawer->setProperty("variant", QStringLiteral("text"));
    m_drawer->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_drawer, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Both callbacks are called without a check, so the caller must pass callable ones; an empty
    // std::function throws when invoked.
    connect(m_retry, &QPushButton::clicked, this, [retry = std::move(retry)] { retry(); });
    connect(m_drawer, &QPushButton::clicked, this, [openDrawer = std::move(openDrawer)] { openDrawer(); });
    // Has to come after the icon and the drawer button exist, because it colours both.
    applyColours();
}

void ErrorView::setMessage(const QString& message)
{
    m_message->setText(message);
    m_message->setAccessibleName(message);
}

QString ErrorView::message() const { return m_message->text(); }

void ErrorView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::ParentChange)
        applyColours();
}

void ErrorView::applyColours()
{
    // The scheme is looked up anew on each call, and each colour falls back to a second role when
    // the preferred one is invalid. The style sheet goes on the button, not on this view, so the
    // StyleChange it causes does not come back to changeEvent and loop.
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor icon = scheme.onInverseSurface.isValid() ? scheme.onInverseSurface : scheme.surface;
    m_icon->setColor(PaletteColor(icon, 0.8));
    // On black the accent's light tint reads better than the accent itself.
    const QColor link = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
    m_drawer->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(link.name()));
}

// ---- SavingLayer --------------------------------------------------------------------------

SavingLayer::SavingLayer(const QString& text, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraSavingLayer"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch(1);
    auto* spinner = new BusyIndicator(28, this);
    spinner->setPlain(Qt::white, 3);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    m_text = new QLabel(text, this);
    m_text->setFont(cameraFont(this, 13));
    m_text->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 178); background: transparent;"));
    column->addWidget(m_text, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QString SavingLayer::text() const { return m_text->text(); }

void SavingLayer::paintEvent(QPaintEvent*)
{
    // Alpha 138 of 255 darkens what lies beneath but leaves it visible.
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, qRound(255 * 0.54)));
}

// ---- GlassIconButton ----------------------------------------------------------------------

GlassIconButton::GlassIconButton(const QString& icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The 21 px icon plus 9 px of padding on either side makes 39.
    setFixedSize(39, 39);
    m_icon = new IconView(icon, 21, PaletteColor(Qt::white), nullptr);
    GlassSurface::Options options;
    options.tone = GlassTone::onCamera;
    options.opacity = 0.92;
    options.minOpacity = 0.58;
    options.radius = 14;
    options.padding = QMargins(9, 9, 9, 9);
    m_glass = new GlassSurface(m_icon, options, this);
    // The glass covers the whole button, so mouse events must pass through it for the button to
    // receive clicks.
    m_glass->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_glass);
    setLabel(label);
    applyColour();
}

void GlassIconButton::setIcon(const QString& icon) { m_icon->setIconName(icon); }

void GlassIconButton::setLabel(const QString& label)
{
    // The text is never drawn, as paintEvent paints only the focus ring; users meet the label as
    // the tooltip and accessible name.
    setText(label);
    setToolTip(label);
    setAccessibleName(label);
}

void GlassIconButton::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    applyColour();
}

QColor GlassIconButton::iconColor() const
{
    return m_active ? cameraAccentOf(this) : QColor(255, 255, 255, qRound(255 * 0.95));
}

// The icon keeps the colour it is given, so this must run after any change to the active state or
// the theme.
void GlassIconButton::applyColour() { m_icon->setColor(PaletteColor(iconColor())); }

void GlassIconButton::paintEvent(QPaintEvent*)
{
    // The glass paints the button; a keyboard focus shows as a ring around it.
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(cameraAccentOf(this), 2));
    // The 1 px inset is half the pen width, which keeps the 2 px stroke inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
}

void GlassIconButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::ParentChange)
        applyColour();
}

void GlassIconButton::keyPressEvent(QKeyEvent* event)
{
    // QAbstractButton answers to Space by itself; this adds Return and Enter. Returning early
    // leaves the event accepted, so the parent does not act on the same key.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// ---- blur ---------------------------------------------------------------------------------

QImage blurredFrame(const QImage& frame, double sigma)
{
    if (frame.isNull())
        return {};
    // A Gaussian this wide loses nothing on a copy reduced to a quarter of sigma per pixel.
    const double step = std::max(1.0, sigma / 4);
    const QSize small(std::max(1, int(std::lround(frame.width() / step))),
                      std::max(1, int(std::lround(frame.height() / step))));
    QImage work = frame.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32);
    // Three box passes of radius r come close to a Gaussian of sigma sqrt(r (r + 1)).
    const double scaledSigma = sigma / step;
    // Solves r (r + 1) = sigma² for r: a reduced sigma of 4 gives (√65 - 1) / 2 ≈ 3.53, rounded to
    // 4. The lower limit of 1 means that even sigma 0 softens the picture slightly.
    const int radius = std::max(1, int(std::lround((std::sqrt(4 * scaledSigma * scaledSigma + 1) - 1) / 2)));
    boxBlur(work, radius);
    // Scaling back returns an image of the frame's own pixel size, and the smooth filter hides the
    // coarser grid.
    return work.scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

#include "moc_capture_views.cpp"

/*
 * Draws a turning arc whose angle advances on a timer that the show and hide events start and
 * stop, so a hidden indicator costs no repaints. A valid plain colour selects the bare arc;
 * otherwise a track is drawn under it.
 */
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/interface_timer.h"

#include "theme/color_constants.h"
#include "widgets/ui/kit_accessibility.h"

#include <QPainter>
#include <QVBoxLayout>

BusyIndicator::BusyIndicator(int diameter, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_timer(new InterfaceTimer(this, 16))
{
    installKitAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("加载中"));
    connect(m_timer, &InterfaceTimer::timeout, this, [this] {
        // Sixty ticks make a full turn, and the remainder keeps the angle below 360: 354 goes to
        // 0.
        m_angle = (m_angle + 6) % 360;
        update();
    });
}

QSize BusyIndicator::sizeHint() const { return QSize(m_diameter, m_diameter); }

void BusyIndicator::setPlain(const QColor& color, qreal stroke)
{
    m_plainColor = color;
    m_plainStroke = stroke;
    update();
}

void BusyIndicator::showEvent(QShowEvent*) { m_timer->start(); }

void BusyIndicator::hideEvent(QHideEvent*) { m_timer->stop(); }

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool plain = m_plainColor.isValid();
    const qreal stroke = plain ? m_plainStroke : std::max(2.0, m_diameter / 10.0);
    // The pen straddles the circle's line, so the box gives up one stroke width. At 32 px the
    // stroke is 3.2, the box 28.8 and its offset 1.6, which just fits.
    const qreal s = std::min(width(), height()) - stroke;
    const QRectF r((width() - s) / 2, (height() - s) / 2, s, s);
    if (!plain) {
        p.setPen(QPen(AppColors::surface2(), stroke));
        p.drawEllipse(r);
    }
    p.setPen(QPen(plain ? m_plainColor : AppColors::gold(), stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree from three o'clock, anticlockwise. Angle 0 thus
    // starts at the top, and the negative span runs 100 degrees clockwise.
    p.drawArc(r, (90 - m_angle) * 16, -100 * 16);
}

QWidget* centredBusyPane(const QString& objectName, QWidget* parent)
{
    auto* pane = new QWidget(parent);
    auto* column = new QVBoxLayout(pane);
    auto* ring = new BusyIndicator(32, pane);
    ring->setObjectName(objectName);
    column->addWidget(ring, 0, Qt::AlignCenter);
    return pane;
}

#include "moc_busy_indicator.cpp"

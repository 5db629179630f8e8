#include "features/camera/widgets/scan_viewfinder.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QColor white(double alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(float(alpha));
    return c;
}

QColor black(double alpha)
{
    QColor c(Qt::black);
    c.setAlphaF(float(alpha));
    return c;
}

// Everything in `window` except `hole`.
QPainterPath outside(const QRectF& window, const QPainterPath& hole)
{
    QPainterPath all;
    all.addRect(window);
    return all.subtracted(hole);
}

} // namespace

QString scanHintText(bool forTable, bool hasCorners)
{
    if (forTable)
        return hasCorners ? QStringLiteral("已识别 · 轻触快门拍下并提取表格") : QStringLiteral("把表格对齐取景框，拍一张自动识别");
    return hasCorners ? QStringLiteral("已识别 · 轻触快门拍下这一页") : QStringLiteral("将纸张对齐取景框，轻触快门逐页拍摄");
}

QColor scanHintColour(bool hasCorners) { return hasCorners ? QColor::fromRgba(scanlook::kDetectedGreen) : white(0.78); }

void paintScanGuide(QPainter& painter, QSizeF size, const std::optional<QList<double>>& corners)
{
    const double w = size.width();
    const double h = size.height();
    const QRectF window(QPointF(0, 0), size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (corners && corners->size() == 8) {
        const QList<double>& c = *corners;
        QPolygonF quad;
        for (int i = 0; i < 4; ++i)
            quad << QPointF(c[2 * i] * w, c[2 * i + 1] * h);
        QPainterPath path;
        path.addPolygon(quad);
        path.closeSubpath();
        const QColor green = QColor::fromRgba(scanlook::kDetectedGreen);
        painter.fillPath(outside(window, path), black(0.18));
        QPen pen(green, 2.6);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(path, pen);
        painter.setPen(Qt::NoPen);
        painter.setBrush(green);
        for (const QPointF& point : quad)
            painter.drawEllipse(point, 4, 4);
        painter.restore();
        return;
    }
    // The default frame with its corner marks.
    const QRectF frame(QPointF(0.08 * w, 0.055 * h), QPointF(0.92 * w, 0.945 * h));
    QPainterPath hole;
    hole.addRect(frame);
    painter.fillPath(outside(window, hole), black(0.32));
    painter.setPen(QPen(white(0.45), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    QPen marks(white(0.95), 3.2);
    marks.setCapStyle(Qt::RoundCap);
    painter.setPen(marks);
    constexpr double kMark = 24;
    const struct {
        QPointF corner;
        double dx;
        double dy;
    } ends[] = {{frame.topLeft(), 1, 1}, {frame.topRight(), -1, 1}, {frame.bottomRight(), -1, -1}, {frame.bottomLeft(), 1, -1}};
    for (const auto& e : ends) {
        painter.drawLine(e.corner, e.corner + QPointF(e.dx * kMark, 0));
        painter.drawLine(e.corner, e.corner + QPointF(0, e.dy * kMark));
    }
    painter.restore();
}

ScanGuide::ScanGuide(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scanGuide"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScanGuide::setCorners(const std::optional<QList<double>>& corners)
{
    if (corners == m_corners)
        return;
    m_corners = corners;
    ++m_repaints;
    update();
}

void ScanGuide::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintScanGuide(painter, size(), m_corners);
}

#include "moc_scan_viewfinder.cpp"

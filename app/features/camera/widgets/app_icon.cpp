/*
 * Paints the camera icon in the units of its design square and offers it as a fixed-size widget.
 * AppIconTile hands its painter to paintTile(), which scales it, fills the tile and calls
 * paintCamera(); that draws the same stripes twice, clipped first to the body and then to the
 * lens.
 */
#include "features/camera/widgets/app_icon.h"

#include <QPainter>
#include <array>

namespace {
const QColor kTile = QColor::fromRgba(0xFFCBDCEB);
const QColor kLensRing = QColor::fromRgba(0xFF141414);
constexpr QPointF kLensCentre(512, 536);
constexpr std::array<QRgb, 8> kStripes{0xFFEF6C00, 0xFFD9A302, 0xFF7CB342, 0xFF2E7D32,
                                       0xFF00838F, 0xFF1565C0, 0xFF6A1B9A, 0xFFAD1457};
} // namespace

void AppIcon::stripes(QPainter& p)
{
    // Eight stripes of 75 run from x = 212 to 812, the exact width of the body, so a change to
    // either must be matched in the other.
    for (int i = 0; i < int(kStripes.size()); ++i)
        p.fillRect(QRectF(212 + 75 * i, 240, 75, 520), QColor::fromRgba(kStripes[i]));
}

QPainterPath AppIcon::silhouette()
{
    QPainterPath body;
    body.addRoundedRect(QRectF(QPointF(212, 344), QPointF(812, 728)), 96, 96);
    QPainterPath hump;
    hump.addRoundedRect(QRectF(QPointF(392, 286), QPointF(632, 376)), 34, 34);
    // The two shapes overlap. Merely added to one path, their overlap would be left empty by the
    // default odd-even fill.
    return body.united(hump);
}

void AppIcon::paintCamera(QPainter& p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The inner save drops the clip again while the antialiasing stays on for the ring.
    p.save();
    p.setClipPath(silhouette());
    stripes(p);
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(kLensRing);
    p.drawEllipse(kLensCentre, 132, 132);
    // The lens shows the stripes through the ring.
    p.save();
    QPainterPath lens;
    lens.addEllipse(kLensCentre, 80, 80);
    p.setClipPath(lens);
    stripes(p);
    p.restore();
    p.setBrush(kTile);
    p.drawEllipse(QPointF(686, 416), 30, 30);
    p.restore();
}

void AppIcon::paintTile(QPainter& p, qreal edge)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(edge / kDesignSize, edge / kDesignSize);
    p.setPen(Qt::NoPen);
    p.setBrush(kTile);
    p.drawRoundedRect(QRectF(0, 0, kDesignSize, kDesignSize), 232, 232);
    paintCamera(p);
    p.restore();
}

AppIconTile::AppIconTile(int size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void AppIconTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    AppIcon::paintTile(p, width());
}

#include "moc_app_icon.cpp"

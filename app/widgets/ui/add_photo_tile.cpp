/*
 * Paints a square button by hand from an icon name and the text held by QAbstractButton, which
 * also supplies clicks, focus and the disabled state. setContent swaps both and repaints; the
 * colours are chosen anew at each paint.
 */
#include "widgets/ui/add_photo_tile.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"

#include <QPainter>

AddPhotoTile::AddPhotoTile(const QString& icon, const QString& text, QWidget* parent, int size)
    : QAbstractButton(parent), m_icon(icon)
{
    setText(text);
    setAccessibleName(text);
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void AddPhotoTile::setContent(const QString& icon, const QString& text)
{
    m_icon = icon;
    setText(text);
    setAccessibleName(text);
    update();
}

void AddPhotoTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(hasFocus() ? AppColors::gold() : AppColors::border(), 1));
    p.setBrush(underMouse() || isDown() ? AppColors::surface3() : AppColors::surface2());
    // Half a pixel inward keeps the 1 px border whole; on the bare rectangle its outer half would
    // be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // Laid out on the 80 px tile and scaled with the edge: the icon at 14..42, the label's
    // line at 48..68.
    const qreal unit = width() / 80.0;
    // With an edge of 64 the unit is 0.8: the icon is 22.4 wide starting at 11.2, while the
    // label's font stays 12.
    const qreal icon = 28 * unit;
    AppIcons::paint(p, QRectF((width() - icon) / 2.0, 14 * unit, icon, icon), m_icon,
                    isEnabled() ? AppColors::gold() : AppColors::text2());
    p.setFont(appFont(12));
    p.setPen(isEnabled() ? AppColors::text() : AppColors::text2());
    p.drawText(QRectF(0, 48 * unit, width(), 20 * unit), Qt::AlignCenter, text());
}

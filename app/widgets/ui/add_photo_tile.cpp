#include "widgets/ui/add_photo_tile.h"

#include "config/app_theme.h"
#include "widgets/ui/app_icons.h"

#include <QPainter>

AddPhotoTile::AddPhotoTile(const QString& icon, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setText(text);
    setAccessibleName(text);
    setFixedSize(80, 80);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void AddPhotoTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(hasFocus() ? AppColors::gold() : AppColors::border(), 1));
    p.setBrush(underMouse() || isDown() ? AppColors::surface3() : AppColors::surface2());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    AppIcons::paint(p, QRectF((width() - 28) / 2.0, 14, 28, 28), m_icon,
                    isEnabled() ? AppColors::gold() : AppColors::text2());
    p.setFont(appFont(12));
    p.setPen(isEnabled() ? AppColors::text() : AppColors::text2());
    p.drawText(QRectF(0, 48, width(), 20), Qt::AlignCenter, text());
}

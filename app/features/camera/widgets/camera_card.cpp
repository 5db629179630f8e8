/*
 * Draws two rounded containers and builds the rich text that gives labels a line height.
 * CameraCard paints its box inside an outer margin, while CameraInfoBox fills its whole area
 * behind an icon and a wrapped label. Both read the scheme while painting, so a repaint is enough
 * to follow the theme.
 */
#include "features/camera/widgets/camera_card.h"

#include "theme/app_styles.h"
#include "features/camera/theme/camera_theme.h"

#include "widgets/ui/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
// Room around the box for the shadow (blur 12, 2 down).
constexpr int kShadowRoom = 8;
} // namespace

CameraCard::CameraCard(int padding, QWidget* parent) : QWidget(parent)
{
    m_body = new QVBoxLayout(this);
    // The box is painted kShadowRoom inside the widget, so the children start that much further
    // in: a padding of 16 makes margins of 24.
    m_body->setContentsMargins(kShadowRoom + padding, kShadowRoom + padding, kShadowRoom + padding,
                               kShadowRoom + padding);
    m_body->setSpacing(0);
}

void CameraCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    BoxDecoration box;
    box.color = scheme.surfaceContainerLowest.isValid() ? scheme.surfaceContainerLowest : scheme.surface;
    box.radius = kRadius;
    box.shadows = BrandColors::cardShadow(this);
    AppStyles::paint(p, QRectF(rect().adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom)), box);
}

CameraInfoBox::CameraInfoBox(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    auto* icon = new IconView(QStringLiteral("info_outline"), 18, PaletteColor(ColorRole::Text), this);
    icon->setFixedSize(18, 18);
    m_icon = icon;
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(this);
    m_label = label;
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setText(lineHeightHtml(text, 150));
    label->setFont(cameraFont(this, 13));
    // The label holds markup; screen readers get the plain text.
    label->setAccessibleName(text);
    row->addWidget(label, 1);
    setAccessibleName(text);
}

void CameraInfoBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const ColorScheme scheme = colorSchemeOf(this);
    p.setBrush(scheme.secondaryContainer);
    p.drawRoundedRect(QRectF(rect()), 14, 14);
    // The text follows the theme (a new accent brings a new container colour).
    if (scheme.onSecondaryContainer != m_on) {
        // Stored before the children are restyled, so that the repaint they cause finds the colour
        // unchanged and does nothing more. m_on starts out invalid, which makes the first paint
        // apply the colour.
        m_on = scheme.onSecondaryContainer;
        m_icon->setColor(PaletteColor(m_on));
        m_label->setStyleSheet(QStringLiteral("color: %1;").arg(m_on.name()));
    }
}

QString lineHeightHtml(const QString& text, int lineHeightPercent, bool centred)
{
    // Escaping comes before the line breaks are replaced, or the break tags would be escaped as
    // well. The text is the last argument, so a percent mark with a digit in it is not taken for a
    // placeholder.
    return QStringLiteral("<p%1 style=\"line-height:%2%\">%3</p>")
        .arg(centred ? QStringLiteral(" align=\"center\"") : QString())
        .arg(lineHeightPercent)
        .arg(text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
}

#include "moc_camera_card.cpp"

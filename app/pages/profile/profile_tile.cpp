/*
 * Paints a tappable card row as a single button without child widgets, so its whole area takes the
 * tap. Its height comes from Look through the size hints, while the horizontal places are worked
 * out at each paint from the margin, the icon box and the chevron. The file also makes the thin
 * divider, whose indent callers match to those places, and a layout that lines a plain widget up
 * with the cards.
 */
#include "pages/profile/profile_tile.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr int kSide = 16; // the row's inner margin at both ends
constexpr int kChevron = 18;

// A line one pixel high that starts m_indent pixels from the left and runs to the right edge, in
// the border colour at half strength.
class ProfileDivider : public QWidget {
public:
    ProfileDivider(int indent, QWidget* parent) : QWidget(parent), m_indent(indent)
    {
        setFixedHeight(1);
        // Clicks on the line pass to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor line = AppColors::border();
        line.setAlphaF(0.5);
        p.fillRect(rect().adjusted(m_indent, 0, 0, 0), line);
    }

private:
    int m_indent;
};

} // namespace

ProfileTile::ProfileTile(const QString& icon, PaletteColor iconColor, const QString& title, const QString& subtitle,
                         const Look& look, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_iconColor(iconColor), m_subtitle(subtitle), m_look(look)
{
    // The title is kept as the button's own text, which title() reads back.
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint when the pointer enters or leaves; the wash in paintEvent() depends on
    // underMouse() and would otherwise go stale.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ProfileTile::setSubtitle(const QString& subtitle)
{
    // Equal text causes no repaint. A new one needs no new layout, as the height does not depend
    // on the subtitle.
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    setAccessibleDescription(subtitle);
    update();
}

QSize ProfileTile::sizeHint() const
{
    return QSize(280, m_look.height);
}

QSize ProfileTile::minimumSizeHint() const
{
    return QSize(120, m_look.height);
}

void ProfileTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Pressed is twice as strong as hovered or focused, and wins when they coincide.
    if (isDown() || underMouse() || hasFocus()) {
        QColor wash = AppColors::text();
        wash.setAlphaF(isDown() ? 0.10 : 0.05);
        p.fillRect(rect(), wash);
    }
    const QColor iconColor = m_iconColor.resolve();
    // With a box of 34 and an icon of 18 the inset is 8 and the text starts at 62. With a box of 0
    // and an icon of 20 the square is 20, the inset 0 and the start 48.
    const int box = std::max(m_look.iconBox, m_look.iconSize);
    const QRectF boxRect(kSide, (height() - box) / 2.0, box, box);
    if (m_look.iconBox > 0) {
        QColor tint = iconColor;
        tint.setAlphaF(0.10);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(boxRect, 8, 8);
    }
    const qreal inset = (box - m_look.iconSize) / 2.0;
    AppIcons::paint(p, boxRect.adjusted(inset, inset, -inset, -inset), m_icon, iconColor);

    const int textLeft = kSide + box + 12;
    // Leaves 8 px before the chevron: a row 400 px wide with its text at 62 has 296 px for it.
    const QRect textArea(textLeft, 0, width() - textLeft - kSide - kChevron - 8, height());
    const QFont titleFont = appFont(m_look.titlePx);
    const QFont subFont = appFont(11);
    const QFontMetrics tm(titleFont);
    const QFontMetrics sm(subFont);
    const bool withSub = !m_subtitle.isEmpty();
    // Title and subtitle are centred as one block. With font heights of 20 and 16 in a 56 px row,
    // the block is 38, the title starts at 9 and the subtitle at 31; alone, the title starts at
    // 18.
    const int block = tm.height() + (withSub ? 2 + sm.height() : 0);
    const int top = (height() - block) / 2;
    p.setFont(titleFont);
    p.setPen(AppColors::text());
    p.drawText(QRect(textArea.left(), top, textArea.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(text(), Qt::ElideRight, textArea.width()));
    if (withSub) {
        p.setFont(subFont);
        p.setPen(AppColors::text2());
        p.drawText(QRect(textArea.left(), top + tm.height() + 2, textArea.width(), sm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(m_subtitle, Qt::ElideRight, textArea.width()));
    }
    AppIcons::paint(p, QRectF(width() - kSide - kChevron, (height() - kChevron) / 2.0, kChevron, kChevron),
                    QStringLiteral("chevron_right"), AppColors::text2());
}

QWidget* profileDivider(QWidget* parent, int indent)
{
    return new ProfileDivider(indent, parent);
}

// The returned layout has no parent yet, so the caller must add it to one.
QHBoxLayout* inLineWithCards(QWidget* widget)
{
    const QMargins room = AppStyles::card().shadowExtent();
    auto* row = new QHBoxLayout;
    row->setContentsMargins(room.left(), 0, room.right(), 0);
    row->addWidget(widget);
    return row;
}

#include "moc_profile_tile.cpp"

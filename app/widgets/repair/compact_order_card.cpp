/*
 * Lays out one order as three short lines with an optional widget at the right, and turns a left
 * click or a key press into a push of the order's detail route. Press and release share m_pressed,
 * which paintEvent also reads to shade the card while the button is down; each way of opening ends
 * in open(). The photo square at the end leaves loading and clicks to its base class and replaces
 * only the drawing of a broken image.
 */
#include "widgets/repair/compact_order_card.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "utils/money.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/role_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// One line, cut with an ellipsis when it does not fit.
class OneLineLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of 0 lets the layout squeeze the label below its text's width; otherwise a
    // long description would hold the card wide and nothing would be cut.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        // The cut is worked out on each paint and text() keeps the whole string, so a wider card
        // shows more of it again.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

} // namespace

// The order is copied into m_order, so the caller's object need not outlive the card. Both
// `trailing` and `router` may be null: the first leaves the right end empty, the second makes
// open() do nothing.
CompactOrderCard::CompactOrderCard(const RepairOrder& order, QWidget* trailing, Router* router, QWidget* parent)
    : Card(Style{.padding = 12}, parent), Pressable(this), m_order(order), m_router(router)
{
    setObjectName(QStringLiteral("compactOrderCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(order.orderNo);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);

    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    auto* plate = roleLabel(order.plateNumber.value_or(QString()), 15, "text", this, QFont::DemiBold);
    plate->setObjectName(QStringLiteral("cardPlate"));
    auto* number = roleLabel(order.orderNo, 12, "text2", this);
    number->setObjectName(QStringLiteral("cardOrderNo"));
    first->addWidget(plate);
    first->addWidget(number);
    if (order.isUrgent) {
        auto* urgent = new Pill(QStringLiteral("急"), ColorRole::Danger, Pill::Kind::Solid, this);
        urgent->setObjectName(QStringLiteral("cardUrgent"));
        urgent->setFontPixelSize(10);
        urgent->setRadius(4);
        first->addWidget(urgent);
    }
    first->addStretch(1);
    lines->addLayout(first);

    auto* fault = new OneLineLabel(order.faultDescription, this);
    fault->setObjectName(QStringLiteral("cardFault"));
    fault->setFont(appFont(13));
    fault->setProperty("fg", "text2");
    fault->setToolTip(order.faultDescription);
    lines->addWidget(fault);

    auto* third = new QHBoxLayout;
    QString people = order.driverName.value_or(QString());
    if (order.repairShopName)
        people += QStringLiteral(" · ") + *order.repairShopName;
    auto* who = roleLabel(people, 12, "text2", this);
    who->setObjectName(QStringLiteral("cardPeople"));
    // The stretch gives this label the spare width, which pushes the amount, when there is a
    // quote, to the right edge.
    third->addWidget(who, 1);
    if (order.quoteAmount) {
        auto* amount = roleLabel(Money::yuan(order.quoteAmount), 13, "gold", this, QFont::DemiBold);
        amount->setObjectName(QStringLiteral("cardAmount"));
        third->addWidget(amount);
    }
    lines->addLayout(third);

    row->addLayout(lines, 1);
    if (trailing) {
        // From here the card owns the widget and deletes it with itself.
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    body()->addLayout(row);
}

QString CompactOrderCard::detailLocation() const
{
    // An order with id 42 gives "/repair/detail/42".
    return QStringLiteral("/repair/detail/%1").arg(m_order.id);
}

void CompactOrderCard::open()
{
    if (m_router)
        m_router->push(detailLocation());
}

void CompactOrderCard::paintEvent(QPaintEvent* event)
{
    // The card's own look goes first and the shade over it; the child labels paint after this
    // method, so their text is not tinted.
    Card::paintEvent(event);
    if (!m_pressed)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(boxRect()), 10, 10);
    QColor shade = AppColors::text();
    shade.setAlphaF(0.06);
    p.fillPath(path, shade);
}

void CompactOrderCard::mousePressEvent(QMouseEvent* event)
{
    // Another button going down resets the flag, so a right press during a left one cancels the
    // tap.
    m_pressed = event->button() == Qt::LeftButton;
    update();
}

void CompactOrderCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked out before the flag is cleared below. Dragging off the card and letting go there
    // opens nothing.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    update();
    // Opening comes last, once the pressed state is reset, so that nothing here touches the card
    // after the navigation has begun.
    if (tap)
        open();
}

void CompactOrderCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        return;
    }
    Card::keyPressEvent(event);
}

// ---- PhotoThumbnail -------------------------------------------------------------------------

PhotoThumbnail::PhotoThumbnail(const QString& url, const QStringList& urls, int index, MediaServices services,
                               int size, QWidget* parent)
    : MediaThumbnail(url, services, MediaThumbnailOptions{.size = size, .allPaths = urls, .index = index}, parent)
{
    setObjectName(QStringLiteral("photoThumbnail"));
}

void PhotoThumbnail::paintEvent(QPaintEvent* event)
{
    // Only the broken state is drawn here; every other state stays with the base class.
    if (content() != Content::BrokenImage) {
        MediaThumbnail::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(clip, AppColors::surface2());
    const int icon = 24;
    // Half the spare room on each side centres the icon: in a 60-pixel square (60 - 24) / 2 = 18,
    // so it spans 18 to 42.
    AppIcons::paint(p, QRectF(QPointF(width() - icon, height() - icon) / 2.0, QSizeF(icon, icon)),
                    QStringLiteral("broken_image"), AppColors::text2());
}

#include "moc_compact_order_card.cpp"

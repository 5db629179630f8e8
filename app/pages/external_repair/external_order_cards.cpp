/*
 * Turns one order into a card widget and holds such cards in a scrolling list. Small helpers build
 * the shared pieces, namely labels, number line, status badge and quote, and each card's
 * constructor arranges them with its own fields. A card reads its order only while it is being
 * built, so a changed order needs a new card. ExternalCardList switches between the scroll column
 * and an empty view; its column keeps the order cards, footer, stretch, and the list's methods
 * rely on that.
 */
#include "pages/external_repair/external_order_cards.h"

#include "theme/app_theme.h"
#include "utils/money.h"
#include "utils/time_fmt.h"
#include "widgets/status_badge.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/scroll_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

namespace {

// The approval's button keeps its green in every palette.
const QColor extKApproveGreen(0x43, 0xA0, 0x47);

// The role goes into the "fg" property instead of a fixed colour on the label. Both role and name
// are read as Latin-1, so keep them to plain ASCII.
QLabel* extTextLabel(const QString& text, int px, const char* role, QWidget* parent, const char* name,
                  int weight = QFont::Normal)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(appFont(px, weight));
    label->setProperty("fg", QLatin1String(role));
    return label;
}

// Takes the same settings as extTextLabel, for text of unknown length. A plain QLabel without word
// wrap asks for the full width of its text and could push its neighbours out of the card.
ElidedLabel* extElidedLabel(const QString& text, int lines, int px, const char* role, QWidget* parent, const char* name,
                         int weight = QFont::Normal)
{
    auto* label = new ElidedLabel(text, lines, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(appFont(px, weight));
    label->setProperty("fg", QLatin1String(role));
    return label;
}

// The number in bold and, when urgent, the white "急" on the danger colour, then the line's
// stretch (whatever follows sits at the right end).
QHBoxLayout* extNumberLine(const ExternalRepairOrder& order, QWidget* card)
{
    // The layout is returned without a parent, so the caller must add it to one of the card's
    // layouts. The widgets in it already belong to the card.
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(extTextLabel(order.orderNo, 14, "text", card, "orderNo", QFont::Bold));
    if (order.isUrgent) {
        auto* urgent = new Pill(QStringLiteral("急"), ColorRole::Danger, Pill::Kind::Solid, card);
        urgent->setObjectName(QStringLiteral("urgentTag"));
        urgent->setFontPixelSize(10);
        urgent->setRadius(4);
        line->addWidget(urgent);
    }
    line->addStretch(1);
    return line;
}

StatusBadge* extStatusBadge(const ExternalRepairOrder& order, QWidget* card)
{
    auto* badge = new StatusBadge(repairStatusLabel(order.status), externalOrderStatusColor(order.status), card);
    badge->setObjectName(QStringLiteral("statusBadge"));
    return badge;
}

// The quote in the accent colour, only above 0; none otherwise.
QLabel* extAmountLabel(const ExternalRepairOrder& order, QWidget* card)
{
    // A missing quote and a quote of 0 are treated alike. Callers must test for null before adding
    // the label to a layout.
    if (order.quoteAmount.value_or(0) <= 0)
        return nullptr;
    return extTextLabel(Money::yuan(order.quoteAmount), 14, "gold", card, "quoteAmount", QFont::DemiBold);
}

QString extDeptAndUser(const ExternalRepairOrder& order, const QString& separator)
{
    // The separator stays even when a part is missing: department "A" without a user gives "A"
    // followed by the separator, and neither gives the separator alone.
    return order.deptName.value_or(QString()) + separator + order.userName.value_or(QString());
}

// The status of the order for a screen reader, after its number.
void extNameCard(QWidget* card, const ExternalRepairOrder& order)
{
    // Sighted users get this from the labels; here the number becomes the card's name, with
    // vehicle and status as its description.
    card->setAccessibleName(order.orderNo);
    card->setAccessibleDescription(order.vehicleName + QLatin1Char(' ') + repairStatusLabel(order.status));
}

// A queue card's top: the number line over the vehicle in large bold; the card's column.
QVBoxLayout* extQueueCardHead(Card* card, const ExternalRepairOrder& order)
{
    QVBoxLayout* body = card->body();
    body->setSpacing(6);
    body->addLayout(extNumberLine(order, card));
    body->addWidget(extTextLabel(order.vehicleName, 16, "text", card, "vehicleName", QFont::Bold));
    return body;
}

// The quote's box: the accent colour at 8 % behind it.
class extQuoteBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is fetched at each paint instead of being stored, so a repaint after a
        // palette change uses the new accent.
        QColor tint = AppColors::gold();
        tint.setAlphaF(0.08);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, tint);
    }
};

} // namespace

QWidget* externalFilterDivider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("filterDivider"));
    line->setFixedHeight(1);
    // Has the style draw this widget's background; the line has no text or painting of its own to
    // make it visible.
    line->setAttribute(Qt::WA_StyledBackground);
    line->setProperty("bg", QStringLiteral("border"));
    return line;
}

// ---- ExternalCardList -----------------------------------------------------------------------

ExternalCardList::ExternalCardList(const QString& emptyText, QWidget* parent) : QStackedWidget(parent)
{
    const ScrollColumn area = pageScrollColumn(QStringLiteral("externalCardList"), 12, QMargins(16, 12, 16, 16));
    m_scroll = area.scroll;
    m_column = area.column;
    // The stretch must remain the last item: it holds the cards at the top, and setFooter() finds
    // its place by counting back from it.
    m_column->addStretch(1);
    addWidget(m_scroll);
    m_empty = new EmptyState(emptyText, QStringLiteral("inbox"));
    m_empty->setObjectName(QStringLiteral("externalListEmpty"));
    addWidget(m_empty);
    // Until the first setCards() the list shows its empty text.
    setCurrentWidget(m_empty);
}

void ExternalCardList::setCards(const QList<QWidget*>& cards)
{
    // cards() returns a separate list, so taking widgets out of the column inside the loop does
    // not disturb the iteration. The footer is not in that list and stays where it is.
    for (QWidget* old : this->cards()) {
        m_column->removeWidget(old);
        // Out of the layout, the card would still be visible at its old place until it is deleted,
        // so it is hidden first. The deletion waits for the event loop because this call may come
        // from a handler of that very card.
        old->hide();
        old->deleteLater();
    }
    // Before the footer (when any) and the stretch.
    for (int i = 0; i < cards.size(); ++i)
        m_column->insertWidget(i, cards[i]);
    // The footer lives in the scroll column, so it disappears together with it when there are no
    // cards. The cast is needed because the two branches have unrelated pointer types.
    setCurrentWidget(cards.isEmpty() ? static_cast<QWidget*>(m_empty) : m_scroll);
    // New cards join the Tab chain at its end, after the footer.
    if (m_footer)
        orderTabByLayout(this);
}

QList<QWidget*> ExternalCardList::cards() const
{
    QList<QWidget*> out;
    // The stretch is an item without a widget and drops out by the null test; the footer is a
    // widget and has to be excluded by name.
    for (int i = 0; i < m_column->count(); ++i)
        if (QWidget* w = m_column->itemAt(i)->widget(); w && w != m_footer)
            out << w;
    return out;
}

bool ExternalCardList::isShown(const QWidget* card) const
{
    // A card replaced by setCards() is out of the column at once, so this is false for it even
    // while its deletion is still pending.
    return card && card != m_footer && m_column->indexOf(card) >= 0;
}

void ExternalCardList::setFooter(QWidget* footer)
{
    // m_footer is what tells the footer from a card, so set it once per list; an earlier footer
    // left in the column would be counted as a card.
    m_footer = footer;
    // One before the end is just above the stretch. In a list without cards the count is 1, so the
    // footer gets index 0, and cards inserted from 0 later push it down.
    m_column->insertWidget(m_column->count() - 1, footer);
}

// ---- the cards ------------------------------------------------------------------------------

ExternalStatusCard::ExternalStatusCard(const ExternalRepairOrder& order, Who who, std::function<void()> open,
                                       QWidget* parent)
    : TapCard(Style{.padding = 14}, std::move(open), parent)
{
    setObjectName(QStringLiteral("externalStatusCard"));
    extNameCard(this, order);
    QVBoxLayout* body = this->body();
    body->setSpacing(6);
    QHBoxLayout* first = extNumberLine(order, this);
    // Added after the stretch in the number line, so the badge sits at the right end.
    first->addWidget(extStatusBadge(order, this));
    body->addLayout(first);
    body->addWidget(extTextLabel(order.vehicleName, 14, "text", this, "vehicleName"));
    body->addWidget(extElidedLabel(order.faultDescription, 1, 13, "text2", this, "faultDescription"));
    auto* last = new QHBoxLayout;
    // The shop sees who asked for the repair, and the requester sees which shop has it. A missing
    // shop leaves the line blank but keeps its space, so the quote stays at the right.
    const QString left = who == Who::Shop ? extDeptAndUser(order, QStringLiteral(" ")) : order.repairShopName.value_or(QString());
    last->addWidget(extElidedLabel(left, 1, 12, "text2", this, "whoLine"), 1);
    if (QLabel* amount = extAmountLabel(order, this))
        last->addWidget(amount);
    body->addLayout(last);
}

ExternalOrderCard::ExternalOrderCard(const ExternalRepairOrder& order, std::function<void()> open, QWidget* parent)
    : TapCard(Style{.padding = 14}, std::move(open), parent)
{
    setObjectName(QStringLiteral("externalOrderCard"));
    extNameCard(this, order);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    QHBoxLayout* first = extNumberLine(order, this);
    left->addLayout(first);
    left->addWidget(extElidedLabel(order.vehicleName, 1, 14, "text", this, "vehicleName"));
    left->addWidget(extElidedLabel(extDeptAndUser(order, QStringLiteral("  ")), 1, 12, "text2", this, "whoLine"));
    // The left side takes all spare width and its vehicle and requester lines can shorten, while
    // the right column keeps the width its badge, quote and shop name need.
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(extStatusBadge(order, this), 0, Qt::AlignRight);
    if (QLabel* amount = extAmountLabel(order, this))
        right->addWidget(amount, 0, Qt::AlignRight);
    // Without a shop there is no label at all, so the column has no empty row.
    if (order.repairShopName)
        right->addWidget(extTextLabel(*order.repairShopName, 12, "text2", this, "shopName"), 0, Qt::AlignRight);
    // Keeps the right column's entries at the top when the left side is taller.
    right->addStretch(1);
    row->addLayout(right);
    body()->addLayout(row);
}

ExternalAcceptCard::ExternalAcceptCard(const ExternalRepairOrder& order, QWidget* parent)
    : Card(Style{.padding = 14}, parent)
{
    setObjectName(QStringLiteral("externalAcceptCard"));
    extNameCard(this, order);
    QVBoxLayout* body = extQueueCardHead(this, order);
    body->addWidget(extElidedLabel(order.faultDescription, 2, 13, "text2", this, "faultDescription"));
    auto* line = new QHBoxLayout;
    line->addWidget(extElidedLabel(extDeptAndUser(order, QStringLiteral(" ")), 1, 12, "text2", this, "whoLine"), 1);
    line->addWidget(
        extTextLabel(TimeFmt::displayUtcDate(order.createdAt.value_or(QString())), 12, "text2", this, "reportedOn"));
    body->addLayout(line);
    body->addSpacing(4);
    // Nothing is connected to the button here; whoever creates the card reaches it through
    // acceptButton() and handles the click.
    m_accept = new FilledActionButton(QStringLiteral("接单"), ColorRole::Gold, 38, this);
    m_accept->setObjectName(QStringLiteral("acceptButton"));
    m_accept->setAccessibleName(QStringLiteral("接单"));
    body->addWidget(m_accept);
}

QString ExternalApprovalCard::quoteText(const ExternalRepairOrder& order)
{
    return QStringLiteral("报价：¥") + Money::plain(order.quoteAmount.value_or(0));
}

QString ExternalApprovalCard::costLine(const ExternalRepairOrder& order)
{
    const auto above0 = [](const std::optional<double>& v) { return v.value_or(0) > 0; };
    // One cost above 0 is enough to show all three, with the others as zero: parts of 100 alone
    // give 100 for 配件 and 0 for both 工时 and 台班.
    if (!above0(order.partsCost) && !above0(order.laborCost) && !above0(order.hoursCost))
        return {};
    // The single arg() call with three strings fills the places in one pass, so inserted text is
    // never searched for further place markers.
    return QStringLiteral("配件¥%1  工时¥%2  台班¥%3")
        .arg(Money::plain(order.partsCost.value_or(0)), Money::plain(order.laborCost.value_or(0)),
             Money::plain(order.hoursCost.value_or(0)));
}

ExternalApprovalCard::ExternalApprovalCard(const ExternalRepairOrder& order, std::function<void()> open,
                                           QWidget* parent)
    : TapCard(Style{.padding = 14}, open, parent)
{
    setObjectName(QStringLiteral("externalApprovalCard"));
    extNameCard(this, order);
    QVBoxLayout* body = extQueueCardHead(this, order);
    body->addWidget(extElidedLabel(extDeptAndUser(order, QStringLiteral("  ")), 1, 12, "text2", this, "whoLine"));
    body->addWidget(extElidedLabel(order.repairShopName.value_or(QString()), 1, 12, "text2", this, "shopName"));

    auto* box = new extQuoteBox(this);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 10, 12, 10);
    boxColumn->setSpacing(4);
    auto* quoteRow = new QHBoxLayout;
    quoteRow->addWidget(extTextLabel(quoteText(order), 16, "gold", box, "quoteText", QFont::Bold));
    quoteRow->addStretch(1);
    // Only a missing estimate is left out; an estimate of 0 is shown as 0天.
    if (order.estimatedDays)
        quoteRow->addWidget(
            extTextLabel(QString::number(*order.estimatedDays) + QStringLiteral("天"), 12, "text2", box, "estimatedDays"));
    boxColumn->addLayout(quoteRow);
    const QString costs = costLine(order);
    // The row is added only when there are costs, so a quote without a breakdown keeps the box to
    // one line.
    if (!costs.isEmpty())
        boxColumn->addWidget(extTextLabel(costs, 12, "text2", box, "costLine"));
    body->addWidget(box);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* approve = new FilledActionButton(QStringLiteral("审批通过"), extKApproveGreen, 36, this);
    m_approve = approve;
    m_approve->setObjectName(QStringLiteral("approveButton"));
    m_reject = new QPushButton(QStringLiteral("驳回"), this);
    m_reject->setObjectName(QStringLiteral("rejectButton"));
    m_reject->setProperty("variant", QStringLiteral("outlined"));
    m_reject->setProperty("fg", QStringLiteral("danger"));
    m_reject->setFixedHeight(36); // the same height as its filled neighbour
    // The accessible names are taken from the button texts, so the texts must be set before this
    // loop.
    for (QPushButton* b : {m_reject, m_approve}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAccessibleName(b->text());
    }
    buttons->addWidget(m_approve, 1);
    buttons->addWidget(m_reject, 1);
    // This button approves nothing itself: it opens the order, where the decision is made. The
    // test matters because calling an empty std::function throws. The reject button has no handler
    // here and is left to the card's owner, through rejectButton().
    connect(m_approve, &QPushButton::clicked, this, [open] {
        if (open)
            open();
    });
    body->addLayout(buttons);
}

#include "moc_external_order_cards.cpp"

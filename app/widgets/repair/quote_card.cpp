/*
 * Builds the card for an order's quote: buildQuoteLines() lays out the total, costs, parts, days
 * and detail, and buildQuoteCard() adds the inquiry box, two photo grids and the reject reason
 * below. Apart from the total, a section appears only if it has something to show. The inquiry box
 * depends on the user's role and the order's state: showInquiryFields() decides whether it is
 * there, editsInquiry() whether it holds inputs or plain text. The widgets are made under the
 * given parent, which owns them.
 */
#include "widgets/repair/quote_card.h"

#include "widgets/repair/compact_order_card.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "utils/money.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/card.h"
#include "widgets/ui/flow_layout.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

QLabel* quoteText(const QString& value, int px, const char* role, QWidget* parent, int weight = QFont::Normal)
{
    auto* l = new QLabel(value, parent);
    l->setFont(appFont(px, weight));
    l->setProperty("fg", role);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QString fixed2(double value) { return QString::number(value, 'f', 2); }

// Treats a missing text and an empty one alike, so neither produces a line or a box.
bool hasText(const std::optional<QString>& value) { return value && !value->isEmpty(); }

// A box on a faint fill of a colour with a border of it (the inquiry box, the reason box).
class TintedBox : public QWidget {
public:
    // Fill and border are opacities from 0 to 1 applied to the same role colour; without a border
    // value no outline is drawn.
    TintedBox(ColorRole role, qreal fill, std::optional<qreal> border, QWidget* parent)
        : QWidget(parent), m_role(role), m_fill(fill), m_border(border)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Looked up at each paint rather than stored, so a repaint picks up the palette then in
        // use.
        QColor fill = AppColors::color(m_role);
        fill.setAlphaF(m_fill);
        p.setBrush(fill);
        if (m_border) {
            QColor line = AppColors::color(m_role);
            line.setAlphaF(*m_border);
            p.setPen(QPen(line, 1));
        } else {
            p.setPen(Qt::NoPen);
        }
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    ColorRole m_role;
    qreal m_fill;
    std::optional<qreal> m_border;
};

} // namespace

QWidget* buildQuotePartLines(const QList<QuotePartRow>& parts, ColorRole dot, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("quoteParts"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 0, 0, 0);
    column->setSpacing(4);
    for (const QuotePartRow& part : parts) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* bullet = new IconView(QStringLiteral("circle"), 6, dot, box);
        row->addWidget(bullet, 0, Qt::AlignVCenter);
        auto* name = quoteText(part.name, 13, "text", box);
        name->setObjectName(QStringLiteral("partName"));
        name->setWordWrap(true);
        // The stretch gives the name the spare width, where it wraps, while the amount keeps its
        // own size at the right.
        row->addWidget(name, 1);
        auto* amount = quoteText(QStringLiteral("×%1  ¥%2").arg(part.qty, Money::fmt(part.price)), 13, "text2", box);
        amount->setObjectName(QStringLiteral("partAmount"));
        row->addWidget(amount);
        column->addLayout(row);
    }
    return box;
}

namespace {

QWidget* inquiryRow(const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(quoteText(label + QStringLiteral("："), 13, "text2", row), 0, Qt::AlignTop);
    auto* v = quoteText(value, 13, "text", row);
    v->setObjectName(QStringLiteral("inquiryValue"));
    v->setWordWrap(true);
    layout->addWidget(v, 1);
    return row;
}

QWidget* inquiryField(const QString& label, QWidget* input, QWidget* parent)
{
    auto* field = new QWidget(parent);
    auto* column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(quoteText(label, 13, "text2", field));
    // Takes over a widget the caller made. setParent() hides it, hence the show() after it. From
    // here on the input is deleted together with the field, so the caller's pointer must not be
    // used after the card is gone.
    input->setParent(field);
    input->show();
    column->addWidget(input);
    return field;
}

QWidget* inquiryBox(const RepairOrder& order, const std::optional<User>& user, QuoteInquiryInputs inputs,
                    QWidget* parent)
{
    auto* box = new TintedBox(ColorRole::Gold, 0.06, 0.3, parent);
    box->setObjectName(QStringLiteral("inquiryBox"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new IconView(QStringLiteral("search"), 16, ColorRole::Gold, box));
    header->addWidget(quoteText(QStringLiteral("调度员问询"), 14, "gold", box, QFont::DemiBold));
    header->addStretch(1);
    column->addLayout(header);

    // The editing form returns early and shows none of the stored values as text. A null input
    // simply leaves its field out.
    if (editsInquiry(order, user)) {
        if (inputs.price)
            column->addWidget(inquiryField(QStringLiteral("问询市场价格 (元)"), inputs.price, box));
        if (inputs.notes)
            column->addWidget(inquiryField(QStringLiteral("问询备注"), inputs.notes, box));
        return box;
    }
    // A missing price and a price of 0 both end as a dash; 1234.5 is shown as ¥1234.50.
    const double price = order.inquiryPrice.value_or(0);
    column->addWidget(inquiryRow(QStringLiteral("问询市场价格"),
                                 price > 0 ? QStringLiteral("¥") + fixed2(price) : QStringLiteral("-"), box));
    if (hasText(order.inquiryNotes))
        column->addWidget(inquiryRow(QStringLiteral("问询备注"), *order.inquiryNotes, box));
    // Only the presence of the signature counts: the row shows a check mark and the review time,
    // not the signature itself.
    if (hasText(order.dispatcherReviewSignature))
        column->addWidget(inquiryRow(QStringLiteral("审核签字"),
                                     QStringLiteral("✓ 已签署 (%1)").arg(order.dispatcherReviewedAt.value_or(QString())),
                                     box));
    return box;
}

} // namespace

QWidget* buildRejectReasonBox(const QString& reason, QWidget* parent)
{
    auto* box = new TintedBox(ColorRole::Danger, 0.08, std::nullopt, parent);
    box->setObjectName(QStringLiteral("rejectReasonBox"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(6);
    row->addWidget(new IconView(QStringLiteral("error_outline"), 16, ColorRole::Danger, box), 0, Qt::AlignTop);
    auto* label = quoteText(QStringLiteral("驳回原因：") + reason, 13, "danger", box);
    label->setObjectName(QStringLiteral("rejectReason"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return box;
}

// A parts list that can't be read must not stop the card from being built, so any exception is
// logged under the caller's tag and becomes nullopt. That differs from an empty list, which is a
// successful result.
std::optional<QList<QuotePartRow>> parseQuoteParts(const QString& partsList, const QString& logTag)
{
    try {
        return QuotePartRow::listFromText(partsList);
    } catch (...) {
        // current_exception() refers to the caught error only inside this handler, so the message
        // is made here.
        qWarning().noquote() << logTag + QStringLiteral(" 解析配件明细失败: ") + errorText(std::current_exception());
        return std::nullopt;
    }
}

// Both showInquiryFields() and inquiryBox() ask here, so the choice between inputs and text
// follows one rule. Without a user the answer is false.
bool editsInquiry(const RepairOrder& order, const std::optional<User>& user)
{
    return user && user->isDispatcher() && order.isPendingDispatcherReview();
}

bool showInquiryFields(const RepairOrder& order, const std::optional<User>& user)
{
    if (!user)
        return false;
    // Comes before the checks on content, because the editing dispatcher needs the box even when
    // nothing is stored yet.
    if (editsInquiry(order, user))
        return true;
    if (!user->isLeader() && !user->isDeptLeader() && !user->isAdmin())
        return false;
    if (!order.isPendingApproval() && !order.isPendingDeptApproval())
        return false;
    // Readers get the box only if it has content: for a leader and an order pending approval, a
    // price of 0 with no notes and no signature gives no box.
    return order.inquiryPrice.value_or(0) > 0 || hasText(order.inquiryNotes)
           || hasText(order.dispatcherReviewSignature);
}

QWidget* buildPhotoGrid(const QStringList& photos, MediaServices media, QWidget* parent, int edge)
{
    auto* grid = new QWidget(parent);
    grid->setObjectName(QStringLiteral("photoGrid"));
    auto* flow = new FlowLayout(grid, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Each thumbnail gets the full list and its own index as well as its photo, so the index has
    // to stay in step with the list's order.
    for (int i = 0; i < photos.size(); ++i)
        flow->addWidget(new PhotoThumbnail(photos[i], photos, i, media, edge, grid));
    return grid;
}

Card* buildQuoteLines(const OrderQuote& quote, const QuoteCardLook& look, QWidget* parent)
{
    auto* card = new Card(parent);
    card->setObjectName(QStringLiteral("quoteCard"));
    card->setTitle(QStringLiteral("报价信息"));
    QVBoxLayout* body = card->body();

    auto* total = new QHBoxLayout;
    total->setSpacing(0);
    total->addWidget(quoteText(QStringLiteral("报价金额："), 14, "text2", card));
    // Shown even without a quote, when it reads ¥0.00.
    auto* amount =
        quoteText(QStringLiteral("¥") + fixed2(quote.quoteAmount.value_or(0)), look.amountPx, "gold", card, QFont::Bold);
    amount->setObjectName(QStringLiteral("quoteAmount"));
    total->addWidget(amount);
    total->addStretch(1);
    body->addLayout(total);

    const auto line = [&](const QString& text, const char* name, bool wraps) {
        auto* l = quoteText(text, 13, "text", card);
        l->setObjectName(QString::fromLatin1(name));
        if (wraps || look.wrapEveryLine)
            l->setWordWrap(true);
        body->addWidget(l);
    };
    // The parts list hangs on the parts cost: with a cost of 0 or none, the parts are not listed
    // even if the text is there.
    if (quote.partsCost.value_or(0) > 0) {
        line(QStringLiteral("配件费用：¥") + fixed2(*quote.partsCost), "partsCost", false);
        // With tryEmptyPartsList a text that is present but empty is still parsed, and a failure
        // logged; otherwise it is skipped. Either test makes sure the optional holds a value
        // before it is dereferenced. If parsing fails, only the cost line remains.
        if (look.tryEmptyPartsList ? quote.partsList.has_value() : hasText(quote.partsList)) {
            if (const auto rows = parseQuoteParts(*quote.partsList, look.logTag))
                body->addWidget(buildQuotePartLines(*rows, look.partDot, card));
        }
    }
    // Two costs share one line, a missing one counting as 0: 300 and 150 are shown as ¥450.00.
    const double labour = quote.laborCost.value_or(0) + quote.hoursCost.value_or(0);
    if (labour > 0)
        line(QStringLiteral("人工工时费：¥") + fixed2(labour), "labourCost", false);
    // Tests for presence, so an estimate of 0 days is still shown, unlike a cost of 0.
    if (quote.estimatedDays)
        line(QStringLiteral("预估天数：%1 天").arg(*quote.estimatedDays), "estimatedDays", false);
    if (hasText(quote.quoteDetail))
        line(look.detailPrefix + *quote.quoteDetail, "quoteDetail", true);
    return card;
}

Card* buildQuoteCard(const RepairOrder& order, const std::optional<User>& user, QuoteInquiryInputs inputs,
                     MediaServices media, QWidget* parent)
{
    Card* card = buildQuoteLines(order, QuoteCardLook(), parent);
    QVBoxLayout* body = card->body();
    if (showInquiryFields(order, user))
        body->addWidget(inquiryBox(order, user, inputs, card));
    if (!order.damagePhotos.isEmpty()) {
        body->addWidget(quoteText(QStringLiteral("损坏配件照片"), 13, "text2", card));
        auto* grid = buildPhotoGrid(order.damagePhotos, media, card);
        // Replaces the name set by buildPhotoGrid(), so that the two grids of one card can be told
        // apart.
        grid->setObjectName(QStringLiteral("damagePhotos"));
        body->addWidget(grid);
    }
    if (!order.newPhotos.isEmpty()) {
        body->addWidget(quoteText(QStringLiteral("新配件照片"), 13, "text2", card));
        auto* grid = buildPhotoGrid(order.newPhotos, media, card);
        grid->setObjectName(QStringLiteral("newPhotos"));
        body->addWidget(grid);
    }
    // Goes by the text alone and not by the order's status, so a stored reason is shown in any
    // state.
    if (hasText(order.rejectReason))
        body->addWidget(buildRejectReasonBox(*order.rejectReason, card));
    return card;
}

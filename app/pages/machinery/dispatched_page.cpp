/*
 * Shows the dispatched applications of one chosen period as painted rows under a line of totals.
 * The page holds a single query key and watches the store under it; a change there runs render,
 * which reads the query's state and shows loading, an error, or the totals with the rows. Choosing
 * a period swaps the key, and the watch has to move with it, old key first. The delegate paints
 * from the same six strings that make up a row's accessible text, so what is seen and what is read
 * aloud agree.
 */
#include "pages/machinery/dispatched_page.h"

#include "theme/app_palette.h"
#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "state/store.h"
#include "utils/money.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// An item is 64 + 8 = 72 px high. The delegate takes half the gap off the top and bottom, so
// neighbouring cards stand 8 px apart.
constexpr int kDispatchedRowHeight = 64;
constexpr int kDispatchedRowGap = 8;
constexpr int kDispatchedRowSide = 16;
constexpr int kDispatchedRowPad = 12;
constexpr int kDispatchedMoneyWidth = 110;

// Plain UTF-16 literals keep the table constexpr. Its order is shared: a button's index is also
// the index into periods(), so label and code must stay in one entry.
struct DispatchedPeriod {
    const char16_t* label;
    const char16_t* code;
};
constexpr DispatchedPeriod kDispatchedPeriods[] = {{u"今日", u"today"}, {u"本月", u"month"}, {u"本年", u"year"}};

// Hours as the page shows them: two decimals, no separators.
QString dispatchedHours(double hours)
{
    // 7.5 reads "7.50h".
    return QString::number(hours, 'f', 2) + QLatin1Char('h');
}

class DispatchedRowDelegate : public QStyledItemDelegate {
public:
    explicit DispatchedRowDelegate(DispatchedRowView* view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(m_view->viewport()->width(), kDispatchedRowHeight + kDispatchedRowGap);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const DispatchedRowText row = dispatchedRowText(m_view->rowModel()->applications().at(index.row()));
        const QRect card =
            option.rect.adjusted(kDispatchedRowSide, kDispatchedRowGap / 2, -kDispatchedRowSide, -kDispatchedRowGap / 2);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        CardStyle style;
        style.radius = 8;
        AppStyles::paint(*p, QRectF(card), AppStyles::card(style));
        // The item keeps its focus state within the view, so the view's own focus is tested too;
        // the ring shows only while keys really go to the list.
        if (option.state & QStyle::State_HasFocus && m_view->hasFocus()) {
            QColor ring = AppColors::gold();
            ring.setAlphaF(0.6);
            p->setPen(QPen(ring, 1));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(card).adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
        }
        // 10 px above and below leave 64 - 20 = 44 px, which the two text lines share at 22 px
        // each.
        const QRect inner = card.adjusted(kDispatchedRowPad, kDispatchedRowPad - 2, -kDispatchedRowPad, -kDispatchedRowPad + 2);
        const QFont numberFont = appFont(14, QFont::DemiBold);
        const QFont mainFont = appFont(14);
        const QFont costFont = appFont(15, QFont::Bold);
        const QFont smallFont = appFont(12);
        const QFontMetrics small(smallFont);

        // The money column keeps one width on every row, wider only for a large sum, so the
        // columns line up down the list.
        const int moneyWidth = std::max({kDispatchedMoneyWidth, QFontMetrics(costFont).horizontalAdvance(row.cost) + 4,
                                         small.horizontalAdvance(row.hours) + 4});
        const int gap = 12;
        // What the money column and two gaps leave is split between the text columns. With an
        // inner width of 401 and money at 110, rest is 401 - 110 - 24 = 267: first gets 133 and
        // second 134, the odd pixel going to the second. A very narrow view gives 0 instead of a
        // negative width.
        const int rest = std::max(0, inner.width() - moneyWidth - 2 * gap);
        const QRect first(inner.left(), inner.top(), rest / 2, inner.height());
        const QRect second(first.right() + 1 + gap, inner.top(), rest - first.width(), inner.height());
        const QRect money(inner.right() + 1 - moneyWidth, inner.top(), moneyWidth, inner.height());
        const int half = inner.height() / 2;
        // Draws one half-height line of a column, cut with an ellipsis at the column's width so
        // that long text can't run into the next column.
        auto line = [&](const QRect& column, bool top, const QFont& font, const QColor& color, const QString& text,
                        Qt::Alignment align) {
            p->setFont(font);
            p->setPen(color);
            const QRect r(column.left(), top ? column.top() : column.top() + half, column.width(), half);
            p->drawText(r, align | Qt::AlignVCenter, QFontMetrics(font).elidedText(text, Qt::ElideRight, r.width()));
        };
        line(first, true, numberFont, AppColors::text(), row.number, Qt::AlignLeft);
        line(first, false, smallFont, AppColors::text2(), row.applicant, Qt::AlignLeft);
        line(second, true, mainFont, AppColors::text(), row.vehicle, Qt::AlignLeft);
        line(second, false, smallFont, AppColors::text2(), row.driver, Qt::AlignLeft);
        line(money, true, costFont, AppColors::danger(), row.cost, Qt::AlignRight);
        line(money, false, smallFont, AppColors::text2(), row.hours, Qt::AlignRight);
        p->restore();
    }

private:
    DispatchedRowView* m_view;
};

} // namespace

// The painter and the accessible text both take their strings from here, so a change of wording
// reaches both. An empty driver name counts as no driver.
DispatchedRowText dispatchedRowText(const MachineryApplication& a)
{
    return {a.applicationNo,
            a.applicantDept + QStringLiteral(" · ") + a.applicantName,
            a.vehicleDisplay(),
            a.driverName && !a.driverName->isEmpty() ? *a.driverName : QStringLiteral("-"),
            QStringLiteral("¥") + Money::plain(a.totalCost.value_or(0.0)),
            dispatchedHours(a.workingHours.value_or(0.0))};
}

// ---- rows ------------------------------------------------------------------------------------

QString DispatchedRowModel::accessibleText(const MachineryApplication& a) const
{
    const DispatchedRowText r = dispatchedRowText(a);
    return QStringList{r.number, r.applicant, r.vehicle, r.driver, r.cost, r.hours}.join(QLatin1Char('\n'));
}

DispatchedRowView::DispatchedRowView(QWidget* parent)
    : ApplicationListView(new DispatchedRowModel, QStringLiteral("dispatchedList"), QStringLiteral("已派车记录"), parent)
{
    setItemDelegate(new DispatchedRowDelegate(this));
    // Lets the view measure one row and use that size for the rest; it holds because sizeHint
    // doesn't depend on the row.
    setUniformItemSizes(true);
}

// ---- page ------------------------------------------------------------------------------------

const QStringList& DispatchedPage::periods()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const QStringList codes = [] {
        QStringList out;
        for (const DispatchedPeriod& p : kDispatchedPeriods)
            out << QString::fromUtf16(p.code);
        return out;
    }();
    return codes;
}

const DispatchedListKey& DispatchedPage::monthKey()
{
    static const DispatchedListKey key(std::nullopt, std::nullopt, QStringLiteral("month"));
    return key;
}

// m_key starts as the month's key while m_period starts as "month" in the header; the two defaults
// must change together, or the highlighted button and the loaded list would disagree.
DispatchedPage::DispatchedPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_key(monthKey())
{
    setObjectName(QStringLiteral("dispatchedPage"));
    const PageHead head = addPageHead(this, QStringLiteral("已派车列表"), m_ctx.router, [this] { refresh(); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("dispatchedRefresh"));
    m_refresh->hide();

    QStringList labels;
    for (const DispatchedPeriod& p : kDispatchedPeriods)
        labels << QString::fromUtf16(p.label);
    auto* periodBar = new QWidget(this);
    auto* periodRow = new QHBoxLayout(periodBar);
    periodRow->setContentsMargins(16, 12, 16, 8);
    m_periods = new ChipRow(labels, periodBar, ChipOptions{ChipStyle::Filled});
    m_periods->setObjectName(QStringLiteral("periodButtons"));
    m_periods->setCurrentIndex(int(periods().indexOf(m_period)));
    periodRow->addWidget(m_periods);
    head.column->addWidget(periodBar);
    // Every tap loads again, the selected button's too (the row signals only a new choice).
    for (int i = 0; i < labels.size(); ++i) {
        m_periods->chip(i)->setObjectName(QStringLiteral("period_") + periods().at(i));
        connect(m_periods->chip(i), &QPushButton::clicked, this, [this, i] { periodChosen(i); });
    }

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* statsRow = new QHBoxLayout;
    statsRow->setContentsMargins(16, 4, 16, 4);
    statsRow->setSpacing(16);
    m_count = roleLabel(QString(), 13, "text2", content);
    m_count->setObjectName(QStringLiteral("dispatchedCount"));
    m_revenue = roleLabel(QString(), 13, "text2", content);
    m_revenue->setObjectName(QStringLiteral("dispatchedRevenue"));
    m_hours = roleLabel(QString(), 13, "text2", content);
    m_hours->setObjectName(QStringLiteral("dispatchedHours"));
    for (QLabel* l : {m_count, m_revenue, m_hours})
        statsRow->addWidget(l);
    statsRow->addStretch(1);
    column->addLayout(statsRow);

    m_list = new DispatchedRowView;
    m_listArea = new ApplicationListArea(m_list, m_ctx.router, QStringLiteral("暂无已派车记录"),
                                         QStringLiteral("dispatchedEmpty"), content);
    column->addWidget(m_listArea, 1);

    m_view = new AsyncView(content, this);
    m_view->setObjectName(QStringLiteral("dispatchedBody"));
    head.column->addWidget(m_view, 1);

    // The watch reports later changes only through render, so the direct call below is what fills
    // the page from the state the store has now.
    m_ctx.store->watch(dispatchedListProvider(m_key), this, [this] { render(); });
    orderTabByLayout(this);
    render();
}

void DispatchedPage::refresh()
{
    // As the pull would: only over rows on screen; they stay until the new list arrives.
    if (!m_refresh->isVisibleTo(this))
        return;
    // The provider is named without a key, so the call isn't limited to the period on screen.
    m_ctx.store->invalidate(dispatchedListProvider);
}

void DispatchedPage::periodChosen(int index)
{
    // An index outside the table falls back to the month.
    m_period = periods().value(index, QStringLiteral("month"));
    m_periods->setCurrentIndex(index);
    // A new key is a new query even for the selected period: the list loads again.
    Store& store = *m_ctx.store;
    // Must come before m_key is replaced: the old key is needed to find the old watch, which would
    // otherwise go on calling render for a period no longer shown.
    store.unwatch(dispatchedListProvider(m_key), this);
    m_key = DispatchedListKey(std::nullopt, std::nullopt, m_period);
    store.watch(dispatchedListProvider(m_key), this, [this] { render(); });
    render();
}

void DispatchedPage::render()
{
    const auto& q = m_ctx.store->read(dispatchedListProvider(m_key));
    // value() is read only after both states are ruled out. Loading is tested first, so it wins if
    // an error is present as well.
    if (q.isLoading() || q.hasError()) {
        m_refresh->hide();
        if (q.isLoading())
            m_view->showLoading();
        else
            m_view->showError(q.errorMessage(), false);
        return;
    }
    const DispatchedList& data = q.value();
    // The totals come from the answer's stats and are not added up from the rows.
    m_count->setText(QStringLiteral("共 %1 单").arg(data.stats.totalCount));
    m_revenue->setText(QStringLiteral("营收 ¥") + Money::plain(data.stats.totalRevenue));
    m_hours->setText(QStringLiteral("工时 ") + dispatchedHours(data.stats.totalHours));
    m_listArea->showApplications(data.list);
    // Visibility doubles as permission: refresh() returns early while the button is hidden, so an
    // empty list can't be reloaded through it.
    m_refresh->setVisible(!data.list.isEmpty());
    m_view->showData();
}

void DispatchedPage::paintEvent(QPaintEvent*)
{
    // Fills the whole page with the theme's colour on each paint, so a changed palette shows at
    // the next repaint.
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_dispatched_page.cpp"

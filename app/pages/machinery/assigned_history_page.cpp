/*
 * Shows the dispatched applications as a read-only list of painted cards. The page puts up a
 * loading state, fetches the list once in a coroutine, and then shows either the cards or the
 * error text. One function turns an application into its label and value lines; the card height,
 * the painting and the accessible text all take their lines from it, so they agree on what a card
 * holds. The delegate paints straight from the view's row model and takes the card width from the
 * viewport, which is why a resize has to lay the items out again.
 */
#include "pages/machinery/assigned_history_page.h"

#include "theme/app_palette.h"
#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "providers/machinery_provider.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kHistoryGap = 10;
constexpr int kHistorySide = 16;
constexpr int kHistoryPad = 14;
constexpr int kHistoryTopRow = 26;
constexpr int kHistoryLine = 24;
constexpr int kHistoryLabelWidth = 84;
// One colour for every status: the page lists what was dispatched, whatever became of it.
const QColor kHistoryTagColor(0x29, 0x80, 0xB9);

// Works on its own copy, so the shared tag colour keeps its full opacity.
QColor historyAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}

// Must add up the same steps that paint() walks down: padding, top row, a 6 pixel gap, then the
// lines. Without an assigned vehicle there are 5 lines, so 28 + 26 + 6 + 120 = 180; with one there
// are 7, which gives 228.
int historyCardHeight(const MachineryApplication& a)
{
    return 2 * kHistoryPad + kHistoryTopRow + 6 + int(assignedHistoryLines(a).size()) * kHistoryLine;
}

class AssignedHistoryDelegate : public QStyledItemDelegate {
public:
    explicit AssignedHistoryDelegate(AssignedHistoryView* view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The row is taller than the card by the gap, so a 180 pixel card takes a 190 pixel row.
        // paint() trims half the gap from the top and half from the bottom, leaving 10 pixels
        // between neighbouring cards.
        return QSize(m_view->viewport()->width(),
                     historyCardHeight(m_view->rowModel()->applications().at(index.row())) + kHistoryGap);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const MachineryApplication& a = m_view->rowModel()->applications().at(index.row());
        const QRect card = option.rect.adjusted(kHistorySide, kHistoryGap / 2, -kHistorySide, -kHistoryGap / 2);
        // The painter is shared with the other rows, so the pen, brush, font and render hint set
        // here must be undone at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        CardStyle style;
        style.radius = 8;
        AppStyles::paint(*p, QRectF(card), AppStyles::card(style));
        if (option.state & QStyle::State_HasFocus && m_view->hasFocus()) {
            p->setPen(QPen(historyAlpha(AppColors::gold(), 0.6), 1));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(card).adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
        }
        const QRect inner = card.adjusted(kHistoryPad, kHistoryPad, -kHistoryPad, -kHistoryPad);

        // The status tag at the right of the top row, the number in the rest.
        const QFont tagFont = appFont(12, QFont::DemiBold);
        const QString status = a.statusLabel();
        // The text width plus 8 pixels on either side. The number beside it gets what is left, so
        // a longer status shortens the number.
        const int tagWidth = QFontMetrics(tagFont).horizontalAdvance(status) + 16;
        // QRect::right() is left + width - 1, so the 1 is added back to make the tag end exactly
        // at the inner edge.
        const QRectF tag(inner.right() + 1 - tagWidth, inner.top() + 2.5, tagWidth, kHistoryTopRow - 5);
        p->setPen(QPen(historyAlpha(kHistoryTagColor, 0.3), 1));
        p->setBrush(historyAlpha(kHistoryTagColor, 0.15));
        p->drawRoundedRect(tag.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p->setFont(tagFont);
        p->setPen(kHistoryTagColor);
        p->drawText(tag, Qt::AlignCenter, status);

        const QFont numberFont = appFont(15, QFont::DemiBold);
        // On a very narrow view the tag may use up the whole row; the width then stops at 0
        // instead of going negative.
        const QRect number(inner.left(), inner.top(), std::max(0, inner.width() - tagWidth - 8), kHistoryTopRow);
        p->setFont(numberFont);
        p->setPen(AppColors::text());
        p->drawText(number, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(numberFont).elidedText(a.applicationNo, Qt::ElideRight, number.width()));

        const QFont lineFont = appFont(13);
        const QFontMetrics lm(lineFont);
        p->setFont(lineFont);
        // The 6 here is the same gap that historyCardHeight() counts; change both together or the
        // last line leaves the padding.
        int y = inner.top() + kHistoryTopRow + 6;
        for (const AssignedHistoryLine& line : assignedHistoryLines(a)) {
            p->setPen(AppColors::text2());
            p->drawText(QRect(inner.left(), y, kHistoryLabelWidth, kHistoryLine), Qt::AlignLeft | Qt::AlignVCenter,
                        line.label);
            const QRect value(inner.left() + kHistoryLabelWidth, y, std::max(0, inner.width() - kHistoryLabelWidth),
                              kHistoryLine);
            p->setPen(line.accent ? AppColors::gold() : AppColors::text());
            p->drawText(value, Qt::AlignLeft | Qt::AlignVCenter, lm.elidedText(line.value, Qt::ElideRight, value.width()));
            y += kHistoryLine;
        }
        p->restore();
    }

private:
    AssignedHistoryView* m_view;
};

} // namespace

// The order here is the order on the card and in the accessible text. A line added here makes the
// card taller without further changes.
QList<AssignedHistoryLine> assignedHistoryLines(const MachineryApplication& a)
{
    QList<AssignedHistoryLine> lines{{QStringLiteral("申请部门"), a.applicantDept},
                                     {QStringLiteral("申请人"), a.applicantName},
                                     {QStringLiteral("车辆类型"), a.vehicleType},
                                     {QStringLiteral("作业地点"), a.workLocation}};
    // The plate decides for both lines: without one, a driver's name is not shown either. With a
    // plate but no driver name, the driver line reads "-". Only the driver line is accented, which
    // paint() draws in gold.
    if (a.assignedPlate && !a.assignedPlate->isEmpty()) {
        lines.append({QStringLiteral("指派车辆"), a.vehicleDisplay()});
        lines.append({QStringLiteral("指派驾驶员"), a.driverName.value_or(QStringLiteral("-")), true});
    }
    lines.append({QStringLiteral("用车时间"), a.workTimeDisplay()});
    return lines;
}

// ---- cards -----------------------------------------------------------------------------------

QString AssignedHistoryModel::accessibleText(const MachineryApplication& a) const
{
    // One line of text for each line of the card, with the number and the status first.
    QStringList text{a.applicationNo, a.statusLabel()};
    for (const AssignedHistoryLine& line : assignedHistoryLines(a))
        text << line.label + QLatin1Char(' ') + line.value;
    return text.join(QLatin1Char('\n'));
}

AssignedHistoryView::AssignedHistoryView(QWidget* parent)
    : ApplicationListView(new AssignedHistoryModel, QStringLiteral("assignedHistoryList"), QStringLiteral("历史指派"), parent)
{
    // The view is the delegate's parent and deletes it; the delegate's plain pointer back to the
    // view relies on this.
    setItemDelegate(new AssignedHistoryDelegate(this));
}

void AssignedHistoryView::resizeEvent(QResizeEvent* e)
{
    QListView::resizeEvent(e);
    // The cards are as wide as the view.
    scheduleDelayedItemsLayout();
}

// ---- page ------------------------------------------------------------------------------------

AssignedHistoryPage::AssignedHistoryPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("assignedHistoryPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("历史指派"), m_ctx.router, this));

    m_list = new AssignedHistoryView;
    m_listArea = new ApplicationListArea(m_list, m_ctx.router, QStringLiteral("暂无已指派工单"),
                                         QStringLiteral("assignedHistoryEmpty"));
    m_view = new AsyncView(m_listArea, this);
    m_view->setObjectName(QStringLiteral("assignedHistoryBody"));
    column->addWidget(m_view, 1);
    // Set before load() starts, so that it cannot cover the result that load() shows.
    m_view->showLoading();
    spawn(this, load());
}

QCoro::Task<void> AssignedHistoryPage::load()
{
    // The page may be closed while the request is under way. This pointer then turns null, and it
    // is checked after the wait, before any member is touched.
    QPointer<AssignedHistoryPage> self(this);
    // The service, not the cached list: the page reads the list once and keeps it.
    MachineryService service = m_ctx.store->read(machineryServiceProvider);
    // Exactly one of the two is set after the try block. An empty list still counts as received,
    // so it goes to the list area and not to the error state.
    std::optional<QList<MachineryApplication>> received;
    std::optional<QString> failure;
    try {
        received = co_await service.getDispatchedApplications(std::nullopt, std::nullopt, std::nullopt);
    } catch (...) {
        // Only kept here: the exception can arrive after the page is gone, so showing it waits for
        // the check below.
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (!received) {
        m_view->showError(*failure, false);
        co_return;
    }
    // The list is filled before the loading state is replaced, so the cards are in place when the
    // area appears.
    m_listArea->showApplications(*received);
    m_view->showData();
}

void AssignedHistoryPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_assigned_history_page.cpp"

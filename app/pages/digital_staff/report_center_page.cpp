/*
 * Lists the digital staff's reports as cards that can be filtered by status. A provider change
 * runs render(), which hands the state to ListQueryView; its data callback stores the list in
 * m_reports and calls renderCards(). A tapped chip runs chooseFilter(), which goes straight to
 * renderCards() and so filters the stored list without a new request. The sign-in state affects
 * only whether the filter bar is visible.
 */
#include "pages/digital_staff/report_center_page.h"

#include "theme/app_palette.h"
#include "core/app_error.h"
#include "providers/auth_provider.h"
#include "providers/digital_staff_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/list_query_view.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/tap_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

namespace {

// Matched by position to filterCodes(): a label added or moved here needs the same change there.
const char16_t* const kFilterLabels[] = {u"全部", u"待审批", u"已发布", u"已驳回"};

// The document icon on a circle of the status colour at 20 %.
class ReportBadge : public QWidget {
public:
    ReportBadge(ColorRole color, QWidget* parent) : QWidget(parent), m_color(color)
    {
        setFixedSize(38, 38);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = AppColors::color(m_color);
        fill.setAlphaF(0.2);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(rect()));
        // Centred: 10 px on either side of the 18 px icon make up the 38 px circle.
        AppIcons::paint(p, QRectF(10, 10, 18, 18), QStringLiteral("description"), AppColors::color(m_color));
    }

private:
    ColorRole m_color;
};

QString reportMetaLine(const DigitalStaffReport& r)
{
    return r.reportTypeLabel() + QStringLiteral(" · ") + r.period + QStringLiteral(" · ") + r.statusLabel();
}

} // namespace

// Any status other than these two, "draft" and unknown ones included, gets the warning colour.
ColorRole reportStatusColor(const QString& status)
{
    if (status == u"approved")
        return ColorRole::Success;
    if (status == u"rejected")
        return ColorRole::Danger;
    return ColorRole::Warning;
}

// The first code is empty and stands for "no filter" in renderCards(). The list is built on the
// first call and shared from then on.
const QStringList& ReportCenterPage::filterCodes()
{
    static const QStringList codes{QString(), QStringLiteral("draft"), QStringLiteral("approved"),
                                   QStringLiteral("rejected")};
    return codes;
}

ReportCenterPage::ReportCenterPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("reportCenterPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("数字员工报告中心"), m_ctx.router, this));

    QStringList labels;
    for (const char16_t* label : kFilterLabels)
        labels << QString::fromUtf16(label);
    m_filterBar = new QWidget(this);
    m_filterBar->setObjectName(QStringLiteral("reportFilterBar"));
    auto* filterRow = new QHBoxLayout(m_filterBar);
    filterRow->setContentsMargins(12, 12, 12, 12);
    m_chips = new ChipRow(labels, m_filterBar);
    m_chips->setObjectName(QStringLiteral("reportFilterChips"));
    m_chips->setAccessibleName(QStringLiteral("报告状态"));
    filterRow->addWidget(m_chips);
    column->addWidget(m_filterBar);
    // Every tap sets the filter, the selected chip's too: no chip clears itself.
    for (int i = 0; i < labels.size(); ++i)
        connect(m_chips->chip(i), &QPushButton::clicked, this, [this, i] { chooseFilter(i); });

    auto* area = new QWidget;
    // Inside the view's data area a second choice is made, between the scrolling list and the
    // empty text; renderCards() picks the page.
    m_stack = new QStackedLayout(area);
    ScrollColumn scroll = pageScrollColumn(QStringLiteral("reportList"), 8, QMargins(12, 0, 12, 8));
    m_list = scroll.column;
    m_listHolder = scroll.scroll;
    m_stack->addWidget(scroll.scroll);
    m_empty = roleLabel(QStringLiteral("暂无报告"), 14, "text2", area);
    m_empty->setObjectName(QStringLiteral("reportEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_empty);
    m_view = new AsyncView(area, this);
    m_view->setObjectName(QStringLiteral("reportCenterBody"));
    column->addWidget(m_view, 1);
    // Needs m_view, so it is created after it. The callback fills m_list and switches m_stack,
    // which are ready by then as well.
    m_query = std::make_unique<ListQueryView<DigitalStaffReport>>(
        m_view, [](const QString& message) { return errorText(message); },
        [this](const QList<DigitalStaffReport>& reports) {
            // Kept so that a later filter change can redraw from it.
            m_reports = reports;
            renderCards();
        });

    // The retry handler captures this pointer alone, as it needs nothing else of the page.
    Store* store = m_ctx.store;
    connect(m_view, &AsyncView::retryRequested, this, [store] { store->invalidate(digitalStaffReportsProvider); });
    store->watch(digitalStaffReportsProvider, this, [this] { render(); });
    store->watch(authProvider, this, [this] { renderRole(); });
    // A list kept with a failure is asked for again: opening the page is the user's retry.
    if (store->read(digitalStaffReportsProvider).hasError())
        store->invalidate(digitalStaffReportsProvider);
    // The first drawing is done by hand, after the watches are set and a kept failure has been
    // invalidated.
    renderRole();
    render();
}

// Defined in this file because deleting the ListQueryView behind m_query needs its complete type,
// which the includes above provide.
ReportCenterPage::~ReportCenterPage() = default;

// Searches the widget tree on each call, so the result matches the latest rebuild; the pointers
// become invalid with the next renderCards().
QList<TapCard*> ReportCenterPage::cards() const
{
    return m_listHolder->findChildren<TapCard*>();
}

void ReportCenterPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

void ReportCenterPage::render()
{
    m_query->render(m_ctx.store->read(digitalStaffReportsProvider));
}

// Hides the filter from a signed-in driver. m_filter itself is left alone, so a filter already
// chosen stays in force.
void ReportCenterPage::renderRole()
{
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    m_filterBar->setVisible(!(auth.user && auth.user->isDriver()));
}

void ReportCenterPage::chooseFilter(int index)
{
    // Index 2 gives "approved". An index out of range gives an empty string, which shows every
    // report.
    m_filter = filterCodes().value(index);
    m_chips->setCurrentIndex(index);
    renderCards();
}

// Rebuilds all cards from m_reports and m_filter, whichever of the two changed.
void ReportCenterPage::renderCards()
{
    // takeAt() gives up the item but not its widget, so both are deleted. The stretch from the
    // last run is an item too; its widget is null, and deleting null does nothing.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    Router* router = m_ctx.router;
    int shown = 0;
    for (const DigitalStaffReport& r : std::as_const(m_reports)) {
        if (!m_filter.isEmpty() && r.status != m_filter)
            continue;
        Card::Style style;
        style.padding = 12;
        // Copied for the tap handler, which runs long after the loop's reference `r` is gone and
        // perhaps after m_reports was replaced.
        const qint64 id = r.id;
        auto* card = new TapCard(
            style,
            [router, id] {
                if (router)
                    router->push(QStringLiteral("/digital-staff/reports/%1").arg(id));
            },
            m_list->parentWidget());
        card->setObjectName(QStringLiteral("reportCard_%1").arg(id));
        card->setAccessibleName(r.title + QLatin1Char(' ') + r.statusLabel());
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new ReportBadge(reportStatusColor(r.status), card), 0, Qt::AlignVCenter);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        QLabel* title = roleLabel(r.title, 14, "text", card);
        title->setObjectName(QStringLiteral("reportTitle"));
        // Without this QLabel guesses the format, and a title containing markup would be rendered
        // as rich text instead of shown as written.
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        lines->addWidget(title);
        QLabel* meta = roleLabel(reportMetaLine(r), 12, "text2", card);
        meta->setObjectName(QStringLiteral("reportMeta"));
        meta->setTextFormat(Qt::PlainText);
        lines->addWidget(meta);
        QLabel* time = roleLabel(TimeFmt::display(r.createdAt), 11, "text2", card);
        time->setObjectName(QStringLiteral("reportTime"));
        lines->addWidget(time);
        row->addLayout(lines, 1);
        card->body()->addLayout(row);
        m_list->addWidget(card);
        ++shown;
    }
    // Added afresh each time, since the clearing loop removed the last one; it keeps a short list
    // at the top.
    m_list->addStretch(1);
    // A count of zero covers both an empty list and a filter that nothing matches. The cast gives
    // the two branches a common pointer type.
    m_stack->setCurrentWidget(shown > 0 ? m_listHolder : static_cast<QWidget*>(m_empty));
    // The new cards have to be put into the keyboard order again after every rebuild.
    orderTabByLayout(this);
}

#include "moc_report_center_page.cpp"

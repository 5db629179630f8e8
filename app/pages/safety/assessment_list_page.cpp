/*
 * Shows the assessment notices as a column of cards, narrowed by status on the client. A change of
 * assessmentListProvider runs render(), which hands the query state to m_listView; its callback
 * keeps the notices in m_notices, and showNotices() rebuilds the cards from them and the current
 * filter key. A chip switch enters at showNotices() directly, while refresh() invalidates the
 * provider and renders again. The constructor has to build the column, the stack and the add
 * button before its closing render(), because that call may fill them at once.
 */
#include "pages/safety/assessment_list_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "pages/safety/assessment_card.h"
#include "providers/safety_provider.h"
#include "state/store.h"
#include "widgets/list_query_view.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/floating_add_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/refresh_control.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace {

// Shared by the chip row and the card column, so both stop growing at the same width.
constexpr int kListColumnMaxWidth = 760;

// The key is compared with Assessment::status, except "all", which stands for no filter; the label
// is the chip's text.
struct AssessmentFilter {
    const char16_t* key;
    const char16_t* label;
};
// The order is that of the chips and of filterKeys(): index 2 is "approved" in both. "all" has to
// stay first, because the page starts with chip 0 and m_filter "all".
constexpr AssessmentFilter kAssessmentFilters[] = {
    {u"all", u"全部"}, {u"pending", u"待审批"}, {u"approved", u"已通过"}, {u"rejected", u"已驳回"}};

} // namespace

// ---- card ------------------------------------------------------------------------------------

AssessmentCard::AssessmentCard(const Assessment& notice, std::function<void()> open, QWidget* parent)
    : TapCard(Style{.radius = 8, .padding = 14}, std::move(open), parent), m_notice(notice)
{
    setObjectName(QStringLiteral("assessmentCard"));
    setAccessibleName(notice.assessNo + QLatin1Char(' ') + notice.title);
    body()->setSpacing(6);
    addAssessmentCardHead(body(), this, notice, notice.statusLabel(), assessmentStatusColor(notice.status), 1);
    // A rejected notice without a reason gets no line at all, rather than the bare prefix.
    if (notice.isRejected() && !notice.rejectReason.isEmpty()) {
        auto* reason = new ElidedLabel(QStringLiteral("驳回原因：") + notice.rejectReason, 1, this);
        reason->setObjectName(QStringLiteral("assessmentReason"));
        reason->setFont(appFont(12));
        reason->setProperty("fg", "danger");
        body()->addWidget(reason);
    }
}

// ---- page ------------------------------------------------------------------------------------

const QStringList& AssessmentListPage::filterKeys()
{
    // Built once, on the first call, from the same table as the chip labels, so a key and its
    // label cannot get out of step.
    static const QStringList keys = [] {
        QStringList out;
        for (const AssessmentFilter& f : kAssessmentFilters)
            out << QString::fromUtf16(f.key);
        return out;
    }();
    return keys;
}

// The status text has to match exactly, so a notice with a status outside the three named keys
// appears under "all" alone. With the statuses pending, approved, pending, the filter "pending"
// keeps the first and the third.
QList<Assessment> AssessmentListPage::filtered(const QList<Assessment>& notices, const QString& filter)
{
    if (filter == u"all")
        return notices;
    QList<Assessment> out;
    for (const Assessment& a : notices)
        if (a.status == filter)
            out << a;
    return out;
}

AssessmentListPage::AssessmentListPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("assessmentListPage"));
    const PageHead head = addPageHead(this, QStringLiteral("考核通报"), m_ctx.router, [this] { refresh(); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("assessmentRefresh"));
    m_refresh->setToolTip(QStringLiteral("刷新"));

    QStringList labels;
    for (const AssessmentFilter& f : kAssessmentFilters)
        labels << QString::fromUtf16(f.label);
    // Above the cards' column, aligned with it.
    auto* chipBar = new QWidget(this);
    auto* chipRow = new QHBoxLayout(chipBar);
    chipRow->setContentsMargins(16, 12, 16, 4);
    m_chips = new ChipRow(labels, chipBar, ChipOptions{ChipStyle::Filled});
    m_chips->setMaximumWidth(kListColumnMaxWidth);
    m_chips->setObjectName(QStringLiteral("assessmentChips"));
    m_chips->setAccessibleName(QStringLiteral("审批状态"));
    for (int i = 0; i < labels.size(); ++i) {
        m_chips->chip(i)->setObjectName(QStringLiteral("filter_") + filterKeys().at(i));
        m_chips->chip(i)->setFont(appFont(12));
    }
    // Chosen before the connection below is made, so this does not run showNotices(), whose column
    // and stack do not exist yet.
    m_chips->setCurrentIndex(0);
    connect(m_chips, &ChipRow::currentChanged, this, [this](int index) {
        // An index outside the table, such as -1 for no chip, falls back to "all".
        m_filter = filterKeys().value(index, QStringLiteral("all"));
        showNotices();
    });
    chipRow->addWidget(m_chips, 1);
    head.column->addWidget(chipBar);

    m_content = new QStackedWidget;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("assessmentList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* centre = new QHBoxLayout(inner);
    centre->setContentsMargins(16, 8, 16, 72); // room below the last card for the "+" button
    auto* holder = new QWidget(inner);
    holder->setMaximumWidth(kListColumnMaxWidth);
    m_column = new QVBoxLayout(holder);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    // The holder stops at its maximum: with 1000 pixels for the inner widget, 968 remain between
    // the margins, the holder takes 760 of them and the layout centres it.
    centre->addWidget(holder, 1);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    m_scroll = scroll;
    m_content->addWidget(scroll);
    m_empty = new EmptyState(QStringLiteral("暂无通报记录"), QStringLiteral("inbox"));
    m_empty->setObjectName(QStringLiteral("assessmentEmpty"));
    m_content->addWidget(m_empty);

    m_view = new AsyncView(m_content, this);
    m_view->setObjectName(QStringLiteral("assessmentView"));
    connect(m_view, &AsyncView::retryRequested, this, &AssessmentListPage::refresh);
    head.column->addWidget(m_view, 1);

    m_add = new FloatingAddButton(this);
    m_add->setObjectName(QStringLiteral("assessmentAdd"));
    m_add->setAccessibleName(QStringLiteral("下发考核通报"));
    m_add->setToolTip(QStringLiteral("下发考核通报"));
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/safety/assessment/issue"));
    });

    // The failure's own text is not shown on the list.
    m_listView = std::make_unique<ListQueryView<Assessment>>(
        m_view, [](const QString&) { return QStringLiteral("加载失败"); },
        [this](const QList<Assessment>& notices) {
            // Kept so that a chip switch can filter the same notices again.
            m_notices = notices;
            showNotices();
        });
    m_ctx.store->watch(assessmentListProvider, this, [this] { render(); });
    // Shows the state the provider holds now instead of waiting for its next change.
    render();
}

// Defined here because the header merely declares ListQueryView, and the unique_ptr needs the
// complete type to delete it.
AssessmentListPage::~AssessmentListPage() = default;

// Reads the layout itself, so the order is the one on screen. The closing stretch has no widget,
// and the cast of its null pointer drops it.
QList<AssessmentCard*> AssessmentListPage::cards() const
{
    QList<AssessmentCard*> out;
    for (int i = 0; i < m_column->count(); ++i)
        if (auto* card = qobject_cast<AssessmentCard*>(m_column->itemAt(i)->widget()))
            out << card;
    return out;
}

void AssessmentListPage::refresh()
{
    // Invalidated first, so that render() reads the renewed state and not the old one.
    m_ctx.store->invalidate(assessmentListProvider);
    render(); // at once: a retry shows progress in place of the failure
}

void AssessmentListPage::render()
{
    m_listView->render(m_ctx.store->read(assessmentListProvider));
}

void AssessmentListPage::showNotices()
{
    // The earlier cards and their stretch have to go first, as everything below appends.
    clearAssessmentColumn(m_column);
    const QList<Assessment> shown = filtered(m_notices, m_filter);
    for (const Assessment& a : shown) {
        // Copied for the tap, which comes long after the local list that `a` refers to is gone.
        const qint64 id = a.id;
        m_column->addWidget(new AssessmentCard(a, [this, id] {
            if (m_ctx.router)
                m_ctx.router->push(QStringLiteral("/safety/assessment/detail/%1").arg(id));
        }));
    }
    // Holds a few cards at the top when they do not fill the view.
    m_column->addStretch(1);
    // Decided by the filtered list, so notices that all fail the chosen filter show the empty
    // state too.
    m_content->setCurrentWidget(shown.isEmpty() ? static_cast<QWidget*>(m_empty) : m_scroll);
    // The cards are newer than the page's other widgets, so the Tab order is set again after each
    // rebuild.
    orderTabByLayout(this);
    m_add->raise();
}

void AssessmentListPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The button stands in no layout, so each resize has to place it again.
    m_add->place();
}

void AssessmentListPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_assessment_list_page.cpp"

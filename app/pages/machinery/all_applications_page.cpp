/*
 * Shows machinery applications as a list of cards, narrowed by keyword, status and vehicle type.
 * Keyword and status go into the query key, so choosing either makes rebuildKey() drop the old
 * query and watch a new one; the type is applied to rows already loaded. Store changes lead to
 * render(), which picks loading, error or data and keeps the answer in m_shown, and renderRows()
 * filters that into the model. The delegate paints each card from the model's list. renderRows()
 * needs m_shown to be set, which its callers ensure.
 */
#include "pages/machinery/all_applications_page.h"

#include "theme/app_palette.h"
#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "pages/machinery/machinery_form_parts.h"
#include "providers/repair_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/search_row.h"
#include "widgets/silent_auto_refresh.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr int kAllRowCardHeight = 80;
constexpr int kAllRowGap = 8;
constexpr int kAllRowSide = 16;
constexpr int kAllRowPad = 12;
constexpr int kAllRowPillColumn = 92;

// One chip of the status row. The table's order is the chip order: statusCodes() and the labels
// are both read from it, so chip i and code i belong together, and an entry moved here moves in
// both.
struct AllStatusChip {
    const char16_t* code;
    const char16_t* label;
};
constexpr AllStatusChip kAllStatusChips[] = {
    {u"all", u"全部"},           {u"pending", u"待指派"},       {u"assigned", u"已指派"}, {u"active", u"进行中"},
    {u"completed", u"已完成"}, {u"early_completed", u"提前结束"}, {u"cancelled", u"已取消"}};

// What the server sends for a status chip: "all" and "active" ask for everything.
std::optional<QString> allStatusSent(const QString& code)
{
    // "active" covers two stored statuses, so no status is sent for it and allStatusKeeps() picks
    // its rows from the full answer.
    if (code == u"all" || code == u"active")
        return std::nullopt;
    return code;
}

// Whether an application received for the status chip `code` stays on screen.
bool allStatusKeeps(const QString& code, const MachineryApplication& a)
{
    // "assigned" was already sent to the server and is checked again here, while "active" is
    // sorted out here alone. For the other chips the answer is taken as it came.
    if (code == u"assigned")
        return a.status == u"assigned";
    if (code == u"active")
        return a.status == u"assigned" || a.status == u"in_progress";
    return true;
}

// Joins department, applicant and, if there is one, cost centre with middle dots, such as "A · B ·
// C" or "A · B". The card and the accessible text share it.
QString allRowSubtitle(const MachineryApplication& a)
{
    QString line = a.applicantDept + QStringLiteral(" · ") + a.applicantName;
    if (!a.costCenter.isEmpty())
        line += QStringLiteral(" · ") + a.costCenter;
    return line;
}

QColor allRowAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}

// `text` in at most two lines of `rect`, the second cut with an ellipsis when more is left.
void paintTwoLines(QPainter& p, const QRect& rect, const QString& text, const QFont& font)
{
    const QFontMetrics fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    // The layout serves to find where the first line breaks. The width must be set before
    // textLength() is read, since setting it is what breaks the line. If the text fits, firstEnd
    // is its full length, rest is empty and one line is drawn; otherwise the remainder goes
    // through elidedText() as a single second line.
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return;
    }
    first.setLineWidth(rect.width());
    const int firstEnd = first.textStart() + first.textLength();
    layout.endLayout();
    p.setFont(font);
    p.drawText(QRect(rect.left(), rect.top(), rect.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text.left(firstEnd));
    const QString rest = text.mid(firstEnd);
    if (rest.isEmpty())
        return;
    p.drawText(QRect(rect.left(), rect.top() + fm.height(), rect.width(), fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(rest, Qt::ElideRight, rect.width()));
}

class AllApplicationsDelegate : public QStyledItemDelegate {
public:
    explicit AllApplicationsDelegate(AllApplicationsView* view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(m_view->viewport()->width(), kAllRowCardHeight + kAllRowGap);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The record comes from the model's list rather than through roles, so index.row() must
        // lie inside that list; at() does not accept anything else. The reference is used within
        // this paint alone.
        const MachineryApplication& a = m_view->rowModel()->applications().at(index.row());
        // Half of the gap goes above and half below each card: 4 + 4 pixels make the 8 between
        // neighbours.
        const QRect card = option.rect.adjusted(kAllRowSide, kAllRowGap / 2, -kAllRowSide, -kAllRowGap / 2);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        AppStyles::paint(*p, QRectF(card), AppStyles::card());
        if (option.state & QStyle::State_HasFocus && m_view->hasFocus()) {
            p->setPen(QPen(allRowAlpha(AppColors::gold(), 0.6), 1));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(card).adjusted(1.5, 1.5, -1.5, -1.5), 9, 9);
        }
        const QRect inner = card.adjusted(kAllRowPad + 2, kAllRowPad, -kAllRowPad - 2, -kAllRowPad);

        // The pill at the right, vertically centred.
        const QColor status = index.data(Qt::ForegroundRole).value<QColor>();
        const QFont pillFont = appFont(12, QFont::DemiBold);
        const QString label = a.statusLabel();
        // Ten pixels of room on either side of the label. A 48-pixel label gives a 68-pixel pill
        // while the column below still reserves 92; a 90-pixel label gives 110 and takes the
        // difference from this row's other columns. QRect::right() is left + width - 1, hence the
        // + 1 wherever it is used here.
        const int pillWidth = QFontMetrics(pillFont).horizontalAdvance(label) + 20;
        const QRect pill(inner.right() + 1 - pillWidth, inner.center().y() - 12, pillWidth, 24);
        // The columns end at one place on every row, whatever the label's length.
        const int pillColumn = std::max(pillWidth, kAllRowPillColumn);
        p->setPen(Qt::NoPen);
        p->setBrush(allRowAlpha(status, 0.15));
        p->drawRoundedRect(QRectF(pill), 12, 12);
        p->setPen(status);
        p->setFont(pillFont);
        p->drawText(pill, Qt::AlignCenter, label);

        // Three columns share the rest, three parts to two to two.
        const int gap = 12;
        // Three gaps: two between the columns and one before the pill. A very narrow list gives 0,
        // not a negative width. The third column takes what integer division leaves over: 703
        // pixels split into 301, 200 and 202.
        const int rest = std::max(0, inner.width() - pillColumn - 3 * gap);
        const QRect first(inner.left(), inner.top(), rest * 3 / 7, inner.height());
        const QRect second(first.right() + 1 + gap, inner.top(), rest * 2 / 7, inner.height());
        const QRect third(second.right() + 1 + gap, inner.top(), rest - first.width() - second.width(),
                          inner.height());
        const QColor text = AppColors::text();
        const QColor text2 = AppColors::text2();

        const QFont numberFont = appFont(15, QFont::DemiBold);
        const QFont smallFont = appFont(12);
        const QFontMetrics numberMetrics(numberFont);
        const QFontMetrics smallMetrics(smallFont);
        p->setPen(text);
        p->setFont(numberFont);
        p->drawText(QRect(first.left(), first.top(), first.width(), numberMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, numberMetrics.elidedText(a.applicationNo, Qt::ElideRight, first.width()));
        p->setPen(text2);
        paintTwoLines(*p, QRect(first.left(), first.top() + numberMetrics.height() + 2, first.width(),
                                2 * smallMetrics.height()),
                      allRowSubtitle(a), smallFont);

        const QFont typeFont = appFont(14);
        const QFontMetrics typeMetrics(typeFont);
        p->setPen(text);
        p->setFont(typeFont);
        p->drawText(QRect(second.left(), second.top(), second.width(), typeMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, typeMetrics.elidedText(a.vehicleType, Qt::ElideRight, second.width()));
        p->setPen(text2);
        p->setFont(smallFont);
        p->drawText(QRect(second.left(), second.top() + typeMetrics.height() + 4, second.width(), smallMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    smallMetrics.elidedText(a.workLocation, Qt::ElideRight, second.width()));

        // Pen and font are still the secondary colour and small font set for the place above. The
        // date is centred over the full height, unlike the other two columns, which start at the
        // top.
        p->drawText(third, Qt::AlignLeft | Qt::AlignVCenter,
                    smallMetrics.elidedText(TimeFmt::dateOnly(a.scheduledStart), Qt::ElideRight, third.width()));
        p->restore();
    }

private:
    AllApplicationsView* m_view;
};

} // namespace

// Maps a status to a colour role, not to a colour, so the caller applies the palette. Whatever is
// not listed, "cancelled" included, gets the secondary text role.
ColorRole allApplicationsStatusColor(const QString& status)
{
    if (status == u"pending")
        return ColorRole::Warning;
    if (status == u"assigned" || status == u"in_progress")
        return ColorRole::Info;
    if (status == u"completed" || status == u"early_completed")
        return ColorRole::Success;
    return ColorRole::Text2;
}

// ---- rows ------------------------------------------------------------------------------------

QVariant AllApplicationsModel::data(const QModelIndex& index, int role) const
{
    // The role is turned into a colour at each call, so the pill follows the active palette
    // without the rows being set again. The bounds test keeps a stale index from reading past the
    // list; other roles go to the base class.
    if (role == Qt::ForegroundRole && index.isValid() && index.row() < applications().size())
        return AppColors::active().color(allApplicationsStatusColor(applications()[index.row()].status));
    return ApplicationListModel::data(index, role);
}

QString AllApplicationsModel::accessibleText(const MachineryApplication& a) const
{
    return QStringList{a.applicationNo, allRowSubtitle(a), a.vehicleType, a.workLocation,
                       TimeFmt::dateOnly(a.scheduledStart), a.statusLabel()}
        .join(QLatin1Char('\n'));
}

AllApplicationsView::AllApplicationsView(QWidget* parent)
    : ApplicationListView(new AllApplicationsModel, QStringLiteral("allApplicationsList"), QStringLiteral("申请列表"), parent)
{
    setItemDelegate(new AllApplicationsDelegate(this));
    // With uniform sizes the view may measure one row and take it for the rest, which holds
    // because sizeHint() gives every row 80 + 8 = 88 pixels.
    setUniformItemSizes(true);
    setMouseTracking(true);
}

// ---- page ------------------------------------------------------------------------------------

const QStringList& AllApplicationsPage::statusCodes()
{
    static const QStringList codes = [] {
        QStringList out;
        for (const AllStatusChip& c : kAllStatusChips)
            out << QString::fromUtf16(c.code);
        return out;
    }();
    return codes;
}

// Builds the page from top to bottom and watches the store at the end. The first query uses the
// key from homeAllApplicationsKey(); a key made from the page's own filters replaces it once a
// status is tapped or a keyword applied.
AllApplicationsPage::AllApplicationsPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_key(homeAllApplicationsKey())
{
    setObjectName(QStringLiteral("allApplicationsPage"));
    const PageHead head = addPageHead(this, QStringLiteral("全部申请"), m_ctx.router, [this] { refresh(); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("allApplicationsRefresh"));
    // Stays hidden until renderRows() has rows to show; refresh() does nothing while it is hidden.
    m_refresh->hide();
    m_dispatched = new QPushButton(AppIcons::icon(QStringLiteral("list"), 16, AppColors::gold()),
                                   QStringLiteral("已派车列表"), this);
    m_dispatched->setObjectName(QStringLiteral("dispatchedButton"));
    m_dispatched->setProperty("variant", QStringLiteral("outlined"));
    m_dispatched->setAccessibleName(QStringLiteral("已派车列表"));
    m_dispatched->setCursor(Qt::PointingHandCursor);
    connect(m_dispatched, &QPushButton::clicked, this, [this] {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/machinery/dispatched"));
    });
    head.bar->addAction(m_dispatched);

    const SearchRow search = addSearchRow(this, head.column, 12, QStringLiteral("allApplicationsSearch"),
                                          QStringLiteral("搜索编号/申请人/部门/地点..."), QStringLiteral("搜索申请"));
    m_search = search.field;
    m_clear = search.clear;
    // Only Enter and the clear icon search; typing alone changes nothing.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { applyKeyword(m_search->text().trimmed()); });
    // Clearing the field emits no returnPressed, so the empty keyword is applied explicitly.
    connect(m_clear, &QAction::triggered, this, [this] {
        m_search->clear();
        applyKeyword(QString());
    });

    QStringList statusLabels;
    for (const AllStatusChip& c : kAllStatusChips)
        statusLabels << QString::fromUtf16(c.label);
    auto* statusBar = new QWidget(this);
    auto* statusRow = new QHBoxLayout(statusBar);
    statusRow->setContentsMargins(16, 6, 16, 6);
    m_statusChips = new ChipRow(statusLabels, statusBar, ChipOptions{ChipStyle::Filled});
    m_statusChips->setObjectName(QStringLiteral("statusChips"));
    statusRow->addWidget(m_statusChips);
    head.column->addWidget(statusBar);
    // Every tap asks again, the selected chip's too (the row signals only a new choice).
    for (int i = 0; i < statusLabels.size(); ++i)
        connect(m_statusChips->chip(i), &QPushButton::clicked, this, [this, i] { statusChosen(i); });

    m_typeBar = new QWidget(this);
    m_typeBar->setObjectName(QStringLiteral("typeBar"));
    auto* typeRow = new QHBoxLayout(m_typeBar);
    typeRow->setContentsMargins(16, 2, 16, 6);
    typeRow->setSpacing(6);
    auto* filter = new IconView(QStringLiteral("filter_list"), 18, ColorRole::Text2, m_typeBar);
    filter->setFixedHeight(30);
    typeRow->addWidget(filter, 0, Qt::AlignTop);
    m_typeChips = new ChipRow({}, m_typeBar, ChipOptions{ChipStyle::Filled});
    m_typeChips->setObjectName(QStringLiteral("typeChips"));
    typeRow->addWidget(m_typeChips, 1);
    m_typeBar->hide();
    head.column->addWidget(m_typeBar);
    // A chip's click may rebuild its row, so it is handled once the click has finished.
    connect(m_typeChips, &ChipRow::currentChanged, this, &AllApplicationsPage::typeChosen, Qt::QueuedConnection);

    auto* listArea = new QWidget;
    m_listStack = new QStackedLayout(listArea);
    m_list = new AllApplicationsView;
    m_list->pushDetailOnOpen(m_ctx.router);
    // The beat only ticks while the rows are on screen: the empty text, the error and the
    // progress indicator all hide it.
    m_autoRefresh = new SilentAutoRefresh(m_list, 20s, *m_ctx.store,
                                          [](Store& store) { store.invalidate(machineryAllApplicationsProvider); });
    m_autoRefresh->setObjectName(QStringLiteral("allApplicationsAutoRefresh"));
    m_empty = roleLabel(QStringLiteral("暂无申请记录"), 15, "text2", listArea);
    m_empty->setObjectName(QStringLiteral("allApplicationsEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_listStack->addWidget(m_autoRefresh);
    m_listStack->addWidget(m_empty);

    m_view = new AsyncView(listArea, this);
    m_view->setObjectName(QStringLiteral("allApplicationsBody"));
    head.column->addWidget(m_view, 1);

    m_ctx.store->watch(machineryAllApplicationsProvider(m_key), this, [this] { render(); });
    // The fleet leads to the same render() as the rows, because the type chips come from it and a
    // chosen type may vanish with a vehicle. The direct call below fills the page at once from
    // what the store already holds.
    m_ctx.store->watch(vehicleListProvider, this, [this] { render(); });
    orderTabByLayout(this);
    render();
}

void AllApplicationsPage::refresh()
{
    // As the pull would: only over rows on screen; the rows come back with the new list.
    if (!m_refresh->isVisibleTo(this))
        return;
    m_ctx.store->invalidate(machineryAllApplicationsProvider);
}

void AllApplicationsPage::rebuildKey()
{
    // A new key is a new query even with the same values: the list loads again.
    Store& store = *m_ctx.store;
    // The old query has to be released while m_key still names it. After the assignment the page
    // could no longer say which watch to end, and the old query would go on calling render().
    store.unwatch(machineryAllApplicationsProvider(m_key), this);
    m_key = MachineryAllApplicationsKey(allStatusSent(m_status), std::nullopt,
                                        m_keyword.isEmpty() ? std::nullopt : std::optional<QString>(m_keyword));
    m_shown.reset();
    store.watch(machineryAllApplicationsProvider(m_key), this, [this] { render(); });
    render();
}

void AllApplicationsPage::applyKeyword(const QString& keyword)
{
    m_keyword = keyword;
    m_clear->setVisible(!m_keyword.isEmpty());
    rebuildKey();
}

void AllApplicationsPage::statusChosen(int index)
{
    // m_status is set before rebuildKey(), which builds the key from it. An index outside the
    // codes falls back to "all".
    m_status = statusCodes().value(index, QStringLiteral("all"));
    m_statusChips->setCurrentIndex(index);
    rebuildKey();
}

void AllApplicationsPage::typeChosen(int index)
{
    // Chip 0 stands for all types, so the choices start at chip 1: with types A and B, index 2
    // gives B. The call arrives queued and the fleet may have changed meanwhile; value() answers
    // an index past the end with an empty string, which again means all types. Without loaded rows
    // the choice is kept for the next render().
    m_type = index > 0 ? m_typeChoices.value(index - 1) : QString();
    if (m_shown)
        renderRows();
}

// Brings the page in line with the store. Types come first, because renderTypes() may drop m_type
// and renderRows() filters by it. Loading and failure both forget m_shown and hide the refresh
// button, so a type tapped or a refresh asked for meanwhile finds nothing to act on. With data,
// the rows are filled in before showData() reveals them.
void AllApplicationsPage::render()
{
    renderTypes();
    const auto& q = m_ctx.store->read(machineryAllApplicationsProvider(m_key));
    if (q.isLoading()) {
        m_shown.reset();
        m_refresh->hide();
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        m_shown.reset();
        m_refresh->hide();
        m_view->showError(q.errorMessage(), false);
        return;
    }
    m_shown = q.value();
    renderRows();
    m_view->showData();
}

void AllApplicationsPage::renderTypes()
{
    // While the fleet loads or has failed it counts as empty: no type row.
    const QStringList types = fleetVehicleTypes(*m_ctx.store);
    m_typeChoices = types;
    if (!m_type.isEmpty() && !types.contains(m_type))
        m_type.clear();
    m_typeBar->setVisible(types.size() > 1);
    if (types.size() < 2)
        return;
    const QStringList labels = QStringList{QStringLiteral("全部车型")} + types;
    // Chips are rebuilt when the labels differ, not at each render. New chips join the end of the
    // tab chain, so the order is set again afterwards.
    if (labels != m_typeChips->labels()) {
        m_typeChips->setLabels(labels);
        orderTabByLayout(this);
    }
    m_typeChips->setCurrentIndex(m_type.isEmpty() ? 0 : int(types.indexOf(m_type)) + 1);
}

void AllApplicationsPage::renderRows()
{
    QList<MachineryApplication> rows;
    for (const MachineryApplication& a : *m_shown)
        if (allStatusKeeps(m_status, a) && (m_type.isEmpty() || a.vehicleType == m_type))
            rows.append(a);
    // When the 20-second beat brings back the same rows, the model is left untouched.
    if (rows != m_list->rowModel()->applications())
        m_list->rowModel()->setApplications(rows);
    m_listStack->setCurrentWidget(rows.isEmpty() ? static_cast<QWidget*>(m_empty) : m_autoRefresh);
    m_refresh->setVisible(!rows.isEmpty());
}

void AllApplicationsPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_all_applications_page.cpp"

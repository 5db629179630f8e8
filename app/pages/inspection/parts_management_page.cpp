/*
 * Shows part requisitions as painted cards under a date filter, with issue and reject buttons for
 * approvers and three spreadsheet exports. The two optional dates form the key of a store
 * provider: watchKey moves the page's watch to the current key, and renderList turns the query's
 * state into loading, error, empty text or cards. The delegate's painting, the row heights and the
 * real buttons laid over the cards share the same geometry helpers, so a layout change must go
 * through those. A click travels from a pooled button through the view's signal to settle, which
 * invalidates the affected providers so that they are read again.
 */
#include "pages/inspection/parts_management_page.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/inspection/requisition_list.h"
#include "providers/auth_provider.h"
#include "services/download_service.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/date_filter_button.h"
#include "widgets/date_time_picker.h"
#include "widgets/row_buttons.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "services/export_body.h"

namespace {

constexpr int kMgmtSide = 12;     // list margin at both sides
constexpr int kMgmtGap = 10;      // between cards
constexpr int kMgmtPad = 14;      // inside a card
constexpr int kMgmtTitle = 24;    // name and badge
constexpr int kMgmtInfo = 20;     // requester, amount, plate, time
constexpr int kMgmtSpacing = 8;   // between the card's rows
constexpr int kMgmtButtons = 36;  // the two buttons' height
constexpr int kMgmtButtonGap = 12;

// The earliest days handed to the pickers: the first for the two filter dates, the second for the
// year of the restock export.
const QDate kMgmtFirstDay(2024, 1, 1);
const QDate kMgmtFirstRestockDay(2020, 1, 1);

// Measuring, painting and the spoken text all take the string from here, label included, so the
// reserved height fits what is drawn.
QString mgmtReasonText(const PartRequisition& r)
{
    return QStringLiteral("原因：") + r.reason.value_or(QString());
}

// An empty reason counts as none. Height, painting and spoken text all ask this, so a card never
// reserves a row that stays blank.
bool mgmtHasReason(const PartRequisition& r)
{
    return r.reason && !r.reason->isEmpty();
}

QFont mgmtReasonFont() { return appFont(13); }

// Lays the text out with word wrap in a box 10000 high and takes the height it needs. The width is
// held to at least 1 because a very narrow viewport would make it zero or negative once margins
// and padding are taken off.
int mgmtReasonHeight(const PartRequisition& r, int width)
{
    const QRect box = QFontMetrics(mgmtReasonFont())
                          .boundingRect(QRect(0, 0, std::max(1, width), 10000), Qt::TextWordWrap, mgmtReasonText(r));
    return box.height();
}

// A row is its card plus the gap, half of it above and half below, so neighbouring cards end up 10
// apart. A row at 0,0 of 400 by 138 gives a card at 12,5 of 376 by 128.
QRect mgmtCardRect(const QRect& row)
{
    return row.adjusted(kMgmtSide, kMgmtGap / 2, -kMgmtSide, -kMgmtGap / 2);
}

// Must add up the same rows that paint draws. Without reason or buttons it is 14 + 24 + 8 + 20 +
// 14 = 80; the buttons add 12 + 36 for 128, and a reason 18 high adds 26 more.
int mgmtCardHeight(const PartRequisition& r, int cardWidth, bool withButtons)
{
    int h = kMgmtPad + kMgmtTitle + kMgmtSpacing + kMgmtInfo;
    // The wrap width is the card less both paddings, the same as the inner width used when
    // painting; another width could wrap into a different number of lines.
    if (mgmtHasReason(r))
        h += kMgmtSpacing + mgmtReasonHeight(r, cardWidth - 2 * kMgmtPad);
    if (withButtons)
        h += kMgmtButtonGap + kMgmtButtons;
    return h + kMgmtPad;
}

// The two buttons side by side at the card's foot, of equal width.
std::pair<QRect, QRect> mgmtButtonRects(const QRect& card)
{
    // QRect::bottom() is the last pixel inside, hence the + 1. For a card at top 5 and 128 high,
    // bottom is 132 and the buttons start at 133 - 14 - 36 = 83, which is 12 below the info row
    // ending at 71.
    const int top = card.bottom() + 1 - kMgmtPad - kMgmtButtons;
    // A card 376 wide gives (376 - 28 - 12) / 2 = 168 for each button. With an odd remainder the
    // division drops one pixel, left free at the right.
    const int width = (card.width() - 2 * kMgmtPad - kMgmtButtonGap) / 2;
    const QRect issue(card.left() + kMgmtPad, top, width, kMgmtButtons);
    const QRect reject(issue.right() + 1 + kMgmtButtonGap, top, width, kMgmtButtons);
    return {issue, reject};
}

struct MgmtInfoItem {
    QString icon;
    QString text;
};

// A missing user is shown as "-" and so keeps its place, while a missing plate drops its item
// altogether. The order here is the painting order from the left, and the spoken one.
QList<MgmtInfoItem> mgmtInfoItems(const PartRequisition& r)
{
    QList<MgmtInfoItem> items{{QStringLiteral("person"), r.userName.value_or(QStringLiteral("-"))},
                              {QStringLiteral("confirmation_number"), requisitionAmount(r)}};
    if (r.plateNumber)
        items.append({QStringLiteral("directions_car"), *r.plateNumber});
    return items;
}

// None when the requisition has no creation time; the info row then gives its whole width to the
// items.
std::optional<QString> mgmtTime(const PartRequisition& r)
{
    if (!r.createdAt)
        return std::nullopt;
    return TimeFmt::displayUtc(*r.createdAt);
}

// The card is only painted, so this sentence carries its content for the model's spoken text:
// name, status, info items, time, reason.
QString mgmtSpoken(const PartRequisition& r)
{
    QStringList parts{r.partName.value_or(QString()), r.statusLabel(PartRequisition::UnknownStatus::Code)};
    for (const MgmtInfoItem& item : mgmtInfoItems(r))
        parts << item.text;
    if (const auto time = mgmtTime(r))
        parts << *time;
    if (mgmtHasReason(r))
        parts << mgmtReasonText(r);
    // Empty pieces, such as a missing part name, are taken out before joining so that no separator
    // stands next to another.
    parts.removeAll(QString());
    return parts.join(QStringLiteral("，"));
}

// Paints a card and tells its height. Both read the requisition and the right to act from the view
// at call time, so nothing is cached here; the view is also the delegate's parent and outlives it.
class MgmtCardDelegate : public QStyledItemDelegate {
public:
    explicit MgmtCardDelegate(RequisitionCardView* view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The width comes from the viewport, not from the option, and the height depends on it
        // through the wrapped reason. That is why a resize has to lay the items out again.
        const int width = m_view->viewport()->width();
        const PartRequisition& r = m_view->cardModel()->requisition(index.row());
        // The buttons count towards the height only where offersActions holds, the same test that
        // places them. The gap is added here because mgmtCardRect takes it off again.
        return QSize(width, mgmtCardHeight(r, width - 2 * kMgmtSide, m_view->offersActions(index.row())) + kMgmtGap);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const PartRequisition& r = m_view->cardModel()->requisition(index.row());
        const QRect card = mgmtCardRect(option.rect);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        AppStyles::paint(*p, QRectF(card), AppStyles::card());
        paintCurrentRowRing(*p, option, QRectF(card), 10);
        const QRect inner = card.adjusted(kMgmtPad, kMgmtPad, -kMgmtPad, -kMgmtPad);

        // Name, and the status at the right end.
        const QRect title(inner.left(), inner.top(), inner.width(), kMgmtTitle);
        // The badge is painted first because its returned width decides how much room the name has
        // before it is elided.
        const int badge = paintRequisitionStatus(*p, title, r.statusLabel(PartRequisition::UnknownStatus::Code),
                                                 partsRequisitionStatusColor(r.status).resolve(), 0.12, 0.30);
        const QFont nameFont = appFont(15, QFont::DemiBold);
        const int nameWidth = std::max(0, title.width() - badge - 8);
        p->setFont(nameFont);
        p->setPen(AppColors::text());
        p->drawText(QRect(title.left(), title.top(), nameWidth, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nameFont).elidedText(r.partName.value_or(QString()), Qt::ElideRight, nameWidth));

        // Who, how many, for which vehicle; the time at the right end.
        const QRect info(inner.left(), title.bottom() + 1 + kMgmtSpacing, inner.width(), kMgmtInfo);
        const QFont infoFont = appFont(12);
        const QFontMetrics fm(infoFont);
        p->setFont(infoFont);
        const QColor text2 = AppColors::text2();
        // The first x past the free space, moved left as the time takes its share. With the edge
        // at 374 and a time 100 wide, w is 102, the text box starts at 272 and the items must end
        // by 260.
        int right = info.right() + 1;
        if (const auto time = mgmtTime(r)) {
            const int w = fm.horizontalAdvance(*time) + 2;
            p->setPen(text2);
            p->drawText(QRect(right - w, info.top(), w, info.height()), Qt::AlignRight | Qt::AlignVCenter, *time);
            right -= w + 12;
        }
        int x = info.left();
        for (const MgmtInfoItem& item : mgmtInfoItems(r)) {
            // An item whose icon would touch the time's margin is dropped together with those
            // after it; one whose icon fits has its text elided to the room left.
            if (x + 14 >= right)
                break;
            AppIcons::paint(*p, QRectF(x, info.top() + (info.height() - 14) / 2.0, 14, 14), item.icon, text2);
            // The icon's 14 and a space of 4.
            x += 18;
            const int room = std::max(0, right - x);
            const QString shown = fm.elidedText(item.text, Qt::ElideRight, room);
            p->setPen(text2);
            p->drawText(QRect(x, info.top(), room, info.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
            x += fm.horizontalAdvance(shown) + 14;
        }

        // Starts one spacing below the info row and takes the height counted in mgmtCardHeight, so
        // it ends above the buttons.
        if (mgmtHasReason(r)) {
            const int h = mgmtReasonHeight(r, inner.width());
            p->setFont(mgmtReasonFont());
            p->setPen(text2);
            p->drawText(QRect(inner.left(), info.bottom() + 1 + kMgmtSpacing, inner.width(), h),
                        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, mgmtReasonText(r));
        }
        p->restore();
    }

private:
    RequisitionCardView* m_view;
};

// Makes one button of the pool, without row or position; placeButtons sets those each time it
// lends the button to a card.
QPushButton* mgmtCardButton(bool issue, QWidget* parent)
{
    auto* b = new QPushButton(issue ? QStringLiteral("确认出库") : QStringLiteral("驳回"), parent);
    b->setObjectName(issue ? QStringLiteral("issueButton") : QStringLiteral("rejectButton"));
    b->setCursor(Qt::PointingHandCursor);
    if (issue) {
        b->setProperty("fill", QStringLiteral("success"));
    } else {
        b->setProperty("variant", QStringLiteral("outlined"));
        b->setProperty("fg", QStringLiteral("danger"));
    }
    b->setStyleSheet(QStringLiteral("padding: 0px;"));
    return b;
}

} // namespace

// ---- cards --------------------------------------------------------------------------------------

RequisitionCardView::RequisitionCardView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("requisitionCards"));
    setAccessibleName(QStringLiteral("领用记录"));
    m_model = new RequisitionListModel(mgmtSpoken, this);
    setModel(m_model);
    setItemDelegate(new MgmtCardDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    // Heights differ with the reason and the buttons. Uniform sizes would let the view use one
    // item's size for the rest.
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // New data can change which rows are pending without any scrolling, so the buttons are placed
    // again after a reset.
    connect(m_model, &QAbstractItemModel::modelReset, this, &RequisitionCardView::placeButtons);
    // The card takes no click of its own: Enter lists its two buttons.
    RowButtons::Hooks hooks;
    // Gives the row's buttons by name and rectangle, from the same helpers as placeButtons, so
    // both descriptions agree on where they lie.
    hooks.buttons = [this](int row) -> QList<RowButton> {
        if (!offersActions(row))
            return {};
        const auto [issueRect, rejectRect] = mgmtButtonRects(mgmtCardRect(visualRect(m_model->index(row))));
        return {{QStringLiteral("确认出库"), issueRect}, {QStringLiteral("驳回"), rejectRect}};
    };
    hooks.press = [this](int row, const QString& name) {
        const qint64 id = m_model->requisition(row).id;
        // The name is the one returned by the buttons hook above. Whatever is not "驳回" is taken as
        // issuing, so a changed label must be changed in both places.
        if (name == u"驳回")
            Q_EMIT rejectRequested(id);
        else
            Q_EMIT issueRequested(id);
    };
    RowButtons::attach(this, std::move(hooks));
}

// The flag is set before the model changes, because a model reset runs placeButtons, which reads
// it through offersActions.
void RequisitionCardView::setRequisitions(const QList<PartRequisition>& requisitions, bool canAct)
{
    m_canAct = canAct;
    m_model->setRequisitions(requisitions);
}

// The bounds are tested before the requisition is read, so a row of -1 or one past a shortened
// list gives false.
bool RequisitionCardView::offersActions(int row) const
{
    return m_canAct && row >= 0 && row < m_model->rowCount() && m_model->requisition(row).isPending();
}

// Hidden pool buttons keep the row they last served, so the row number counts only together with
// visibility.
QPushButton* RequisitionCardView::issueButton(int row) const
{
    for (QPushButton* b : m_issuePool)
        if (b->isVisible() && b->property("row").toInt() == row)
            return b;
    return nullptr;
}

QPushButton* RequisitionCardView::rejectButton(int row) const
{
    for (QPushButton* b : m_rejectPool)
        if (b->isVisible() && b->property("row").toInt() == row)
            return b;
    return nullptr;
}

// Lends the next button of a pool and advances the caller's counter, making a new one only when
// all are lent. With two in the pool and used at 2, a third is made and used becomes 3. Buttons
// belong to the viewport and stay in the pool for reuse.
QPushButton* RequisitionCardView::takeButton(bool issue, int& used)
{
    QList<QPushButton*>& pool = issue ? m_issuePool : m_rejectPool;
    if (used == pool.size()) {
        QPushButton* b = mgmtCardButton(issue, viewport());
        // The row is read when clicked: the pool moves between cards as the list scrolls.
        connect(b, &QPushButton::clicked, this, [this, b, issue] {
            const int row = b->property("row").toInt();
            // The list may have changed since the button was placed, so the row is tested again
            // before its id is read.
            if (!offersActions(row))
                return;
            const qint64 id = m_model->requisition(row).id;
            if (issue)
                Q_EMIT issueRequested(id);
            else
                Q_EMIT rejectRequested(id);
        });
        pool.append(b);
    }
    return pool[used++];
}

// Lays the pooled buttons over the pending cards in sight. It starts from zero on each call and
// can be run at any time; without the right to act both counters stay 0 and the loops at the end
// hide the whole pool.
void RequisitionCardView::placeButtons()
{
    int issues = 0, rejects = 0;
    const QRect seen = viewport()->rect();
    if (m_canAct) {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QRect rowRect = visualRect(m_model->index(row));
            // Rows run from top to bottom, so the first one starting below the viewport ends the
            // search. Rows above it are merely skipped.
            if (rowRect.top() > seen.bottom())
                break;
            if (!rowRect.intersects(seen) || !offersActions(row))
                continue;
            const auto [issueRect, rejectRect] = mgmtButtonRects(mgmtCardRect(rowRect));
            const QString part = m_model->requisition(row).partName.value_or(QString());
            for (const auto& [issue, rect] : {std::pair{true, issueRect}, std::pair{false, rejectRect}}) {
                QPushButton* b = takeButton(issue, issue ? issues : rejects);
                // The click handler and the two lookups find the card through this property, so it
                // has to be set anew whenever the button moves to another card.
                b->setProperty("row", row);
                b->setAccessibleDescription(part);
                b->setGeometry(rect);
                b->show();
            }
        }
    }
    // Buttons lent earlier but not needed now are hidden. With five in the pool and three placed,
    // those at 3 and 4 go.
    for (int i = issues; i < m_issuePool.size(); ++i)
        m_issuePool[i]->hide();
    for (int i = rejects; i < m_rejectPool.size(); ++i)
        m_rejectPool[i]->hide();
}

void RequisitionCardView::updateGeometries()
{
    QListView::updateGeometries();
    placeButtons();
}

// The base class scrolls first; the rectangles read afterwards are the new ones, and cards
// entering or leaving the viewport gain or give back their buttons.
void RequisitionCardView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    placeButtons();
}

void RequisitionCardView::resizeEvent(QResizeEvent* e)
{
    QListView::resizeEvent(e);
    // Reasons wrap anew at another width.
    scheduleDelayedItemsLayout();
}

// ---- page ---------------------------------------------------------------------------------------

PartsManagementPage::PartsManagementPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("partsManagementPage"));
    const PageHead head = addPageHead(this, QStringLiteral("领用历史"), m_ctx.router, [this] {
        // Not offered on a failure: a realtime change or other dates read again.
        if (!m_refresh->isHidden())
            m_ctx.store->invalidate(partRequisitionsProvider(currentKey()));
    });
    // The refresh handler above reads this member, so it is assigned before the handler can be
    // triggered.
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("requisitionsRefresh"));
    // Each row names the member to fill, the icon, the tip and the export it starts. The loop
    // writes the new button through the pointer, so renderAccess finds all three set.
    const std::tuple<IconButton**, const char*, const char*, Export> exports[] = {
        {&m_historyExport, "file_download", "导出领用历史", Export::History},
        {&m_restockExport, "move_to_inbox", "导出入库记录", Export::Restock},
        {&m_inventoryExport, "assessment", "导出库存明细", Export::Inventory}};
    for (const auto& [slot, icon, tip, which] : exports) {
        auto* b = new IconButton(QLatin1String(icon), ColorRole::Text, QString::fromUtf8(tip), 36, this);
        // The number is the enum's value: export0 is the history, export1 the restock and export2
        // the inventory. Reordering the enum renames the buttons.
        b->setObjectName(QStringLiteral("export%1").arg(int(which)));
        connect(b, &QToolButton::clicked, this, [this, which] { spawn(this, exportSheet(which)); });
        head.bar->addAction(b);
        *slot = b;
    }

    auto* filter = new QWidget(this);
    filter->setObjectName(QStringLiteral("dateFilter"));
    auto* filterColumn = new QVBoxLayout(filter);
    filterColumn->setContentsMargins(12, 12, 12, 4);
    filterColumn->setSpacing(6);
    auto* dates = new QHBoxLayout;
    dates->setSpacing(8);
    m_startButton = new DateFilterButton(QStringLiteral("开始日期"), filter);
    m_startButton->setObjectName(QStringLiteral("startDateButton"));
    m_endButton = new DateFilterButton(QStringLiteral("结束日期"), filter);
    m_endButton->setObjectName(QStringLiteral("endDateButton"));
    connect(m_startButton, &QPushButton::clicked, this, [this] { spawn(this, pickDate(true)); });
    connect(m_endButton, &QPushButton::clicked, this, [this] { spawn(this, pickDate(false)); });
    m_clear = new IconButton(QStringLiteral("close"), ColorRole::Text2, QStringLiteral("清除日期"), 36, filter);
    m_clear->setObjectName(QStringLiteral("clearDates"));
    // Both dates go before watchKey runs, so the page moves straight to the dateless key and not
    // through a half-cleared range.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_from.reset();
        m_to.reset();
        renderFilter();
        watchKey();
    });
    dates->addWidget(m_startButton, 1);
    dates->addWidget(m_endButton, 1);
    dates->addWidget(m_clear);
    filterColumn->addLayout(dates);
    m_hint = roleLabel(QStringLiteral("默认显示最近 90 天（最多 200 条），更早记录请选日期"), 12, "text2", filter);
    m_hint->setObjectName(QStringLiteral("rangeHint"));
    m_hint->setWordWrap(true);
    filterColumn->addWidget(m_hint);
    head.column->addWidget(filter);

    m_listPage = new QWidget;
    auto* listStack = new QStackedLayout(m_listPage);
    m_cards = new RequisitionCardView(m_listPage);
    m_empty = roleLabel(QStringLiteral("暂无领用记录"), 15, "text2", m_listPage);
    m_empty->setObjectName(QStringLiteral("requisitionsEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    listStack->addWidget(m_cards);
    listStack->addWidget(m_empty);
    connect(m_cards, &RequisitionCardView::issueRequested, this, [this](qint64 id) { spawn(this, settle(id, true)); });
    connect(m_cards, &RequisitionCardView::rejectRequested, this, [this](qint64 id) { spawn(this, settle(id, false)); });
    m_view = new AsyncView(m_listPage, this);
    m_view->setObjectName(QStringLiteral("requisitionsArea"));
    head.column->addWidget(m_view, 1);

    // Watching comes last because the render methods touch the cards, the list area and the
    // refresh button, which must exist by then. The direct calls give the first state.
    m_ctx.store->watch(authProvider, this, [this] { renderAccess(); });
    renderAccess();
    renderFilter();
    watchKey();
}

// One date is enough to make a key; the other then stays none. The user field is none in either
// case.
std::optional<RequisitionParams> PartsManagementPage::currentKey() const
{
    if (!m_from && !m_to)
        return std::nullopt;
    return RequisitionParams{m_from, m_to, std::nullopt};
}

// Moves the page's watch to the key of the current dates. m_watched is a double optional: the
// outer none means nothing is watched yet, the inner none is the key without dates, so the first
// call is not mistaken for an unchanged key.
void PartsManagementPage::watchKey()
{
    Store& store = *m_ctx.store;
    const std::optional<RequisitionParams> key = currentKey();
    if (m_watched && *m_watched == key)
        return;
    // The member of the old key is dropped once nothing else watches it.
    if (m_watched)
        store.unwatch(partRequisitionsProvider(*m_watched), this);
    m_watched = key;
    store.watch(partRequisitionsProvider(key), this, [this] { renderList(); });
    renderList();
}

void PartsManagementPage::renderAccess()
{
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    // Acting needs a login, a loaded user and that user's right to approve; the same flag governs
    // the export buttons and the cards' buttons.
    const bool canAct = auth.isLoggedIn && auth.user && auth.user->canApprove();
    for (IconButton* b : {m_historyExport, m_restockExport, m_inventoryExport})
        b->setVisible(canAct);
    // A change of the login state that leaves the right as it was ends here, without touching the
    // list.
    if (canAct == m_canAct)
        return;
    m_canAct = canAct;
    // The same requisitions are set again because card heights and buttons depend on the right to
    // act.
    m_cards->setRequisitions(m_cards->cardModel()->requisitions(), canAct);
}

// The clear button and the hint exclude each other: one date is enough to show the first and hide
// the second.
void PartsManagementPage::renderFilter()
{
    static_cast<DateFilterButton*>(m_startButton)->setDate(m_from);
    static_cast<DateFilterButton*>(m_endButton)->setDate(m_to);
    const bool any = m_from || m_to;
    m_clear->setVisible(any);
    m_hint->setVisible(!any);
}

void PartsManagementPage::renderList()
{
    // Read through the current dates, which watchKey has already made the watched key.
    const auto& q = m_ctx.store->read(partRequisitionsProvider(currentKey()));
    // Pulling (the refresh button, F5) is not offered on the failure.
    m_refresh->setVisible(!(q.hasError() && !q.isReloading()));
    // A failure that is being read again counts as loading: the old error gives way and the
    // refresh button stays. Once the retry fails too, the error shows and the button hides.
    if (q.isLoading() || (q.hasError() && q.isReloading())) {
        m_view->showLoading();
    } else if (q.hasError()) {
        m_view->showError(q.errorMessage(), false);
    } else {
        const QList<PartRequisition>& items = q.value();
        // A list equal to the one on show is not set again, which leaves the view as it is.
        if (items != m_cards->cardModel()->requisitions() || items.isEmpty())
            m_cards->setRequisitions(items, m_canAct);
        static_cast<QStackedLayout*>(m_listPage->layout())->setCurrentWidget(items.isEmpty() ? static_cast<QWidget*>(m_empty) : m_cards);
        m_view->showData();
    }
}

// Asks for one of the two dates. Cancelling keeps the date as it was, so a date is removed only by
// the clear button.
QCoro::Task<void> PartsManagementPage::pickDate(bool start)
{
    QPointer<PartsManagementPage> self(this);
    const QDate today = Clock::now().date();
    // Always opens on today, whatever the button holds.
    const std::optional<QDate> picked = co_await showDatePicker(this, today, kMgmtFirstDay, today);
    // The page may be destroyed while the picker is open, so the pointer is tested before any
    // member is touched.
    if (!self || !picked)
        co_return;
    const QString day = picked->toString(QStringLiteral("yyyy-MM-dd"));
    // The two dates are sent as chosen, a start after the end included.
    (start ? m_from : m_to) = day;
    renderFilter();
    watchKey();
}

// Issues or rejects one requisition. Only a true result goes on to invalidate the list on show;
// issuing also invalidates the catalogue and its statistics, which a rejection leaves alone.
QCoro::Task<void> PartsManagementPage::settle(qint64 id, bool issue)
{
    Store* store = m_ctx.store;
    // On a failure the card keeps its state until the next refresh. The task is made apart from
    // the co_await: a lambda in that expression would live in the coroutine frame (GCC's
    // -Wsubobject-linkage in a batch).
    QCoro::Task<bool> decided =
        decideRequisition(this, *store, id, issue, [this](const QString& text) { snack(text); });
    if (!co_await std::move(decided))
        co_return;
    store->invalidate(partRequisitionsProvider(currentKey()));
    if (issue) {
        // The stock changed.
        store->invalidate(partsListProvider);
        store->invalidate(partStatsProvider);
    }
}

// The switch chooses path, body and file name, and the download after it is common to the three.
// Only the restock export waits for the user first, so cancelling its year picker ends before the
// busy message appears.
QCoro::Task<void> PartsManagementPage::exportSheet(Export which)
{
    QPointer<PartsManagementPage> self(this);
    const QString today = TimeFmt::today();
    QString path;
    QString fileName;
    ExportBody body;
    switch (which) {
    case Export::History:
        path = QStringLiteral("/inspection/export-parts-xlsx");
        // The same dates as the list's filter, either of which may be none.
        body.text("date_from", m_from).text("date_to", m_to);
        fileName = QStringLiteral("配件领用记录_%1.xlsx").arg(today);
        break;
    case Export::Restock: {
        const QDate now = Clock::now().date();
        const std::optional<QDate> picked = co_await showDatePicker(this, now, kMgmtFirstRestockDay, now,
                                                                    QStringLiteral("选择入库年份"), DatePickerView::Years);
        if (!self || !picked)
            co_return;
        // Four digits, padded with zeros; any day picked in 2024 gives "2024", used in both the
        // request and the file name.
        const QString year = QStringLiteral("%1").arg(picked->year(), 4, 10, QLatin1Char('0'));
        path = QStringLiteral("/inspection/export-parts-restock-xlsx");
        body.text("year", year); // text, not a number
        fileName = QStringLiteral("配件入库记录_%1.xlsx").arg(year);
        break;
    }
    case Export::Inventory:
        path = QStringLiteral("/inspection/export-parts-inventory-xlsx");
        fileName = QStringLiteral("配件库存明细_%1.xlsx").arg(today);
        break;
    }
    SnackBarOptions busy;
    busy.durationMs = 1000;
    showSnackBar(this, QStringLiteral("正在导出..."), busy);
    DownloadService& downloads = m_ctx.store->appContext().downloads();
    // The error is kept as text so that the page can be tested for existence before the message is
    // shown on it.
    std::optional<QString> failure;
    try {
        (void)co_await downloads.downloadXlsx(path, body, fileName);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // The page may be gone by the end of the download; then a failure is not reported. A success
    // ends here without a message of its own.
    if (!self || !failure)
        co_return;
    snack(prefixedFailure(QStringLiteral("导出失败: "), *failure));
}

void PartsManagementPage::snack(const QString& text)
{
    showDangerSnackBar(this, text);
}

// The colour is asked for at each paint, so a repaint after a theme change picks up the new one.
void PartsManagementPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_parts_management_page.cpp"

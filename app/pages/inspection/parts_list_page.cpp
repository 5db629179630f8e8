/*
 * Shows the parts stock screen: toolbar, pending requisitions, search with floating suggestions,
 * totals and the part rows, drawn from providers in the store. The constructor builds the widgets,
 * registers the watches and runs the render functions once; after that, a provider change or a
 * user action runs them again. What the rows show follows from the picked part, the show-disabled
 * flag and the user's role, while the suggestions also depend on the search box's focus and a
 * closed flag. These fields announce nothing themselves, so code that changes one must call the
 * matching render functions. Row buttons come back through onRowAction, which pushes a route or
 * opens a dialog.
 */
#include "pages/inspection/parts_list_page.h"
#include "widgets/ui/overlay_host.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/inspection/my_requisitions_sheet.h"
#include "pages/inspection/part_dialogs.h"
#include "pages/inspection/parts_list_rules.h"
#include "pages/inspection/requisition_list.h"
#include "providers/auth_provider.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/search_row.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/card.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/ui/suggestion_keys.h"
#include "widgets/ui/value_unit_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

constexpr int kSuggestMaxHeight = 280;
constexpr int kSuggestInset = 10;
// Further pending requisitions are not listed in the box; a button below the rows leads to the
// management page instead.
constexpr int kPendingShown = 3;

// The totals: the overview card on a light palette, the parts gradient with a faint gold
// shadow on a dark one; the brightness is read when painted.
class PartsTotalsCard : public Card {
public:
    explicit PartsTotalsCard(QWidget* parent) : Card(Style{.overview = true}, parent) {}

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (AppColors::active().isLight()) {
            Card::paintEvent(e);
            return;
        }
        QPainter p(this);
        BoxDecoration d;
        d.gradient = DiagonalGradient{AppColors::partsStatsStart(), AppColors::partsStatsEnd()};
        d.radius = 12;
        QColor shadow = AppColors::gold();
        shadow.setAlphaF(0.12);
        d.shadows = {BoxShadow{shadow, QPointF(0, 4), 12}};
        AppStyles::paint(p, QRectF(boxRect()), d);
    }
};

// The pending box's card: the warning colour as a faint tint over the surface, outlined in it.
class PendingTintBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = AppColors::warning();
        tint.setAlphaF(0.08);
        QColor border = AppColors::warning();
        border.setAlphaF(0.5);
        // A 1-pixel pen is centred on the path, so the box is drawn in by half a pixel to keep the
        // whole outline inside the widget. At a width of 200 the edges lie at 0.5 and 199.5, and
        // the strokes cover 0 to 1 and 199 to 200.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Two passes: the surface colour goes down first without a pen, so that the faint tint of
        // the second pass mixes with it and not with the page behind.
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::surface());
        p.drawRoundedRect(box, 10, 10);
        p.setPen(QPen(border, 1));
        p.setBrush(tint);
        p.drawRoundedRect(box, 10, 10);
    }
};

} // namespace

// ---- page ---------------------------------------------------------------------------------------

PartsListPage::PartsListPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("partsListPage"));
    const PageHead head = addPageHead(this, QStringLiteral("配件库存"), m_ctx.router, [this] { refresh(); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("partsRefresh"));

    m_history = new QPushButton(AppIcons::icon(QStringLiteral("history"), 16, AppColors::gold()),
                                QStringLiteral("领用历史"), this);
    m_history->setObjectName(QStringLiteral("partsHistoryButton"));
    m_history->setProperty("variant", QStringLiteral("text"));
    m_history->setProperty("fg", QStringLiteral("gold"));
    m_history->setAccessibleName(QStringLiteral("领用历史"));
    m_history->setCursor(Qt::PointingHandCursor);
    // One button with two targets, chosen by the role at the time of the click: a manager goes to
    // the management page, a driver sees only their own history.
    connect(m_history, &QPushButton::clicked, this, [this] {
        if (isManager()) {
            if (m_ctx.router)
                m_ctx.router->push(QStringLiteral("/inspection/parts/management"));
        } else if (isDriver()) {
            showMyHistory(this, *m_ctx.store);
        }
    });
    head.bar->addAction(m_history);
    m_toggle = new IconButton(QStringLiteral("visibility"), ColorRole::Text, QStringLiteral("显示已停用"), 36, this);
    m_toggle->setObjectName(QStringLiteral("showDisabledToggle"));
    // The picked part is let go as well: while there is one, renderList shows that part alone and
    // the toggle would seem to do nothing.
    connect(m_toggle, &QToolButton::clicked, this, [this] {
        m_showDisabled = !m_showDisabled;
        m_selection.reset();
        renderAccess();
        renderList();
        renderSuggestions();
    });
    head.bar->addAction(m_toggle);
    m_thresholds = new IconButton(QStringLiteral("tune"), ColorRole::Text, QStringLiteral("阈值设置"), 36, this);
    m_thresholds->setObjectName(QStringLiteral("thresholdsButton"));
    connect(m_thresholds, &QToolButton::clicked, this, [this] { openThresholds(); });
    head.bar->addAction(m_thresholds);
    m_add = new IconButton(QStringLiteral("add"), ColorRole::Gold, QStringLiteral("添加配件"), 36, this);
    m_add->setObjectName(QStringLiteral("addPartButton"));
    connect(m_add, &QToolButton::clicked, this, [this] { openPartForm(std::nullopt); });
    head.bar->addAction(m_add);

    // Pending requisitions (managers).
    auto* pendingWrap = new QWidget(this);
    auto* pendingWrapLayout = new QVBoxLayout(pendingWrap);
    pendingWrapLayout->setContentsMargins(6, 6, 6, 0);
    auto* pendingCard = new PendingTintBox(pendingWrap);
    pendingCard->setObjectName(QStringLiteral("pendingCard"));
    m_pendingRows = new QVBoxLayout(pendingCard);
    m_pendingRows->setContentsMargins(12, 10, 12, 8);
    m_pendingRows->setSpacing(4);
    pendingWrapLayout->addWidget(pendingCard);
    // The outer wrapper is what gets shown and hidden, so its margins disappear together with the
    // card and leave no gap above the search row.
    m_pending = pendingWrap;
    m_pending->setObjectName(QStringLiteral("pendingBox"));
    m_pending->hide();
    head.column->addWidget(m_pending);

    // Search.
    const SearchRow search = addSearchRow(this, head.column, 10, QStringLiteral("partsSearch"),
                                          QStringLiteral("搜索（支持中文 / 拼音首字母 / 编码）..."),
                                          QStringLiteral("搜索配件"));
    m_search = search.field;
    m_clear = search.clear;
    connect(m_clear, &QAction::triggered, this, [this] { clearSearch(); });
    // Runs for text set by code as well as for typing. It drops the picked part and lets a closed
    // suggestion list open again, which is why pickSuggestion sets its selection only after
    // changing the text.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_selection.reset();
        m_suggestionsClosed = false;
        m_clear->setVisible(!m_search->text().isEmpty());
        renderList();
        renderSuggestions();
    });
    // The suggestions depend on whether the box has the focus, and QLineEdit has no signal for
    // gaining it, so the page watches the box's events.
    m_search->installEventFilter(this);

    head.column->addWidget(buildTotals());

    // Two layers of switching: the stack inside chooses between the rows and the empty note, and
    // the AsyncView around it chooses between loading, error and this data page.
    m_listPage = new QWidget;
    auto* listStack = new QStackedLayout(m_listPage);
    m_list = new PartRowsView(m_listPage);
    connect(m_list, &PartRowsView::actionRequested, this, &PartsListPage::onRowAction);
    m_empty = new EmptyState(QStringLiteral("暂无配件"), QStringLiteral("inventory_2"), m_listPage);
    m_empty->setObjectName(QStringLiteral("partsEmpty"));
    listStack->addWidget(m_list);
    listStack->addWidget(m_empty);
    m_view = new AsyncView(m_listPage, this);
    m_view->setObjectName(QStringLiteral("partsArea"));
    head.column->addWidget(m_view, 1);

    // The suggestions float over the column, under the search box; they never take the focus.
    m_suggestions = new QListView(this);
    m_suggestions->setObjectName(QStringLiteral("partSuggestions"));
    m_suggestions->setAccessibleName(QStringLiteral("搜索建议"));
    // A click would hand the focus to the nearest ancestor that takes it (the router's frame)
    // and so close the list under the mouse; this one takes it and passes it to the box. A
    // focus policy set later reaches through the proxies: the viewport's would reach the list
    // and then the box, which Tab would no longer stop at. So the proxy is set last.
    m_suggestions->viewport()->setFocusPolicy(Qt::NoFocus);
    m_suggestions->setFocusPolicy(Qt::ClickFocus);
    m_suggestions->setFocusProxy(m_search);
    m_suggestionModel = new PartsModel(m_suggestions);
    m_suggestionModel->forSuggestions = true;
    m_suggestions->setModel(m_suggestionModel);
    m_suggestions->setItemDelegate(newPartSuggestionDelegate(m_suggestions, m_suggestionModel));
    m_suggestions->setMouseTracking(true);
    m_suggestions->setUniformItemSizes(true);
    m_suggestions->setSelectionMode(QAbstractItemView::NoSelection);
    m_suggestions->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_suggestions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_suggestions->setProperty("suggestionPopup", true);
    connect(m_suggestions, &QListView::clicked, this, [this](const QModelIndex& index) { pickSuggestion(index.row()); });
    // The keyboard takes the same route as a click. Closing by key sets a flag, so the list stays
    // shut through later redraws until the text changes.
    SuggestionKeys::attach(m_search, m_suggestions,
                           {.pick = [this](int row) { pickSuggestion(row); },
                            .close = [this] {
                                m_suggestionsClosed = true;
                                renderSuggestions();
                            }});
    m_suggestions->hide();

    // The value runs from 0.4 up to 1.0 and back; a quarter of the way through, at 350 ms, it is
    // 0.7. Start and end are equal, so the endless loop has no jump.
    m_pulseCtrl = new QVariantAnimation(this);
    m_pulseCtrl->setDuration(1400); // 700 ms each way
    m_pulseCtrl->setKeyValueAt(0.0, 0.4);
    m_pulseCtrl->setKeyValueAt(0.5, 1.0);
    m_pulseCtrl->setKeyValueAt(1.0, 0.4);
    m_pulseCtrl->setLoopCount(-1);
    connect(m_pulseCtrl, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_list->setPulse(v.toReal()); });
    loopOnFrames(m_pulseCtrl, this);
    m_list->setPulse(m_pulseCtrl->currentValue().toReal());

    Store& store = *m_ctx.store;
    // A login, logout or change of account alters the buttons, the rows' role and the pending box,
    // so all three are drawn again.
    store.watch(authProvider, this, [this] {
        renderAccess();
        renderList();
        renderPending();
    });
    store.watch(partsListProvider, this, [this] { onPartsChanged(); });
    store.watch(partStatsProvider, this, [this] { renderTotals(); });
    // The first drawing, from whatever the store holds now. For a manager, renderPending also
    // starts the watch on the requisitions here.
    renderAccess();
    renderList();
    renderTotals();
    renderPending();
}

// Child widgets are deleted by the base class destructor, after this body. Stopping the pulse and
// removing the filter first keeps both from calling into a page that is already partly destroyed.
PartsListPage::~PartsListPage()
{
    m_pulseCtrl->stop();
    m_search->removeEventFilter(this);
}

// The spinner, the error line and the number cells are all created here in one column;
// renderTotals then decides which of them are visible.
QWidget* PartsListPage::buildTotals()
{
    auto* wrap = new QWidget(this);
    auto* wrapLayout = new QVBoxLayout(wrap);
    wrapLayout->setContentsMargins(6, 0, 6, 0);
    m_totals = new PartsTotalsCard(wrap);
    wrapLayout->addWidget(m_totals);
    m_totals->setObjectName(QStringLiteral("partsTotals"));
    m_totals->setAccessibleName(QStringLiteral("配件库存统计"));
    QVBoxLayout* body = m_totals->body();
    body->setSpacing(6);
    body->addWidget(roleLabel(QStringLiteral("配件库存"), 14, "text", m_totals, QFont::DemiBold));
    m_totalsSpinner = new BusyIndicator(20, m_totals);
    body->addWidget(m_totalsSpinner, 0, Qt::AlignHCenter);
    m_totalsError = roleLabel(QString(), 13, "danger", m_totals);
    m_totalsError->setObjectName(QStringLiteral("totalsError"));
    m_totalsError->setWordWrap(true);
    body->addWidget(m_totalsError);
    m_totalsCells = new QWidget(m_totals);
    auto* cells = new QHBoxLayout(m_totalsCells);
    cells->setContentsMargins(0, 0, 0, 0);
    // The order matters: renderTotals fills m_totalValues by index, with 0 the kinds, 1 the pieces
    // and 2 the value.
    const std::pair<const char16_t*, const char16_t*> cellDefs[] = {{u"种类", u"类"}, {u"总件数", u"件"}, {u"总价值", u""}};
    for (const auto& [caption, unit] : cellDefs) {
        auto* cell = new QWidget(m_totalsCells);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(roleLabel(QString::fromUtf16(caption), 12, "text2", cell));
        auto* value = new ValueUnitText(QString(), QString::fromUtf16(unit), appFont(22, QFont::Bold), ColorRole::Gold,
                                        appFont(12), ColorRole::Text2, cell);
        // The size is read before the label is appended, so the names run totalValue0,
        // totalValue1, totalValue2 and agree with the index.
        value->setObjectName(QStringLiteral("totalValue%1").arg(m_totalValues.size()));
        column->addWidget(value, 0, Qt::AlignLeft);
        cells->addWidget(cell, 1);
        m_totalValues << value;
    }
    body->addWidget(m_totalsCells);
    return wrap;
}

// Read from the store on each call and not kept, so a change of account counts at once. Without a
// login or a user record the answer is no.
bool PartsListPage::isManager() const
{
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    return auth.isLoggedIn && auth.user && auth.user->canApprove();
}

// Does not rule out that the user is a manager too. Where both roles matter, the page asks
// isManager first, so that role wins.
bool PartsListPage::isDriver() const
{
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    return auth.isLoggedIn && auth.user && auth.user->isDriver();
}

// The flag counts only together with the manager role: if a manager shows disabled parts and
// another account then takes over, they are filtered out again. Without a loaded list the result
// is empty.
QList<PartItem> PartsListPage::visibleNow() const
{
    const auto& q = m_ctx.store->read(partsListProvider);
    const QList<PartItem>* all = q.valueOrNull();
    return all ? visibleParts(*all, isManager() && m_showDisabled) : QList<PartItem>();
}

// Searches the whole list, disabled parts included, and returns a copy. The picked part is the
// fallback, because its row stays on screen and can be clicked while the list has no value.
std::optional<PartItem> PartsListPage::findPart(qint64 id) const
{
    if (const QList<PartItem>* all = m_ctx.store->read(partsListProvider).valueOrNull())
        for (const PartItem& p : *all)
            if (p.id == id)
                return p;
    if (m_selection && m_selection->id == id)
        return m_selection;
    return std::nullopt;
}

void PartsListPage::renderAccess()
{
    const bool manager = isManager();
    const bool driver = !manager && isDriver();
    m_history->setVisible(manager || driver);
    m_toggle->setVisible(manager);
    m_thresholds->setVisible(manager);
    m_add->setVisible(manager);
    const bool shown = manager && m_showDisabled;
    // The icon and the tip tell what the next click will do, not the present state: with disabled
    // parts shown, the button offers to hide them.
    m_toggle->setIconName(shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
    m_toggle->setToolTip(shown ? QStringLiteral("隐藏已停用") : QStringLiteral("显示已停用"));
    m_toggle->setAccessibleName(m_toggle->toolTip());
}

void PartsListPage::onPartsChanged()
{
    // A reload keeps the picked part, as its new record when it is still listed.
    if (m_selection) {
        // If the reload has no value, or the part is no longer in it, the old record stays picked
        // and on screen until the search or the toggle lets it go.
        if (const QList<PartItem>* all = m_ctx.store->read(partsListProvider).valueOrNull()) {
            for (const PartItem& p : *all)
                if (p.id == m_selection->id) {
                    m_selection = p;
                    break;
                }
        }
    }
    renderList();
    renderSuggestions();
}

// The states are tried in a fixed order: picked part, loading, error, data. The list's value is
// read only after loading and error have been ruled out.
void PartsListPage::renderList()
{
    const PartRowsView::Role role = isManager()  ? PartRowsView::Role::Manager
                                    : isDriver() ? PartRowsView::Role::Driver
                                                 : PartRowsView::Role::None;
    auto* stack = static_cast<QStackedLayout*>(m_listPage->layout());
    // A picked part comes before the loading state, so its row stays in place during a reload
    // instead of giving way to the spinner.
    if (m_selection) {
        m_list->setParts({*m_selection}, role);
        stack->setCurrentWidget(m_list);
        m_view->showData();
        return;
    }
    const auto& q = m_ctx.store->read(partsListProvider);
    if (q.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        m_view->showError(q.errorMessage(), false);
        return;
    }
    const QList<PartItem>& all = q.value();
    const QList<PartItem> visible = visibleParts(all, role == PartRowsView::Role::Manager && m_showDisabled);
    // The same parts under the same role leave the rows untouched. After a pick the model holds a
    // single part, so the comparison fails and the full list is put back.
    if (visible != m_list->partsModel()->parts() || role != m_list->role())
        m_list->setParts(visible, role);
    if (visible.isEmpty()) {
        // A manager is pointed to the toggle when disabled parts exist; other users have no such
        // button and get the plain text.
        const bool anyDisabled = std::any_of(all.cbegin(), all.cend(), [](const PartItem& p) { return p.isDisabled(); });
        m_empty->setText(role == PartRowsView::Role::Manager && anyDisabled
                             ? QStringLiteral("暂无启用中的配件（右上角可显示已停用）")
                             : QStringLiteral("暂无配件"));
        stack->setCurrentWidget(m_empty);
    } else {
        stack->setCurrentWidget(m_list);
    }
    m_view->showData();
}

void PartsListPage::renderTotals()
{
    const auto& q = m_ctx.store->read(partStatsProvider);
    m_totalsSpinner->setVisible(q.isLoading());
    m_totalsError->setVisible(q.hasError());
    m_totalsCells->setVisible(q.hasValue());
    if (q.hasError())
        m_totalsError->setText(QStringLiteral("统计加载失败: ") + q.errorMessage());
    // The numbers are written only when there is a value. The error text above is likewise set
    // only when there is an error to show.
    if (const PartStats* s = q.valueOrNull()) {
        m_totalValues[0]->setValue(QString::number(s->kindCount));
        m_totalValues[1]->setValue(QString::number(s->totalQty));
        m_totalValues[2]->setValue(partsTotalValueText(s->totalValue));
    }
}

// Runs from the login watch and from its own watch on the requisitions. m_pendingWatched records
// whether that second watch is registered, so it is added once and removed once per change of
// role.
void PartsListPage::renderPending()
{
    Store& store = *m_ctx.store;
    const bool manager = isManager();
    // Watched only while the user is a manager.
    if (!manager) {
        if (m_pendingWatched)
            store.unwatch(partRequisitionsProvider(std::nullopt), this);
        m_pendingWatched = false;
        m_pending->hide();
        return;
    }
    if (!m_pendingWatched) {
        // The flag goes up before the watch is added, so that a renderPending run from inside
        // watch would not register a second one.
        m_pendingWatched = true;
        store.watch(partRequisitionsProvider(std::nullopt), this, [this] { renderPending(); });
    }
    const auto& q = store.read(partRequisitionsProvider(std::nullopt));
    QList<PartRequisition> pending;
    if (const QList<PartRequisition>* all = q.valueOrNull())
        for (const PartRequisition& r : *all)
            if (r.isPending())
                pending << r;
    // Deleting a layout item does not delete its widget, so both are dealt with. The widgets go by
    // deleteLater because the rebuild may be running under a click on one of these buttons, and
    // they are hidden so that old rows do not linger beside new ones.
    while (QLayoutItem* item = m_pendingRows->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    // Checked after the old rows are cleared, so a hidden box never keeps rows that have been
    // settled.
    if (pending.isEmpty() || q.hasError()) {
        m_pending->hide();
        return;
    }
    QWidget* box = m_pendingRows->parentWidget();
    auto* header = roleLabel(QStringLiteral("待确认领用（%1）").arg(pending.size()), 14, "warning", box, QFont::DemiBold);
    header->setObjectName(QStringLiteral("pendingHeader"));
    m_pendingRows->addWidget(header);
    // With 5 pending, the header says 5, three rows are built and the button below offers all 5.
    // With exactly 3 there is no button.
    for (int i = 0; i < std::min<int>(kPendingShown, pending.size()); ++i) {
        const PartRequisition& r = pending[i];
        auto* row = new QWidget(box);
        row->setObjectName(QStringLiteral("pendingRow%1").arg(r.id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        const QString part = r.partName.value_or(QString());
        texts->addWidget(roleLabel(part, 14, "text", row));
        QString info = r.userName.value_or(QStringLiteral("-")) + QStringLiteral("  ×") + QString::number(r.quantity)
                       + QStringLiteral("个");
        if (r.createdAt)
            info += QStringLiteral("  ") + TimeFmt::displayUtc(*r.createdAt);
        texts->addWidget(roleLabel(info, 12, "text2", row));
        line->addLayout(texts, 1);
        for (const bool confirm : {true, false}) {
            auto* b = new QPushButton(confirm ? QStringLiteral("确认") : QStringLiteral("驳回"), row);
            b->setObjectName(confirm ? QStringLiteral("pendingConfirm") : QStringLiteral("pendingReject"));
            b->setProperty("variant", QStringLiteral("text"));
            b->setProperty("fg", confirm ? QStringLiteral("success") : QStringLiteral("danger"));
            // The two captions repeat in each row, so the part's name is added for screen readers
            // to tell the buttons apart.
            b->setAccessibleDescription(part);
            b->setCursor(Qt::PointingHandCursor);
            // The id is captured by value: r refers into a local list that is gone by the time the
            // button is clicked.
            connect(b, &QPushButton::clicked, this, [this, id = r.id, confirm] { spawn(this, settleRequisition(id, confirm)); });
            line->addWidget(b);
        }
        row->setAccessibleName(part + QStringLiteral("，") + info);
        m_pendingRows->addWidget(row);
    }
    if (pending.size() > kPendingShown) {
        auto* all = new QPushButton(QStringLiteral("查看全部 %1 条").arg(pending.size()), box);
        all->setObjectName(QStringLiteral("pendingViewAll"));
        all->setProperty("variant", QStringLiteral("text"));
        all->setProperty("fg", QStringLiteral("warning"));
        all->setCursor(Qt::PointingHandCursor);
        connect(all, &QPushButton::clicked, this, [this] {
            if (m_ctx.router)
                m_ctx.router->push(QStringLiteral("/inspection/parts/management"));
        });
        m_pendingRows->addWidget(all, 0, Qt::AlignRight);
    }
    m_pending->show();
    // The new rows' buttons come before the search box, as on screen.
    orderTabByLayout(this);
}

// Suggestions need four things at once: focus in the search box, a query that is not empty, a
// loaded list, and a list the user has not closed. If one is missing, the model is emptied and the
// popup hidden.
void PartsListPage::renderSuggestions()
{
    const QString query = partSearchQuery(m_search->text());
    const bool listed = m_ctx.store->read(partsListProvider).hasValue();
    QList<PartItem> found;
    if (m_search->hasFocus() && !query.isEmpty() && listed && !m_suggestionsClosed)
        found = partSuggestions(visibleNow(), query);
    m_suggestionModel->setQuery(query);
    m_suggestionModel->setParts(found);
    m_suggestions->setVisible(!found.isEmpty());
    if (!found.isEmpty()) {
        // Placed only after the model has its new parts, because the height is computed from the
        // row count. Raising it keeps it above the totals and rows it overlaps.
        placeSuggestions();
        m_suggestions->raise();
    }
}

void PartsListPage::placeSuggestions()
{
    // The popup belongs to no layout, so its place is worked out in page coordinates, 4 pixels
    // under the search box. While the box has no height yet, a fixed top is used.
    const QPoint below = m_search->mapTo(this, QPoint(0, m_search->height() + 4));
    const int top = m_search->height() > 0 ? below.y() : 112;
    // The height grows with the rows up to the limit, beyond which the list scrolls. Across, a
    // page 400 wide gives a popup starting at 10 and 380 wide.
    const int height = std::min(kSuggestMaxHeight, int(m_suggestionModel->rowCount()) * kPartSuggestionRow + 2);
    m_suggestions->setGeometry(kSuggestInset, top, width() - 2 * kSuggestInset, height);
}

// The order is essential: copy the part, change the text, move the focus, then set the selection.
// The text change clears any selection, and focus returning to a filled box would do the same, so
// an earlier selection would be lost.
void PartsListPage::pickSuggestion(int row)
{
    if (row < 0 || row >= m_suggestionModel->rowCount())
        return;
    // A copy is needed, because the setText below fires textChanged, which fills the suggestion
    // model anew.
    const PartItem part = m_suggestionModel->part(row);
    m_search->setText(part.partName); // clears the selection
    // The keys go on to the part picked, where Enter or the menu key reaches its buttons.
    m_list->setFocus(Qt::OtherFocusReason);
    // If the rows did not take the focus, the box gives it up anyway; with the focus still there,
    // the suggestions would open again for the picked name.
    if (m_search->hasFocus())
        m_search->clearFocus();
    m_selection = part;
    renderList();
    renderSuggestions();
}

// QLineEdit emits textChanged only when the text really changes, so the selection is reset and the
// views are drawn here too, for a box that was already empty.
void PartsListPage::clearSearch()
{
    m_search->clear();
    m_search->clearFocus();
    m_selection.reset();
    renderList();
    renderSuggestions();
}

// The invalidation comes first, so the drawing below already reads the store's new state. Dropping
// the picked part brings the full list back.
void PartsListPage::refresh()
{
    invalidateParts();
    // The search starts afresh, and the keys stay where they were (in the box, say).
    m_search->clear();
    m_selection.reset();
    renderList();
    renderSuggestions();
}

// Touches only the store. The redraw follows through the watches set up in the constructor:
// onPartsChanged for the list and renderTotals for the totals.
void PartsListPage::invalidateParts(bool withTotals)
{
    m_ctx.store->invalidate(partsListProvider);
    if (withTotals)
        m_ctx.store->invalidate(partStatsProvider);
}

// Only looks on: the events are handed to the base class and still reach the search box, so
// editing works as usual.
bool PartsListPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search) {
        if (event->type() == QEvent::FocusIn) {
            // Back in the box with text in it: the pick is let go, the suggestions return.
            if (!m_search->text().isEmpty() && m_selection) {
                m_selection.reset();
                renderList();
            }
            renderSuggestions();
        } else if (event->type() == QEvent::FocusOut) {
            // The box no longer has the focus at this point, so renderSuggestions finds nothing to
            // offer and hides the popup.
            renderSuggestions();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PartsListPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // No layout moves the popup, so it must follow a new page size by hand. A hidden one is
    // skipped, since renderSuggestions places it whenever it is shown.
    if (m_suggestions->isVisible())
        placeSuggestions();
}

void PartsListPage::onRowAction(qint64 partId, const QString& action)
{
    // The row sends only an id, so the current record is looked up here. If the part has gone in
    // the meantime, the click is dropped.
    const std::optional<PartItem> part = findPart(partId);
    if (!part)
        return;
    // The actions are told apart by their Chinese text, so these literals must match exactly what
    // the rows send; an unknown text does nothing.
    if (action == QStringLiteral("领用")) {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/inspection/parts/requisition/%1").arg(partId));
    } else if (action == QStringLiteral("入库")) {
        openRestock(*part);
    } else if (action == QStringLiteral("编辑")) {
        openPartForm(*part);
    }
}

// Without a role the snack bar keeps its default colours, which suits hints and refusals; with
// one, the role becomes the background and the text turns white.
void PartsListPage::snack(const QString& text, std::optional<ColorRole> role)
{
    SnackBarOptions options;
    if (role) {
        options.background = PaletteColor(*role);
        options.textColor = PaletteColor(Qt::white);
    }
    showSnackBar(this, text, options);
}
void PartsListPage::paintEvent(QPaintEvent*)
{
    // The background colour is looked up at each paint, so a changed palette shows with the next
    // repaint and nothing needs to be stored.
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_parts_list_page.cpp"

/*
 * Draws the repair shop's home dashboard: a band of four figures, a progress bar with three
 * columns, and an order table under filter chips. Two queries feed it, the shop's orders for the
 * chosen filter and the orders waiting to be accepted; a change in either runs render(), which
 * copies what arrived into kept lists, merges them and builds the progress section and the table
 * anew. Chips, bar segments and columns meet in setFilter(), which moves the watch before drawing
 * again. Row buttons open other pages, except the accept button, which starts a coroutine that can
 * outlive the dashboard.
 */
#include "pages/home/shop_dashboard.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/home/home_page.h"
#include "providers/repair_provider.h"
#include "state/store.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/card.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <array>

namespace {

// The filter that stands for no status. It is never used as a status code: watchShopOrders() turns
// it into a default StatusFilter.
const QString kAll = QStringLiteral("all");
// Compared with the width of the whole window, not of the dashboard: 599 gives the compact table,
// 600 the wide one.
constexpr int kNarrowBelow = 600;
constexpr int kRowsShown = 5;
constexpr int kViewAllFrom = 11;
// Pixel widths of the columns in the compact table, 514 together. Both arrays are indexed by
// column, so they must keep the order and the number of shopTableHeaders() and of the cells in
// buildRow().
constexpr std::array<int, 6> kFixedWidths{100, 56, 64, 130, 64, 100};
// Stretch factors of the wide table, 15 together: in a row of 750 pixels a share of 3 gets 150 and
// a share of 2 gets 100.
constexpr std::array<int, 6> kWideShares{3, 2, 2, 3, 2, 3};

const QStringList& shopTableHeaders()
{
    static const QStringList headers{QStringLiteral("工单号"), QStringLiteral("车辆"), QStringLiteral("报修人"),
                                     QStringLiteral("故障描述"), QStringLiteral("状态"), QStringLiteral("操作")};
    return headers;
}

// Adds up the orders whose status equals one of the codes. The codes must differ from one another,
// as an order is counted once per matching code.
int countShopStatus(const QList<RepairOrder>& orders, std::initializer_list<const char*> codes)
{
    int n = 0;
    for (const RepairOrder& o : orders)
        for (const char* code : codes)
            if (o.status == QLatin1String(code))
                ++n;
    return n;
}

// One cell of the statistics band: icon, the number in large figures, the label.
class ShopStatCell : public QWidget {
public:
    ShopStatCell(const QString& label, const QString& icon, ColorRole color, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("shopStatCell"));
        setAccessibleName(label);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(4, 8, 4, 8);
        col->setSpacing(4);
        col->addWidget(new IconView(icon, 22, color, this), 0, Qt::AlignHCenter);
        m_value = new QLabel(QStringLiteral("0"), this);
        m_value->setObjectName(QStringLiteral("shopStatValue"));
        m_value->setFont(appFont(22, QFont::Bold));
        m_value->setProperty("fg", colorRoleName(color));
        m_value->setAlignment(Qt::AlignCenter);
        col->addWidget(m_value);
        auto* text = new QLabel(label, this);
        text->setFont(appFont(12));
        text->setProperty("fg", QStringLiteral("text2"));
        text->setAlignment(Qt::AlignCenter);
        col->addWidget(text);
    }
    QLabel* value() const { return m_value; }

    // Gives the "fg" name for the roles the statistics band uses. A role without a case here falls
    // back to the plain text colour, so a new colour in the band needs its own line.
    static QString colorRoleName(ColorRole role)
    {
        switch (role) {
        case ColorRole::Danger: return QStringLiteral("danger");
        case ColorRole::Warning: return QStringLiteral("warning");
        case ColorRole::Gold: return QStringLiteral("gold");
        default: return QStringLiteral("text");
        }
    }

private:
    QLabel* m_value;
};

// A tappable piece of the progress bar; the outer ends are rounded.
class ShopProgressSegment : public QAbstractButton {
public:
    ShopProgressSegment(const QString& text, PaletteColor fill, PaletteColor ink, bool roundLeft, bool roundRight,
                        QWidget* parent)
        : QAbstractButton(parent), m_fill(fill), m_ink(ink), m_left(roundLeft), m_right(roundRight)
    {
        setObjectName(QStringLiteral("shopProgressSegment"));
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(24);
        setMinimumWidth(0);
        // With the width hint ignored and no minimum width, a long text cannot widen a segment;
        // the layout divides the bar by the stretch factors, which are the order counts.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        const qreal rad = r.height() / 2.0;
        // Starts from a shape rounded at both ends, a radius of 12 at the fixed height of 24, and
        // then covers the corners of an inner end with a rectangle. The rectangle is never wider
        // than the segment, so a very narrow one still fills just its own area.
        QPainterPath path;
        path.addRoundedRect(r, rad, rad);
        // Square the inner ends.
        if (!m_left)
            path.addRect(QRectF(r.left(), r.top(), std::min(rad, r.width()), r.height()));
        if (!m_right)
            path.addRect(QRectF(std::max(r.left(), r.right() - rad), r.top(), std::min(rad, r.width()), r.height()));
        // The rectangles overlap the rounded shape. Under the default odd-even rule the overlap
        // would be left unpainted; the winding rule keeps it filled, and simplified() then merges
        // the parts into one outline.
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path.simplified(), m_fill.resolve());
        p.setPen(m_ink.resolve());
        p.setFont(appFont(11, QFont::DemiBold));
        p.drawText(r, Qt::AlignCenter, p.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 4));
    }

private:
    PaletteColor m_fill;
    PaletteColor m_ink;
    bool m_left;
    bool m_right;
};

// A tappable column under the bar: icon, count, label.
class ShopProgressColumn : public QAbstractButton {
public:
    // The label is also set as the button's text, which paintEvent() does not draw; what is seen
    // comes from the child widgets. The count goes into the accessible description, since the name
    // holds the label alone.
    ShopProgressColumn(const QString& label, const QString& icon, int count, ColorRole color, QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("shopProgressColumn"));
        setText(label);
        setAccessibleName(label);
        setAccessibleDescription(QString::number(count));
        setCursor(Qt::PointingHandCursor);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(4, 6, 4, 6);
        col->setSpacing(2);
        col->addWidget(new IconView(icon, 20, color, this), 0, Qt::AlignHCenter);
        auto* number = new QLabel(QString::number(count), this);
        number->setObjectName(QStringLiteral("shopProgressCount"));
        number->setFont(appFont(18, QFont::Bold));
        // Gold and Info have their own names here and any other role is shown as success, which
        // fits the three steps of renderProgress(). A step in a further colour needs a branch of
        // its own.
        number->setProperty("fg", color == ColorRole::Gold ? QStringLiteral("gold")
                                  : color == ColorRole::Info ? QStringLiteral("info")
                                                             : QStringLiteral("success"));
        number->setAlignment(Qt::AlignCenter);
        col->addWidget(number);
        auto* text = new QLabel(label, this);
        text->setFont(appFont(12));
        text->setProperty("fg", QStringLiteral("text2"));
        text->setAlignment(Qt::AlignCenter);
        col->addWidget(text);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // Paints just the background wash, and nothing at all while the column has neither focus nor
    // the pointer. The icon, count and label are child widgets and draw themselves on top.
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus() && !underMouse())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::gold().lighter(100));
        QColor wash = AppColors::gold();
        wash.setAlphaF(0.08);
        p.setBrush(wash);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // The wash depends on underMouse(), so entering and leaving each ask for a repaint; otherwise
    // it could appear late or stay behind after the pointer has gone.
    void enterEvent(QEnterEvent* e) override
    {
        QAbstractButton::enterEvent(e);
        update();
    }
    void leaveEvent(QEvent* e) override
    {
        QAbstractButton::leaveEvent(e);
        update();
    }
};

// A small outlined button of a row: the colour at 10 % as fill, 25 % as border.
class ShopRowButton : public QPushButton {
public:
    ShopRowButton(const QString& label, ColorRole color, QWidget* parent) : QPushButton(label, parent), m_color(color)
    {
        setObjectName(QStringLiteral("shopRowButton"));
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFont(appFont(11, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Measures the text in the button's own font and adds 7 pixels at each side and 4 above and
    // below. The style's button margins play no part, because paintEvent() draws the whole button
    // itself.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return QSize(fm.horizontalAdvance(text()) + 14, fm.height() + 8);
    }
    // The same as the wanted size, so a layout has no leave to squeeze the button and cut its
    // label.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = AppColors::color(m_color);
        QColor fill = c;
        // Pressing doubles the strength of the fill, and focus raises the border from 25 to 80 %.
        // As the style's own button drawing is replaced, these are the signs of both states.
        fill.setAlphaF(isDown() ? 0.2 : 0.10);
        QColor border = c;
        border.setAlphaF(hasFocus() ? 0.8 : 0.25);
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        // Moved in by half a pixel so that the border, one pixel wide, lies on whole pixels and
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.setPen(c);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    ColorRole m_color;
};

// The order number: as wide as it is, cut with an ellipsis where the column is narrower.
class ShopNumberLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A plain label would insist on the full width of its text. A minimum width of 0 lets the
    // layout shrink it, while the unchanged sizeHint() still asks for the natural width, which
    // keeps the urgent tag right behind a short number.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

QLabel* shopCellLabel(const QString& text, const char* fg, QWidget* parent)
{
    auto* label = new ElidedLabel(text, 1, parent);
    label->setFont(appFont(12));
    label->setProperty("fg", QString::fromLatin1(fg));
    return label;
}

// Puts the six cells of a row side by side in the table's current layout.
void placeShopCells(QHBoxLayout* row, const QList<QWidget*>& cells, bool compact)
{
    // Header and rows are separate layouts, so their columns line up only because the same widths
    // or shares are applied here to both. The list may hold at most six cells: the index goes
    // straight into the width arrays.
    for (int i = 0; i < cells.size(); ++i) {
        QWidget* cell = cells[i];
        if (compact) {
            cell->setFixedWidth(kFixedWidths[i]);
            row->addWidget(cell, 0, Qt::AlignVCenter);
        } else {
            cell->setMinimumWidth(0);
            QSizePolicy sp = cell->sizePolicy();
            // Ignoring the size hints leaves the shares alone to decide the widths. Otherwise a
            // long text in one row would push its columns out of line with the header and the
            // other rows.
            sp.setHorizontalPolicy(QSizePolicy::Ignored);
            cell->setSizePolicy(sp);
            row->addWidget(cell, kWideShares[i], Qt::AlignVCenter);
        }
    }
}

QWidget* shopTableHeader(bool compact)
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("shopTableHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(0);
    QList<QWidget*> cells;
    for (const QString& title : shopTableHeaders()) {
        auto* label = new QLabel(title, header);
        label->setFont(appFont(12, QFont::DemiBold));
        label->setProperty("fg", QStringLiteral("text2"));
        cells << label;
    }
    placeShopCells(row, cells, compact);
    return header;
}

// Outlives the dashboard: a refresh may replace it while the dialog or the call waits, so
// everything is told through the home page.
QCoro::Task<void> acceptShopOrder(QPointer<QWidget> home, Store* store, qint64 id)
{
    ConfirmOptions options;
    options.confirmText = QStringLiteral("接单");
    options.cancelText = QStringLiteral("取消");
    const std::optional<bool> ok = co_await confirmDialog(home.data(), QStringLiteral("确认接单"),
                                                          QStringLiteral("确认接单吗？"), options);
    // Stops without a message when the dialog gave no answer, when the answer was no, or when the
    // home page went away meanwhile. No order is accepted in these cases.
    if (!ok || !*ok || !home)
        co_return;
    QString failure;
    // Kept apart from the text, so that a failure counts as one even if its message is empty.
    bool failed = false;
    try {
        co_await store->read(repairActionsProvider).acceptRepairOrder(id);
    } catch (const std::exception& e) {
        // The error is just noted here and shown further down, after the home page has been tested
        // once for both outcomes.
        failed = true;
        failure = errorText(e);
    }
    if (!home)
        co_return;
    // The realtime order event reloads the lists; nothing is invalidated here.
    if (failed)
        showColoredSnackBar(home, failure, ColorRole::Danger);
    else
        showColoredSnackBar(home, QStringLiteral("接单成功"), ColorRole::Success);
}

} // namespace

// Label and status code of the chips. A chip's position in this list is its index in the ChipRow,
// so the constructor and render() translate between index and code by means of it.
const QList<std::pair<QString, QString>>& ShopDashboard::filterChips()
{
    static const QList<std::pair<QString, QString>> chips{
        {QStringLiteral("全部"), kAll},
        {QStringLiteral("待接单"), QStringLiteral("pending_accept")},
        {QStringLiteral("待报价"), QStringLiteral("pending_quote")},
        {QStringLiteral("待审批"), QStringLiteral("pending_approval")},
        {QStringLiteral("维修中"), QStringLiteral("repairing")},
        {QStringLiteral("已驳回"), QStringLiteral("rejected")},
        {QStringLiteral("待验收"), QStringLiteral("completed")},
        {QStringLiteral("已完成"), QStringLiteral("accepted")},
    };
    return chips;
}

// Puts the waiting orders in front of the shop's own where the filter lets them through, that is
// for "all" and for the pending-accept status; for any other filter the shop list comes back
// unchanged. An order found in both lists appears once, in the shop's copy: shop 7, 8 and pending
// 8, 9 give 9, 7, 8. The order within each list is kept.
QList<RepairOrder> ShopDashboard::mergeIfNeeded(const QList<RepairOrder>& shop, const QList<RepairOrder>& pending,
                                                const QString& filter)
{
    if (filter != kAll && filter != QLatin1String(RepairStatus::PendingAccept))
        return shop;
    QSet<qint64> ids;
    for (const RepairOrder& o : shop)
        ids.insert(o.id);
    QList<RepairOrder> merged;
    for (const RepairOrder& o : pending)
        if (!ids.contains(o.id))
            merged << o;
    merged << shop;
    return merged;
}

// Maps a status code to the colour of its pill. A code that is not listed gets the secondary text
// colour, so an unfamiliar status still shows as a neutral pill.
PaletteColor ShopDashboard::statusPillColor(const QString& code)
{
    static const QHash<QString, ColorRole> colors{
        {QStringLiteral("pending_accept"), ColorRole::Warning}, {QStringLiteral("pending_quote"), ColorRole::Warning},
        {QStringLiteral("pending_approval"), ColorRole::Warning}, {QStringLiteral("approved"), ColorRole::Info},
        {QStringLiteral("repairing"), ColorRole::Info},         {QStringLiteral("completed"), ColorRole::Success},
        {QStringLiteral("accepted"), ColorRole::Success},       {QStringLiteral("rejected"), ColorRole::Danger},
        {QStringLiteral("cancelled"), ColorRole::Danger},
    };
    return colors.value(code, ColorRole::Text2);
}

ShopDashboard::ShopDashboard(const PageContext& ctx, QWidget* parent) : HomeDashboard(ctx, parent)
{
    QVBoxLayout* column = addScrollColumn(QStringLiteral("shopDashboardScroll"));
    QWidget* content = column->parentWidget();
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    // Statistics band.
    auto* band = new Card(content);
    band->setObjectName(QStringLiteral("shopStatsBand"));
    auto* bandRow = new QHBoxLayout;
    bandRow->setSpacing(4);
    band->body()->addLayout(bandRow);
    struct StatDef {
        const char16_t* label;
        const char* icon;
        ColorRole color;
    };
    const StatDef stats[] = {
        {u"全部工单", "assignment", ColorRole::Text},
        {u"待接单", "notifications", ColorRole::Danger},
        {u"待报价", "attach_money", ColorRole::Warning},
        {u"维修中", "build", ColorRole::Gold},
    };
    for (const StatDef& s : stats) {
        auto* cell = new ShopStatCell(QString::fromUtf16(s.label), QString::fromLatin1(s.icon), s.color, band);
        bandRow->addWidget(cell, 1);
        // Keeps the number labels in the order of the definitions above; renderStats() fills them
        // by position.
        m_statValues << cell->value();
    }
    column->addWidget(band);

    // Progress section.
    auto* progress = new Card(content);
    progress->setObjectName(QStringLiteral("shopProgressCard"));
    progress->setTitle(QStringLiteral("维修进度"));
    m_progressBody = progress->body();
    column->addWidget(progress);

    // Order card: chips, then the table.
    auto* orders = new Card(content);
    orders->setObjectName(QStringLiteral("shopOrdersCard"));
    orders->setTitle(QStringLiteral("工单列表"));
    QStringList labels;
    for (const auto& chip : filterChips())
        labels << chip.first;
    ChipOptions chipOptions;
    chipOptions.style = ChipStyle::Filled;
    m_chips = new ChipRow(labels, orders, chipOptions);
    m_chips->setObjectName(QStringLiteral("shopFilterChips"));
    // The range test keeps an index of -1, meaning no chip, from reaching the list.
    connect(m_chips, &ChipRow::currentChanged, this, [this](int index) {
        if (index >= 0 && index < filterChips().size())
            setFilter(filterChips()[index].second);
    });
    orders->body()->addWidget(m_chips);
    orders->body()->addSpacing(8);
    m_tableBody = new QVBoxLayout;
    m_tableBody->setContentsMargins(0, 0, 0, 0);
    orders->body()->addLayout(m_tableBody);
    column->addWidget(orders);
    column->addStretch(1);

    // The watches start once the widgets exist, because render() uses the chips, both bodies and
    // the number labels. Without a store nothing is watched, and the last call still draws the
    // empty dashboard.
    if (m_ctx.store) {
        m_ctx.store->watch(pendingAcceptProvider, this, [this] { render(); });
        watchShopOrders();
    }
    render();
}

// An unchanged filter ends here, which also stops a loop should setting the chip in render()
// report a change. The order of the rest matters: render() stores what it reads for m_watchedKey
// under m_filter, so the watch must have moved to the new key first, or the old filter's orders
// would be kept under the new one.
void ShopDashboard::setFilter(const QString& filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    if (m_ctx.store)
        watchShopOrders();
    render();
}

// Keeps one shop query watched at a time. The old key is needed to end the old watch, so it is
// replaced only afterwards; the new key is in place before the new watch begins, so a render()
// started by it reads the right query.
void ShopDashboard::watchShopOrders()
{
    const StatusFilter key = m_filter == kAll ? StatusFilter() : StatusFilter(m_filter);
    if (m_watching && m_watchedKey == key)
        return;
    if (m_watching)
        m_ctx.store->unwatch(shopOrdersProvider(m_watchedKey), this);
    m_watchedKey = key;
    m_watching = true;
    m_ctx.store->watch(shopOrdersProvider(key), this, [this] { render(); });
}

QList<HomeRefreshTarget> ShopDashboard::ownRefreshTargets() const
{
    return {{"shopOrdersProvider", &invalidateAll<shopOrdersProvider>},
            {"pendingAcceptProvider", &invalidateAll<pendingAcceptProvider>}};
}

bool ShopDashboard::windowIsNarrow() const
{
    // Asks the top-level window, so that the choice follows the window size and not the room the
    // dashboard happens to get.
    return window()->width() < kNarrowBelow;
}

// Rebuilds just when the width crosses the limit. Within one layout the stretch factors or the
// scroll area take up the change, and a rebuild at each resize step would be wasted.
void ShopDashboard::resizeEvent(QResizeEvent* e)
{
    HomeDashboard::resizeEvent(e);
    if (windowIsNarrow() != m_compact)
        render();
}

// Draws the dashboard from the present query states and may be called at any time after the
// widgets are built. It takes over new values, refreshes figures and progress, sets the chip, and
// then puts one of four things in the table's place: busy sign, failure text, empty text or table.
void ShopDashboard::render()
{
    const QueryState<QList<RepairOrder>>* shopState = nullptr;
    const QueryState<QList<RepairOrder>>* pendingState = nullptr;
    if (m_ctx.store) {
        shopState = &m_ctx.store->read(shopOrdersProvider(m_watchedKey));
        pendingState = &m_ctx.store->read(pendingAcceptProvider);
        // Only a state that has a value replaces the kept list. While a query has none, as after a
        // failed first load, the last list seen stays in use; shop lists are kept per filter, so
        // going back to an earlier filter can show its old rows at once.
        if (const QList<RepairOrder>* v = shopState->valueOrNull())
            m_keptShop.insert(m_filter, *v);
        if (const QList<RepairOrder>* v = pendingState->valueOrNull())
            m_keptPending = *v;
    }
    // A filter that has not delivered yet gives an empty list here.
    const QList<RepairOrder> shop = m_keptShop.value(m_filter);
    const QList<RepairOrder> pending = m_keptPending.value_or(QList<RepairOrder>());
    const QList<RepairOrder> merged = mergeIfNeeded(shop, pending, m_filter);

    renderStats(shop, pending, merged);
    renderProgress(shop);

    // The progress section can set a status that has no chip, such as the one for approved orders.
    // The index then stays -1.
    int chip = -1;
    for (int i = 0; i < filterChips().size(); ++i)
        if (filterChips()[i].second == m_filter)
            chip = i;
    m_chips->setCurrentIndex(chip);

    // deleteLater() acts when control is back in the event loop, so the old content is hidden
    // first; otherwise it would stand beside the new one until then.
    if (m_tableContent) {
        m_tableContent->hide();
        m_tableContent->deleteLater();
    }
    // Set before the table is built, as renderTable() and buildRow() lay out their cells by it,
    // and resizeEvent() compares against it later.
    m_compact = windowIsNarrow();
    QWidget* table = nullptr;
    // Busy and failed need both queries in that state. If just one is loading or has failed, the
    // table shows what the two kept lists hold. Loading is tested first, so a new attempt after a
    // double failure shows the busy sign.
    const bool bothLoading = shopState && pendingState && shopState->isFetching() && pendingState->isFetching();
    const bool bothFailed = shopState && pendingState && shopState->hasError() && pendingState->hasError();
    if (bothLoading) {
        table = new QWidget;
        table->setObjectName(QStringLiteral("shopTableBusy"));
        auto* row = new QHBoxLayout(table);
        row->setContentsMargins(0, 12, 0, 12);
        row->addWidget(new BusyIndicator(20, table), 0, Qt::AlignCenter);
    } else if (bothFailed || merged.isEmpty()) {
        auto* label = new QLabel(bothFailed ? QStringLiteral("加载失败") : QStringLiteral("暂无工单"));
        label->setObjectName(bothFailed ? QStringLiteral("shopTableFailed") : QStringLiteral("shopTableEmpty"));
        label->setFont(appFont(13));
        label->setProperty("fg", bothFailed ? QStringLiteral("danger") : QStringLiteral("text2"));
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(0, 12, 0, 12);
        table = label;
    } else {
        // Sets m_tableContent and shows the table by itself, so this branch leaves before the
        // common ending below.
        renderTable(merged);
        orderTabByLayout(this);
        return;
    }
    m_tableContent = table;
    m_tableBody->addWidget(table);
    table->show();
    // New widgets join the end of the focus chain, so the tab order is set again after a rebuild.
    orderTabByLayout(this);
}

void ShopDashboard::renderStats(const QList<RepairOrder>& shop, const QList<RepairOrder>& pending,
                                const QList<RepairOrder>& merged)
{
    // The order must match the cells made in the constructor, and there must be at least as many
    // values as cells, because the loop runs over the cells. The waiting orders are counted from
    // their own list; approved and repairing orders share the last figure.
    const int values[] = {
        int(merged.size()),
        int(pending.size()),
        countShopStatus(shop, {RepairStatus::PendingQuote}),
        countShopStatus(shop, {RepairStatus::Approved, RepairStatus::Repairing}),
    };
    for (int i = 0; i < m_statValues.size(); ++i) {
        m_statValues[i]->setText(QString::number(values[i]));
        // The label's parent is the statistics cell, which carries the accessible name; the number
        // is added there as its description.
        m_statValues[i]->parentWidget()->setAccessibleDescription(QString::number(values[i]));
    }
}

// Replaces the whole progress section with one counted from the shop list. With no order in the
// three steps it shows a single line of text; otherwise a bar with a segment for each step that
// has orders, and below it a column for each step, those with none included.
void ShopDashboard::renderProgress(const QList<RepairOrder>& shop)
{
    // This can run from the click of a segment or column inside the old content, by way of
    // setFilter(). Deleting that content at once would destroy the button while its signal is
    // still being handled, so it is hidden now and deleted later.
    if (m_progressContent) {
        m_progressContent->hide();
        m_progressContent->deleteLater();
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("shopProgressContent"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    m_progressContent = content;
    // Shown once complete: widgets added to a shown one would appear only a turn later.
    auto place = [this, content] {
        m_progressBody->addWidget(content);
        content->show();
    };

    struct Step {
        int count;
        const char16_t* label;
        const char* icon;
        const char* status;
        ColorRole color;
        PaletteColor ink;
    };
    const Step steps[] = {
        {countShopStatus(shop, {RepairStatus::Approved}), u"待维修", "schedule", RepairStatus::Approved, ColorRole::Info,
         PaletteColor(Qt::white)},
        {countShopStatus(shop, {RepairStatus::Repairing}), u"维修中", "build", RepairStatus::Repairing, ColorRole::Gold,
         PaletteColor(Qt::black)},
        {countShopStatus(shop, {RepairStatus::Completed}), u"待验收", "check_circle", RepairStatus::Completed,
         ColorRole::Success, PaletteColor(Qt::white)},
    };
    if (steps[0].count + steps[1].count + steps[2].count == 0) {
        auto* none = new QLabel(QStringLiteral("暂无进行中的维修"), content);
        none->setObjectName(QStringLiteral("shopProgressNone"));
        none->setFont(appFont(13));
        none->setProperty("fg", QStringLiteral("text2"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 8, 0, 8);
        col->addWidget(none);
        place();
        return;
    }

    auto* bar = new QWidget(content);
    bar->setObjectName(QStringLiteral("shopProgressBar"));
    bar->setFixedHeight(24);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(0);
    // Finds the outermost steps that have orders, as these get the round ends. Counts of 0, 3 and
    // 1 give first = 1 and last = 2; with a single filled step both are the same and the segment
    // is round at both sides.
    int first = -1;
    int last = -1;
    for (int i = 0; i < 3; ++i)
        if (steps[i].count > 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    for (int i = 0; i < 3; ++i) {
        const Step& s = steps[i];
        if (s.count <= 0)
            continue;
        const QString status = QString::fromLatin1(s.status);
        auto* segment = new ShopProgressSegment(QStringLiteral("%1 %2").arg(s.count).arg(QString::fromUtf16(s.label)),
                                                s.color, s.ink, i == first, i == last, bar);
        connect(segment, &QAbstractButton::clicked, this, [this, status] { setFilter(status); });
        // The count is the stretch factor: with 2, 1 and 1 orders the segments take a half, a
        // quarter and a quarter of the bar. Steps without orders were skipped above, as a factor
        // of 0 would not give them a proper share.
        barRow->addWidget(segment, s.count);
    }
    col->addWidget(bar);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(8);
    col->addLayout(columns); // before its widgets, which it would otherwise leave hidden
    for (const Step& s : steps) {
        const QString status = QString::fromLatin1(s.status);
        auto* column = new ShopProgressColumn(QString::fromUtf16(s.label), QString::fromLatin1(s.icon), s.count, s.color,
                                              content);
        connect(column, &QAbstractButton::clicked, this, [this, status] { setFilter(status); });
        columns->addWidget(column, 1);
    }
    place();
}

// Builds the header and at most five rows in the layout chosen by m_compact, which must be up to
// date. In the compact layout they go into a scroll area that moves sideways; in the wide one they
// fill the card. From eleven orders on, a button to the full list follows.
void ShopDashboard::renderTable(const QList<RepairOrder>& merged)
{
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("shopOrderTable"));
    auto* col = new QVBoxLayout(table);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* rows = new QWidget(table);
    auto* rowsCol = new QVBoxLayout(rows);
    rowsCol->setContentsMargins(0, 0, 0, 0);
    rowsCol->setSpacing(0);
    rowsCol->addWidget(shopTableHeader(m_compact));
    for (int i = 0; i < merged.size() && i < kRowsShown; ++i)
        rowsCol->addWidget(buildRow(merged[i]));

    if (m_compact) {
        // Header and rows scroll sideways together.
        int total = 0;
        for (int w : kFixedWidths)
            total += w;
        rows->setFixedWidth(total);
        auto* scroll = new QScrollArea(table);
        scroll->setObjectName(QStringLiteral("shopTableScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        // The rows keep their 514 pixels instead of being fitted to the viewport, which is what
        // makes them scroll.
        scroll->setWidgetResizable(false);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->viewport()->setAutoFillBackground(false);
        rows->adjustSize();
        // The action buttons can wrap onto further lines, so the height may depend on the width;
        // it is then asked for at exactly the width the rows will have.
        const int height = rowsCol->hasHeightForWidth() ? rowsCol->heightForWidth(total) : rows->sizeHint().height();
        rows->resize(total, height);
        scroll->setWidget(rows);
        // Has to come after setWidget(), which turns the background filling on.
        rows->setAutoFillBackground(false); // the card shows through
        // Leaves room for the horizontal bar below the rows. With the vertical bar switched off,
        // rows hidden behind it could not be reached by one.
        scroll->setFixedHeight(height + scroll->horizontalScrollBar()->sizeHint().height());
        col->addWidget(scroll);
    } else {
        col->addWidget(rows);
    }

    if (merged.size() >= kViewAllFrom) {
        auto* viewAll = new QPushButton(QStringLiteral("查看全部工单 →"), table);
        viewAll->setObjectName(QStringLiteral("shopViewAll"));
        viewAll->setProperty("variant", "text");
        viewAll->setAccessibleName(QStringLiteral("查看全部工单"));
        viewAll->setCursor(Qt::PointingHandCursor);
        connect(viewAll, &QPushButton::clicked, this, [this] { push(QStringLiteral("/repair/shop-orders")); });
        col->addWidget(viewAll, 0, Qt::AlignHCenter);
    }
    m_tableContent = table;
    m_tableBody->addWidget(table);
    table->show();
}

// Builds one row from left to right in the order of the headers. The order is not kept: the cells
// copy the texts they need. The row is returned without a parent, and the layout it is added to
// takes it over.
QWidget* ShopDashboard::buildRow(const RepairOrder& order)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("shopOrderRow"));
    row->setProperty("orderId", order.id);
    row->setAccessibleName(QStringLiteral("工单 ") + order.orderNo);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(0);

    auto* number = new QWidget(row);
    auto* numberRow = new QHBoxLayout(number);
    numberRow->setContentsMargins(0, 0, 4, 0);
    numberRow->setSpacing(3);
    auto* numberText = new ShopNumberLabel(order.orderNo, number);
    numberText->setFont(appFont(12));
    numberText->setProperty("fg", QStringLiteral("text"));
    numberRow->addWidget(numberText);
    if (order.isUrgent) {
        auto* urgent = new Pill(QStringLiteral("急"), ColorRole::Danger, Pill::Kind::Solid, number);
        urgent->setObjectName(QStringLiteral("shopUrgentTag"));
        urgent->setFontPixelSize(10);
        urgent->setRadius(3);
        numberRow->addWidget(urgent);
    }
    numberRow->addStretch(1);
    // A missing plate leaves the cell blank, while a missing driver is shown as a dash.
    auto* plate = shopCellLabel(order.plateNumber.value_or(QString()), "text", row);
    auto* driver = shopCellLabel(order.driverName.value_or(QStringLiteral("-")), "text", row);
    driver->setObjectName(QStringLiteral("shopDriverCell"));
    auto* fault = shopCellLabel(order.faultDescription, "text2", row);
    fault->setObjectName(QStringLiteral("shopFaultCell"));

    auto* statusCell = new QWidget(row);
    auto* statusRow = new QHBoxLayout(statusCell);
    statusRow->setContentsMargins(0, 0, 4, 0);
    auto* pill = new Pill(repairStatusLabel(order.status), statusPillColor(order.status), Pill::Kind::Tinted, statusCell);
    pill->setObjectName(QStringLiteral("shopStatusPill"));
    pill->setFontPixelSize(11);
    statusRow->addWidget(pill, 0, Qt::AlignLeft | Qt::AlignVCenter);
    statusRow->addStretch(1);

    // The sequence must follow shopTableHeaders(), since widths and shares go by position.
    placeShopCells(line, {number, plate, driver, fault, statusCell, buildActions(order)}, m_compact);
    return row;
}

// Offers the detail button for any order and then the buttons of the first stage that matches, so
// the stages exclude one another. The buttons sit in a flow layout, which can wrap them in the
// narrow column.
QWidget* ShopDashboard::buildActions(const RepairOrder& order)
{
    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("shopRowActions"));
    auto* flow = new FlowLayout(cell, 4, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    const QString id = QString::number(order.id);
    const QString description = QStringLiteral("工单 ") + order.orderNo;
    // Captures by reference, which holds because it is called only while this method runs. The
    // click handlers outlive it and therefore take copies of the id, not the order.
    auto add = [&](const QString& label, ColorRole color, std::function<void()> onClick) {
        auto* button = new ShopRowButton(label, color, cell);
        // Buttons in different rows share the same label; the order number in the description
        // tells them apart.
        button->setAccessibleDescription(description);
        connect(button, &QPushButton::clicked, this, std::move(onClick));
        flow->addWidget(button);
    };
    add(QStringLiteral("详情"), ColorRole::Gold, [this, id] { push(QStringLiteral("/repair/detail/") + id); });
    if (order.isPendingAccept()) {
        const qint64 orderId = order.id;
        add(QStringLiteral("接单"), ColorRole::Success, [this, orderId] { acceptOrder(orderId); });
    } else if (order.isPendingQuote()) {
        add(QStringLiteral("报价"), ColorRole::Success, [this, id] { push(QStringLiteral("/repair/submit-quote/") + id); });
    } else if (order.isRejected()) {
        add(QStringLiteral("重新报价"), ColorRole::Warning,
            [this, id] { push(QStringLiteral("/repair/submit-quote/") + id + QStringLiteral("?reQuote=1")); });
    } else if (order.canUpdateProgress()) {
        add(QStringLiteral("进度"), ColorRole::Gold, [this, id] { push(QStringLiteral("/repair/update-progress/") + id); });
        add(QStringLiteral("完工"), ColorRole::Success,
            [this, id] { push(QStringLiteral("/repair/update-progress/") + id + QStringLiteral("?complete=1")); });
    }
    // A completed order offers only its detail: no notice reaches the driver from here.
    return cell;
}

// Looks upwards for the nearest HomePage and hands it to the coroutine as both its owner and the
// place for its messages, because a refresh may replace this dashboard while the dialog is open.
// Outside a home page the dashboard itself stands in, and the coroutine then ends early if the
// dashboard goes. Without a store the click does nothing.
void ShopDashboard::acceptOrder(qint64 id)
{
    if (!m_ctx.store)
        return;
    QWidget* home = nullptr;
    for (QWidget* w = parentWidget(); w && !home; w = w->parentWidget())
        if (qobject_cast<HomePage*>(w))
            home = w;
    if (!home)
        home = this;
    spawn(home, acceptShopOrder(QPointer<QWidget>(home), m_ctx.store, id));
}

#include "moc_shop_dashboard.cpp"

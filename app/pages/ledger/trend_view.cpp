/*
 * Shows the trend of all vehicles as a list, or of one vehicle as a detail page with line chart,
 * bar charts and table. A new year or vehicle goes through watchCurrent, which moves the store
 * subscription to the new key and then calls render. The store's callback ends in render too,
 * which reads the current result and picks the loading, error, empty, list or detail state.
 * m_shown holds the record the detail was last built from, so an equal record does not rebuild it.
 * Texts, colours and series come from trendrules.
 */
#include "pages/ledger/trend_view.h"

#include "pages/ledger/trend_overview.h"
#include "pages/ledger/trend_rules.h"
#include "state/store.h"
#include "widgets/charts/simple_bar_chart.h"
#include "widgets/charts/trend_chart.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/refresh_control.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace {

// The values double as indices into m_pages, so the constructor must insert the pages in this
// order: insertWidget appends when the index is beyond the current count.
enum TrendViewPage { TrendOverviewPage, TrendDetailPage, TrendEmptyPage };

// Size and weight are set on the font itself, while the colour is only named in the "fg" property.
// role needs to live just for the call, because the property stores a QString made from it.
QLabel* trendLabel(const QString& text, const char* role, int px, QFont::Weight weight = QFont::Normal,
                   QWidget* parent = nullptr)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    l->setFont(f);
    l->setProperty("fg", role);
    return l;
}

// takeAt hands each layout item to the caller, so both the widget and its item are deleted here.
// Deletion is immediate, not deferred, so this must not run from a handler of a widget inside the
// holder. The holder must already have a layout.
void clearTrendHolder(QWidget* holder)
{
    QLayout* layout = holder->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        delete item;
    }
}

// A box on danger at 8 % with a danger border at 20 %: warning icon and the run's text.
class TrendAlertBox : public QWidget {
public:
    TrendAlertBox(const QString& text, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("trendDetailAlert"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(6);
        // Aligned to the top so that the icon stays beside the first line when the text wraps.
        row->addWidget(new IconView(QStringLiteral("warning"), 18, ColorRole::Danger, this), 0, Qt::AlignTop);
        QLabel* label = trendLabel(text, "danger", 13, QFont::Normal, this);
        label->setWordWrap(true);
        row->addWidget(label, 1);
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = AppColors::danger();
        fill.setAlphaF(0.08);
        QColor edge = AppColors::danger();
        edge.setAlphaF(0.2);
        p.setPen(QPen(edge, 1));
        p.setBrush(fill);
        // The half-pixel inset centres the 1-pixel border on whole pixels and keeps it inside the
        // widget; on the bare rect, half of the line would fall outside.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// The month-over-month table: fixed columns, a rule under the headers and between rows.
class TrendMomTable : public QWidget {
public:
    TrendMomTable(const VehicleTrend& trend, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("trendMomTable"));
        // One width per column of tableHeaders and tableRows, indexed without a check, so a new
        // column needs an entry here. The table is 402 wide: 378 of columns plus six gaps of 4.
        static constexpr int kColumns[] = {36, 60, 54, 60, 54, 60, 54};
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(4);
        // With no gap between rows, paintEvent can work out the rules from the fixed heights of 28
        // and 26 alone. Changing a height or this spacing means changing it there too.
        grid->setVerticalSpacing(0);
        const QStringList headers = trendrules::tableHeaders();
        for (int c = 0; c < headers.size(); ++c) {
            QLabel* h = trendLabel(headers[c], "text2", 12, QFont::DemiBold, this);
            h->setFixedSize(kColumns[c], 28);
            grid->addWidget(h, 0, c);
        }
        const QList<QList<trendrules::TableCell>> rows = trendrules::tableRows(trend);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                const trendrules::TableCell& cell = rows[r][c];
                const QString role = AppPalette::roleName(cell.color);
                QLabel* l = trendLabel(cell.text, role.toUtf8().constData(), 11, QFont::Normal, this);
                l->setFixedSize(kColumns[c], 26);
                grid->addWidget(l, r + 1, c);
            }
        m_rows = int(rows.size());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor strong = AppColors::border();
        strong.setAlphaF(0.3);
        QColor faint = AppColors::border();
        faint.setAlphaF(0.1);
        // Starts at the foot of the header row. Three data rows give rules at 28, 54 and 80; the
        // loop begins at 1, so the last row has none below it.
        int y = 28;
        p.setPen(QPen(strong, 1));
        p.drawLine(0, y, width(), y);
        p.setPen(QPen(faint, 1));
        for (int r = 1; r < m_rows; ++r) {
            y += 26;
            p.drawLine(0, y, width(), y);
        }
    }

private:
    // Data rows without the header, kept so that paintEvent knows how many rules to draw.
    int m_rows = 0;
};

} // namespace

// yearChip belongs to the page and may be null. The top bar's layout makes it a child of this
// view, so it is destroyed with the view unless takeYearChip is called first.
TrendView::TrendView(Store& store, const QString& year, QWidget* yearChip, QWidget* parent)
    : QWidget(parent), m_store(store), m_year(year), m_yearChip(yearChip)
{
    setObjectName(QStringLiteral("trendView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top bar: the page's year chip, then where the user is.
    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("trendTopBar"));
    m_topBar->setProperty("bg", "surface");
    m_topBar->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(12, 6, 8, 6);
    bar->setSpacing(10);
    if (m_yearChip)
        bar->addWidget(m_yearChip);
    m_allLabel = trendLabel(QStringLiteral("全部车辆"), "text2", 14, QFont::Normal, m_topBar);
    m_allLabel->setObjectName(QStringLiteral("trendAllVehicles"));
    bar->addWidget(m_allLabel);
    m_back = new QPushButton(QStringLiteral("全部车辆"), m_topBar);
    m_back->setObjectName(QStringLiteral("trendBackButton"));
    m_back->setProperty("variant", "text");
    m_back->setProperty("fg", "gold");
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setAccessibleName(QStringLiteral("返回全部车辆"));
    connect(m_back, &QPushButton::clicked, this, [this] { chooseVehicle(std::nullopt); });
    bar->addWidget(m_back);
    bar->addStretch(1);
    m_refresh = new RefreshButton(this, [this] { refresh(); });
    m_refresh->setObjectName(QStringLiteral("trendRefresh"));
    bar->addWidget(m_refresh);
    column->addWidget(m_topBar);

    // Body: overview list, detail, or the empty view.
    m_pages = new QStackedWidget;
    m_overview = new TrendOverviewList(m_pages);
    connect(m_overview, &TrendOverviewList::vehicleChosen, this, [this](qint64 id) { chooseVehicle(id); });
    m_pages->insertWidget(TrendOverviewPage, m_overview);

    m_detailScroll = new QScrollArea(m_pages);
    m_detailScroll->setObjectName(QStringLiteral("trendDetail"));
    m_detailScroll->setFrameShape(QFrame::NoFrame);
    m_detailScroll->setWidgetResizable(true);
    // The content follows the width of the view, so it needs no sideways scrolling; the bar charts
    // and the table, which may be wider, get scroll areas of their own.
    m_detailScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* detail = new QWidget;
    detail->setObjectName(QStringLiteral("trendDetailContent"));
    auto* detailColumn = new QVBoxLayout(detail);
    detailColumn->setContentsMargins(12, 12, 12, 16);
    detailColumn->setSpacing(12);
    m_detailSections = new QWidget(detail);
    m_chart = new TrendChart(QStringLiteral("月度趋势"), 240, detail);
    m_dimensions = new ChipRow({QStringLiteral("费用"), QStringLiteral("油耗"), QStringLiteral("工时")}, detail);
    m_dimensions->setObjectName(QStringLiteral("trendDimensions"));
    connect(m_dimensions, &ChipRow::currentChanged, this, [this](int index) { setDimension(index); });
    // Header card above the chart; the bar charts and the table below the chips.
    auto* headerHolder = new QWidget(detail);
    // renderDetail finds this holder by its object name and uses the result without a check, so
    // the name must stay the same in both places.
    headerHolder->setObjectName(QStringLiteral("trendDetailHeader"));
    (new QVBoxLayout(headerHolder))->setContentsMargins(0, 0, 0, 0);
    auto* lowerHolder = m_detailSections;
    lowerHolder->setObjectName(QStringLiteral("trendDetailLower"));
    auto* lowerColumn = new QVBoxLayout(lowerHolder);
    lowerColumn->setContentsMargins(0, 0, 0, 0);
    lowerColumn->setSpacing(12);
    // The order on screen is set here. The chart and the chips are built once and only get new
    // data, while the two holders are emptied and refilled by renderDetail.
    detailColumn->addWidget(headerHolder);
    detailColumn->addWidget(m_chart);
    detailColumn->addWidget(m_dimensions);
    detailColumn->addWidget(lowerHolder);
    detailColumn->addStretch(1);
    detail->setProperty("transparentViewport", true);
    m_detailScroll->setWidget(detail);
    m_pages->insertWidget(TrendDetailPage, m_detailScroll);

    m_empty = new EmptyState(QString(), QStringLiteral("inbox"), m_pages);
    m_empty->setObjectName(QStringLiteral("trendEmpty"));
    m_empty->setHint(QStringLiteral("请先生成月度清单"));
    m_pages->insertWidget(TrendEmptyPage, m_empty);

    m_async = new AsyncView(m_pages, this);
    m_async->setObjectName(QStringLiteral("trendBody"));
    column->addWidget(m_async, 1);

    paintBackIcon();
    // Must come last: it calls updateTopBar and render, which use the top bar, the pages and
    // m_async created above.
    watchCurrent();
}

TrendView::~TrendView() = default;

// Gives the chip back without a parent, so the caller owns it and has to place it again; setParent
// also hides it. A second call returns null.
QWidget* TrendView::takeYearChip()
{
    QWidget* chip = m_yearChip;
    if (chip) {
        m_topBar->layout()->removeWidget(chip);
        chip->setParent(nullptr);
    }
    m_yearChip = nullptr;
    return chip;
}

// The chosen vehicle stays, so a change of year on the detail page shows the same vehicle in the
// new year.
void TrendView::setYear(const QString& year)
{
    if (year == m_year)
        return;
    m_year = year;
    m_shown.reset(); // the detail's subtitle names the year
    watchCurrent();
}

// An empty id means all vehicles. m_shown is left alone, so going back to the list and into the
// same vehicle reuses the detail already built if its record is equal.
void TrendView::chooseVehicle(std::optional<qint64> vehicleId)
{
    if (vehicleId == m_vehicle)
        return;
    m_vehicle = vehicleId;
    watchCurrent();
}

// Accepts the three chip positions, 0 to 2, and ignores the rest. Before a record has been shown
// the choice is only stored, and renderDetail applies it later.
void TrendView::setDimension(int dimension)
{
    if (dimension < 0 || dimension > 2)
        return;
    m_dimension = dimension;
    // A tap arrives here through currentChanged with the chip already current, so the chips are
    // set only when the call came from elsewhere.
    if (m_dimensions->currentIndex() != dimension)
        m_dimensions->setCurrentIndex(dimension);
    if (m_shown)
        m_chart->setData(trendrules::monthLabels(*m_shown), trendrules::lineSeries(*m_shown, m_dimension));
}

// Draws nothing itself: the new result reaches the page through the watch callback, which calls
// render. In the error state it does nothing, in line with render hiding the button.
void TrendView::refresh()
{
    if (m_async->state() == AsyncView::State::Error)
        return;
    m_store.invalidate(vehicleTrendProvider(currentKey()));
}

void TrendView::watchCurrent()
{
    const TrendFilter key = currentKey();
    // Empty on the first call from the constructor. Afterwards the former key is released, so the
    // view holds one subscription at a time and is not redrawn for a year or vehicle the user has
    // left.
    if (m_watched && *m_watched != key)
        m_store.unwatch(vehicleTrendProvider(*m_watched), this);
    m_watched = key;
    m_store.watch(vehicleTrendProvider(key), this, [this] { render(); });
    updateTopBar();
    // Draws at once instead of waiting for a callback, so a result the store already holds, or the
    // loading state, appears right away.
    render();
}

// Exactly one of the two is visible: the plain label on the list, the back button on a vehicle.
void TrendView::updateTopBar()
{
    m_allLabel->setVisible(!m_vehicle);
    m_back->setVisible(m_vehicle.has_value());
}

void TrendView::render()
{
    const auto& q = m_store.read(vehicleTrendProvider(currentKey()));
    // value() is read only after loading and error are ruled out. Those two branches leave m_pages
    // as it is, and the data branch picks the page before showData.
    if (q.isLoading()) {
        m_async->showLoading();
    } else if (q.hasError()) {
        m_async->showError(q.errorMessage(), false);
    } else {
        const QList<VehicleTrend>& list = q.value();
        // Checked ahead of both data pages, so list.first() below has a record to return. The
        // detail takes that first record without comparing its id with m_vehicle.
        if (list.isEmpty()) {
            m_empty->setText(QStringLiteral("暂无 %1 年趋势数据").arg(m_year));
            m_pages->setCurrentIndex(TrendEmptyPage);
        } else if (!m_vehicle) {
            // A refresh that brings the same list, or the way back from a vehicle, keeps the
            // user's place in it.
            if (m_overview->trendModel()->trends() != list)
                m_overview->setTrends(list);
            m_pages->setCurrentIndex(TrendOverviewPage);
        } else {
            renderDetail(list.first());
            m_pages->setCurrentIndex(TrendDetailPage);
        }
        m_async->showData();
    }
    m_refresh->setVisible(m_async->state() != AsyncView::State::Error);
}

// Returns early for an equal record, so a refresh that brings no change keeps the widgets and
// their scroll positions. Otherwise header and lower part are rebuilt from scratch.
void TrendView::renderDetail(const VehicleTrend& trend)
{
    if (m_shown && *m_shown == trend)
        return;
    // Set before the chips and the chart are touched, because setDimension draws from m_shown and
    // would otherwise use the former vehicle.
    m_shown = trend;
    auto* header = m_detailScroll->widget()->findChild<QWidget*>(QStringLiteral("trendDetailHeader"));
    clearTrendHolder(header);
    auto* card = new Card(header);
    card->setAccessibleName(trend.vehicleDisplay());
    card->body()->setSpacing(4);
    card->body()->addWidget(trendLabel(trend.vehicleDisplay(), "text", 17, QFont::Bold, card));
    card->body()->addWidget(trendLabel(trendrules::detailSubtitle(trend, m_year), "text2", 12, QFont::Normal, card));
    if (trend.alerts.hasRisingAlert) {
        card->body()->addSpacing(6);
        card->body()->addWidget(
            new TrendAlertBox(trendrules::detailRunText(trend.alerts.maxRepairRisingConsecutive), card));
    }
    header->layout()->addWidget(card);

    // The dimension belongs to the view, not the vehicle, so fuel use chosen for one vehicle is
    // still selected for the next.
    m_dimensions->setCurrentIndex(m_dimension);
    m_chart->setData(trendrules::monthLabels(trend), trendrules::lineSeries(trend, m_dimension));

    clearTrendHolder(m_detailSections);
    auto* barsScroll = new QScrollArea(m_detailSections);
    barsScroll->setObjectName(QStringLiteral("trendBarCharts"));
    barsScroll->setFrameShape(QFrame::NoFrame);
    barsScroll->setFixedHeight(280);
    barsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    barsScroll->setWidgetResizable(false);
    auto* bars = new QWidget;
    auto* barRow = new QHBoxLayout(bars);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(8);
    for (const SimpleBarChartData& data : trendrules::barCharts(trend)) {
        Card::Style style;
        style.padding = 6; // twelve bars share what is left of 112
        auto* item = new Card(style, bars);
        // The card's shadow lies inside the widget, so its extents are added to keep the card
        // itself 112 wide: with 4 on either side the widget is 120.
        item->setFixedWidth(112 + item->decoration().shadowExtent().left() + item->decoration().shadowExtent().right());
        item->body()->addWidget(new SimpleBarChart(data, item));
        item->setAccessibleName(data.title);
        barRow->addWidget(item, 0, Qt::AlignTop);
    }
    // The scroll area does not resize its content, so the row must take its size here, after the
    // last card is added.
    bars->adjustSize();
    bars->setProperty("transparentViewport", true);
    barsScroll->setWidget(bars);
    m_detailSections->layout()->addWidget(barsScroll);

    auto* tableCard = new Card(m_detailSections);
    tableCard->setTitle(QStringLiteral("月度环比明细"));
    auto* tableScroll = new QScrollArea(tableCard);
    tableScroll->setFrameShape(QFrame::NoFrame);
    tableScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the table at its size hint. Stretched rows would no longer match the rules that
    // TrendMomTable paints at fixed heights.
    tableScroll->setWidgetResizable(false);
    auto* table = new TrendMomTable(trend, nullptr);
    table->adjustSize();
    table->setProperty("transparentViewport", true);
    tableScroll->setWidget(table);
    // There is no vertical scroll bar, so the area must be tall enough for all rows: 12 months
    // need 28 + 12 × 26 = 340, plus 14 makes 354.
    tableScroll->setFixedHeight(table->sizeHint().height() + 14);
    tableCard->body()->addWidget(tableScroll);
    m_detailSections->layout()->addWidget(tableCard);
}

// The gold is fixed into the icon when it is made, so changeEvent calls this again whenever the
// palette or style changes.
void TrendView::paintBackIcon()
{
    m_back->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), 16, AppColors::gold()));
}

void TrendView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintBackIcon();
    QWidget::changeEvent(event);
}

#include "moc_trend_view.cpp"

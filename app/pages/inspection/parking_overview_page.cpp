/*
 * Draws parking places as one block of vehicle rows per shift, from the list that
 * parkingOverviewProvider keeps in the store. The constructor builds an empty scaffold, subscribes
 * to the provider and renders once; later changes arrive through the watch, which calls render().
 * That picks the loading, error or data view and rebuilds the blocks only when the list differs
 * from the copy in m_shown. Refresh and retry leave the widgets alone: they go to the store, and
 * the outcome comes back through the watch. showGroups() fills the m_groups layout, while
 * applyWidth() turns it between a column and a row.
 */
#include "pages/inspection/parking_overview_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/spawn.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

// Buckets the items by shift, then moves the leading shifts to the front. Items of shifts A, 未分组,
// A, 重机一班 first give the groups A (two items), 未分组, 重机一班, and the result is 重机一班, 未分组, A. An empty
// list gives no groups.
QList<ParkingGroup> groupParkingByShift(const QList<ParkingOverviewItem>& items)
{
    QList<ParkingGroup> groups; // in order of first occurrence
    for (const ParkingOverviewItem& item : items) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const ParkingGroup& g) { return g.shift == item.shift; });
        if (it == groups.end())
            groups.append(ParkingGroup{item.shift, {item}});
        else
            it->items.append(item);
    }
    QList<ParkingGroup> ordered;
    for (const QString leading : {QStringLiteral("重机一班"), QStringLiteral("重机二班"), QStringLiteral("未分组")}) {
        // A shift has at most one group, so the first match ends the search. The break also
        // matters because takeAt() moves the later groups down one index.
        for (qsizetype i = 0; i < groups.size(); ++i) {
            if (groups[i].shift == leading) {
                ordered.append(groups.takeAt(i));
                break;
            }
        }
    }
    // takeAt() only removed entries, so what is left still stands in order of first occurrence.
    return ordered + groups;
}

namespace {

// The colour travels as a role name in the "fg" property, not as a fixed QColor.
ElidedLabel* parkingLines(const QString& text, int lines, int px, const char* role, QWidget* parent,
                          int weight = QFont::Normal)
{
    auto* l = new ElidedLabel(text, lines, parent);
    l->setFont(appFont(px, weight));
    l->setProperty("fg", role);
    return l;
}

// The short gold bar before a shift's name.
class ParkingGroupMark : public QWidget {
public:
    explicit ParkingGroupMark(QWidget* parent) : QWidget(parent) { setFixedSize(4, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::gold());
        // A radius of 2 is half the bar's width of 4, which rounds its ends into half circles.
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

// One vehicle: plate and type, where it stands (and who checked it in the evening), the day.
class ParkingVehicleRow : public QWidget {
public:
    ParkingVehicleRow(const ParkingOverviewItem& item, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("parkingRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);

        auto* plateColumn = new QWidget(this);
        // The same fixed width in every row lines up the places below one another.
        plateColumn->setFixedWidth(72);
        auto* plateLines = new QVBoxLayout(plateColumn);
        plateLines->setContentsMargins(0, 0, 0, 0);
        plateLines->setSpacing(2);
        // A plate wider than the column wraps rather than losing characters.
        auto* plate = parkingLines(item.plateNumber, 2, 14, "gold", plateColumn, QFont::Bold);
        plate->setObjectName(QStringLiteral("parkingPlate"));
        plateLines->addWidget(plate);
        auto* type = parkingLines(item.vehicleType, 1, 12, "text2", plateColumn);
        type->setObjectName(QStringLiteral("parkingType"));
        plateLines->addWidget(type);
        row->addWidget(plateColumn);

        auto* placeLines = new QVBoxLayout;
        placeLines->setSpacing(2);
        // With its twin below, this stretch centres the one or two lines vertically, so a row
        // without a driver still sits level with its plate.
        placeLines->addStretch(1);
        auto* location = parkingLines(item.parkingLocation, 1, 14, "text", this);
        location->setObjectName(QStringLiteral("parkingLocation"));
        placeLines->addWidget(location);
        // Gathers the row's texts as they are laid out, so a screen reader gets the vehicle as one
        // phrase.
        QString spoken = item.plateNumber + QLatin1Char(' ') + item.vehicleType + QLatin1Char(' ') + item.parkingLocation;
        if (!item.driverName.isEmpty()) {
            const QString checkedBy = QStringLiteral("晚检: ") + item.driverName;
            auto* driver = roleLabel(checkedBy, 12, "text2", this);
            driver->setObjectName(QStringLiteral("parkingDriver"));
            placeLines->addWidget(driver);
            spoken += QLatin1Char(' ') + checkedBy;
        }
        placeLines->addStretch(1);
        // The stretch factor hands spare width to the middle column and keeps the date at the
        // right edge.
        row->addLayout(placeLines, 1);

        auto* date = roleLabel(item.inspectionDate, 12, "text2", this);
        date->setObjectName(QStringLiteral("parkingDate"));
        row->addWidget(date, 0, Qt::AlignVCenter);
        // simplified() closes the gaps that empty fields leave: plate "A1", no type and place "B"
        // would otherwise read with two spaces between them.
        setAccessibleName((spoken + QLatin1Char(' ') + item.inspectionDate).simplified());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::border(), 1));
        p.setBrush(AppColors::surface());
        // The half-pixel inset keeps the one-pixel outline inside the widget and centred on whole
        // pixels; without it the pen would straddle the edge and be partly cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

QWidget* parkingGroupBlock(const ParkingGroup& group, QWidget* parent)
{
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("parkingGroup"));
    // Equal shares side by side, whatever the rows would like.
    block->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QWidget(block);
    header->setObjectName(QStringLiteral("parkingGroupHeader"));
    const QString count = QStringLiteral("%1 辆").arg(group.items.size());
    header->setAccessibleName(group.shift + QLatin1Char(' ') + count);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 4, 0, 4);
    headerRow->setSpacing(8);
    headerRow->addWidget(new ParkingGroupMark(header));
    auto* shift = roleLabel(group.shift, 15, "gold", header, QFont::DemiBold);
    shift->setObjectName(QStringLiteral("parkingShift"));
    headerRow->addWidget(shift);
    auto* countLabel = roleLabel(count, 12, "text2", header);
    countLabel->setObjectName(QStringLiteral("parkingCount"));
    headerRow->addWidget(countLabel);
    headerRow->addStretch(1);
    column->addWidget(header);

    for (const ParkingOverviewItem& item : group.items)
        column->addWidget(new ParkingVehicleRow(item, block));
    return block;
}

} // namespace

ParkingOverviewPage::ParkingOverviewPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("parkingOverviewPage"));
    const PageHead head = addPageHead(this, QStringLiteral("车辆停放位置"), m_ctx.router, [this] { spawn(this, refresh()); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("parkingRefresh"));

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("parkingScroll"));
    // The content follows the viewport's width. With the horizontal bar off, long texts must
    // therefore fit or elide, as nothing scrolls sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    // No spacing here, because the empty state and the groups take turns; the gaps between blocks
    // come from m_groups.
    column->setSpacing(0);
    m_empty = new EmptyState(QStringLiteral("暂无车辆停放记录"), QStringLiteral("local_parking"), content);
    m_empty->setObjectName(QStringLiteral("parkingEmpty"));
    m_empty->layout()->setContentsMargins(24, 144, 24, 32); // 160 below the top with the column's margin
    column->addWidget(m_empty);
    auto* groups = new QWidget(content);
    groups->setObjectName(QStringLiteral("parkingGroups"));
    m_groups = new QBoxLayout(QBoxLayout::TopToBottom, groups);
    m_groups->setContentsMargins(0, 0, 0, 0);
    m_groups->setSpacing(16);
    column->addWidget(groups);
    // Takes up spare height, so that a few blocks stay at the top.
    column->addStretch(1);
    m_scroll->setWidget(content);

    m_view = new AsyncView(m_scroll, this);
    m_view->setObjectName(QStringLiteral("parkingArea"));
    connect(m_view, &AsyncView::retryRequested, this, [this] { m_ctx.store->invalidate(parkingOverviewProvider); });
    head.column->addWidget(m_view, 1);

    // Before its first layout the page has only a default size, so this stacks the blocks until
    // resizeEvent() brings the real width.
    applyWidth();
    m_ctx.store->watch(parkingOverviewProvider, this, [this] { render(); });
    // Shows the state the provider is in already, without waiting for the watch to report a
    // change.
    render();
}

// Reads the direction in force in the layout, not the width it was derived from.
bool ParkingOverviewPage::sideBySide() const
{
    return m_groups->direction() == QBoxLayout::LeftToRight;
}

QCoro::Task<void> ParkingOverviewPage::refresh()
{
    // Nothing after the wait uses the page's members; the store alone carries the result.
    Store* store = m_ctx.store;
    try {
        co_await store->fetch(parkingOverviewProvider);
    } catch (...) {
        // The watch shows the failure in place of the list.
    }
}

void ParkingOverviewPage::render()
{
    const auto& q = m_ctx.store->read(parkingOverviewProvider);
    // m_shown is kept while loading, so a reload that brings an equal list reuses the widgets
    // already built.
    if (q.isLoading()) {
        m_view->showLoading();
    } else if (q.hasError()) {
        // Forgets the list, so the next data rebuilds the blocks even if it equals what was shown
        // before the error.
        m_shown.reset();
        m_view->showError(q.errorMessage());
    } else {
        const QList<ParkingOverviewItem>& items = q.value();
        // m_shown has no value on the first pass, so even an empty list gets through and switches
        // the empty state on.
        if (!m_shown || *m_shown != items) {
            m_shown = items;
            showGroups(items);
        }
        // Stays outside the comparison: an unchanged list must still replace the loading view.
        m_view->showData();
    }
}

void ParkingOverviewPage::showGroups(const QList<ParkingOverviewItem>& items)
{
    // takeAt() gives up only the layout item; the widget still belongs to its parent, so both are
    // deleted. A null item ends the loop.
    while (QLayoutItem* old = m_groups->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    m_empty->setVisible(items.isEmpty());
    m_groups->parentWidget()->setVisible(!items.isEmpty());
    // Equal stretch factors share the width when side by side, and the top alignment keeps a short
    // block level with the start of a longer one.
    for (const ParkingGroup& group : groupParkingByShift(items))
        m_groups->addWidget(parkingGroupBlock(group, m_groups->parentWidget()), 1, Qt::AlignTop);
}

void ParkingOverviewPage::applyWidth()
{
    // A width of 900 already counts as wide; 899 still stacks.
    const auto direction = width() >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Every resize comes through here, so the layout is touched only when the limit is crossed.
    if (m_groups->direction() != direction)
        m_groups->setDirection(direction);
}

void ParkingOverviewPage::resizeEvent(QResizeEvent* e)
{
    applyWidth();
    QWidget::resizeEvent(e);
}

void ParkingOverviewPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_parking_overview_page.cpp"

/*
 * Shows the vehicle archives as a grid of cards, narrowed by department and type, with actions
 * that depend on the signed-in user's rights. The two filter members form the key of the list
 * provider: a change of filter moves the watch to the new key, and each render hands that key's
 * state to the list view, which fills the model and switches between grid and empty text. The
 * model holds the card texts and the alert rows, the grid holds the geometry and the pulse value,
 * and the delegate paints from both. Painting and hit testing share the same rectangles, so a size
 * has to change for both.
 */
#include "pages/vehicle_archive/archive_list_page.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/vehicle_archive/bind_driver_dialog.h"
#include "providers/auth_provider.h"
#include "providers/vehicle_archive_provider.h"
#include "services/download_service.h"
#include "state/store.h"
#include "widgets/list_query_view.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The gap lies half on each side of a card inside its grid cell, so the cell is 8 px wider and
// higher than the card.
constexpr int kArchiveGridPadding = 12;
constexpr int kArchiveCardGap = 8;
constexpr int kArchiveCardPad = 10;

// Every snack bar of the page lasts 2 s.
SnackBarOptions archiveSnack()
{
    SnackBarOptions o;
    o.durationMs = 2000;
    return o;
}

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}

QColor archiveStatusColor(const QString& status)
{
    // Every other status gets the success colour, including the empty text the model returns for a
    // record without a status.
    if (status == u"repairing")
        return AppColors::warning();
    if (status == u"scrapped")
        return AppColors::danger();
    return AppColors::success();
}

// encodeURIComponent: everything but letters, digits and - _ . ! ~ * ' ( ).
QString uriComponent(const QString& text)
{
    // The encoder already leaves letters, digits and - . _ ~ alone, so the list adds just the
    // remaining exceptions. Its output is plain ASCII, which makes the Latin-1 conversion lossless
    // even for Chinese text.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

// Paints one card from the model's roles. Size, sensor visibility and pulse come from the grid,
// which is also its parent and therefore outlives it.
class ArchiveCardDelegate : public QStyledItemDelegate {
public:
    explicit ArchiveCardDelegate(ArchiveGridView* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_grid->gridSize(); }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The same inset as in ArchiveGridView::cardRect, which places the clickable sensor icon;
        // if the two differ, the icon is drawn beside the area that reacts.
        const QRect card = option.rect.adjusted(kArchiveCardGap / 2, kArchiveCardGap / 2, -kArchiveCardGap / 2,
                                                -kArchiveCardGap / 2);
        const bool alert = index.data(ArchiveCardModel::AlertRole).toBool();
        QPainterPath path;
        // The half pixel puts the centre of the 1 px pen on a pixel row, which keeps the straight
        // edges sharp under antialiasing.
        path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p->fillPath(path, AppColors::surface());
        QColor edge = alert ? withAlpha(AppColors::danger(), 0.4) : withAlpha(AppColors::border(), 0.6);
        // Focus takes precedence over the alert edge, so the keyboard position stays visible on an
        // alerting card; the badge still marks the alert there.
        if (option.state & QStyle::State_HasFocus)
            edge = AppColors::gold();
        p->setPen(QPen(edge, 1));
        p->drawPath(path);

        // First row: status dot, plate, sensor icon.
        const int rowTop = card.top() + 8;
        const int rowHeight = 18;
        int left = card.left() + kArchiveCardPad;
        int right = card.right() - kArchiveCardPad;
        p->setPen(Qt::NoPen);
        p->setBrush(archiveStatusColor(index.data(ArchiveCardModel::StatusRole).toString()));
        p->drawEllipse(QRectF(left, rowTop + rowHeight / 2.0 - 3, 6, 6));
        left += 6 + 6;
        // The plate gives way to the icon: its right limit moves from card.right() - 10 to 4 px
        // left of the icon, that is card.right() - 30.
        if (m_grid->showsSensor(index.row())) {
            const QRect sensor = ArchiveGridView::sensorRect(card);
            AppIcons::paint(*p, QRectF(sensor), QStringLiteral("sensors"), AppColors::gold());
            right = sensor.left() - 4;
        }
        const QFont plateFont = appFont(13, QFont::Bold);
        p->setFont(plateFont);
        p->setPen(AppColors::text());
        // On a very narrow card the right limit can fall left of the start, so the width is held
        // at 0 or more.
        const QRect plateBox(left, rowTop, qMax(0, right - left), rowHeight);
        p->drawText(plateBox, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(plateFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                       plateBox.width()));

        // Second row: department and type; the badge's room stays free on an alerting card.
        const int badgeTop = card.top() + 26;
        const QRect badge(card.right() - 6 - 18, badgeTop, 18, 18);
        const QString subtitle = index.data(ArchiveCardModel::SubtitleRole).toString();
        if (!subtitle.isEmpty()) {
            const QFont small = appFont(10);
            p->setFont(small);
            p->setPen(AppColors::text2());
            // With an alert the text ends 2 px before the badge: badge.left() is card.right() -
            // 24, so the limit is card.right() - 26 instead of card.right() - 10.
            const int textRight = alert ? badge.left() - 20 + 18 : card.right() - kArchiveCardPad;
            const QRect box(card.left() + kArchiveCardPad, badgeTop + 2, qMax(0, textRight - card.left() - kArchiveCardPad),
                            16);
            p->drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                        QFontMetrics(small).elidedText(subtitle, Qt::ElideRight, box.width()));
        }
        // The opacity runs from 0.4 to 1.0 with the pulse, so the badge dims but does not vanish;
        // a pulse of 0.5 gives 0.7.
        if (alert)
            AppIcons::paint(*p, QRectF(badge), QStringLiteral("warning"),
                            withAlpha(AppColors::danger(), 0.4 + 0.6 * m_grid->pulse()));
        p->restore();
    }

private:
    ArchiveGridView* m_grid;
};

} // namespace

// ---- model ----------------------------------------------------------------------------------

void ArchiveCardModel::setArchives(const QList<VehicleArchive>& archives)
{
    beginResetModel();
    m_archives = archives;
    // The alert rows are worked out once per list, because painting asks for them per card and the
    // pulse walks them on each step. They are row numbers, so they have to be rebuilt together
    // with m_archives, inside the reset.
    m_alertRows.clear();
    for (int i = 0; i < m_archives.size(); ++i)
        if (m_archives[i].needsMaintenanceAlert())
            m_alertRows << i;
    endResetModel();
}

int ArchiveCardModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a card, and cards have no children.
    return parent.isValid() ? 0 : int(m_archives.size());
}

QVariant ArchiveCardModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_archives.size())
        return {};
    const VehicleArchive& a = m_archives[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return a.plateNumber;
    // Speaks what the card shows by colour and badge alone: the subtitle, then "需保养" for an
    // alerting row. The comma is left out when there is no subtitle.
    case Qt::AccessibleDescriptionRole: {
        QString text = index.data(SubtitleRole).toString();
        if (m_alertRows.contains(index.row()))
            text += (text.isEmpty() ? QString() : QStringLiteral("，")) + QStringLiteral("需保养");
        return text;
    }
    case Qt::ToolTipRole:
        return a.plateNumber;
    case AlertRole:
        return m_alertRows.contains(index.row());
    case StatusRole:
        return a.vehicleStatus.value_or(QString());
    case SubtitleRole: {
        // Absent and empty values are skipped before joining, so a record with just one of the two
        // gets no stray spaces and one with neither gets an empty text, which the delegate does
        // not draw.
        QStringList parts;
        for (const auto& part : {a.department, a.vehicleType})
            if (part && !part->isEmpty())
                parts << *part;
        return parts.join(QStringLiteral("  "));
    }
    default:
        return {};
    }
}

// ---- grid -----------------------------------------------------------------------------------

ArchiveGridView::ArchiveGridView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("archiveGrid"));
    setAccessibleName(QStringLiteral("车辆列表"));
    // A list that flows left to right and wraps acts as a grid filled row by row; the cell size
    // set in relayoutGrid decides how many cards fit in a row.
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    // A margin of 12 - 4 = 8 px plus the half gap of 4 px inside the cell puts the outer cards 12
    // px from the edge.
    setViewportMargins(kArchiveGridPadding - kArchiveCardGap / 2, kArchiveGridPadding - kArchiveCardGap / 2,
                       kArchiveGridPadding - kArchiveCardGap / 2, kArchiveGridPadding - kArchiveCardGap / 2);
    viewport()->setAutoFillBackground(false);
    setItemDelegate(new ArchiveCardDelegate(this));
    // A card opens on a click, Enter or Space; its sensor icon is a button of its own.
    RowButtons::Hooks hooks;
    // Asked per row, so the button appears and disappears with showsSensor, the same test the
    // delegate and the mouse handler use.
    hooks.buttons = [this](int row) -> QList<RowButton> {
        if (!showsSensor(row))
            return {};
        return {{QStringLiteral("设备遥测"), sensorRect(cardRect(row))}};
    };
    // Ends in the same two signals as a mouse click, so the page needs one handler for each
    // action.
    hooks.press = [this](int row, const QString&) { Q_EMIT sensorActivated(row); };
    hooks.click = [this](int row) { Q_EMIT cardActivated(row); };
    RowButtons::attach(this, std::move(hooks));
}

int ArchiveGridView::columnsFor(int pageWidth)
{
    // The width is that of the page: 599 gives two columns, 600 gives four.
    return pageWidth >= 600 ? 4 : 2;
}

void ArchiveGridView::setPageWidth(int width)
{
    m_pageWidth = width;
    relayoutGrid();
}

QSize ArchiveGridView::cardSize() const
{
    // The list lays out within its viewport less a scroll bar's room, shown or not.
    const int room = maximumViewportSize().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Rounding down keeps a full row of cells within the room, where one pixel too many would wrap
    // the last card. With 400 px and two columns a cell is 200, the card 192 wide and qRound(192 /
    // 3.5) = 55 high; four columns use a fixed height of 56.
    const int cell = qMax(1, room / m_columns);
    const int width = qMax(1, cell - kArchiveCardGap);
    const int height = m_columns == 4 ? 56 : qRound(width / 3.5);
    return {width, height};
}

QRect ArchiveGridView::sensorRect(const QRect& cardRect)
{
    // Takes the card's rectangle, not the cell's. The 20 px icon starts 7 px down, so its centre
    // lies 17 px below the card's top, the same as the middle of the first text row (8 + 18 / 2).
    return {cardRect.right() - kArchiveCardPad - 16, cardRect.top() + 7, 20, 20};
}

QRect ArchiveGridView::cardRect(int row) const
{
    // In viewport coordinates, so it follows scrolling and can be compared with mouse positions.
    // Needs a model; the callers have checked that through showsSensor first.
    const QRect cell = visualRect(model()->index(row, 0));
    return cell.adjusted(kArchiveCardGap / 2, kArchiveCardGap / 2, -kArchiveCardGap / 2, -kArchiveCardGap / 2);
}

void ArchiveGridView::setShowSensors(bool show)
{
    if (m_showSensors == show)
        return;
    m_showSensors = show;
    viewport()->update();
}

bool ArchiveGridView::showsSensor(int row) const
{
    const auto* cards = qobject_cast<const ArchiveCardModel*>(model());
    // The telemetry route is built from the vehicle id, so a record without a positive id gets no
    // icon whatever the user's rights. The range test lets callers pass any row number.
    return m_showSensors && cards && row >= 0 && row < cards->rowCount() && cards->archive(row).vehicleId > 0;
}

void ArchiveGridView::setPulse(qreal value)
{
    m_pulse = value;
    const auto* cards = qobject_cast<const ArchiveCardModel*>(model());
    if (!cards)
        return;
    // Runs on each step of the animation, so it repaints just the alerting cards that are in view
    // instead of the whole viewport.
    const QRect visible = viewport()->rect();
    for (int row : cards->alertRows()) {
        const QRect r = visualRect(cards->index(row, 0));
        if (r.intersects(visible))
            viewport()->update(r);
    }
}

void ArchiveGridView::resizeEvent(QResizeEvent* e)
{
    // The base class goes first so that the cell size is computed after it has handled the new
    // size.
    QListView::resizeEvent(e);
    relayoutGrid();
}

void ArchiveGridView::relayoutGrid()
{
    // The column count has to be set before cardSize(), which divides by it. Until the page has
    // reported its width, the grid's own width stands in.
    m_columns = columnsFor(m_pageWidth > 0 ? m_pageWidth : width());
    const QSize card = cardSize();
    const QSize cell(card.width() + kArchiveCardGap, card.height() + kArchiveCardGap);
    // Setting a grid size makes the list lay out again, so an unchanged size is left alone.
    if (gridSize() != cell)
        setGridSize(cell);
}

void ArchiveGridView::mouseReleaseEvent(QMouseEvent* e)
{
    // A left release on a card is fully handled here and accepted; other buttons and the space
    // between or below cards go to the base class.
    const QModelIndex index = indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && index.isValid()) {
        // The sensor icon opens the telemetry page alone, never the card as well.
        if (showsSensor(index.row()) && sensorRect(cardRect(index.row())).contains(e->position().toPoint()))
            Q_EMIT sensorActivated(index.row());
        else
            Q_EMIT cardActivated(index.row());
        e->accept();
        return;
    }
    QListView::mouseReleaseEvent(e);
}

// ---- page -----------------------------------------------------------------------------------

namespace {

// A filter dropdown in its place: a spinner while its choices load, "加载失败" when they fail.
QComboBox* archiveFilterBox(QWidget* parent, QStackedLayout** stackOut, const QString& label, const char* name)
{
    auto* holder = new QWidget(parent);
    // The page order is a contract with fillArchiveChoices, which switches by number: 0 spinner, 1
    // dropdown, 2 failure text.
    auto* stack = new QStackedLayout(holder);
    auto* loading = new QWidget;
    auto* loadingRow = new QHBoxLayout(loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->addWidget(new BusyIndicator(16), 0, Qt::AlignCenter);
    stack->addWidget(loading);
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(label);
    box->setPlaceholderText(label);
    box->setToolTip(label);
    // Adding the box to the stack makes holder its parent, and the constructor relies on this when
    // it places box->parentWidget() in the filter bar.
    stack->addWidget(box);
    // Its hint is its only visible label, and the hint goes once a choice is made.
    addUnseenLabel(box, label);
    auto* failed = new QLabel(QStringLiteral("加载失败"));
    failed->setFont(appFont(11));
    failed->setProperty("fg", QStringLiteral("text2"));
    failed->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    // Both filters show the same failure text, so the spoken name also says which one failed.
    failed->setAccessibleName(label + QStringLiteral("加载失败"));
    stack->addWidget(failed);
    holder->setMinimumHeight(box->sizeHint().height());
    *stackOut = stack;
    return box;
}

void fillArchiveChoices(QComboBox* box, QStackedLayout* stack, const QueryState<QStringList>& q, const QString& all,
                        const std::optional<QString>& chosen)
{
    // A retry after a failure shows the spinner again instead of the old failure text.
    if (q.isLoading() || (q.hasError() && q.isReloading())) {
        stack->setCurrentIndex(0);
        return;
    }
    if (q.hasError()) {
        stack->setCurrentIndex(2);
        return;
    }
    // Clearing and refilling moves the current index several times; the block keeps these steps
    // from being signalled as changes.
    const QSignalBlocker block(box);
    box->clear();
    // The "all" entry carries no data, and the activated handlers recognise it by that. The other
    // entries carry their own text, which becomes the filter value.
    box->addItem(all);
    for (const QString& text : q.value())
        box->addItem(text, text);
    // clear() has dropped the selection, so the user's choice is looked up again by its data.
    // Without a choice, index -1 brings back the placeholder with the filter's name.
    box->setCurrentIndex(chosen ? box->findData(*chosen) : -1);
    stack->setCurrentIndex(1);
}

} // namespace

ArchiveListPage::ArchiveListPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("archiveListPage"));
    PageHead head = addPageHead(this, QStringLiteral("车辆管理"), m_ctx.router, [this] { refresh(); });
    m_refresh = head.refresh;
    m_export = new IconButton(QStringLiteral("download"), ColorRole::Gold, QStringLiteral("导出档案明细"));
    m_export->setObjectName(QStringLiteral("archiveExportButton"));
    m_add = new IconButton(QStringLiteral("add"), ColorRole::Gold, QStringLiteral("添加车辆"));
    m_add->setObjectName(QStringLiteral("archiveAddButton"));
    m_bind = new IconButton(QStringLiteral("link"), ColorRole::Gold, QStringLiteral("绑定驾驶员"));
    m_bind->setObjectName(QStringLiteral("archiveBindButton"));
    head.bar->addAction(m_export);
    head.bar->addAction(m_add);
    head.bar->addAction(m_bind);
    connect(m_export, &QToolButton::clicked, this, [this] { spawn(this, exportArchives()); });
    connect(m_add, &QToolButton::clicked, this, [this] { m_ctx.router->push(QStringLiteral("/vehicle-archive/add")); });
    connect(m_bind, &QToolButton::clicked, this, [this] { showBindDialog(); });

    // Filter bar: department, then type, half the width each.
    auto* filters = new QWidget(this);
    auto* filterRow = new QHBoxLayout(filters);
    filterRow->setContentsMargins(12, 8, 12, 8);
    filterRow->setSpacing(10);
    m_departmentBox = archiveFilterBox(filters, &m_departmentStack, QStringLiteral("部门"), "archiveDepartmentBox");
    m_typeBox = archiveFilterBox(filters, &m_typeStack, QStringLiteral("车型"), "archiveTypeBox");
    filterRow->addWidget(m_departmentBox->parentWidget(), 1);
    filterRow->addWidget(m_typeBox->parentWidget(), 1);
    head.column->addWidget(filters);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("fg", QStringLiteral("border"));
    head.column->addWidget(divider);

    // activated comes from the user's choice and not from setCurrentIndex, so resetting the index
    // inside the handler does not call it again.
    connect(m_departmentBox, &QComboBox::activated, this, [this](int index) {
        const QVariant text = m_departmentBox->itemData(index);
        m_department = text.isValid() ? std::optional<QString>(text.toString()) : std::nullopt;
        if (!m_department)
            m_departmentBox->setCurrentIndex(-1); // the label shows again
        followFilter();
    });
    connect(m_typeBox, &QComboBox::activated, this, [this](int index) {
        const QVariant text = m_typeBox->itemData(index);
        // As for the department: an entry without data clears the filter, and index -1 shows the
        // label again.
        m_vehicleType = text.isValid() ? std::optional<QString>(text.toString()) : std::nullopt;
        if (!m_vehicleType)
            m_typeBox->setCurrentIndex(-1);
        followFilter();
    });

    // The list: grid, or the empty state.
    auto* listPage = new QWidget;
    // Index 0 is the grid and index 1 the empty state; the list callback below switches by these
    // numbers.
    m_listStack = new QStackedLayout(listPage);
    m_model = new ArchiveCardModel(this);
    m_grid = new ArchiveGridView;
    m_grid->setModel(m_model);
    m_listStack->addWidget(m_grid);
    auto* emptyPage = new QWidget;
    auto* emptyColumn = new QVBoxLayout(emptyPage);
    emptyColumn->addStretch(1);
    m_empty = new EmptyState(QStringLiteral("暂无车辆"), QStringLiteral("folder_open"));
    m_empty->setObjectName(QStringLiteral("archiveEmpty"));
    emptyColumn->addWidget(m_empty);
    m_emptyAdd = new QPushButton(QStringLiteral("添加车辆"));
    m_emptyAdd->setObjectName(QStringLiteral("archiveEmptyAddButton"));
    m_emptyAdd->setAccessibleName(QStringLiteral("添加车辆"));
    emptyColumn->addWidget(m_emptyAdd, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_listStack->addWidget(emptyPage);
    connect(m_emptyAdd, &QPushButton::clicked, this,
            [this] { m_ctx.router->push(QStringLiteral("/vehicle-archive/add")); });

    m_view = new AsyncView(listPage, this);
    m_view->setObjectName(QStringLiteral("archiveListView"));
    m_shown = std::make_unique<ListQueryView<VehicleArchive>>(
        m_view, [](const QString& message) { return prefixedFailure(QStringLiteral("加载失败: "), message); },
        [this](const QList<VehicleArchive>& archives) {
            // An empty list is passed on as well: it clears the old cards and the alert rows, so
            // the pulse has nothing left to repaint behind the empty state.
            m_model->setArchives(archives);
            m_listStack->setCurrentIndex(archives.isEmpty() ? 1 : 0);
        });
    // The filter is read when retry is pressed, so the request concerns the list now on screen and
    // not the one from construction.
    connect(m_view, &AsyncView::retryRequested, this,
            [this] { m_ctx.store->invalidate(filteredArchiveListProvider(filter())); });
    head.column->addWidget(m_view, 1);

    connect(m_grid, &ArchiveGridView::cardActivated, this, [this](int row) {
        m_ctx.router->pushNamed(QStringLiteral("vehicle-archive-detail"),
                                {{QStringLiteral("plateNumber"), m_model->archive(row).plateNumber}});
    });
    connect(m_grid, &ArchiveGridView::sensorActivated, this,
            [this](int row) { m_ctx.router->push(telemetryLocation(m_model->archive(row))); });

    // One pulse for every alerting card: 0 to 1 in 700 ms and back, without end.
    m_pulseCtrl = new QVariantAnimation(this);
    // The middle key makes one loop a full rise and fall, and equal end values avoid a jump
    // between loops. After 350 ms the value is 0.5, after 700 ms it is 1, after 1050 ms 0.5 again.
    m_pulseCtrl->setStartValue(0.0);
    m_pulseCtrl->setKeyValueAt(0.5, 1.0);
    m_pulseCtrl->setEndValue(0.0);
    m_pulseCtrl->setDuration(1400);
    m_pulseCtrl->setLoopCount(-1);
    connect(m_pulseCtrl, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_grid->setPulse(v.toReal()); });
    loopOnFrames(m_pulseCtrl, this);

    Store* store = m_ctx.store;
    store->watch(archiveDepartmentsProvider, this, [this] { renderChoices(); });
    store->watch(archiveVehicleTypesProvider, this, [this] { renderChoices(); });
    store->watch(authProvider, this, [this] { renderUser(); });
    // Draws the current state at once instead of waiting for a first change. These calls stay last
    // because they use the boxes, buttons, grid and m_shown created above.
    renderChoices();
    renderUser();
    followFilter();
}

// Defined here because the unique_ptr in m_shown needs the complete ListQueryView type to delete
// its object.
ArchiveListPage::~ArchiveListPage() = default;

QString ArchiveListPage::telemetryLocation(const VehicleArchive& archive)
{
    // Plate and type are encoded because characters such as & or # would otherwise cut the query
    // short. Id 7 with plate "A&1" and no type gives
    // /inspection/machine-telemetry/7?plate=A%261&type= with an empty type.
    return QStringLiteral("/inspection/machine-telemetry/") + QString::number(archive.vehicleId)
           + QStringLiteral("?plate=") + uriComponent(archive.plateNumber) + QStringLiteral("&type=")
           + uriComponent(archive.vehicleType.value_or(QString()));
}

ArchiveFilter ArchiveListPage::filter() const
{
    // The single source of the list's key: watching, reading, retrying and refreshing all build it
    // here, so they address the same list. An unset member means no restriction.
    ArchiveFilter f;
    f.department = m_department;
    f.vehicleType = m_vehicleType;
    return f;
}

void ArchiveListPage::followFilter()
{
    delete m_watch; // drops the watch of the previous key
    // A fresh object owns the watch, so it can be dropped alone while the page's other watches
    // stay. Call this after every change of m_department or m_vehicleType; otherwise render()
    // would read the new key while the page still listened to the old one.
    m_watch = new QObject(this);
    m_ctx.store->watch(filteredArchiveListProvider(filter()), m_watch, [this] { render(); });
    render();
}

void ArchiveListPage::render()
{
    m_shown->render(m_ctx.store->read(filteredArchiveListProvider(filter())));
}

void ArchiveListPage::renderChoices()
{
    // Runs when either choice list changes and fills both boxes; the one that did not change gets
    // its selection back from the filter member.
    fillArchiveChoices(m_departmentBox, m_departmentStack, m_ctx.store->read(archiveDepartmentsProvider),
                       QStringLiteral("全部部门"), m_department);
    fillArchiveChoices(m_typeBox, m_typeStack, m_ctx.store->read(archiveVehicleTypesProvider),
                       QStringLiteral("全部车型"), m_vehicleType);
}

void ArchiveListPage::renderUser()
{
    const auto& user = m_ctx.store->read(authProvider).state().user;
    // With nobody signed in both tests are false, so the manage buttons and the sensor icons are
    // hidden. Managing vehicles and seeing the sensors are separate rights, and a user may have
    // one without the other.
    const bool manages = user && user->canManageVehicles();
    m_add->setVisible(manages);
    m_bind->setVisible(manages);
    m_emptyAdd->setVisible(manages);
    m_grid->setShowSensors(user && user->canApprove());
}

void ArchiveListPage::refresh()
{
    Store* store = m_ctx.store;
    // Reloads the list for the current filter along with both choice lists, since the departments
    // and types on offer may have changed too.
    store->invalidate(filteredArchiveListProvider(filter()));
    store->invalidate(archiveDepartmentsProvider);
    store->invalidate(archiveVehicleTypesProvider);
}

void ArchiveListPage::showBindDialog()
{
    Store* store = m_ctx.store;
    // Only the unfiltered list: a filtered grid on screen keeps its content.
    auto* dialog = new BindDriverDialog(store, [store] { store->invalidate(filteredArchiveListProvider(ArchiveFilter{})); });
    // The page and dialog are passed as parameters because a coroutine keeps copies of its
    // parameters in its frame. Captures would live in the temporary lambda, which is gone once the
    // call returns at the first suspension.
    spawn(this, [](QPointer<ArchiveListPage> page, BindDriverDialog* d) -> QCoro::Task<void> {
        co_await showOverlay(page, d);
    }(QPointer<ArchiveListPage>(this), dialog));
}

QCoro::Task<void> ArchiveListPage::exportArchives()
{
    // The user can leave the page while the file is being made, so the page is tracked by a
    // QPointer and tested after the wait, before this is used again.
    QPointer<ArchiveListPage> self(this);
    showSnackBar(this, QStringLiteral("正在生成车辆档案明细..."), archiveSnack());
    ExportBody body;
    // The filters are read before the wait, so the export matches the choice at the click even if
    // the user changes it meanwhile.
    body.text("department", m_department).text("vehicle_type", m_vehicleType);
    DownloadService& downloads = m_ctx.store->appContext().downloads();
    QString path;
    std::optional<QString> failure;
    try {
        path = co_await downloads.downloadXlsx(QStringLiteral("/vehicle-archives/export-xlsx"), body,
                                               QStringLiteral("车辆档案明细.xlsx"));
    } catch (...) {
        // The error is kept as text instead of being shown here, so that success and failure both
        // pass the check that the page still exists.
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    // An empty path counts as success too: the message then points to the browser's downloads,
    // since there is no saved location to name.
    if (failure)
        showSnackBar(this, prefixedFailure(QStringLiteral("导出失败: "), *failure), archiveSnack());
    else
        showSnackBar(this, path.isEmpty() ? QStringLiteral("导出成功，请检查浏览器下载") : QStringLiteral("已保存: ") + path,
                     archiveSnack());
}

void ArchiveListPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The grid is given the page's width because the column limit is measured against the page,
    // not against the grid.
    m_grid->setPageWidth(width());
}

void ArchiveListPage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Continues from the value where hideEvent paused it. Only a paused animation is resumed, as
    // Qt prints a warning for resume() in any other state.
    if (m_pulseCtrl->state() == QAbstractAnimation::Paused)
        m_pulseCtrl->resume();
}

void ArchiveListPage::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // Covered by another page: nothing to repaint.
    if (m_pulseCtrl->state() == QAbstractAnimation::Running)
        m_pulseCtrl->pause();
}

#include "moc_archive_list_page.cpp"

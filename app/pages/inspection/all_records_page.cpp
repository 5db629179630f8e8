/*
 * Shows the vehicles that have inspection records, narrowed by two filter chips, and keeps that
 * list current. The constructor builds the head, filter bar and list area, then starts two
 * independent loads: the rows, and the vehicle types offered by the second chip. A tap on a chip
 * changes the held filter, redraws the chip and spawns load(), which reads the filters at that
 * moment and passes the rows on to showRows(). The coroutines keep a QPointer to the page and test
 * it after a wait, because the page can be destroyed while they are suspended.
 */
#include "pages/inspection/all_records_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/inspection/record_list_parts.h"
#include "providers/admin_provider.h"
#include "providers/inspection_provider.h"
#include "providers/realtime_provider.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QUrl>


namespace {

// The gold car on its tinted tile.
class AllRecordsCarTile : public QWidget {
public:
    explicit AllRecordsCarTile(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = AppColors::gold();
        // Only the tile is tinted, at 12% opacity; the icon below is painted in the full gold and
        // so stands out on it.
        fill.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // The 24 px icon is centred on the 44 px tile: (44 - 24) / 2 = 10 on each side.
        AppIcons::paint(p, QRectF(10, 10, 24, 24), QStringLiteral("directions_car"), AppColors::gold());
    }
};

// Builds one vehicle's card as a child of parent and leaves navigation to the caller. A vehicle
// with 3 days and 12 records gets a summary ending in "3天  12条记录"; the driver line exists only
// when a name is known.
RecordListCard* allRecordsVehicleCard(const VehicleWithRecords& row, QWidget* parent)
{
    auto* card = new RecordListCard(parent);
    card->setObjectName(QStringLiteral("vehicleCard"));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(14, 12, 44, 12);
    line->setSpacing(12);
    line->addWidget(new AllRecordsCarTile(card), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    const QString& plateText = row.plateNumber;
    auto* plate = roleLabel(plateText, 15, "text", card, QFont::Bold);
    plate->setObjectName(QStringLiteral("vehiclePlate"));
    texts->addWidget(plate);
    const QString summary = QStringLiteral("%1 · %2天  %3条记录")
                                .arg(row.vehicleType)
                                .arg(row.dayCount)
                                .arg(row.recordCount);
    auto* counts = roleLabel(summary, 12, "text2", card);
    counts->setObjectName(QStringLiteral("vehicleSummary"));
    texts->addWidget(counts);
    // The accessible name repeats the labels' texts in their visual order, so a screen reader gets
    // the card as one phrase. A label added to the card needs its text added here too.
    QString spoken = plateText + QLatin1Char(' ') + summary;
    const QString& driver = row.driverName;
    if (!driver.isEmpty()) {
        const QString driverLine = QStringLiteral("驾驶员：") + driver;
        auto* d = roleLabel(driverLine, 12, "text2", card);
        d->setObjectName(QStringLiteral("vehicleDriver"));
        texts->addWidget(d);
        spoken += QLatin1Char(' ') + driverLine;
    }
    line->addLayout(texts, 1);
    card->setAccessibleName(spoken);
    return card;
}

} // namespace

// m_store is a reference bound to *ctx.store, so the context must carry a store that outlives the
// page.
AllRecordsPage::AllRecordsPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store)
{
    setObjectName(QStringLiteral("allRecordsPage"));
    const PageHead head = addPageHead(this, QStringLiteral("点检记录"), ctx.router, [this] { spawn(this, load()); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("recordsRefresh"));

    auto* filterBar = new QWidget(this);
    filterBar->setObjectName(QStringLiteral("recordsFilterBar"));
    filterBar->setProperty("bg", QStringLiteral("surface"));
    filterBar->setAttribute(Qt::WA_StyledBackground);
    auto* filters = new QHBoxLayout(filterBar);
    filters->setContentsMargins(16, 10, 16, 10);
    filters->setSpacing(8);
    filters->addWidget(new IconView(QStringLiteral("filter_list"), 20, ColorRole::Text2, filterBar));
    m_departmentChip = new RecordFilterChip(QStringLiteral("部门"), filterBar);
    m_departmentChip->setObjectName(QStringLiteral("departmentChip"));
    connect(m_departmentChip, &QAbstractButton::clicked, this, [this] { spawn(this, tapDepartmentChip()); });
    // An ignored width hint and equal stretch split the bar evenly between the two chips, so a
    // long department name does not push the type chip aside.
    m_departmentChip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    filters->addWidget(m_departmentChip, 1);
    m_typeChip = new RecordFilterChip(QStringLiteral("车型"), filterBar);
    m_typeChip->setObjectName(QStringLiteral("typeChip"));
    connect(m_typeChip, &QAbstractButton::clicked, this, [this] { spawn(this, tapTypeChip()); });
    m_typeChip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    filters->addWidget(m_typeChip, 1);
    head.column->addWidget(filterBar);
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setProperty("bg", QStringLiteral("border"));
    divider->setAttribute(Qt::WA_StyledBackground);
    head.column->addWidget(divider);

    m_area = new RecordListArea(this, head.column, QStringLiteral("暂无点检记录"), 16, 10);

    // The departments can arrive after the page is built; the chip is redrawn whenever their state
    // changes.
    m_store.watch(departmentsProvider, this, [this] { renderDepartmentChip(); });
    // A value that tests false means there is no update to follow, so nothing is loaded for it.
    // Otherwise the reload is silent and uses the filters held at that time.
    m_store.watch(lastInspectionUpdateProvider, this, [this] {
        if (m_store.read(lastInspectionUpdateProvider))
            spawn(this, load(true));
    });
    renderDepartmentChip();
    renderTypeChip();
    spawn(this, load());
    spawn(this, loadVehicleTypes());
}

bool AllRecordsPage::isLoading() const
{
    return m_area->isLoading();
}

// The request is built from the current filters, so callers must change them before they call
// this.
QCoro::Task<void> AllRecordsPage::load(bool silent)
{
    QPointer<AllRecordsPage> self(this);
    InspectionService service = m_store.read(inspectionServiceProvider);
    // A QCoro task starts running when it is called, so the request is under way before the list
    // area awaits it. The service stays in this coroutine's frame for as long as the request needs
    // it.
    QCoro::Task<QList<VehicleWithRecords>> request = service.getVehiclesWithRecords(m_departmentId, m_vehicleType);
    const std::optional<QList<VehicleWithRecords>> rows = co_await m_area->load(
        std::move(request), QStringLiteral("[AllRecords] 记录列表加载失败: "), QStringLiteral("记录列表加载失败："), silent);
    // No answer leaves m_rows as it was, whereas an empty list is an answer and goes on to
    // showRows().
    if (!self || !rows)
        co_return;
    m_rows = *rows;
    showRows();
}

QCoro::Task<void> AllRecordsPage::loadVehicleTypes()
{
    QPointer<AllRecordsPage> self(this);
    InspectionService service = m_store.read(inspectionServiceProvider);
    QStringList types;
    std::optional<QString> failure;
    try {
        types = co_await service.getVehicleTypes();
    } catch (...) {
        // The error is kept as text and reported only after the page has been found alive, since
        // the snack bar needs the page.
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        qDebug().noquote() << QStringLiteral("[AllRecords] 车型筛选加载失败: %1").arg(*failure);
        showSnackBar(this, QStringLiteral("车型筛选加载失败，筛选项可能不完整"), SnackBarOptions{.durationMs = 4000});
        co_return;
    }
    m_types = types;
}

// Works as a toggle: a chosen department is cleared at once, and only without one does the picker
// open. Until the departments have loaded a tap changes nothing.
QCoro::Task<void> AllRecordsPage::tapDepartmentChip()
{
    QPointer<AllRecordsPage> self(this);
    const auto& q = m_store.read(departmentsProvider);
    if (!q.hasValue())
        co_return;
    if (m_departmentId) {
        m_departmentId.reset();
        m_departmentName.clear();
    } else {
        // The picker returns an index, so the list it refers to is copied before the wait; the
        // store's own value may change meanwhile.
        const QList<Department> departments = q.value();
        QStringList names;
        for (const Department& d : departments)
            names << d.name;
        const std::optional<int> picked = co_await pickRecordFilter(m_departmentChip, names);
        // Stops when the page is gone, the picker was dismissed, the index is out of range, or
        // another tap has set a department during the wait. With 3 departments, indexes 0 to 2
        // pass.
        if (!self || !picked || *picked < 0 || *picked >= departments.size() || m_departmentId)
            co_return;
        m_departmentId = departments[*picked].id;
        m_departmentName = departments[*picked].name;
    }
    renderDepartmentChip();
    spawn(this, load());
}

// Same toggle as the department chip, but the type's text is itself the filter value, and an empty
// string stands for no type.
QCoro::Task<void> AllRecordsPage::tapTypeChip()
{
    QPointer<AllRecordsPage> self(this);
    if (!m_vehicleType.isEmpty()) {
        m_vehicleType.clear();
    } else {
        const QStringList types = m_types;
        if (types.isEmpty())
            co_return;
        const std::optional<int> picked = co_await pickRecordFilter(m_typeChip, types);
        if (!self || !picked || *picked < 0 || *picked >= types.size() || !m_vehicleType.isEmpty())
            co_return;
        m_vehicleType = types[*picked];
    }
    renderTypeChip();
    spawn(this, load());
}

// The last flag is true only once the departments are there, the same condition under which
// tapDepartmentChip() acts.
void AllRecordsPage::renderDepartmentChip()
{
    const auto& q = m_store.read(departmentsProvider);
    if (q.hasValue())
        m_departmentChip->setLook(m_departmentId ? m_departmentName : QStringLiteral("部门"), bool(m_departmentId), true);
    else if (q.hasError())
        m_departmentChip->setLook(QStringLiteral("部门"), false, false);
    else
        m_departmentChip->setLook(QStringLiteral("部门"), bool(m_departmentId), false);
}

void AllRecordsPage::renderTypeChip()
{
    const bool chosen = !m_vehicleType.isEmpty();
    m_typeChip->setLook(chosen ? m_vehicleType : QStringLiteral("车型"), chosen, true);
}

// Rebuilds the whole list from m_rows; the area is told on clearing whether any cards will follow.
void AllRecordsPage::showRows()
{
    m_area->clear(m_rows.isEmpty());
    for (const VehicleWithRecords& row : m_rows) {
        // Percent-encoding keeps a slash or a non-ASCII character in the plate from breaking the
        // route: "京A1" becomes "%E4%BA%ACA1". The plate is filled in last, so its percent signs
        // cannot be taken for a placeholder of a later arg().
        const QString location = QStringLiteral("/inspection/vehicle-records/%1/%2")
                                     .arg(row.id)
                                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(row.plateNumber)));
        m_area->addCard(allRecordsVehicleCard(row, m_area->list()), m_ctx.router, location);
    }
}

void AllRecordsPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_all_records_page.cpp"

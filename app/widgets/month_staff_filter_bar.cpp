/*
 * Holds a chosen month and two optional ids behind a row of three widgets. Each choice is stored
 * before changed() goes out, so a listener can read the new values through the getters at once.
 * The two boxes are filled from lists in the store, and a change of either list refreshes both
 * boxes with the ids chosen so far.
 */
#include "widgets/month_staff_filter_bar.h"

#include "core/clock.h"
#include "core/spawn.h"
#include "providers/admin_provider.h"
#include "state/store.h"
#include "widgets/filter_box.h"
#include "widgets/month_picker.h"
#include "widgets/picker_chip.h"

#include <QHBoxLayout>
#include <QPointer>


MonthStaffFilterBar::MonthStaffFilterBar(Store& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_month(monthText(Clock::now().date()))
{
    setProperty("bg", QStringLiteral("surface"));
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);

    m_monthChip = new PickerChip(QStringLiteral("calendar_today"), m_month, this);
    m_monthChip->setObjectName(QStringLiteral("monthChip"));
    m_monthChip->setCaption(QStringLiteral("月份"));
    m_monthChip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(m_monthChip, &QAbstractButton::clicked, this, [this] { spawn(this, pickMonth()); });
    row->addWidget(m_monthChip, 1);

    m_departmentFilter = new FilterBox(QStringLiteral("department"), QStringLiteral("归属部门"), this);
    connect(m_departmentFilter, &FilterBox::chosen, this, [this](const QVariant& id) {
        m_departmentId = FilterBox::idOf(id);
        Q_EMIT changed();
    });
    row->addWidget(m_departmentFilter, 1);
    m_driverFilter = new FilterBox(QStringLiteral("driver"), QStringLiteral("驾驶员"), this);
    connect(m_driverFilter, &FilterBox::chosen, this, [this](const QVariant& id) {
        m_driverId = FilterBox::idOf(id);
        Q_EMIT changed();
    });
    row->addWidget(m_driverFilter, 1);

    m_store.watch(departmentsProvider, this, [this] { renderFilters(); });
    m_store.watch(driverListProvider, this, [this] { renderFilters(); });
    // The boxes take the present state of both lists here, without waiting for the first change.
    renderFilters();
}

void MonthStaffFilterBar::refetchFailedLists()
{
    // The lists are tested one by one, so a failure of one does not make the other load again.
    if (m_store.read(departmentsProvider).hasError())
        m_store.invalidate(departmentsProvider);
    if (m_store.read(driverListProvider).hasError())
        m_store.invalidate(driverListProvider);
}

void MonthStaffFilterBar::renderFilters()
{
    // The chosen id goes along with the list on each call, so a refreshed list and its selection
    // stay together.
    m_departmentFilter->follow(m_store.read(departmentsProvider), QStringLiteral("全部归属部门"),
                               FilterBox::idValue(m_departmentId),
                               [](const Department& d) { return FilterBox::Item{d.name, QVariant::fromValue(d.id)}; });
    m_driverFilter->follow(m_store.read(driverListProvider), QStringLiteral("全部驾驶员"), FilterBox::idValue(m_driverId),
                           [](const AdminUser& u) { return FilterBox::Item{u.name, QVariant::fromValue(u.id)}; });
}

QCoro::Task<void> MonthStaffFilterBar::pickMonth()
{
    // The bar may be destroyed while the dialog is open. The guarded pointer is therefore tested
    // after the wait, before a member is touched.
    QPointer<MonthStaffFilterBar> self(this);
    const std::optional<QString> picked = co_await showMonthPicker(this, monthStartOf(m_month));
    if (!self || !picked)
        co_return;
    // Picking the month that is already shown still emits changed().
    m_month = *picked;
    m_monthChip->setChipText(m_month);
    Q_EMIT changed();
}

ExportBody monthStaffExportBody(const QString& month, std::optional<qint64> driverId, std::optional<qint64> departmentId)
{
    ExportBody body;
    body.text("month", month).id("driver_id", driverId).id("department_id", departmentId);
    return body;
}

#include "moc_month_staff_filter_bar.cpp"

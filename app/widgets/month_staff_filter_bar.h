#pragma once
// The filter row of the monthly staff reports, three equal parts: the month chip (the month
// picker from 2020 to today; a cancelled pick changes nothing), then the department and the
// driver boxes over the administration lists. A change of any of them emits changed(); the
// page then reads the new key. The month starts at the clock's month, the ids at none.
#include "app_export.h"
#include "services/export_body.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class FilterBox;
class PickerChip;
class Store;

class APP_EXPORT MonthStaffFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit MonthStaffFilterBar(Store& store, QWidget* parent = nullptr);

    QString month() const { return m_month; }
    std::optional<qint64> driverId() const { return m_driverId; }
    std::optional<qint64> departmentId() const { return m_departmentId; }

    // Asks again for a list whose last answer was a failure.
    void refetchFailedLists();
    QCoro::Task<void> pickMonth();

Q_SIGNALS:
    void changed();

private:
    void renderFilters();

    Store& m_store;
    QString m_month;
    std::optional<qint64> m_driverId;
    std::optional<qint64> m_departmentId;
    PickerChip* m_monthChip;
    FilterBox* m_departmentFilter;
    FilterBox* m_driverFilter;
};

// What a monthly staff export posts: "month", then "driver_id" and "department_id" only when
// chosen.
APP_EXPORT ExportBody monthStaffExportBody(const QString& month, std::optional<qint64> driverId,
                                           std::optional<qint64> departmentId);

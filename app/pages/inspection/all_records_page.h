#pragma once
// "/inspection/all-records" (点检记录): every vehicle that has inspection records, filtered by
// department and vehicle type; a vehicle opens its own records. Any inspection change
// anywhere reloads the list quietly.
#include "app_export.h"
#include "navigation/router.h"
#include "models/inspection.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

class RecordFilterChip;
class RecordListArea;
class RefreshButton;
class Store;

class APP_EXPORT AllRecordsPage : public QWidget {
    Q_OBJECT
public:
    explicit AllRecordsPage(const PageContext& ctx, QWidget* parent = nullptr);

    RecordFilterChip* departmentChip() const { return m_departmentChip; }
    RecordFilterChip* typeChip() const { return m_typeChip; }
    RefreshButton* refreshButton() const { return m_refresh; }
    bool isLoading() const;
    const QList<VehicleWithRecords>& rows() const { return m_rows; }
    const std::optional<qint64>& departmentId() const { return m_departmentId; }
    const QString& vehicleType() const { return m_vehicleType; }

    // Loads the rows for the filters shown; a silent load keeps the list on screen meanwhile.
    // Only the latest load's answer is shown.
    QCoro::Task<void> load(bool silent = false);
    QCoro::Task<void> tapDepartmentChip();
    QCoro::Task<void> tapTypeChip();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> loadVehicleTypes();
    void renderDepartmentChip();
    void renderTypeChip();
    void showRows();

    PageContext m_ctx;
    Store& m_store;
    RefreshButton* m_refresh;
    RecordFilterChip* m_departmentChip;
    RecordFilterChip* m_typeChip;
    RecordListArea* m_area;

    QList<VehicleWithRecords> m_rows;
    QStringList m_types;
    std::optional<qint64> m_departmentId;
    QString m_departmentName;
    QString m_vehicleType;
};

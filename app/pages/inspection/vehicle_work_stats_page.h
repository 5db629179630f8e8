#pragma once
// "/inspection/vehicle-work-stats": each vehicle's dispatches, hours, kilometres and fuel in one
// month, optionally for one department, with the month's totals; exports the same as a sheet.
#include "app_export.h"
#include "navigation/router.h"
#include "models/inspection.h"
#include "providers/inspection_provider.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class AsyncView;
class IconButton;
class PickerChip;
class QVBoxLayout;

// The plate's badge: "?" when empty, one character for plates of up to two, else two.
APP_EXPORT QString plateBadgeText(const QString& plate);

class APP_EXPORT VehicleWorkStatsPage : public QWidget {
    Q_OBJECT
public:
    explicit VehicleWorkStatsPage(const PageContext& ctx, QWidget* parent = nullptr);

    VehicleWorkStatsParams params() const { return m_params; }
    AsyncView* statsArea() const { return m_view; }
    PickerChip* monthChip() const { return m_monthChip; }
    PickerChip* departmentChip() const { return m_departmentChip; }
    IconButton* exportButton() const { return m_export; }
    // As the menu's entries do: none for all departments.
    void chooseDepartment(std::optional<QString> department);
    void chooseMonth(const QString& month);
    QCoro::Task<void> exportStats();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rekey(const VehicleWorkStatsParams& params);
    void render();
    void renderDepartments();
    void showStats(const QList<VehicleWorkStats>& stats);
    QCoro::Task<void> openDepartmentMenu();
    QCoro::Task<void> pickMonth();

    PageContext m_ctx;
    VehicleWorkStatsParams m_params;
    PickerChip* m_monthChip;
    PickerChip* m_departmentChip;
    IconButton* m_export;
    AsyncView* m_view;
    QVBoxLayout* m_column;
};

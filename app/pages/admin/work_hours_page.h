#pragma once
// "员工作业工时": one month of the drivers' work from the daily inspections (hours, kilometres,
// fuel and days per driver, with the day records behind them), filtered by department and
// driver, and the same month exported as a spreadsheet by every role but drivers.
#include "app_export.h"
#include "navigation/router.h"
#include "providers/inspection_provider.h"
#include "services/export_body.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class AsyncView;
class IconButton;
class MonthStaffFilterBar;
class Store;
struct WorkHoursSummary;

class APP_EXPORT WorkHoursPage : public QWidget {
    Q_OBJECT
public:
    explicit WorkHoursPage(const PageContext& ctx, QWidget* parent = nullptr);

    // The key of the report shown now.
    WorkHoursParams params() const;
    IconButton* exportButton() const { return m_exportButton; }

    // What the export posts: the month, and each id only when chosen.
    static ExportBody exportBody(const WorkHoursParams& params);

    QCoro::Task<void> runExport();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void watchReport();
    void renderReport();
    QWidget* buildReport(const QList<WorkHoursSummary>& summaries);
    void showExportButton();

    PageContext m_ctx;
    Store& m_store;

    std::optional<WorkHoursParams> m_watched;

    MonthStaffFilterBar* m_filters = nullptr;
    AsyncView* m_reportView = nullptr;
    IconButton* m_exportButton = nullptr;
};

#pragma once
// "员工出勤": one month's attendance records grouped by person, filtered by department and
// driver, with the three spreadsheet exports of the same filter for every role but drivers.
// What a role may see is the server's business; the page asks the same for everyone.
#include "app_export.h"
#include "navigation/router.h"
#include "models/attendance.h"
#include "providers/inspection_provider.h"
#include "services/export_body.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class AppBar;
class AsyncView;
class IconButton;
class MonthStaffFilterBar;
class QVBoxLayout;
class Store;

// One person's records of the month, in the answer's order.
struct APP_EXPORT AttendanceReportGroup {
    QString name; // "未知" for records without a name
    QList<AttendanceRecord> records;
    int overtimeDays = 0;
    double overtimeHours = 0.0;
};

class APP_EXPORT AttendanceReportPage : public QWidget {
    Q_OBJECT
public:
    enum class Export { Attendance, Overtime, BloodPressure };

    explicit AttendanceReportPage(const PageContext& ctx, QWidget* parent = nullptr);

    // The key of the report shown now.
    AttendanceReportParams params() const;

    // Groups ordered by name in code-unit order (the empty name first), not by pronunciation.
    static QList<AttendanceReportGroup> groupByDriver(const QList<AttendanceRecord>& records);
    // A record's date: from its sixth character on when it has ten or more.
    static QString detailDateText(const QString& date);
    // What an export posts: the month, and each id only when chosen.
    static ExportBody exportBody(const AttendanceReportParams& params);

    QCoro::Task<void> runExport(Export kind);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void addExportButtons(AppBar* bar);
    void watchReport();
    void renderReport();
    QWidget* buildReport(const QList<AttendanceRecord>& records);

    PageContext m_ctx;
    Store& m_store;

    std::optional<AttendanceReportParams> m_watched;

    MonthStaffFilterBar* m_filters = nullptr;
    AsyncView* m_reportView = nullptr;
    QList<IconButton*> m_exportButtons;
};

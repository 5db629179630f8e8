#pragma once
// "/duty/views": the managers' view of one date's duty: the rotation's and the actual duty
// person, every report grouped by person (each leading to that person's history), the night's
// emergency runs, the date's report positions on the map and, for the managing roles, the
// spreadsheet export over a date range.
#include "app_export.h"
#include "services/export_body.h"
#include "navigation/router.h"
#include "models/duty.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

class AsyncView;
class DateFilterButton;
class DutyDateBar;
class IconButton;
class QVBoxLayout;
class Store;
class User;

// One person of a date's reports: the reports grouped by user id.
struct DutyReportPerson {
    qint64 userId = 0;
    QString name;
    bool operator==(const DutyReportPerson&) const = default;
};

// The export's range and table: the current month at every opening. "值班表" and "报备明细"
// close it with the answer [type, from, to]: "duty" or "report" and the dates as the user left
// them.
class APP_EXPORT DutyExportDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit DutyExportDialog(QDate today, QWidget* parent = nullptr);

    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    void setFrom(QDate day);
    void setTo(QDate day);
    DateFilterButton* fromField() const { return m_fromField; }
    DateFilterButton* toField() const { return m_toField; }
    QPushButton* dutyButton() const { return m_duty; }
    QPushButton* reportButton() const { return m_report; }

    QCoro::Task<void> pickDate(bool from);

private:
    QDate m_from;
    QDate m_to;
    DateFilterButton* m_fromField;
    DateFilterButton* m_toField;
    QPushButton* m_duty;
    QPushButton* m_report;
};

class APP_EXPORT DutyViewsPage : public QWidget {
    Q_OBJECT
public:
    explicit DutyViewsPage(const PageContext& ctx, QWidget* parent = nullptr);

    // Admin, ops, leader, dept_leader and dispatcher export.
    static bool mayExport(const User& user);
    // Persons in the order of their first report, each named after it ("用户<id>" without a name).
    static QList<DutyReportPerson> personsOf(const QList<DutyReport>& reports);
    // "<userName>: <start>-<end> <work>".
    static QString runLine(const DutyVehicleOp& run);
    // The request of "/duty/export" and the file it is saved as.
    static ExportBody exportFields(QDate from, QDate to, const QString& type);
    static QString exportFileName(QDate from, QDate to, const QString& type);

    QString date() const;
    const QDateTime& moment() const { return m_moment; }
    void step(int days);

    AsyncView* bodyView() const { return m_view; }
    DutyDateBar* dateBar() const { return m_bar; }
    // Hidden from users who may not export.
    IconButton* exportAction() const { return m_export; }
    IconButton* mapAction() const { return m_map; }

    QCoro::Task<void> openExport();
    QCoro::Task<void> exportXlsx(QDate from, QDate to, QString type);
    void openSummaryMap();

private:
    void watchDate();
    void renderActions();
    void render();
    void renderContent(const DutyReportsResult& result);

    PageContext m_ctx;
    Store& m_store;
    QDateTime m_moment;
    QString m_watched;
    DutyDateBar* m_bar;
    AsyncView* m_view;
    IconButton* m_export;
    IconButton* m_map;
    QWidget* m_list;
    QVBoxLayout* m_column;
};

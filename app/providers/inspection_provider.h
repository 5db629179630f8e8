#pragma once
// Cached queries of inspections, attendance and spare parts, and the one actions object that
// carries their writes. Pages watch the queries; after a change the calling page invalidates
// what the change touched (the actions invalidate nothing), and the realtime events refresh
// the views of other users.
#include "app_export.h"
#include "models/attendance.h"
#include "models/inspection.h"
#include "models/part.h"
#include "models/vehicle.h"
#include "services/inspection_service.h"
#include "state/action_state.h"
#include "state/definitions.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <type_traits>

class Store;

// Family keys. Equal fields give the same member, so a page may build a new key on every
// render without fetching again.
struct APP_EXPORT WorkHoursParams {
    QString month; // "yyyy-MM"
    std::optional<qint64> driverId;
    std::optional<qint64> departmentId;

    bool operator==(const WorkHoursParams&) const = default;
};
APP_EXPORT size_t qHash(const WorkHoursParams& key, size_t seed = 0);

struct APP_EXPORT RequisitionParams {
    std::optional<QString> dateFrom; // "yyyy-MM-dd"
    std::optional<QString> dateTo;
    std::optional<qint64> userId;

    bool operator==(const RequisitionParams&) const = default;
};
APP_EXPORT size_t qHash(const RequisitionParams& key, size_t seed = 0);

struct APP_EXPORT VehicleWorkStatsParams {
    QString month;                     // "yyyy-MM"
    std::optional<QString> department; // a department's name; none for all

    bool operator==(const VehicleWorkStatsParams&) const = default;
};
APP_EXPORT size_t qHash(const VehicleWorkStatsParams& key, size_t seed = 0);

struct APP_EXPORT AttendanceReportParams {
    QString month; // "yyyy-MM"
    std::optional<qint64> driverId;
    std::optional<qint64> departmentId;

    bool operator==(const AttendanceReportParams&) const = default;
};
APP_EXPORT size_t qHash(const AttendanceReportParams& key, size_t seed = 0);

// Not reset at sign-in or sign-out: it holds no user's data.
extern APP_EXPORT const ObjectDef<InspectionService> inspectionServiceProvider;

extern APP_EXPORT const QueryDef<QList<Vehicle>> myVehiclesProvider;
// Keyed by "yyyy-MM"; none asks for every month.
extern APP_EXPORT const QueryFamilyDef<std::optional<QString>, QList<InspectionRecord>> myRecordsProvider;
extern APP_EXPORT const QueryDef<TodaySummary> todaySummaryProvider;
// Dropped when no page watches it.
extern APP_EXPORT const QueryDef<QList<ParkingOverviewItem>> parkingOverviewProvider;
extern APP_EXPORT const QueryFamilyDef<QString, QList<AttendanceRecord>> myAttendanceHistoryProvider;
extern APP_EXPORT const QueryFamilyDef<AttendanceReportParams, QList<AttendanceRecord>> attendanceReportProvider;
extern APP_EXPORT const QueryDef<std::optional<AttendanceRecord>> todayAttendanceProvider;
extern APP_EXPORT const QueryDef<QList<VehiclePosition>> vehiclePositionsProvider;
extern APP_EXPORT const QueryFamilyDef<qint64, std::optional<MachineTelemetry>> machineTelemetryProvider;
extern APP_EXPORT const QueryFamilyDef<VehicleWorkStatsParams, QList<VehicleWorkStats>> vehicleWorkStatsProvider;
extern APP_EXPORT const QueryFamilyDef<WorkHoursParams, WorkHoursReport> workHoursProvider;
extern APP_EXPORT const QueryDef<QList<PartItem>> partsListProvider;
extern APP_EXPORT const QueryDef<PartStats> partStatsProvider;
// None asks for every requisition. Members are dropped when no page watches them; each
// registers its key so that "parts_updated" refreshes it.
extern APP_EXPORT const QueryFamilyDef<std::optional<RequisitionParams>, QList<PartRequisition>>
    partRequisitionsProvider;

// The writes of inspections, attendance and spare parts. Busy while one runs; then done with
// the operation's success text, or failed with the error the caller also receives. Starts
// done without a text. Two operations at once: the state shows whichever step came last.
class APP_EXPORT InspectionActions : public Actions {
public:
    explicit InspectionActions(InspectionService service) : m_service(service) {}

    // The text of the last operation that succeeded; none at first and while one runs.
    const std::optional<QString>& text() const { return m_text; }

    // "早检提交成功", or the offline text when the check waits in the offline queue.
    QCoro::Task<CheckSubmitResult> submitMorningCheck(MorningCheckInput check);
    // "中检提交成功", or the offline text when the check waits in the offline queue.
    QCoro::Task<CheckSubmitResult> submitMidCheck(MidCheckInput check);
    // The server's text, its default, or the offline text: also the state's text.
    QCoro::Task<QString> submitEveningCheck(EveningCheckInput check);
    // "考勤提交成功", or the offline text when queued (then no overtime hours are known).
    QCoro::Task<AttendanceSubmitResult> submitAttendance(std::optional<QString> symbol,
                                                         std::optional<QString> overtimeStart,
                                                         std::optional<QString> overtimeEnd,
                                                         std::optional<QString> overtimeLocation,
                                                         std::optional<QString> vehicleType,
                                                         std::optional<QString> plateNumber);
    // A staff member's check-in: the symbol with the health readings and media. "打卡成功", or
    // the offline text when queued.
    QCoro::Task<AttendanceSubmitResult> submitCheckin(std::optional<QString> symbol, AttendanceDetails details);
    QCoro::Task<QString> addPart(QString code, QString name, qint64 quantity, QString remark, QString unit,
                                 double unitPrice);
    QCoro::Task<void> editPart(qint64 id, QString code, QString name, QString remark, QString unit,
                               double unitPrice);
    QCoro::Task<void> deletePart(qint64 id);
    QCoro::Task<QString> adjustPartStock(qint64 id, qint64 delta, QString reason);
    QCoro::Task<QString> setPartStatus(qint64 id, QString status);
    QCoro::Task<void> restockPart(qint64 id, qint64 quantity, QString unit, std::optional<double> unitPrice);
    QCoro::Task<QString> updateThreshold(qint64 partId, qint64 threshold);
    QCoro::Task<QString> requisitionPart(qint64 partId, qint64 quantity, QString reason,
                                         std::optional<qint64> vehicleId);
    QCoro::Task<void> confirmRequisition(qint64 id);
    QCoro::Task<void> rejectRequisition(qint64 id);

private:
    template<class T>
    QCoro::Task<T> tracked(QCoro::Task<T> work, std::type_identity_t<std::function<QString(const T&)>> textOf);
    QCoro::Task<void> tracked(QCoro::Task<void> work, QString text);
    template<class T>
    static QCoro::Task<T> settleText(QPointer<InspectionActions> self, QCoro::Task<T> work,
                                     std::function<QString(const T&)> textOf);
    static QCoro::Task<void> settleText(QPointer<InspectionActions> self, QCoro::Task<void> work, QString text);

    InspectionService m_service;
    std::optional<QString> m_text;
};

// One for the store's life; not reset at sign-in or sign-out.
extern APP_EXPORT const ObjectDef<InspectionActions> inspectionActionsProvider;

// Start-up registration: the user-scoped queries (reset at every sign-in and sign-out) and
// the "inspection_updated" and "parts_updated" refreshes.
APP_EXPORT void registerInspectionFeature(Store& store);

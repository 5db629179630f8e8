#pragma once
// REST client of "/inspection": the daily checks and their records, the fleet views, the
// attendance and the spare parts. Stateless: build one over the shared HttpClient wherever
// it is needed.
//
// Codes 200 and 202 are success; any other code fails with AppError carrying the server's
// msg or the method's own text, except for the reads that say they never fail on a code.
// Transport failures pass through from the HttpClient, those reads included. A success whose
// data has the wrong shape, or a record field of the wrong type, fails the whole call.
//
// The five posts the client may keep in its offline queue (the three checks, the attendance
// and the requisition) count a queued answer as success and say so.
#include "app_export.h"
#include "models/attendance.h"
#include "models/inspection.h"
#include "models/part.h"
#include "models/vehicle.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class HttpClient;

// The morning check as sent; the remark is always empty. Build it as a named local before
// passing it to the service from a coroutine.
struct APP_EXPORT MorningCheckInput {
    qint64 vehicleId = 0;
    QString oilLevel;
    QString coolantLevel;
    QString appearance;
    QString tireCondition;
    QString toolkitCheck;
    QString overallStatus;
    QString abnormalDesc;
    double startHours = 0.0;
    double startKm = 0.0;
    QStringList photos; // media references, "local://" ones included
    QStringList videos;
    QString mentalState;
    QString ppeWearing;
    qint64 bloodPressureHigh = 0;
    qint64 bloodPressureLow = 0;
    qint64 bloodOxygen = 0;
};

// The mid-shift check; an answer left out is sent as "".
struct APP_EXPORT MidCheckInput {
    qint64 vehicleId = 0;
    std::optional<QString> riskIdentify;
    std::optional<QString> safetyBriefing;
    std::optional<QString> workPermit;
    std::optional<QString> warningLine;
    std::optional<QString> radioCheck;
    std::optional<QString> crossOperation;
    QString workLocation;
    QString siteSupervisor;
    QString notes;
    QStringList photos;
    QStringList videos;
};

// The evening check; answers left out are sent as "", handover readings as 0.
struct APP_EXPORT EveningCheckInput {
    qint64 vehicleId = 0;
    double endHours = 0.0;
    double fuelAmount = 0.0;
    std::optional<QString> attendanceSymbol;
    QString parkingLocation;
    double endKm = 0.0;
    QStringList photos;
    QStringList videos;
    std::optional<QString> parkingSafety;
    std::optional<QString> windowsLocked;
    std::optional<double> handoverHours;
    std::optional<double> handoverKm;
    QString overtimeStart;
    QString overtimeEnd;
    QString overtimeLocation;
};

// What an attendance post carries besides its symbol; whatever is left out is sent empty.
struct APP_EXPORT AttendanceDetails {
    std::optional<QString> overtimeStart; // "HH:mm"
    std::optional<QString> overtimeEnd;
    std::optional<QString> overtimeLocation;
    std::optional<QString> vehicleType;
    std::optional<QString> plateNumber;
    std::optional<qint64> bloodPressureHigh;
    std::optional<qint64> bloodPressureLow;
    std::optional<qint64> bloodOxygen;
    std::optional<QStringList> photos;
    std::optional<QStringList> videos;
};

class APP_EXPORT InspectionService {
public:
    explicit InspectionService(HttpClient& client) : m_client(&client) {}

    // ---- checks and records ----
    QCoro::Task<QList<Vehicle>> getMyVehicles();
    // The types in the fleet, sorted by character code; duplicates stay.
    QCoro::Task<QStringList> getVehicleTypes();
    // `month`: "yyyy-MM"; none asks for all.
    QCoro::Task<QList<InspectionRecord>> getMyRecords(std::optional<QString> month);
    QCoro::Task<TodaySummary> getTodaySummary();
    // While the vehicle's latest morning check waits for its evening check, who did it and
    // when; never fails on a code.
    QCoro::Task<std::optional<PendingEvening>> getPendingEveningInfo(qint64 vehicleId);
    // The reminder text for that case, or none.
    QCoro::Task<std::optional<QString>> getPendingEvening(qint64 vehicleId);
    // Today's morning readings of a vehicle, its last readings, and the vehicle the signed-in
    // driver inspected today; all empty on any refusal.
    QCoro::Task<TodayStart> getTodayStart(qint64 vehicleId);
    QCoro::Task<LastReading> getLastReading(qint64 vehicleId);
    QCoro::Task<TodayVehicle> getTodayVehicle();
    QCoro::Task<InspectionRecord> getRecordById(qint64 id);
    // One row per vehicle / per vehicle-day; an element that is no object fails the list.
    QCoro::Task<QList<VehicleWithRecords>> getVehiclesWithRecords(std::optional<qint64> departmentId,
                                                                  QString vehicleType);
    QCoro::Task<QList<VehicleRecordRow>> getVehicleRecords(qint64 vehicleId);
    QCoro::Task<CheckSubmitResult> submitMorningCheck(MorningCheckInput check);
    QCoro::Task<CheckSubmitResult> submitMidCheck(MidCheckInput check);
    // The server's msg, "晚检提交成功" without one, or the offline text when queued.
    QCoro::Task<QString> submitEveningCheck(EveningCheckInput check);

    // ---- fleet views ----
    QCoro::Task<QList<ParkingOverviewItem>> getParkingOverview();
    // Never fails on a code: a refusal, or data that is no list, is an empty list.
    QCoro::Task<QList<VehiclePosition>> getVehiclePositions();
    // The reading with the vehicle's current driver; none on a refusal or without a reading.
    QCoro::Task<std::optional<MachineTelemetry>> getMachineTelemetry(qint64 vehicleId);
    // `department`: a department's name; none or empty for all.
    QCoro::Task<QList<VehicleWorkStats>> getVehicleWorkStats(QString month, std::optional<QString> department);
    // Fails when the report is not an object; see WorkHoursReport for its driver list.
    QCoro::Task<WorkHoursReport> getWorkHoursReport(QString month, std::optional<qint64> driverId,
                                         std::optional<qint64> departmentId);

    // ---- attendance ----
    QCoro::Task<QList<AttendanceRecord>> getMyAttendanceHistory(QString month);
    QCoro::Task<QList<AttendanceRecord>> getAttendanceReport(QString month, std::optional<qint64> driverId,
                                                             std::optional<qint64> departmentId);
    // None when the signed-in user has no record today.
    QCoro::Task<std::optional<AttendanceRecord>> getTodayAttendance();
    QCoro::Task<AttendanceSubmitResult> submitAttendance(std::optional<QString> symbol)
    {
        return submitAttendance(std::move(symbol), AttendanceDetails());
    }
    QCoro::Task<AttendanceSubmitResult> submitAttendance(std::optional<QString> symbol, AttendanceDetails details);

    // ---- spare parts ----
    QCoro::Task<QList<PartItem>> getPartsList();
    QCoro::Task<PartStats> getPartStats();
    // Dates "yyyy-MM-dd"; each filter only when given.
    QCoro::Task<QList<PartRequisition>> getRequisitions(std::optional<QString> dateFrom, std::optional<QString> dateTo,
                                                        std::optional<qint64> userId);
    // The server's msg, or the operation's own success text.
    QCoro::Task<QString> addPart(QString code, QString name, qint64 quantity, QString remark, QString unit,
                                 double unitPrice);
    QCoro::Task<void> editPart(qint64 id, QString code, QString name, QString remark, QString unit,
                               double unitPrice);
    QCoro::Task<void> deletePart(qint64 id);
    QCoro::Task<QString> adjustPartStock(qint64 id, qint64 delta, QString reason);
    // `status`: "active" or "disabled".
    QCoro::Task<QString> setPartStatus(qint64 id, QString status);
    // An empty unit and no price are left out of the request.
    QCoro::Task<void> restockPart(qint64 id, qint64 quantity, QString unit, std::optional<double> unitPrice);
    QCoro::Task<QString> updateThreshold(qint64 partId, qint64 threshold);
    // The server's msg, "申请已提交" without one, or the offline text when queued.
    QCoro::Task<QString> requisitionPart(qint64 partId, qint64 quantity, QString reason,
                                         std::optional<qint64> vehicleId);
    QCoro::Task<void> confirmRequisition(qint64 id);
    QCoro::Task<void> rejectRequisition(qint64 id);

private:
    HttpClient* m_client;
};

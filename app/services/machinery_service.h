#pragma once
// REST client of machinery applications and dispatch. Stateless: build one over the shared
// HttpClient wherever it is needed.
//
// Every call throws AppError with the server's msg, or its own fallback text, when the
// answer's code is not 200 or 202; a reply of the wrong shape throws FormatError; transport
// failures pass through from the HttpClient. No machinery post is ever queued offline.
#include "app_export.h"
#include "models/machinery.h"
#include "models/vehicle.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class HttpClient;
struct ApplicationAnalysis;

// What an applicant sends: every text as typed (the empty text for a blank field).
struct APP_EXPORT MachineryApplicationRequest {
    QString applicantDept;
    QString applicantName;
    QString applicantPhone;
    QString vehicleType;
    QString applicationType;
    QString scheduledStart;
    QString scheduledEnd;
    QString workLocation;
    QString workAltitude;
    QString workPurpose;
    QString siteSupervisor;
    bool isHazardous = false;
    QString urgency;
    QString briefingMethod;
    QStringList briefingFiles; // uploaded references; "local://" ones are uploaded on submit
    QString costCenter;
    QString feeProvider;
    QString feeProviderName;
};

class APP_EXPORT MachineryService {
public:
    explicit MachineryService(HttpClient& client) : m_client(&client) {}

    // Reads. Lists accept a null data as empty.
    QCoro::Task<QList<MachineryApplication>> getMyApplications();
    QCoro::Task<QList<MachineryApplication>> getActiveApplications();
    QCoro::Task<MachineryPendingList> getPendingList();
    QCoro::Task<QList<MachineryApplication>> getDriverTasks();
    QCoro::Task<QList<MachineryApplication>> getDriverHistory();
    QCoro::Task<DispatchKanban> getKanban();
    QCoro::Task<MachineryCostStats> getMyCostStats();
    // Each filter is sent only when given; an empty text is sent too.
    QCoro::Task<QList<MachineryApplication>> getAllApplications(std::optional<QString> status,
                                                                std::optional<QString> urgency,
                                                                std::optional<QString> keyword);
    QCoro::Task<DispatchedList> getDispatchedList(std::optional<QString> dateFrom, std::optional<QString> dateTo,
                                                  std::optional<QString> period);
    // The same answer's applications alone: its stats are not read, so stats of the wrong shape
    // do not keep the list from a page that shows only the list.
    QCoro::Task<QList<MachineryApplication>> getDispatchedApplications(std::optional<QString> dateFrom,
                                                                       std::optional<QString> dateTo,
                                                                       std::optional<QString> period);
    QCoro::Task<MachineryApplication> getDetail(qint64 id);
    // The vehicles' and drivers' bookings; none when there is no data.
    QCoro::Task<BusyResources> getBusyResources();
    QCoro::Task<QStringList> getPublicVehicleTypes();
    // The drivers in the server's order.
    QCoro::Task<QList<MachineryDriver>> getDriverList();
    QCoro::Task<QList<Vehicle>> getAvailableVehicles();
    // The board's analysis of "day", "month" or "year" (always sent); no data reads as empty.
    QCoro::Task<ApplicationAnalysis> getApplicationAnalysis(QString period);

    // Changes. Those answering a text give the server's msg or their own success text.
    QCoro::Task<QString> submitApplication(MachineryApplicationRequest request);
    // The new application's number, when the answer names one.
    QCoro::Task<std::optional<QString>> submitPublicApplication(Json data);
    QCoro::Task<std::optional<QString>> submitPublicApplication(const MachineryPublicApplication& application);
    QCoro::Task<QString> assign(qint64 id, qint64 vehicleId, qint64 driverId);
    QCoro::Task<QString> revokeAssign(qint64 id);
    // The settled hours and cost; nothing settled when there is no data.
    QCoro::Task<EarlyEndResult> earlyEnd(qint64 id);
    QCoro::Task<QString> cancelApplication(qint64 id);

private:
    HttpClient* m_client;
};

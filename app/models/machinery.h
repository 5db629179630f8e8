#pragma once
// Records of machinery applications: the application itself with its labels, the applicant's
// cost statistics, the dispatch board's snapshot and the counters of the dispatcher's lists.
// Read only from server JSON. Absent or null keys take their defaults; a present value of the
// wrong JSON type (a real or a text in an integer field, a number in a board text, a list
// element that is not an object, a nested value that is not an object) fails the whole read
// with FormatError.
#include "app_export.h"
#include "utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Status codes: pending, assigned, in_progress, completed, early_completed, cancelled.
// Urgency: normal, urgent, emergency. Type: short_term, long_term. Fee provider: party_a, party_b.
struct APP_EXPORT MachineryApplication {
    qint64 id = 0;
    QString applicationNo;
    qint64 applicantId = 0;
    QString applicantDept;
    QString costCenter;
    QString applicantName;
    QString applicantPhone;
    QString vehicleType;
    QString applicationType = QStringLiteral("short_term");
    QString scheduledStart; // "2025-03-01 08:00", or a bare time of day
    QString scheduledEnd;
    QString workLocation;
    std::optional<QString> workAltitude;
    QString workPurpose;
    std::optional<QString> siteSupervisor;
    bool isHazardous = false;
    QString urgency = QStringLiteral("normal");
    std::optional<QString> briefingMethod;
    std::optional<QString> feeProvider;
    std::optional<QString> feeProviderName;
    QString status = QStringLiteral("pending");
    QString approvalStatus = QStringLiteral("approved"); // the department's: pending, approved, rejected
    std::optional<qint64> assignedVehicleId;
    std::optional<qint64> assignedDriverId;
    std::optional<double> hourlyRate;
    std::optional<QString> actualEndTime;
    std::optional<QString> settlementEndTime;
    std::optional<double> workingHours;
    std::optional<double> totalCost;
    std::optional<QString> assignedPlate;
    std::optional<QString> assignedVehicleType;
    std::optional<QString> assignedVehicleModel;
    std::optional<QString> driverName;
    std::optional<QString> driverPhone;
    std::optional<QString> dispatcherName;
    std::optional<QString> createdAt; // server time without zone, meant as UTC

    static MachineryApplication fromJson(const Json& json);
    // A server list: absent or null is empty; anything but an array of objects fails.
    static QList<MachineryApplication> listFromJson(const Json& data);

    // A rejected department approval outranks every status; an assigned application reads
    // "用车中" while now lies inside its planned span.
    QString statusLabel() const;
    QString typeLabel() const;
    QString urgencyLabel() const;
    QString feeProviderLabel() const; // "-" for none or an unknown code
    // "未指派" without a plate; else plate, type and model, the empty ones left out.
    QString vehicleDisplay() const;
    QString workTimeDisplay() const; // "start ~ end", "-" when both are empty
    // The trimmed altitude with "m" added only to a bare number ("1200" → "1200m"): the form
    // asks for "3500m", which must not read "3500mm". Empty when absent or blank.
    QString altitudeDisplay() const;
    bool isPending() const;
    bool isActive() const;
    bool isCompleted() const;
    // Now (Clock::now()) inside the planned span, both ends included.
    bool isWithinScheduledPeriod() const;

    bool operator==(const MachineryApplication&) const = default;

private:
    // A text with "-" is a date-time (zone-less means local); any other a time of day today.
    static std::optional<QDateTime> parseScheduled(const QString& text);
};

struct APP_EXPORT MachineryCostMonth {
    qint64 totalCount = 0;
    qint64 completedCount = 0;
    qint64 activeCount = 0;
    double totalCost = 0.0;
    double totalHours = 0.0;

    static MachineryCostMonth fromJson(const Json& json);
    bool operator==(const MachineryCostMonth&) const = default;
};

struct APP_EXPORT MachineryCostAll {
    double totalCost = 0.0;
    qint64 totalCount = 0;

    static MachineryCostAll fromJson(const Json& json);
    bool operator==(const MachineryCostAll&) const = default;
};

struct APP_EXPORT MachineryCostItem {
    QString applicationNo;
    QString scheduledStart;
    QString scheduledEnd;
    QString status;
    double workingHours = 0.0;
    double totalCost = 0.0;
    std::optional<QString> createdAt;

    static MachineryCostItem fromJson(const Json& json);
    bool operator==(const MachineryCostItem&) const = default;
};

// The applicant's own costs (keys thisMonth, allTime, recentItems).
struct APP_EXPORT MachineryCostStats {
    MachineryCostMonth thisMonth;
    MachineryCostAll allTime;
    QList<MachineryCostItem> recentItems;

    static MachineryCostStats fromJson(const Json& json);
    bool operator==(const MachineryCostStats&) const = default;
};

// What a busy vehicle or driver is doing.
struct APP_EXPORT KanbanTask {
    qint64 applicationId = 0;
    QString applicationNo;
    QString workLocation;
    QString workPurpose;
    QString scheduledStart;
    QString scheduledEnd;
    std::optional<QString> driverName;
    std::optional<QString> plateNumber;

    static KanbanTask fromJson(const Json& json);
    bool operator==(const KanbanTask&) const = default;
};

struct APP_EXPORT KanbanSummary {
    qint64 totalVehicles = 0;
    qint64 availableVehicles = 0;
    qint64 busyVehicles = 0;
    qint64 repairingVehicles = 0;
    qint64 totalDrivers = 0;
    qint64 availableDrivers = 0;
    qint64 busyDrivers = 0;
    qint64 onLeaveDrivers = 0;
    qint64 pendingCount = 0;

    static KanbanSummary fromJson(const Json& json);
    bool operator==(const KanbanSummary&) const = default;
};

struct APP_EXPORT KanbanVehicle {
    qint64 id = 0;
    QString plateNumber;
    QString vehicleType;
    QString model;
    QString status;
    QString currentStatus = QStringLiteral("available"); // available, busy, repairing
    std::optional<KanbanTask> currentTask;

    static KanbanVehicle fromJson(const Json& json);
    // Exact, case-sensitive codes.
    bool isAvailable() const { return currentStatus == QLatin1String("available"); }
    bool isBusy() const { return currentStatus == QLatin1String("busy"); }
    bool isRepairing() const { return currentStatus == QLatin1String("repairing"); }
    bool operator==(const KanbanVehicle&) const = default;
};

struct APP_EXPORT KanbanDriver {
    qint64 id = 0;
    QString name;
    QString phone;
    QString status = QStringLiteral("active");
    QString currentStatus = QStringLiteral("available"); // available, busy, on_leave, absent
    std::optional<QString> attendanceSymbol; // shown instead of the status word when present
    std::optional<KanbanTask> currentTask;

    static KanbanDriver fromJson(const Json& json);
    bool isAvailable() const { return currentStatus == QLatin1String("available"); }
    bool isBusy() const { return currentStatus == QLatin1String("busy"); }
    bool isOnLeave() const { return currentStatus == QLatin1String("on_leave"); }
    bool operator==(const KanbanDriver&) const = default;
};

// One snapshot of the dispatch board.
struct APP_EXPORT DispatchKanban {
    QString date;
    KanbanSummary summary;
    QList<KanbanVehicle> vehicles;
    QList<KanbanDriver> drivers;
    QList<MachineryApplication> pendingApplications;

    static DispatchKanban fromJson(const Json& json);
    bool operator==(const DispatchKanban&) const = default;
};

// Counters of the dispatcher's pending list.
struct APP_EXPORT MachineryStats {
    qint64 totalVehicles = 0;
    qint64 availableVehicles = 0;
    qint64 totalDrivers = 0;
    qint64 availableDrivers = 0;

    static MachineryStats fromJson(const Json& json);
    bool operator==(const MachineryStats&) const = default;
};

// Counters of the dispatched list.
struct APP_EXPORT DispatchedStats {
    qint64 totalCount = 0;
    double totalRevenue = 0.0; // yuan
    double totalHours = 0.0;

    static DispatchedStats fromJson(const Json& json);
    bool operator==(const DispatchedStats&) const = default;
};

// The dispatcher's pending list: "list" (applications) and "stats"; an absent list is empty,
// absent stats are zero.
struct APP_EXPORT MachineryPendingList {
    QList<MachineryApplication> list;
    MachineryStats stats;

    static MachineryPendingList fromJson(const Json& json);
    bool operator==(const MachineryPendingList&) const = default;
};

// The dispatched list: "list" (applications) and "stats", read as the pending list is.
struct APP_EXPORT DispatchedList {
    QList<MachineryApplication> list;
    DispatchedStats stats;

    static DispatchedList fromJson(const Json& json);
    // Only the applications of such a reply ("list", absent is none); the stats are not read.
    static QList<MachineryApplication> applicationsOf(const Json& json);
    bool operator==(const DispatchedList&) const = default;
};

// A booking that keeps a vehicle or a driver busy, as the assignment page reads it: texts in
// any JSON form (trimmed, the plate as sent); an id that is not a JSON integer names nobody.
// Never fails on a field.
struct APP_EXPORT MachineryBooking {
    std::optional<qint64> resourceId;
    QString start;
    QString end;
    QString applicantName;
    QString applicantPhone;
    std::optional<QString> plateNumber;

    bool operator==(const MachineryBooking&) const = default;
};

// The busy-resources answer: "busyVehicles" and "busyDrivers". A list that is absent or not
// an array is empty, and an element that is not an object is skipped; the answer itself must
// be an object.
struct APP_EXPORT BusyResources {
    QList<MachineryBooking> vehicles;
    QList<MachineryBooking> drivers;

    static BusyResources fromJson(const Json& json);
    bool operator==(const BusyResources&) const = default;
};

// A driver who can be assigned. Each must be an object; its fields are read leniently (an id
// takes any number or numeric text, a fraction cut, and reads 0 otherwise; a blank phone is
// none).
struct APP_EXPORT MachineryDriver {
    qint64 id = 0;
    QString name;
    std::optional<QString> phone; // trimmed

    static MachineryDriver fromJson(const Json& json);
    // Null is empty; anything but an array of objects fails.
    static QList<MachineryDriver> listFromJson(const Json& data);
    bool operator==(const MachineryDriver&) const = default;
};

// What an early end settled: each figure only when the server sent a number.
struct APP_EXPORT EarlyEndResult {
    std::optional<double> workingHours;
    std::optional<double> totalCost;

    // An object (null reads as nothing settled); anything else fails.
    static EarlyEndResult fromJson(const Json& json);
    bool operator==(const EarlyEndResult&) const = default;
};

// What a visitor sends from the public application form, every text as typed. The public
// endpoint takes the hazard flag as the text "1" or "0" and the files as a list.
struct APP_EXPORT MachineryPublicApplication {
    QString applicantName;
    QString applicantPhone;
    QString applicantDept;
    QString vehicleType;
    QString costCenter;
    QString applicationType;
    QString workPurpose;
    QString workLocation;
    QString workAltitude;
    QString siteSupervisor;
    QString scheduledStart;
    QString scheduledEnd;
    QString urgency;
    bool isHazardous = false;
    QString briefingMethod;
    QStringList briefingFiles;
    QString feeProvider;
    QString feeProviderName;

    Json toJson() const;
};


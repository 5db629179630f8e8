#pragma once
// Cached duty queries and the duty actions. Today's duty, the reports of a date and a person's
// reports belong to the signed-in user (reset at every sign-in and sign-out); the board of a
// date does not. "duty_updated" reloads today's duty, every date's reports and every board.
#include "app_export.h"
#include "models/duty.h"
#include "services/duty_service.h"
#include "state/definitions.h"
#include "utils/json.h"

#include <QString>
#include <optional>

class Store;

// Changes of the duty. Each successful one reloads today's duty and every date's reports (not
// the boards, not a person's reports); a failure passes through and reloads nothing. No state
// of its own: pages keep their busy flags and messages.
class APP_EXPORT DutyActions {
public:
    DutyActions(DutyService service, Store& store) : m_service(service), m_store(&store) {}

    QCoro::Task<void> submitReport(Json body);
    QCoro::Task<void> submitReport(const DutyReportDraft& report);
    QCoro::Task<void> saveVehicleOp(Json body);
    QCoro::Task<void> saveVehicleOp(const DutyRunDraft& run);
    QCoro::Task<void> deleteVehicleOp(qint64 id);
    // False on any failure, and nothing is reloaded then.
    QCoro::Task<bool> switchOn(QString date);
    // The same, telling why: the failure's text, none when the duty was switched on.
    QCoro::Task<std::optional<QString>> trySwitchOn(QString date);
    QCoro::Task<void> switchOff(QString date);

private:
    void refresh();

    DutyService m_service;
    Store* m_store;
};

extern APP_EXPORT const ObjectDef<DutyService> dutyServiceProvider;
extern APP_EXPORT const ObjectDef<DutyActions> dutyActionsProvider;
// None when the server has no record for today (no failure then).
extern APP_EXPORT const QueryDef<std::optional<DutyToday>> dutyTodayProvider;
// By date text "yyyy-MM-dd".
extern APP_EXPORT const QueryFamilyDef<QString, std::optional<DutyBoard>> dutyBoardProvider;
extern APP_EXPORT const QueryFamilyDef<QString, std::optional<DutyReportsResult>> dutyReportsProvider;
// By user id.
extern APP_EXPORT const QueryFamilyDef<qint64, std::optional<DutyReportsResult>> dutyUserReportsProvider;

APP_EXPORT void registerDutyFeature(Store& store);

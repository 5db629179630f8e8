#pragma once
// The digital staff's reports: the cached list, one cached query per report, and the actions
// on a report. Both queries belong to the signed-in user and keep their answer (a failure too)
// while no page watches them; they are fetched again after an action the server took and at
// every sign-in and sign-out.
#include "app_export.h"
#include "models/digital_staff.h"
#include "services/digital_staff_service.h"
#include "state/definitions.h"

#include <QCoro/QCoroTask>
#include <QList>

class Store;

extern APP_EXPORT const ObjectDef<DigitalStaffService> digitalStaffServiceProvider;
extern APP_EXPORT const QueryDef<QList<DigitalStaffReport>> digitalStaffReportsProvider;
extern APP_EXPORT const QueryFamilyDef<qint64, DigitalStaffReport> digitalStaffReportDetailProvider;

// The actions on report `id`. Each fails with the service's error; once the server has taken
// it, the list and the report's query are invalidated in `store`, whether or not the page that
// asked is still shown (the store outlives every page).
APP_EXPORT QCoro::Task<void> approveDigitalStaffReport(Store* store, qint64 id);
APP_EXPORT QCoro::Task<void> rejectDigitalStaffReport(Store* store, qint64 id, QString reason);
APP_EXPORT QCoro::Task<void> regenerateDigitalStaffReport(Store* store, qint64 id);

// Start-up registration: both queries are user-scoped; no realtime event refreshes them.
APP_EXPORT void registerDigitalStaffFeature(Store& store);

#pragma once
// REST client of the digital staff's reports under "/digital-staff/reports". Stateless: build
// one over the shared HttpClient wherever it is needed.
//
// Every call succeeds on code 200 or 202 only; any other answer fails with the server's msg,
// or the call's own text ("获取报告列表失败", "获取报告详情失败", "审批失败", "驳回失败",
// "重新生成失败"). Transport failures pass through from the HttpClient; nothing is queued.
#include "app_export.h"
#include "models/digital_staff.h"

#include <QCoro/QCoroTask>
#include <QList>

class HttpClient;

class APP_EXPORT DigitalStaffService {
public:
    explicit DigitalStaffService(HttpClient& client) : m_client(&client) {}

    // In the server's order; data null is no report, data of another type fails.
    QCoro::Task<QList<DigitalStaffReport>> list();
    QCoro::Task<DigitalStaffReport> detail(qint64 id);
    QCoro::Task<void> approve(qint64 id);
    // Sends {"reason": reason} as given: the caller trims it.
    QCoro::Task<void> reject(qint64 id, QString reason);
    QCoro::Task<void> regenerate(qint64 id);

private:
    HttpClient* m_client;
};

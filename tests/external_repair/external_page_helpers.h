#pragma once
// Shared by the external order page tests: orders as the server sends them, list and page
// answers, and a page world signed in as a role with the external pages and stand-ins for the
// pages they open.
#include "widgets/ui/overlay_host.h"
#include "pages/external_repair/external_all_orders_page.h"
#include "pages/external_repair/external_queue_pages.h"
#include "pages/external_repair/external_status_pages.h"
#include "providers/external_repair_provider.h"
#include "support/page_world.h"
#include "utils/json.h"
#include "utils/json_read.h"
#include "widgets/ui/dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <nlohmann/json.hpp>

namespace exttest {

// An order with a few fields; `extra` adds or replaces any.
inline Json order(qint64 id, const char* status, const Json& extra = Json::object())
{
    Json o{{"id", id},
           {"order_no", QStringLiteral("WB2026121600%1").arg(id, 2, 10, QLatin1Char('0')).toStdString()},
           {"vehicle_name", QStringLiteral("日立ZX%1").arg(id).toStdString()},
           {"fault_description", "液压泵异响"},
           {"status", status}};
    for (const auto& [key, value] : extra.items())
        o[key] = value;
    return o;
}

inline QByteArray listAnswer(const QList<Json>& orders)
{
    Json data = Json::array();
    for (const Json& o : orders)
        data.push_back(o);
    return QByteArray::fromStdString(Json{{"code", 200}, {"data", data}}.dump());
}

inline QByteArray refusal(int code, const char* msg = nullptr)
{
    Json body{{"code", code}};
    if (msg)
        body["msg"] = msg;
    return QByteArray::fromStdString(body.dump());
}

inline QWidget* stubPage(const PageContext& ctx)
{
    auto* label = new QLabel(ctx.location);
    label->setObjectName(QStringLiteral("stubPage"));
    return label;
}

// The button of the top dialog labelled `text`.
inline QPushButton* dialogButton(testsupport::PageWorld& w, const QString& text)
{
    OverlayEntry* entry = w.topEntry();
    if (!entry)
        return nullptr;
    for (QPushButton* b : entry->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

struct ExternalPagesWorld : testsupport::PageWorld {
    void startAs(const QString& role)
    {
        start({.role = role,
               .features = {registerExternalRepairFeature},
               .routes = {testsupport::pageRoute<MyExternalRequestsPage>(QStringLiteral("/external-repair/my-requests")),
                          testsupport::pageRoute<ExternalShopOrdersPage>(QStringLiteral("/external-repair/shop-orders")),
                          testsupport::pageRoute<ExternalPendingAcceptPage>(QStringLiteral("/external-repair/pending-accept")),
                          testsupport::pageRoute<ExternalPendingApprovalPage>(
                              QStringLiteral("/external-repair/pending-approval")),
                          testsupport::pageRoute<ExternalAllOrdersPage>(QStringLiteral("/external-repair/all-orders")),
                          RouteDef::page(QStringLiteral("/external-repair/detail/:orderId"), stubPage),
                          RouteDef::page(QStringLiteral("/external-repair/report"), stubPage)},
               .size = {720, 1000}});
    }
};

} // namespace exttest

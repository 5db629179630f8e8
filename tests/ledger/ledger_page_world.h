#pragma once
// The ledger pages under test over the fake server, signed in with a role on a given day.
#include "support/test_main.h"

#include "navigation/router.h"
#include "core/clock.h"
#include "providers/auth_provider.h"
#include "providers/ledger_provider.h"
#include "support/page_world.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QLabel>
#include <QTest>
#include <nlohmann/json.hpp>

inline QByteArray ledgerPageOk(const Json& data, const QString& msg = {})
{
    Json answer{{"code", 200}, {"data", data}};
    if (!msg.isEmpty())
        answer["msg"] = jr::utf8(msg);
    return QByteArray::fromStdString(answer.dump());
}

struct LedgerTestWorld : testsupport::PageWorld {
    // `routes`: the pages under test; the clock stands at 10:00 on `today`.
    LedgerTestWorld(const QString& role, QDate today, QList<RouteDef> routes)
        : PageWorld({.role = role,
                     .features = {registerLedgerFeature},
                     .routes = std::move(routes),
                     .size = {900, 760},
                     .now = QDateTime(today, QTime(10, 0)),
                     .user = {.id = 6, .name = QStringLiteral("测试"), .phone = QStringLiteral("13800000006")}})
    {
    }

    // Requests to `path`; with a key, only those whose query has it at `value`.
    int count(const QByteArray& method, const QString& path, const QString& key = {}, const QString& value = {}) const
    {
        int n = 0;
        for (const FakeRequest& r : server.requests(method, path))
            n += key.isEmpty() || r.queryValue(key) == value;
        return n;
    }
    static bool showsText(QWidget* w, const QString& text)
    {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->text() == text)
                return true;
        return false;
    }
    DatePickerDialog* picker() const { return qobject_cast<DatePickerDialog*>(topEntry()); }
};

// The same test under each role that may open the ledger pages, and whether it may write.
inline void ledgerWriterRoles()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("offered");
    for (const char* r : {"admin", "ops", "dept_leader", "leader"})
        QTest::newRow(r) << QString::fromLatin1(r) << true;
    for (const char* r : {"driver", "dispatcher"})
        QTest::newRow(r) << QString::fromLatin1(r) << false;
}

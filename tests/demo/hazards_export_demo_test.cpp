// The demo backend's hazard export, as the drawer's export section asks for it: flat rows of
// the hazard list, a range keeping the days it names, and the roles without exports refused.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "utils/json_read.h"

#include <nlohmann/json.hpp>

class HazardsExportDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exportsFlatRows();
};

void HazardsExportDemoTest::exportsFlatRows()
{
    DemoBackendEnv env(QDateTime(QDate(2025, 6, 18), QTime(10, 0)));
    QVERIFY(!env.signIn(QStringLiteral("dispatcher")).isEmpty());
    const auto all = demoRead(env.http().get(QStringLiteral("/hazards/export")));
    QVERIFY(all && all->isSuccess() && all->data().is_array());
    QVERIFY(all->data().size() >= 3);
    for (const Json& row : all->data()) {
        QVERIFY(row.is_object());
        QCOMPARE(row.begin().key(), std::string("hazard_no"));
        for (const auto& [key, value] : row.items())
            QVERIFY2(!value.is_structured(), key.c_str());
    }

    // Yesterday's reports only (the data set names its days relative to today).
    const QueryParams yesterday{{QStringLiteral("date_from"), QStringLiteral("2025-06-17")},
                                {QStringLiteral("date_to"), QStringLiteral("2025-06-17")}};
    const auto some = demoRead(env.http().get(QStringLiteral("/hazards/export"), yesterday));
    QVERIFY(some && some->isSuccess());
    QVERIFY(some->data().size() < all->data().size());
    for (const Json& row : some->data()) {
        QDateTime created = QDateTime::fromString(jr::textOr(row, "created_at"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        created.setTimeSpec(Qt::UTC);
        QCOMPARE(created.toLocalTime().date(), QDate(2025, 6, 17));
    }

    DemoBackendEnv driver;
    QVERIFY(!driver.signIn(QStringLiteral("driver")).isEmpty());
    const auto refused = demoRead(driver.http().get(QStringLiteral("/hazards/export")));
    QVERIFY(refused && refused->code() == 403);
}

VARDELO_TEST_MAIN(HazardsExportDemoTest)
#include "hazards_export_demo_test.moc"

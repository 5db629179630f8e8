// The demo backend behind the drawer's export section: every export the section offers a role
// answers that role with a file, and the hazard export gives flat rows of the hazard list, a
// range keeping the days it names, and nothing to the roles without exports.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "services/download_service.h"
#include "services/ledger_service.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

// Requests the exports as each role and checks that a file or usable data comes back. Workbooks go
// through the download service into a fake file saver, whose bytes are then inspected; the
// ledger's CSV texts and the hazard rows are read straight from the replies. The second test looks
// inside the hazard export: the shape of its rows, its date range and its refusal to a driver.
class ExportDrawerDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyRoleGetsItsFiles_data();
    void everyRoleGetsItsFiles();
    void hazardsAsFlatRows();
};

// Qt Test runs everyRoleGetsItsFiles once for each row added here, so a failure is reported under
// the role's name.
void ExportDrawerDemoTest::everyRoleGetsItsFiles_data()
{
    QTest::addColumn<QString>("role");
    for (const char* role : {"admin", "ops", "leader", "dispatcher", "dept_leader", "safety_officer"})
        QTest::newRow(role) << QString::fromLatin1(role);
}

void ExportDrawerDemoTest::everyRoleGetsItsFiles()
{
    QFETCH(QString, role);
    // The safety officer is checked for the first two workbooks only; the other roles get ten
    // more, twelve in all, and then the CSV and hazard exports.
    const bool full = role != u"safety_officer";
    DemoBackendEnv env;
    auto io = std::make_unique<FakeFileSaverIO>();
    // The plain pointer is taken before the move, since the context's file saver owns the object
    // afterwards. It may be used only while env lives.
    FakeFileSaverIO* saver = io.get();
    env.ctx->fileSaver().init(std::move(io));
    QVERIFY(!env.signIn(role).isEmpty());

    // The workbooks, with the bodies the section sends (a range where it asks one).
    Json range = Json::object();
    range["date_from"] = "2020-01-01";
    range["date_to"] = "2030-12-31";
    QList<std::pair<QString, Json>> workbooks{{"/inspection/export-attendance-xlsx", range},
                                              {"/inspection/export-blood-pressure-xlsx", Json::object()}};
    if (full) {
        Json restock = Json::object();
        restock["year"] = "2024";
        Json daily = Json::object();
        daily["work_class"] = "2";
        workbooks += {{"/inspection/export-overtime-xlsx", range},
                      {"/inspection/export-workhours-xlsx", Json::object()},
                      {"/inspection/export-vehicle-work-stats-xlsx", range},
                      {"/inspection/export-parts-xlsx", Json::object()},
                      {"/inspection/export-parts-restock-xlsx", restock},
                      {"/inspection/export-parts-inventory-xlsx", Json::object()},
                      {"/machinery/export-xlsx", range},
                      {"/machinery/export-daily-xlsx", daily},
                      {"/maintenance/export-xlsx", Json::object()},
                      {"/vehicle-archives/export-xlsx", Json::object()}};
    }
    for (const auto& [path, body] : workbooks) {
        QString error;
        QVERIFY2(demoRead(env.ctx->downloads().downloadXlsx(path, body, QStringLiteral("x.xlsx"), false), &error),
                 qPrintable(path + u' ' + error));
        // An xlsx file is a zip archive, and these four bytes open a zip entry, so an error text
        // saved as a file would fail here.
        QVERIFY(saver->bytes.startsWith("PK\x03\x04"));
    }
    if (!full)
        return;
    LedgerService ledger(env.http());
    const auto monthly = demoRead(ledger.exportMonthlyCsv(std::nullopt));
    QVERIFY(monthly && monthly->contains(u'\n'));
    const auto annual = demoRead(ledger.exportAnnualCsv(QString::number(QDate::currentDate().year())));
    QVERIFY(annual && !annual->isEmpty());
    const auto hazards = demoRead(env.http().get(QStringLiteral("/hazards/export")));
    QVERIFY(hazards && hazards->isSuccess());
}

void ExportDrawerDemoTest::hazardsAsFlatRows()
{
    DemoBackendEnv env(QDateTime(QDate(2025, 6, 18), QTime(10, 0)));
    QVERIFY(!env.signIn(QStringLiteral("dispatcher")).isEmpty());
    const auto all = demoRead(env.http().get(QStringLiteral("/hazards/export")));
    QVERIFY(all && all->isSuccess() && all->data().is_array());
    QVERIFY(all->data().size() >= 3);
    for (const Json& row : all->data()) {
        QVERIFY(row.is_object());
        // The row must keep the order in which its keys were written: sorted by name, created_at
        // would come before hazard_no.
        QCOMPARE(row.begin().key(), std::string("hazard_no"));
        // Flat means that no cell is an array or an object; text, numbers and nulls pass.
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
        // The text is in UTC but parses as local time, so it is relabelled without shifting the
        // clock and only then converted. The range names local days: at UTC+8, "2025-06-16
        // 18:00:00" is 02:00 on the 17th and belongs to it.
        created.setTimeSpec(Qt::UTC);
        QCOMPARE(created.toLocalTime().date(), QDate(2025, 6, 17));
    }

    DemoBackendEnv driver;
    QVERIFY(!driver.signIn(QStringLiteral("driver")).isEmpty());
    const auto refused = demoRead(driver.http().get(QStringLiteral("/hazards/export")));
    // A plain get still yields a reply when the server refuses, so the refusal is read from its
    // code and not from a missing value.
    QVERIFY(refused && refused->code() == 403);
}

VARDELO_TEST_MAIN(ExportDrawerDemoTest)
#include "export_drawer_demo_test.moc"

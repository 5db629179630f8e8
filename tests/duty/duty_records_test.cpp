// The duty records as the server's answers build them: defaults, the field rules (integer
// part of any number, the text form of any value, "none" for absent or null), the status
// labels, the board's time text, and the malformed answers that fail as a whole.
#include "support/test_main.h"

#include "core/app_error.h"
#include "models/duty.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

// Qt Test runs the slot named X_data first and then X once for each row it added, so the two names
// must stay in step. Each QFETCH must also match its addColumn in name and type. The slots share
// no state: the JSON goes through jr::parse, then through a record's fromJson, and the checks read
// the resulting fields.
class DutyRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void report_data();
    void report();
    void statusLabels_data();
    void statusLabels();
    void boardItem_data();
    void boardItem();
    void boardCounts();
    void reportsResult();
    void vehicleOp();
    void malformed_data();
    void malformed();
};

// Each row after the first departs from the defaults in a few fields and repeats the default for
// the rest, so a changed default shows up in several rows at once.
void DutyRecordsTest::report_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("userName"); // "none" without one
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("hasPosition");
    QTest::addColumn<QString>("reportedAt");
    QTest::newRow("empty: the defaults") << QByteArray("{}") << qint64(0) << "none" << "home" << false << "";
    // The two raw literals are joined into one JSON text, so the comma that ends the first is part
    // of the object.
    QTest::newRow("full") << QByteArray(R"({"id":3,"user_id":21,"user_name":"李师傅","status":"overtime",)"
                                        R"("latitude":41.2,"longitude":108.5,"reported_at":"2026-12-15 21:45:48"})")
                          << qint64(3) << "李师傅" << "overtime" << true << "2026-12-15 21:45:48";
    // The fraction is cut off, not rounded: 7.9 gives 7, where rounding would give 8.
    QTest::newRow("real id keeps its integer part") << QByteArray(R"({"id":7.9})") << qint64(7) << "none" << "home" << false << "";
    QTest::newRow("null status and name") << QByteArray(R"({"status":null,"user_name":null})") << qint64(0) << "none" << "home"
                                          << false << "";
    QTest::newRow("number name and time as text") << QByteArray(R"({"user_name":12,"reported_at":20261215})") << qint64(0)
                                                  << "12" << "home" << false << "20261215";
    // A position needs both coordinates, and a null one counts as absent.
    QTest::newRow("latitude alone is no position") << QByteArray(R"({"latitude":41.2,"longitude":null})") << qint64(0)
                                                   << "none" << "home" << false << "";
    QTest::newRow("integer coordinates") << QByteArray(R"({"latitude":41,"longitude":108})") << qint64(0) << "none"
                                         << "home" << true << "";
}

void DutyRecordsTest::report()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QFETCH(QString, userName);
    QFETCH(QString, status);
    QFETCH(bool, hasPosition);
    QFETCH(QString, reportedAt);
    const DutyReport r = DutyReport::fromJson(jr::parse(json));
    QCOMPARE(r.id, id);
    // The name is optional, and value_or maps a missing one to "none" so that the column can stay
    // a plain QString.
    QCOMPARE(r.userName.value_or(QStringLiteral("none")), userName);
    QCOMPARE(r.status, status);
    QCOMPARE(r.hasPosition(), hasPosition);
    QCOMPARE(r.reportedAt, reportedAt);
}

void DutyRecordsTest::statusLabels_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("label");
    QTest::newRow("absent: home") << QByteArray("{}") << "已到家";
    QTest::newRow("working") << QByteArray(R"({"status":"working"})") << "值班中";
    QTest::newRow("dorm") << QByteArray(R"({"status":"dorm"})") << "已回宿舍";
    QTest::newRow("overtime") << QByteArray(R"({"status":"overtime"})") << "加班中";
    QTest::newRow("unknown code is its own label") << QByteArray(R"({"status":"leave"})") << "leave";
    // The default "home" replaces only an absent or null status. An empty string is a value of its
    // own and comes back as an empty label.
    QTest::newRow("empty code") << QByteArray(R"({"status":""})") << "";
}

void DutyRecordsTest::statusLabels()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, label);
    QCOMPARE(DutyReport::fromJson(jr::parse(json)).statusLabel(), label);
}

void DutyRecordsTest::boardItem_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<QString>("timeText");
    // The seconds are dropped without rounding: 21:05:33 reads 21:05.
    QTest::newRow("reported at a full time") << QByteArray(R"({"name":"李师傅","status":"home","reported_at":"2026-12-15 21:05:33"})")
                                             << true << "21:05";
    QTest::newRow("minutes only") << QByteArray(R"({"status":"dorm","reported_at":"2026-12-15 21:05"})") << true << "21:05";
    // Being reported hangs on the status alone, so a date with no time part still counts as
    // reported and merely has no time to show.
    QTest::newRow("a bare date") << QByteArray(R"({"status":"dorm","reported_at":"2026-12-15"})") << true << "";
    QTest::newRow("status empty") << QByteArray(R"({"status":""})") << false << "";
    // A board item without a status means nobody has reported, unlike DutyReport, where the same
    // absence becomes "home". Giving both records one default would break either this row or the
    // first row of statusLabels_data.
    QTest::newRow("status absent") << QByteArray(R"({"name":"赵师傅"})") << false << "";
    QTest::newRow("status null") << QByteArray(R"({"status":null})") << false << "";
}

void DutyRecordsTest::boardItem()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, reported);
    QFETCH(QString, timeText);
    const DutyBoardItem item = DutyBoardItem::fromJson(jr::parse(json));
    QCOMPARE(item.reported(), reported);
    QCOMPARE(item.timeText(), timeText);
}

void DutyRecordsTest::boardCounts()
{
    const DutyBoard board = DutyBoard::fromJson(jr::parse(R"({"items":[{"name":"李师傅"},{"name":7}],"totalCount":12.6})"));
    // The JSON leaves out reportedCount, and the count falls back to 0 instead of being worked out
    // from the two items.
    QCOMPARE(board.reportedCount, 0);
    QCOMPARE(board.totalCount, 12);
    QCOMPARE(board.items.size(), 2);
    QCOMPARE(board.items[1].name, QStringLiteral("7"));
    // A null list reads as an empty one, while text in its place makes the whole board fail, as
    // malformed_data shows.
    QVERIFY(DutyBoard::fromJson(jr::parse(R"({"items":null})")).items.isEmpty());
}

void DutyRecordsTest::reportsResult()
{
    const DutyReportsResult r = DutyReportsResult::fromJson(jr::parse(
        R"({"reports":[{"id":1},{"id":2,"status":"working"}],"vehicleOps":[{"id":5}],"switchUser":{"id":102,"name":"吴师傅"},"rotationUser":null})"));
    QCOMPARE(r.reports.size(), 2);
    QCOMPARE(r.reports[1].status, QStringLiteral("working"));
    QCOMPARE(r.vehicleOps.size(), 1);
    QVERIFY(!r.rotationUser);
    // The numeric id 102 is kept as the text "102". The expected value lists the name before the
    // id, and its extra parentheses keep the comma inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(r.switchUser, (DutyPerson{QStringLiteral("吴师傅"), QStringLiteral("102")}));
    const DutyReportsResult empty = DutyReportsResult::fromJson(jr::parse("{}"));
    QVERIFY(empty.reports.isEmpty() && empty.vehicleOps.isEmpty());
}

void DutyRecordsTest::vehicleOp()
{
    const DutyVehicleOp op = DutyVehicleOp::fromJson(
        jr::parse(R"({"id":4,"start_time":2000,"end_time":null,"location":"北坑","work_content":"拖车"})"));
    QCOMPARE(op.id, 4);
    QCOMPARE(op.startTime, QStringLiteral("2000"));
    // QString compares null and empty as equal, so this accepts either form for the null end_time.
    QCOMPARE(op.endTime, QString());
    QCOMPARE(op.location, QStringLiteral("北坑"));
    QCOMPARE(op.workContent, QStringLiteral("拖车"));
    // The JSON has no user_name, which leaves the optional unset.
    QVERIFY(!op.userName);
}

void DutyRecordsTest::malformed_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("record");
    // The conversion runs one way only: a number is accepted where text is expected, but the text
    // "41.2" is not accepted as a number. One bad field in one report is enough to fail the whole
    // answer.
    QTest::newRow("a text latitude") << QByteArray(R"({"reports":[{"latitude":"41.2"}]})") << "reports";
    QTest::newRow("a text id") << QByteArray(R"({"reports":[{"id":"3"}]})") << "reports";
    QTest::newRow("reports not a list") << QByteArray(R"({"reports":{}})") << "reports";
    QTest::newRow("a report not an object") << QByteArray(R"({"reports":[1]})") << "reports";
    QTest::newRow("runs not a list") << QByteArray(R"({"vehicleOps":"none"})") << "reports";
    QTest::newRow("a person not an object") << QByteArray(R"({"switchUser":"吴师傅"})") << "reports";
    QTest::newRow("items not a list") << QByteArray(R"({"items":"李师傅"})") << "board";
    QTest::newRow("a text count") << QByteArray(R"({"reportedCount":"3"})") << "board";
    // This is valid JSON, so parsing succeeds and the failure comes from the record finding a list
    // where it needs an object.
    QTest::newRow("a list for a board") << QByteArray("[]") << "board";
}

void DutyRecordsTest::malformed()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, record);
    // Parsing stays outside the exception checks, so only the record's own conversion can supply
    // the expected FormatError.
    const Json value = jr::parse(json);
    // Any record value other than "board" goes to DutyReportsResult, so rows for a third record
    // type need a branch of their own.
    if (record == u"board")
        QVERIFY_THROWS_EXCEPTION(FormatError, DutyBoard::fromJson(value));
    else
        QVERIFY_THROWS_EXCEPTION(FormatError, DutyReportsResult::fromJson(value));
}

VARDELO_TEST_MAIN(DutyRecordsTest)
#include "duty_records_test.moc"

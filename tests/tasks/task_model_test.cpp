// Task records: every field's reading rule and the typed keys that fail a record, the status
// labels, and the due-date rules on a fixed day (texts compared as written, days counted between
// the date as written and today).
#include "support/test_main.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "models/task.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// One reading of a record as text: "-" for none, "FAIL" when the record does not read.
QString taskField(const QByteArray& json, const QString& field)
{
    // Parsing and reading both stand inside the try, so an AppError from either counts as a record
    // that does not read. Other exceptions are not caught and fail the test.
    try {
        const TaskItem t = TaskItem::fromJson(jr::parse(json));
        // The dash keeps a missing value apart from an empty one: an absent role gives "-", a role
        // sent as "" gives "".
        const auto opt = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("-")); };
        if (field == u"id")
            return QString::number(t.id);
        if (field == u"title")
            return t.title;
        if (field == u"status")
            return t.status;
        if (field == u"dueDate")
            return t.dueDate;
        if (field == u"labelColor")
            return t.labelColor;
        if (field == u"assignerRole")
            return opt(t.assignerRole);
        if (field == u"assigneeName")
            return opt(t.assigneeName);
        // A mistyped field name in a data row ends the run here instead of coming back as some
        // value that looks like a reading result.
        qFatal("unknown field");
    } catch (const AppError&) {
        return QStringLiteral("FAIL");
    }
}

} // namespace

// Runs TaskItem's rules from tables, without a server or widgets. The due-date rules are the one
// part that depends on the clock.
class TaskModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also when a comparison has
    // failed and returned early. A day set by one row therefore cannot leak into the next.
    void cleanup() { Clock::reset(); }
    void fullRecord();
    void fieldRules_data();
    void fieldRules();
    void lists_data();
    void lists();
    void statusLabels_data();
    void statusLabels();
    void dueRules_data();
    void dueRules();
};

// Reads a record with all its keys and compares it as a whole. The JSON also carries assignee_id,
// assigner_id and assigner_name, for which the expected record sets nothing.
void TaskModelTest::fullRecord()
{
    const TaskItem t = TaskItem::fromJson(jr::parse(R"({
        "id": 42, "title": "换胎", "description": "左前轮", "status": "doing", "start_date": "2026-03-18",
        "due_date": "2026-03-20", "label": "车辆", "label_color": "#e05555", "assigner_role": "leader",
        "assignee_name": "演示驾驶员", "created_at": "2026-03-17 09:15:00", "assignee_id": 1,
        "assigner_id": 4, "assigner_name": "演示科级审批"})"));
    TaskItem expected;
    expected.id = 42;
    expected.title = "换胎";
    expected.description = "左前轮";
    expected.status = "doing";
    expected.startDate = "2026-03-18";
    expected.dueDate = "2026-03-20";
    expected.label = "车辆";
    expected.labelColor = "#e05555";
    expected.assignerRole = QString("leader");
    expected.assigneeName = QString("演示驾驶员");
    expected.createdAt = "2026-03-17 09:15:00";
    QVERIFY(t == expected);
}

void TaskModelTest::fieldRules_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("empty object: id 0") << QByteArray("{}") << "id" << "0";
    QTest::newRow("empty object: todo") << QByteArray("{}") << "status" << "todo";
    QTest::newRow("null status: todo") << QByteArray(R"({"status":null})") << "status" << "todo";
    QTest::newRow("empty status kept") << QByteArray(R"({"status":""})") << "status" << "";
    QTest::newRow("unknown status kept") << QByteArray(R"({"status":"archived"})") << "status" << "archived";
    QTest::newRow("real id truncated") << QByteArray(R"({"id":42.9})") << "id" << "42";
    QTest::newRow("null id") << QByteArray(R"({"id":null})") << "id" << "0";
    // Text fields take other JSON types and turn them into text, so the number 12 becomes "12" and
    // an object becomes its JSON. The id keys further down are strict instead.
    QTest::newRow("number title as text") << QByteArray(R"({"title":12})") << "title" << "12";
    QTest::newRow("flag title as text") << QByteArray(R"({"title":true})") << "title" << "true";
    QTest::newRow("object title as JSON") << QByteArray(R"({"title":{"a":1}})") << "title" << R"({"a":1})";
    QTest::newRow("number due date as text") << QByteArray(R"({"due_date":20260320})") << "dueDate" << "20260320";
    QTest::newRow("null colour empty") << QByteArray(R"({"label_color":null})") << "labelColor" << "";
    QTest::newRow("no role: none") << QByteArray("{}") << "assignerRole" << "-";
    QTest::newRow("null role: none") << QByteArray(R"({"assigner_role":null})") << "assignerRole" << "-";
    QTest::newRow("empty role kept") << QByteArray(R"({"assigner_role":""})") << "assignerRole" << "";
    QTest::newRow("number name as text") << QByteArray(R"({"assignee_name":7})") << "assigneeName" << "7";
    // The ids must be numbers or null, even the two the record does not keep.
    QTest::newRow("text id") << QByteArray(R"({"id":"7"})") << "id" << "FAIL";
    // The rows with a bad assignee or assigner id ask for the plain id. It would read as 0, so
    // "FAIL" shows that the bad key brought down the whole record.
    QTest::newRow("text assignee id") << QByteArray(R"({"assignee_id":"1"})") << "id" << "FAIL";
    QTest::newRow("flag assigner id") << QByteArray(R"({"assigner_id":true})") << "id" << "FAIL";
    QTest::newRow("list assigner id") << QByteArray(R"({"assigner_id":[4]})") << "id" << "FAIL";
    QTest::newRow("null assignee id") << QByteArray(R"({"id":3,"assignee_id":null,"assigner_id":null})") << "id" << "3";
    // A real number passes the type check, here as for the id itself; what matters is that it is a
    // number.
    QTest::newRow("real assigner id") << QByteArray(R"({"id":3,"assigner_id":4.5})") << "id" << "3";
    // 1e300 is a number but has no place in a 64-bit id. It fails the record instead of being cut
    // to some other id.
    QTest::newRow("id beyond 64 bits") << QByteArray(R"({"id":1e300})") << "id" << "FAIL";
    QTest::newRow("not an object") << QByteArray(R"([{"id":1}])") << "id" << "FAIL";
}

void TaskModelTest::fieldRules()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QCOMPARE(taskField(json, field), value);
}

// A list is read whole or not at all. Null counts as an empty list, any other value that is no
// array fails, and so does an array with a single bad element.
void TaskModelTest::lists_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("ids"); // "FAIL" when the list does not read
    QTest::newRow("in the server's order") << QByteArray(R"([{"id":3},{"id":1},{"id":2}])") << "3,1,2";
    QTest::newRow("null is empty") << QByteArray("null") << "";
    QTest::newRow("empty") << QByteArray("[]") << "";
    QTest::newRow("an object is no list") << QByteArray(R"({"id":1})") << "FAIL";
    // The JSON here is a text that happens to contain brackets; it is not parsed a second time.
    QTest::newRow("a text is no list") << QByteArray(R"("[]")") << "FAIL";
    QTest::newRow("an element that is no object") << QByteArray(R"([{"id":1},5])") << "FAIL";
    QTest::newRow("one bad record fails all") << QByteArray(R"([{"id":1},{"id":2,"assignee_id":"x"}])") << "FAIL";
}

// Joins the ids in the order read, so the first row gives "3,1,2" and a sorted result would fail.
void TaskModelTest::lists()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, ids);
    QString got;
    try {
        QStringList out;
        for (const TaskItem& t : TaskItem::listFromJson(jr::parse(json)))
            out << QString::number(t.id);
        got = out.join(u',');
    } catch (const AppError&) {
        got = QStringLiteral("FAIL");
    }
    QCOMPARE(got, ids);
}

void TaskModelTest::statusLabels_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    QTest::newRow("todo") << "todo" << "待办";
    QTest::newRow("doing") << "doing" << "进行中";
    QTest::newRow("done") << "done" << "已完成";
    QTest::newRow("unknown reads done") << "archived" << "已完成";
    QTest::newRow("empty reads done") << "" << "已完成";
    QTest::newRow("case matters") << "TODO" << "已完成";
}

void TaskModelTest::statusLabels()
{
    QFETCH(QString, status);
    QFETCH(QString, label);
    TaskItem t;
    t.status = status;
    QCOMPARE(t.statusLabel(), label);
}

// Two separate readings of the due date meet in each row. The shown text counts calendar days from
// today to the date, while due today and overdue compare the sent text with today's date as text.
// The rows with times, zones and free texts are the ones where the two part.
void TaskModelTest::dueRules_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dueToday");
    QTest::addColumn<bool>("overdue");
    const QDateTime day(QDate(2026, 3, 20), QTime(10, 0));
    // One second before midnight the same date is still today: whole calendar days count, not the
    // hours left.
    const QDateTime lateEvening(QDate(2026, 3, 20), QTime(23, 59, 59));
    QTest::newRow("no due date") << day << "" << "todo" << "" << false << false;
    QTest::newRow("today") << day << "2026-03-20" << "todo" << "今天" << true << false;
    QTest::newRow("today, late in the evening") << lateEvening << "2026-03-20" << "doing" << "今天" << true << false;
    QTest::newRow("tomorrow") << day << "2026-03-21" << "todo" << "明天" << false << false;
    QTest::newRow("yesterday") << day << "2026-03-19" << "todo" << "昨天" << false << true;
    QTest::newRow("in two days") << day << "2026-03-22" << "todo" << "还有 2 天" << false << false;
    // Seven days ahead is the last distance given in days; from the eighth on the date itself is
    // shown. Looking back there is no such limit, as the row with 365 days shows.
    QTest::newRow("in seven days") << day << "2026-03-27" << "doing" << "还有 7 天" << false << false;
    QTest::newRow("in eight days: the date") << day << "2026-03-28" << "todo" << "2026-03-28" << false << false;
    QTest::newRow("two days late") << day << "2026-03-18" << "todo" << "已逾期 2 天" << false << true;
    QTest::newRow("ten days late") << day << "2026-03-10" << "doing" << "已逾期 10 天" << false << true;
    QTest::newRow("a year late") << day << "2025-03-20" << "todo" << "已逾期 365 天" << false << true;
    QTest::newRow("across the year") << QDateTime(QDate(2026, 12, 31), QTime(8, 0)) << "2027-01-01" << "todo" << "明天"
                                     << false << false;
    // 2028 has a 29 February, so 1 March is two days after the 28th and not one.
    QTest::newRow("across a leap day") << QDateTime(QDate(2028, 2, 28), QTime(8, 0)) << "2028-03-01" << "todo"
                                       << "还有 2 天" << false << false;
    // Done tasks are never due nor late, whatever the text says.
    QTest::newRow("done, due today") << day << "2026-03-20" << "done" << "今天" << false << false;
    QTest::newRow("done, due yesterday") << day << "2026-03-19" << "done" << "昨天" << false << false;
    QTest::newRow("done, three days late") << day << "2026-03-17" << "done" << "已逾期 3 天" << false << false;
    // Only "done" counts as done: an unknown status reads "已完成" but can still be due or late.
    QTest::newRow("unknown status, today") << day << "2026-03-20" << "archived" << "今天" << true << false;
    QTest::newRow("unknown status, yesterday") << day << "2026-03-19" << "archived" << "昨天" << false << true;
    // A time after the date: the day counts, the texts differ.
    QTest::newRow("time of day, that day") << day << "2026-03-20 18:00" << "todo" << "今天" << false << false;
    // Overdue because the texts already differ at the day: "2026-03-19" sorts before "2026-03-20"
    // whatever follows. A time behind today's own date makes the text longer, so it sorts after
    // today and is neither equal nor late.
    QTest::newRow("time of day, the day after") << day << "2026-03-19 18:00:00" << "todo" << "昨天" << false << true;
    QTest::newRow("time of day before now") << day << "2026-03-20T08:00:00" << "todo" << "今天" << false << false;
    // The date as written, whatever zone the text names.
    QTest::newRow("UTC late at night") << day << "2026-03-20T23:30:00Z" << "todo" << "今天" << false << false;
    // In UTC this moment is 20:00 on 20 March. The text still reads "明天", since the day is taken
    // as written and not converted.
    QTest::newRow("another zone") << day << "2026-03-21T01:00:00+05:00" << "todo" << "明天" << false << false;
    // A text that does not parse is shown as sent and still compared as text.
    QTest::newRow("free text sorting before today") << day << "1月底" << "todo" << "1月底" << false << true;
    // "1月底" starts with a 1, which sorts before the 2 of "2026", and counts as late. "月" sorts
    // after the digits, so this one does not.
    QTest::newRow("free text sorting after today") << day << "月底" << "todo" << "月底" << false << false;
    // The text does not parse, yet it is compared: "13" sorts after "03", so it is not late. In
    // the next row "02" sorts before "03", and a day that does not exist counts as late.
    QTest::newRow("month out of range") << day << "2026-13-01" << "todo" << "2026-13-01" << false << false;
    QTest::newRow("day out of range") << day << "2026-02-30" << "todo" << "2026-02-30" << false << true;
    QTest::newRow("blank after the date") << day << "2026-03-20 " << "todo" << "2026-03-20 " << false << false;
}

// Sets the clock before asking, because all three answers depend on today, and puts due date and
// status straight into a record so that the JSON rules play no part.
void TaskModelTest::dueRules()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, due);
    QFETCH(QString, status);
    QFETCH(QString, text);
    QFETCH(bool, dueToday);
    QFETCH(bool, overdue);
    Clock::setNow(now);
    TaskItem t;
    t.dueDate = due;
    t.status = status;
    QCOMPARE(t.dueText(), text);
    QCOMPARE(t.isDueToday(), dueToday);
    QCOMPARE(t.isOverdue(), overdue);
}

VARDELO_TEST_MAIN(TaskModelTest)
#include "task_model_test.moc"

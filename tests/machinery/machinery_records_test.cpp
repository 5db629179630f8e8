/*
 * Reads JSON texts into the machinery records and checks their defaults, which value types they
 * accept or refuse, and the labels and display texts built from them. No server or store takes
 * part. Most data-driven slots turn a result into one text and compare it with the row's, so a new
 * case usually needs only a new row. The clock is pinned to Saturday 2025-03-01 10:00 around each
 * slot, since status labels and the scheduled period depend on the current time. Strictness
 * differs by field: many wrong types fail the whole read, while the hazard flag and the bookings
 * tolerate them.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "models/machinery.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace {

// The parsed value keeps the difference between 5 and 5.0, on which the integer rows below depend.
Json machineryRecordJson(const QByteArray& text)
{
    return jr::parse(text);
}

MachineryApplication applicationOf(const QByteArray& text)
{
    return MachineryApplication::fromJson(machineryRecordJson(text));
}

// Every record reader by name, so one table can aim at any of them.
void readMachineryRecord(const QString& kind, const Json& json)
{
    // The results are thrown away, since only whether the read throws matters to the caller.
    static const QHash<QString, std::function<void(const Json&)>> readers{
        {"application", [](const Json& j) { (void)MachineryApplication::fromJson(j); }},
        {"applications", [](const Json& j) { (void)MachineryApplication::listFromJson(j); }},
        {"cost", [](const Json& j) { (void)MachineryCostStats::fromJson(j); }},
        {"kanban", [](const Json& j) { (void)DispatchKanban::fromJson(j); }},
        {"stats", [](const Json& j) { (void)MachineryStats::fromJson(j); }},
        {"dispatched", [](const Json& j) { (void)DispatchedStats::fromJson(j); }},
        {"pendingList", [](const Json& j) { (void)MachineryPendingList::fromJson(j); }},
        {"dispatchedList", [](const Json& j) { (void)DispatchedList::fromJson(j); }},
    };
    // A name not in the table yields an empty function, and calling that throws
    // std::bad_function_call. A misspelt kind therefore fails its row instead of passing as a
    // format error.
    readers.value(kind)(json);
}

// One assignment-page answer read by `kind` and told as text, "fail" when the read fails.
QString assignmentAnswerText(const QString& kind, const Json& json)
{
    // "~" stands for an absent value, so that absent and empty texts look different in the result.
    auto opt = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("~"); };
    auto num = [](const std::optional<double>& v) { return v ? QString::number(*v) : QStringLiteral("~"); };
    QStringList out;
    try {
        if (kind == "busy") {
            const BusyResources busy = BusyResources::fromJson(json);
            // Vehicles come before drivers and both add a part, even when empty, so a busy answer
            // has exactly one "|" between its two lists.
            for (const auto* list : {&busy.vehicles, &busy.drivers}) {
                QStringList bookings;
                // One booking reads id[start~end name phone plate]. With nothing given it becomes
                // "~[~   ~]": the three spaces are the separators around an empty name and phone.
                for (const MachineryBooking& b : *list)
                    bookings << (b.resourceId ? QString::number(*b.resourceId) : QStringLiteral("~")) + '[' + b.start + '~'
                                    + b.end + ' ' + b.applicantName + ' ' + b.applicantPhone + ' ' + opt(b.plateNumber)
                                    + ']';
                out << bookings.join(',');
            }
        } else if (kind == "drivers") {
            for (const MachineryDriver& d : MachineryDriver::listFromJson(json))
                out << QString::number(d.id) + ' ' + d.name + ' ' + opt(d.phone);
        } else {
            const EarlyEndResult r = EarlyEndResult::fromJson(json);
            out << num(r.workingHours) << num(r.totalCost);
        }
    } catch (const AppError&) {
        // Only the application's own errors are told as "fail"; any other exception still breaks
        // the test.
        return QStringLiteral("fail");
    }
    // An empty driver list gives an empty text, which is how it differs from "fail".
    return out.join('|');
}

// Saturday 2025-03-01 10:00 local (Beijing) time; built after the test main set the zone.
QDateTime machineryNow()
{
    return QDateTime(QDate(2025, 3, 1), QTime(10, 0));
}

} // namespace

class MachineryRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init and cleanup around each data row as well, so each row starts from the
    // same pinned time.
    void init() { Clock::setNow(machineryNow()); }
    void cleanup() { Clock::reset(); }

    void absentAndNullTakeDefaults();
    void valuesReadInTheirForms_data();
    void valuesReadInTheirForms();
    void wrongTypesFailTheWholeRead_data();
    void wrongTypesFailTheWholeRead();
    void statusLabel_data();
    void statusLabel();
    void scheduledPeriod_data();
    void scheduledPeriod();
    void displayGetters_data();
    void displayGetters();
    void kanbanSnapshot();
    void costStatsAndCounters();
    void assignmentAnswers_data();
    void assignmentAnswers();
};

void MachineryRecordsTest::absentAndNullTakeDefaults()
{
    const MachineryApplication a = applicationOf("{}");
    QCOMPARE(a.id, qint64(0));
    QCOMPARE(a.applicationType, QString("short_term"));
    QCOMPARE(a.urgency, QString("normal"));
    QCOMPARE(a.status, QString("pending"));
    // The default is approved, not pending: a record that says nothing about approval is labelled
    // 待指派 rather than 待部门审批, as the status table shows.
    QCOMPARE(a.approvalStatus, QString("approved"));
    QVERIFY(!a.isHazardous);
    // These have no default; an absent value stays distinguishable from an empty text or a zero.
    QVERIFY(!a.workAltitude && !a.feeProvider && !a.assignedVehicleId && !a.hourlyRate && !a.totalCost
            && !a.assignedPlate && !a.createdAt);
    // Null reads like absent, also for the non-empty defaults.
    QCOMPARE(applicationOf(R"({"id":null,"application_type":null,"urgency":null,"status":null,
        "approval_status":null,"is_hazardous":null,"work_altitude":null,"assigned_vehicle_id":null,
        "hourly_rate":null,"created_at":null})"),
             a);
    // A null in place of the list is an empty list, whereas an object there is refused in the
    // wrong-type table.
    QCOMPARE(MachineryApplication::listFromJson(Json()), QList<MachineryApplication>());
}

void MachineryRecordsTest::valuesReadInTheirForms_data()
{
    QTest::addColumn<QByteArray>("json");
    // Its first word also tells the test which fields to read.
    QTest::addColumn<QString>("expected"); // the fields the row is about, as read

    // "int?" takes any number and drops the fraction.
    QTest::newRow("5.0 vehicle id") << QByteArray(R"({"assigned_vehicle_id":5.0,"assigned_driver_id":7.9})")
                                    << "vehicle 5 driver 7";
    // "text" is any value's text form.
    QTest::newRow("numbers as texts") << QByteArray(R"({"application_no":20250301,"work_altitude":3500,
        "cost_center":true,"applicant_phone":"138"})")
                                      << "no 20250301 altitude 3500 center true phone 138";
    // The integer 350 is accepted for a real. 875.0 prints as 875, because number formatting drops
    // the trailing zero.
    QTest::newRow("reals") << QByteArray(R"({"hourly_rate":350,"working_hours":2.5,"total_cost":875.0})")
                           << "rate 350 hours 2.5 cost 875";
    // The hazard flag: the number 1 or true, nothing else, and never a failure.
    QTest::newRow("hazard 1") << QByteArray(R"({"is_hazardous":1})") << "hazard 1";
    // Compared as a number, so the written form of the one does not matter.
    QTest::newRow("hazard 1.0") << QByteArray(R"({"is_hazardous":1.0})") << "hazard 1";
    QTest::newRow("hazard true") << QByteArray(R"({"is_hazardous":true})") << "hazard 1";
    // A text is not converted, even where it spells the accepted number.
    QTest::newRow("hazard text 1") << QByteArray(R"({"is_hazardous":"1"})") << "hazard 0";
    QTest::newRow("hazard 0") << QByteArray(R"({"is_hazardous":0})") << "hazard 0";
    // This is no general truth test: a number other than 1 leaves the flag off.
    QTest::newRow("hazard 2") << QByteArray(R"({"is_hazardous":2})") << "hazard 0";
    QTest::newRow("hazard list") << QByteArray(R"({"is_hazardous":[1]})") << "hazard 0";
}

// The expected text chooses the branch that rebuilds it from the record, and anything not
// recognised is taken for a hazard row.
void MachineryRecordsTest::valuesReadInTheirForms()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    const MachineryApplication a = applicationOf(json);
    QString got;
    // The optionals are dereferenced unchecked, so a row starting with "vehicle" must supply both
    // ids. The altitude and the three figures in the next branches have the same precondition.
    if (expected.startsWith("vehicle"))
        got = QString("vehicle %1 driver %2").arg(*a.assignedVehicleId).arg(*a.assignedDriverId);
    else if (expected.startsWith("no"))
        got = QString("no %1 altitude %2 center %3 phone %4")
                  .arg(a.applicationNo, *a.workAltitude, a.costCenter, a.applicantPhone);
    else if (expected.startsWith("rate"))
        got = QString("rate %1 hours %2 cost %3").arg(*a.hourlyRate).arg(*a.workingHours).arg(*a.totalCost);
    else
        got = QString("hazard %1").arg(int(a.isHazardous));
    QCOMPARE(got, expected);
}

// Each row has one value of the wrong type, often deep inside the answer, and the outer read must
// fail as a whole rather than skip the bad part.
void MachineryRecordsTest::wrongTypesFailTheWholeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("json");
    // The plain id refuses 5.0 although its value is whole, while the optional vehicle id in the
    // table above takes the same 5.0 and even cuts fractions.
    QTest::newRow("real in an int") << "application" << QByteArray(R"({"id":5.0})");
    QTest::newRow("text in an int") << "application" << QByteArray(R"({"applicant_id":"9"})");
    // Optional ids are lenient about fractions only; a number written as text is refused.
    QTest::newRow("text in an int?") << "application" << QByteArray(R"({"assigned_driver_id":"3"})");
    QTest::newRow("text in a real") << "application" << QByteArray(R"({"total_cost":"12.5"})");
    QTest::newRow("record not an object") << "application" << QByteArray(R"([{"id":1}])");
    // The valid first record is not rescued: one bad element costs the whole list.
    QTest::newRow("list element not an object") << "applications" << QByteArray(R"([{"id":1},7])");
    QTest::newRow("list not a list") << "applications" << QByteArray(R"({"id":1})");
    // Board texts must be texts. An application's application_no, by contrast, takes a number and
    // keeps its text form.
    QTest::newRow("number in a board string") << "kanban" << QByteArray(R"({"vehicles":[{"plate_number":123}]})");
    QTest::newRow("number as board date") << "kanban" << QByteArray(R"({"date":20250301})");
    QTest::newRow("board task string") << "kanban"
                                       << QByteArray(R"({"drivers":[{"current_task":{"work_location":1}}]})");
    QTest::newRow("board task not an object") << "kanban" << QByteArray(R"({"vehicles":[{"current_task":"x"}]})");
    // An absent summary gives zero counters, but one of the wrong shape is an error.
    QTest::newRow("summary not an object") << "kanban" << QByteArray(R"({"summary":[]})");
    QTest::newRow("summary real") << "kanban" << QByteArray(R"({"summary":{"pendingCount":1.5}})");
    QTest::newRow("pending element not an object") << "kanban" << QByteArray(R"({"pendingApplications":["A1"]})");
    // Applications inside the board are read as strictly as single ones, and their failure passes
    // through the board's reader.
    QTest::newRow("pending application wrong") << "kanban" << QByteArray(R"({"pendingApplications":[{"id":"1"}]})");
    QTest::newRow("cost month not an object") << "cost" << QByteArray(R"({"thisMonth":5})");
    // Null is tolerated for a whole section, such as allTime, but not for an element of a list.
    QTest::newRow("cost item not an object") << "cost" << QByteArray(R"({"recentItems":[null]})");
    // Counters go by the form of the number: 2.0 is a real and is refused, even though nothing
    // would be lost.
    QTest::newRow("cost count real") << "cost" << QByteArray(R"({"allTime":{"totalCount":2.0}})");
    QTest::newRow("stats text") << "stats" << QByteArray(R"({"totalVehicles":"4"})");
    QTest::newRow("dispatched count real") << "dispatched" << QByteArray(R"({"totalCount":3.0})");
    // Real fields refuse numeric texts just as the integer ones do.
    QTest::newRow("dispatched revenue text") << "dispatched" << QByteArray(R"({"totalRevenue":"1"})");
    QTest::newRow("pending list not an object") << "pendingList" << QByteArray(R"([])");
    QTest::newRow("pending list's list an object") << "pendingList" << QByteArray(R"({"list":{"id":1}})");
    QTest::newRow("pending list's application wrong") << "pendingList" << QByteArray(R"({"list":[{"id":"1"}]})");
    QTest::newRow("pending list's stats a list") << "pendingList" << QByteArray(R"({"stats":[]})");
    QTest::newRow("pending list's stats wrong") << "pendingList" << QByteArray(R"({"stats":{"totalDrivers":1.5}})");
    // The text holds a valid JSON list, yet it is not parsed a second time.
    QTest::newRow("dispatched list's list a text") << "dispatchedList" << QByteArray(R"({"list":"[]"})");
    QTest::newRow("dispatched list's stats wrong") << "dispatchedList" << QByteArray(R"({"stats":{"totalHours":"2"}})");
}

// The macro accepts FormatError only, so a read that succeeds or throws something unrelated fails
// the row.
void MachineryRecordsTest::wrongTypesFailTheWholeRead()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(FormatError, readMachineryRecord(kind, machineryRecordJson(json)));
}

// Shows how approval, status and the scheduled period combine into one label, and that the three
// state getters answer separately from it.
void MachineryRecordsTest::statusLabel_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("approval");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("state"); // P pending, A active, C completed, - none
    // 10:00, the pinned time, lies between these two, so rows using them are inside their
    // scheduled period.
    const QString today0 = "2025-03-01 08:00", today1 = "2025-03-01 17:00";
    QTest::newRow("awaiting department") << "pending" << "pending" << "" << "" << "待部门审批" << "P";
    QTest::newRow("rejected while pending") << "pending" << "rejected" << "" << "" << "部门已驳回" << "P";
    // The label says rejected while isActive() stays true: the rejection changes the wording, not
    // the state derived from the status.
    QTest::newRow("rejected beats assigned in span") << "assigned" << "rejected" << today0 << today1
                                                     << "部门已驳回" << "A";
    QTest::newRow("pending") << "pending" << "approved" << today0 << today1 << "待指派" << "P";
    // The same status reads 用车中 inside the period and, in the next row, 已指派 for a booking that
    // starts tomorrow.
    QTest::newRow("assigned within span") << "assigned" << "approved" << today0 << today1 << "用车中" << "A";
    QTest::newRow("assigned for tomorrow") << "assigned" << "approved" << "2025-03-02 08:00" << "2025-03-02 17:00"
                                           << "已指派" << "A";
    // Times without a date are taken as today's, which puts 10:00 inside the period.
    QTest::newRow("assigned by times of day") << "assigned" << "approved" << "08:00" << "17:00" << "用车中" << "A";
    // Unlike assigned, this status needs no period: both times are empty and the label is the
    // same.
    QTest::newRow("in progress") << "in_progress" << "approved" << "" << "" << "用车中" << "A";
    QTest::newRow("completed") << "completed" << "approved" << "" << "" << "已完成" << "C";
    QTest::newRow("early completed") << "early_completed" << "approved" << "" << "" << "提前结束" << "C";
    // The approval is still pending here, yet the cancellation decides the label.
    QTest::newRow("cancelled") << "cancelled" << "pending" << "" << "" << "已取消" << "-";
    // A code without a label is shown as it came, and none of the three state getters claims it.
    QTest::newRow("unknown code") << "paused" << "approved" << today0 << today1 << "paused" << "-";
    QTest::newRow("codes are exact") << "Assigned" << "approved" << today0 << today1 << "Assigned" << "-";
}

void MachineryRecordsTest::statusLabel()
{
    QFETCH(QString, status);
    QFETCH(QString, approval);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, label);
    QFETCH(QString, state);
    // Starts from the record's defaults and sets the four fields directly, so JSON reading plays
    // no part in these rows.
    MachineryApplication a;
    a.status = status;
    a.approvalStatus = approval;
    a.scheduledStart = start;
    a.scheduledEnd = end;
    QCOMPARE(a.statusLabel(), label);
    // All three getters are compared in each row, so "P" also demands that the record is neither
    // active nor completed, and "-" that all three are false.
    QCOMPARE(a.isPending(), state == "P");
    QCOMPARE(a.isActive(), state == "A");
    QCOMPARE(a.isCompleted(), state == "C");
}

void MachineryRecordsTest::scheduledPeriod_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("inside");
    // Now is 2025-03-01 10:00 local time.
    QTest::newRow("times of day are today's") << "08:00" << "17:00" << true;
    // Surrounding blanks and a seconds part are both accepted.
    QTest::newRow("times of day padded") << " 08:00 " << "17:00:00" << true;
    // A start at 10:30 lies after the pinned 10:00, so the period has not begun.
    QTest::newRow("times of day later") << "10:30" << "17:00" << false;
    QTest::newRow("local date-times") << "2025-03-01 08:00" << "2025-03-01 17:00" << true;
    QTest::newRow("T form") << "2025-03-01T08:00" << "2025-03-01T12:00:00" << true;
    QTest::newRow("yesterday") << "2025-02-28 08:00" << "2025-02-28 17:00" << false;
    QTest::newRow("tomorrow") << "2025-03-02 08:00" << "2025-03-02 17:00" << false;
    // Both bounds belong to the period, as this row and the next one show.
    QTest::newRow("start equals now") << "2025-03-01 10:00" << "2025-03-01 17:00" << true;
    // The two forms can be mixed: the end without a date becomes 10:00 on the pinned day.
    QTest::newRow("end equals now") << "2025-03-01 08:00" << "10:00" << true;
    // The end at 09:59 has passed by one minute, the closest miss at the upper bound.
    QTest::newRow("one minute late") << "2025-03-01 08:00" << "2025-03-01 09:59" << false;
    // A zone is honoured: 02:00 UTC is 10:00 in Beijing.
    QTest::newRow("zoned end") << "2025-03-01 08:00" << "2025-03-01 02:00Z" << true;
    // 01:59 UTC is 09:59 in Beijing, one minute before the pinned time.
    QTest::newRow("zoned end before") << "2025-03-01 08:00" << "2025-03-01 01:59Z" << false;
    // Text that cannot be read as a time gives false instead of an error.
    QTest::newRow("hyphen but no date") << "abc-def" << "17:00" << false;
    // The hour needs two digits. Read as 08:00 it would put the pinned time inside, so the false
    // comes from the refusal.
    QTest::newRow("bad time of day") << "8:00" << "17:00" << false;
    // A missing bound does not make the period open-ended; with either side empty the answer is
    // false.
    QTest::newRow("empty start") << "" << "17:00" << false;
    QTest::newRow("empty end") << "08:00" << "" << false;
    QTest::newRow("blank start") << "   " << "17:00" << false;
}

void MachineryRecordsTest::scheduledPeriod()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, inside);
    MachineryApplication a;
    a.scheduledStart = start;
    a.scheduledEnd = end;
    QCOMPARE(a.isWithinScheduledPeriod(), inside);
}

// The getter column names the display method under test, and the JSON gives only the fields that
// method needs, the rest staying at their defaults.
void MachineryRecordsTest::displayGetters_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("short term") << QByteArray("{}") << "type" << "短期";
    QTest::newRow("long term") << QByteArray(R"({"application_type":"long_term"})") << "type" << "长期";
    // An unknown type is shown as sent, whereas an unknown fee provider further down becomes "-".
    QTest::newRow("other type") << QByteArray(R"({"application_type":"hourly"})") << "type" << "hourly";
    QTest::newRow("normal") << QByteArray("{}") << "urgency" << "普通";
    QTest::newRow("urgent") << QByteArray(R"({"urgency":"urgent"})") << "urgency" << "加急";
    QTest::newRow("emergency") << QByteArray(R"({"urgency":"emergency"})") << "urgency" << "紧急";
    // Codes compare with their case, so this one falls through to the raw text instead of 加急.
    QTest::newRow("other urgency") << QByteArray(R"({"urgency":"URGENT"})") << "urgency" << "URGENT";
    QTest::newRow("party a") << QByteArray(R"({"fee_provider":"party_a"})") << "fee" << "甲供";
    QTest::newRow("party b") << QByteArray(R"({"fee_provider":"party_b"})") << "fee" << "乙供";
    QTest::newRow("no fee provider") << QByteArray("{}") << "fee" << "-";
    QTest::newRow("other fee provider") << QByteArray(R"({"fee_provider":"party_c"})") << "fee" << "-";
    // The plate decides: without one, the vehicle type alone does not count as an assignment.
    QTest::newRow("no plate") << QByteArray(R"({"assigned_vehicle_type":"挖掘机"})") << "vehicle" << "未指派";
    QTest::newRow("empty plate with type and model")
        << QByteArray(R"({"assigned_plate":"","assigned_vehicle_type":"挖掘机","assigned_vehicle_model":"PC200"})")
        << "vehicle" << "未指派";
    QTest::newRow("plate and type") << QByteArray(R"({"assigned_plate":"蒙K1","assigned_vehicle_type":"挖掘机"})")
                                    << "vehicle" << "蒙K1 挖掘机";
    // The empty type is left out together with its separator, so there is a single space before
    // the model.
    QTest::newRow("plate, empty type, model")
        << QByteArray(R"({"assigned_plate":"蒙K1","assigned_vehicle_type":"","assigned_vehicle_model":"PC200"})")
        << "vehicle" << "蒙K1 PC200";
    QTest::newRow("plate, type and model")
        << QByteArray(R"({"assigned_plate":"蒙K1","assigned_vehicle_type":"挖掘机","assigned_vehicle_model":"PC200"})")
        << "vehicle" << "蒙K1 挖掘机 PC200";
    QTest::newRow("no times") << QByteArray("{}") << "time" << "-";
    // The separator stays when one side is missing, which tells a start without an end from an end
    // without a start. Only when both are missing does "-" appear.
    QTest::newRow("start only") << QByteArray(R"({"scheduled_start":"2025-03-01 08:00"})") << "time"
                                << "2025-03-01 08:00 ~ ";
    QTest::newRow("end only") << QByteArray(R"({"scheduled_end":"17:00"})") << "time" << " ~ 17:00";
    QTest::newRow("both times") << QByteArray(R"({"scheduled_start":"08:00","scheduled_end":"17:00"})") << "time"
                                << "08:00 ~ 17:00";
    // An altitude typed with its unit keeps it; only a bare number gets "m".
    QTest::newRow("bare altitude") << QByteArray(R"({"work_altitude":"1200"})") << "altitude" << "1200m";
    // The text is trimmed before the check, and a decimal point still counts as a bare number.
    QTest::newRow("decimal altitude") << QByteArray(R"({"work_altitude":" 3500.5 "})") << "altitude" << "3500.5m";
    QTest::newRow("altitude with unit") << QByteArray(R"({"work_altitude":"3500m"})") << "altitude" << "3500m";
    QTest::newRow("altitude in words") << QByteArray(R"({"work_altitude":"约3500米"})") << "altitude" << "约3500米";
    // Blank counts as no altitude, so no lone "m" is shown.
    QTest::newRow("blank altitude") << QByteArray(R"({"work_altitude":"  "})") << "altitude" << "";
    QTest::newRow("no altitude") << QByteArray("{}") << "altitude" << "";
}

void MachineryRecordsTest::displayGetters()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, getter);
    QFETCH(QString, expected);
    const MachineryApplication a = applicationOf(json);
    // Any name not listed ends in workTimeDisplay(), so a new getter needs its own branch here
    // before rows can use it.
    const QString got = getter == "type"      ? a.typeLabel()
                        : getter == "urgency" ? a.urgencyLabel()
                        : getter == "fee"     ? a.feeProviderLabel()
                        : getter == "vehicle" ? a.vehicleDisplay()
                        : getter == "altitude" ? a.altitudeDisplay()
                                              : a.workTimeDisplay();
    QCOMPARE(got, expected);
}

// Reads one board that mixes full, partial and null entries to pin the defaults of vehicles,
// drivers and tasks, then a second one for the summary counters.
void MachineryRecordsTest::kanbanSnapshot()
{
    // Without a summary every counter is 0; a vehicle without current_status is available.
    const DispatchKanban k = DispatchKanban::fromJson(machineryRecordJson(R"({
        "date": "2025-03-01",
        "vehicles": [
            {"id": 1, "plate_number": "蒙K1"},
            {"id": 2, "current_status": "busy", "current_task": {"application_id": 9, "application_no": "MA9",
             "driver_name": "张三", "plate_number": null}},
            {"id": 3, "current_status": "Repairing", "current_task": null}
        ],
        "drivers": [
            {"id": 5, "name": "张三", "current_status": "on_leave", "attendance_symbol": 0},
            {"id": 6}
        ],
        "pendingApplications": [{"id": 11, "status": "pending", "urgency": "urgent"}],
        "pending_applications": "ignored"
    })"));
    QCOMPARE(k.date, QString("2025-03-01"));
    QCOMPARE(k.summary, KanbanSummary());
    QCOMPARE(k.vehicles.size(), 3);
    QCOMPARE(k.vehicles[0].plateNumber, QString("蒙K1"));
    QVERIFY(k.vehicles[0].isAvailable() && !k.vehicles[0].isBusy() && !k.vehicles[0].currentTask);
    QVERIFY(k.vehicles[1].isBusy());
    QCOMPARE(k.vehicles[1].currentTask->applicationId, qint64(9));
    QCOMPARE(k.vehicles[1].currentTask->driverName, std::optional<QString>("张三"));
    // The task's plate was sent as null and stays absent, while the missing work location below is
    // a plain text and becomes empty.
    QVERIFY(!k.vehicles[1].currentTask->plateNumber);
    QCOMPARE(k.vehicles[1].currentTask->workLocation, QString());
    // Codes compare exactly: "Repairing" is none of the three.
    QVERIFY(!k.vehicles[2].isRepairing() && !k.vehicles[2].isAvailable() && !k.vehicles[2].isBusy());
    QVERIFY(!k.vehicles[2].currentTask);
    QVERIFY(k.drivers[0].isOnLeave());
    // The symbol was sent as the number 0 and is kept as its text form, unlike the plate number,
    // for which a number fails the read.
    QCOMPARE(k.drivers[0].attendanceSymbol, std::optional<QString>("0"));
    // A driver without a current_status is "active", and that code counts as available.
    QCOMPARE(k.drivers[1].status, QString("active"));
    QVERIFY(k.drivers[1].isAvailable() && !k.drivers[1].attendanceSymbol);
    // Only the key pendingApplications is read. The similar pending_applications holds a text,
    // which would be a wrong type if it were looked at.
    QCOMPARE(k.pendingApplications.size(), 1);
    QCOMPARE(k.pendingApplications[0].urgencyLabel(), QString("加急"));

    const KanbanSummary s = DispatchKanban::fromJson(machineryRecordJson(R"({"summary":{"totalVehicles":3,
        "availableVehicles":1,"busyVehicles":1,"repairingVehicles":1,"totalDrivers":4,"availableDrivers":2,
        "busyDrivers":1,"onLeaveDrivers":1,"pendingCount":5,"total_vehicles":99}})"))
                                .summary;
    // The values follow the member order: four vehicle counters, four driver counters and the
    // pending count. The 99 under total_vehicles is not taken up, so the first is 3.
    QCOMPARE(s, (KanbanSummary{3, 1, 1, 1, 4, 2, 1, 1, 5}));
}

// Covers the cost page's figures and the counters that accompany the two lists; in each case an
// absent part must equal a default-constructed record.
void MachineryRecordsTest::costStatsAndCounters()
{
    const MachineryCostStats c = MachineryCostStats::fromJson(machineryRecordJson(R"({
        "thisMonth": {"totalCount": 3, "completedCount": 1, "activeCount": 2, "totalCost": 1200, "totalHours": 4.5},
        "allTime": null,
        "recentItems": [{"application_no": "MA1", "status": "completed", "working_hours": 2, "total_cost": 700.5},
                        {"created_at": "2025-03-01 02:00:00"}],
        "this_month": {"totalCount": 99}
    })"));
    // Built from thisMonth alone; the 99 under this_month leaves no mark. The cost arrives as the
    // integer 1200 and is held as a real.
    QCOMPARE(c.thisMonth, (MachineryCostMonth{3, 1, 2, 1200.0, 4.5}));
    // A null section equals one that was never sent.
    QCOMPARE(c.allTime, MachineryCostAll());
    QCOMPARE(c.recentItems.size(), 2);
    QCOMPARE(c.recentItems[0].totalCost, 700.5);
    QCOMPARE(c.recentItems[0].workingHours, 2.0);
    QVERIFY(!c.recentItems[0].createdAt);
    // A cost item without a status has an empty one, whereas an application would fall back to
    // pending.
    QCOMPARE(c.recentItems[1].status, QString());
    // The time is kept as the text that came, with no conversion to local time.
    QCOMPARE(c.recentItems[1].createdAt, std::optional<QString>("2025-03-01 02:00:00"));
    QCOMPARE(MachineryCostStats::fromJson(machineryRecordJson("{}")), MachineryCostStats());

    QCOMPARE(MachineryStats::fromJson(machineryRecordJson(R"({"totalVehicles":5,"availableVehicles":2,"totalDrivers":4,
        "availableDrivers":1,"total_vehicles":9})")),
             (MachineryStats{5, 2, 4, 1}));
    QCOMPARE(DispatchedStats::fromJson(machineryRecordJson(R"({"totalCount":3,"totalRevenue":12345.6,"totalHours":7})")),
             (DispatchedStats{3, 12345.6, 7.0}));
    QCOMPARE(DispatchedStats::fromJson(machineryRecordJson("{}")), DispatchedStats());

    // The two lists with their counters: an absent or null list is empty, absent stats zero.
    const MachineryPendingList pending = MachineryPendingList::fromJson(machineryRecordJson(
        R"({"list":[{"id":4},{"id":6}],"stats":{"totalVehicles":5,"availableDrivers":1}})"));
    QCOMPARE(pending.list.size(), 2);
    QCOMPARE(pending.list[1].id, qint64(6));
    // The two counters the answer leaves out, available vehicles and total drivers, are the zeros
    // in the middle.
    QCOMPARE(pending.stats, (MachineryStats{5, 0, 0, 1}));
    QCOMPARE(MachineryPendingList::fromJson(machineryRecordJson(R"({"list":null})")), MachineryPendingList());
    const DispatchedList dispatched =
        DispatchedList::fromJson(machineryRecordJson(R"({"list":[{"id":9}],"stats":{"totalRevenue":88.5}})"));
    QCOMPARE(dispatched.list.size(), 1);
    // Only the revenue was sent, so the count and the hours around it stay zero.
    QCOMPARE(dispatched.stats, (DispatchedStats{0, 88.5, 0.0}));
    QCOMPARE(DispatchedList::fromJson(machineryRecordJson("{}")), DispatchedList());
}


// The expected texts use the notation of assignmentAnswerText(). The three answers differ in
// tolerance: bookings skip a bad element, drivers fail on it, and an early end drops a figure that
// is not a number.
void MachineryRecordsTest::assignmentAnswers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("read");
    // Bookings: a booking naming no integer id blocks nobody, yet is kept; texts in any form,
    // trimmed; an element that is not an object, or a list that is none, holds no booking.
    QTest::newRow("bookings") << "busy"
                              << QByteArray(R"({"busyVehicles":[{"vehicle_id":4,"scheduled_start":" 2025-03-01 08:00 ",
        "scheduled_end":"2025-03-01 17:00","applicant_name":"李四","applicant_phone":13900000000,"plate_number":"蒙K1"},
        {"vehicle_id":4.5,"plate_number":null},7],"busyDrivers":{"driver_id":1}})")
                              << "4[2025-03-01 08:00~2025-03-01 17:00 李四 13900000000 蒙K1],~[~   ~]|";
    // Nothing precedes the "|" as no vehicles were sent. The first driver_id is the text "9",
    // which is not an integer, so that booking has no id; its vehicle_id 3 is not used instead.
    // The second gives 9.
    QTest::newRow("driver bookings by their own id")
        << "busy" << QByteArray(R"({"busyDrivers":[{"driver_id":"9","vehicle_id":3},{"driver_id":9}]})")
        << "|~[~   ~],9[~   ~]";
    // Tolerance covers the lists inside, not the answer itself, which has to be an object.
    QTest::newRow("bookings not an object") << "busy" << QByteArray("[]") << "fail";
    // Drivers: each must be an object; a blank phone is none; an id is any number or numeric
    // text (a fraction cut), anything else 0.
    QTest::newRow("drivers") << "drivers"
                             << QByteArray(R"([{"id":1,"name":"张三","phone":" 139 "},{"id":" 2","name":5,"phone":"  "},
        {"id":3.7},{"id":"x"},{}])")
                             << "1 张三 139|2 5 ~|3  ~|0  ~|0  ~";
    // Null means no drivers and gives an empty text, not "fail".
    QTest::newRow("drivers null") << "drivers" << QByteArray("null") << "";
    // Here the good first driver is lost with the bad element, while the bookings row above merely
    // leaves out its stray 7.
    QTest::newRow("driver not an object") << "drivers" << QByteArray(R"([{"id":1},"x"])") << "fail";
    QTest::newRow("drivers an object") << "drivers" << QByteArray(R"({"id":1})") << "fail";
    // An early end's figures only when they are numbers.
    QTest::newRow("settled") << "earlyEnd" << QByteArray(R"({"working_hours":2.5,"total_cost":300})") << "2.5|300";
    // A numeric text gives an absent figure and not an error, although the same total_cost as text
    // fails an application's read.
    QTest::newRow("settled as text") << "earlyEnd" << QByteArray(R"({"working_hours":"2.5","total_cost":null})")
                                     << "~|~";
    // A null answer is a valid early end without figures; the list in the next row is a wrong
    // shape and fails.
    QTest::newRow("nothing settled") << "earlyEnd" << QByteArray("null") << "~|~";
    QTest::newRow("settled a list") << "earlyEnd" << QByteArray("[2.5]") << "fail";
}

void MachineryRecordsTest::assignmentAnswers()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, json);
    QFETCH(QString, read);
    QCOMPARE(assignmentAnswerText(kind, machineryRecordJson(json)), read);
}

VARDELO_TEST_MAIN(MachineryRecordsTest)
#include "machinery_records_test.moc"

// The attendance and spare-parts records.
#include "support/test_main.h"

#include "core/app_error.h"
#include "models/attendance.h"
#include "models/part.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

// Tests how the store's records are built from JSON: attendance rows, parts, stock totals and
// requisitions. A slot ending in _data fills a table, and QTest then runs the slot of the same
// name once per row; the other slots run once. Apart from the two symbol tests, each case goes
// through jr::parse and then a fromJson, so what is pinned down here is the reading of the fields
// and the small rules built on them.
class StoreRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void attendanceRecord();
    void attendanceMedia_data();
    void attendanceMedia();
    void symbolColours_data();
    void symbolColours();
    void symbolTable();
    void partItem();
    void lowStock_data();
    void lowStock();
    void requisition();
    void requisitionStatusLabel_data();
    void requisitionStatusLabel();
    void wrongTypesFail_data();
    void wrongTypesFail();
};

// Reads one object with no keys and one filled object. The first shows the defaults, the second
// the conversions.
void StoreRecordsTest::attendanceRecord()
{
    const AttendanceRecord empty = AttendanceRecord::fromJson(jr::parse("{}"));
    // Equality with a default record covers the fields that are not named below. The literal
    // checks after it are still needed, because this line would also pass if both sides changed
    // their defaults together.
    QCOMPARE(empty, AttendanceRecord());
    QCOMPARE(empty.attendanceDate, QString(""));
    QCOMPARE(empty.overtimeHours, 0.0);
    QVERIFY(!empty.hasOvertime());

    // Several numbers carry a fraction on purpose: id 5.9, blood_pressure_low 80.2 and
    // blood_oxygen 97.6 land in whole-number fields. The expected 5, 80 and 97 show that the
    // fraction is cut off; rounding would give 6 and 98.
    const AttendanceRecord a = AttendanceRecord::fromJson(jr::parse(R"({"id": 5.9, "attendance_date": "2024-05-06",
        "attendance_symbol": "X/夜", "overtime_hours": 2, "overtime_start": "17:00", "overtime_end": "19:00",
        "overtime_location": "北采场", "plate_number": "A", "vehicle_type": "装载机", "driver_name": "张三",
        "created_at": "2024-05-06 19:05:00", "blood_pressure_high": 120, "blood_pressure_low": 80.2,
        "blood_oxygen": 97.6, "photos": ["/u/a.jpg", 3], "videos": null, "driver_id": 1, "notes": null})"));
    QCOMPARE(a.id, qint64(5));
    QCOMPARE(a.attendanceSymbol, std::optional<QString>("X/夜"));
    QCOMPARE(a.overtimeHours, 2.0);
    // Two hours count as overtime, while the 0.0 of the empty record does not.
    QVERIFY(a.hasOvertime());
    QCOMPARE(a.overtimeStart, std::optional<QString>("17:00"));
    QCOMPARE(a.overtimeLocation, std::optional<QString>("北采场"));
    QCOMPARE(a.bloodPressureLow, std::optional<qint64>(80));
    QCOMPARE(a.bloodOxygen, std::optional<qint64>(97));
    // An element that is not text is kept in its text form, so the number 3 becomes "3" instead of
    // failing the record. A null list, as in videos, reads as an empty one.
    QCOMPARE(a.photos, (QStringList{"/u/a.jpg", "3"}));
    QVERIFY(a.videos.isEmpty());
}

// Unlike the inspection media, the brackets may span lines: the first "[" and the last "]"
// of the whole text.
void StoreRecordsTest::attendanceMedia_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("expected");
    // The value is one JSON string that merely looks like a list. Entries may be bare, in single
    // quotes or in double quotes; the quotes and the blanks after the commas do not end up in the
    // result.
    QTest::newRow("bare and quoted") << QByteArray(R"("[a.jpg, 'b.jpg', \"c.jpg\"]")")
                                     << QStringList{"a.jpg", "b.jpg", "c.jpg"};
    QTest::newRow("only brackets") << QByteArray(R"("[]")") << QStringList{};
    // Text without brackets yields nothing. It is not taken as a list of one path.
    QTest::newRow("bare path") << QByteArray(R"("/uploads/a.jpg")") << QStringList{};
    // A real JSON array needs no bracket search. Its numbers become text, and 2.5 keeps its
    // fraction.
    QTest::newRow("array of numbers") << QByteArray("[1, 2.5]") << QStringList{"1", "2.5"};
    // Inside the raw literal \n is still two characters; the JSON parser turns it into a line
    // break. The expected strings are ordinary literals, where the C++ compiler does the same.
    QTest::newRow("across lines") << QByteArray(R"("[a.jpg,\nb.jpg]")") << QStringList{"a.jpg", "b.jpg"};
    // The span runs from the first "[" to the last "]", so the inner brackets and the line break
    // stay in the text. With no comma between them the two names form a single entry.
    QTest::newRow("last bracket of the text") << QByteArray(R"("[a.jpg]\n[b.jpg]")") << QStringList{"a.jpg]\n[b.jpg"};
    // Both brackets exist, but the last "]" stands before the first "[", so there is no span to
    // read and the list is empty.
    QTest::newRow("closing before opening") << QByteArray(R"("] a.jpg [")") << QStringList{};
    // A number or an object gives an empty list and no error, unlike the fields in wrongTypesFail,
    // where a wrong type throws.
    QTest::newRow("number") << QByteArray("5") << QStringList{};
    QTest::newRow("object") << QByteArray(R"({"a": 1})") << QStringList{};
    QTest::newRow("empty text") << QByteArray(R"("")") << QStringList{};
}

// Checks each row twice: on the list reader itself, and through a record that has the same value
// under both keys. The second half would catch a record that reads photos or videos by another
// rule.
void StoreRecordsTest::attendanceMedia()
{
    QFETCH(QByteArray, value);
    QFETCH(QStringList, expected);
    const Json v = jr::parse(value);
    QCOMPARE(jr::photoListWholeText(v), expected);
    Json record = Json::object();
    record["photos"] = v;
    record["videos"] = v;
    const AttendanceRecord a = AttendanceRecord::fromJson(record);
    QCOMPARE(a.photos, expected);
    QCOMPARE(a.videos, expected);
}

// The colour follows the triangle mark wherever it stands; every table entry has its colour.
void StoreRecordsTest::symbolColours_data()
{
    QTest::addColumn<QString>("symbol");
    // The role travels through the table as an int and is cast back to ColorRole in symbolColours.
    QTest::addColumn<int>("role");
    QTest::newRow("triangle with Y") << "△/Y" << int(ColorRole::Warning);
    QTest::newRow("triangle alone") << "△" << int(ColorRole::Warning);
    QTest::newRow("triangle not first") << "X/△" << int(ColorRole::Warning);
    QTest::newRow("night Y") << "Y/夜" << int(ColorRole::Gold);
    QTest::newRow("letter") << "G" << int(ColorRole::Gold);
    // A symbol outside the table is not an error; it takes the same gold as a known letter.
    QTest::newRow("unknown") << "Q" << int(ColorRole::Gold);
    QTest::newRow("dash") << "-" << int(ColorRole::Text2);
    QTest::newRow("empty") << "" << int(ColorRole::Text2);
    // The symbol is not trimmed: a single blank is gold, whereas the empty text and "-" take the
    // quiet text colour.
    QTest::newRow("blank is a symbol") << " " << int(ColorRole::Gold);
}

void StoreRecordsTest::symbolColours()
{
    QFETCH(QString, symbol);
    QFETCH(int, role);
    QVERIFY(attendanceSymbolColor(symbol).isRole(ColorRole(role)));
}

// The order of every list and chip row; letters and night forms gold, triangle forms warning.
void StoreRecordsTest::symbolTable()
{
    const QStringList& table = attendanceSymbols();
    // Comparing the whole list fixes its order as well as its content. The loop below depends on
    // that order, since it derives the expected colour from the index alone.
    QCOMPARE(table, (QStringList{"", "X", "Y", "Z", "V", "G", "X/夜", "Y/夜", "Z/夜", "V/夜", "G/夜", "△", "△/X", "△/Y",
                                 "△/Z", "△/V"}));
    for (qsizetype i = 0; i < table.size(); ++i) {
        // Index 0 is the empty symbol, 1 to 5 are the letters, 6 to 10 the night forms and 11 to
        // 15 the triangle forms. Adding a symbol in the middle moves the limit of 11.
        const ColorRole expected = i == 0 ? ColorRole::Text2 : i < 11 ? ColorRole::Gold : ColorRole::Warning;
        // The symbol is passed as the message, so a failure names the entry and not just the loop
        // line.
        QVERIFY2(attendanceSymbolColor(table[i]).isRole(expected), qPrintable(table[i]));
    }
}

// Covers a part with no keys, with nulls and with values, then the stock totals.
void StoreRecordsTest::partItem()
{
    const PartItem empty = PartItem::fromJson(jr::parse("{}"));
    QCOMPARE(empty.id, qint64(0));
    QCOMPARE(empty.partName, QString(""));
    QCOMPARE(empty.quantity, qint64(0));
    // The threshold starts at 5 and not at 0. This matters to lowStock, where a part that sends no
    // threshold is measured against it.
    QCOMPARE(empty.threshold, qint64(5));
    QCOMPARE(empty.status, QString("active"));
    // Absent optional fields stay without a value, so they can be told apart from an empty text or
    // a price of 0.
    QVERIFY(!empty.unit && !empty.unitPrice && !empty.partCode && !empty.remark && !empty.createdAt);
    QVERIFY(!empty.isDisabled());
    // Nulls take the defaults as well.
    QCOMPARE(PartItem::fromJson(jr::parse(R"({"threshold": null, "status": null, "updated_at": null})")), empty);

    // Quantity 12.8 and threshold 3.9 are cut to 12 and 3. The price arrives as the integer 12 and
    // is accepted for a field that holds a double.
    const PartItem p = PartItem::fromJson(jr::parse(R"({"id": 3, "part_name": "滤芯", "part_code": "KT-0003",
        "quantity": 12.8, "unit": "个", "unit_price": 12, "threshold": 3.9, "remark": "原厂", "status": "disabled",
        "created_at": "2024-05-01 08:00:00", "updated_at": "2024-05-02 08:00:00"})"));
    QCOMPARE(p.quantity, qint64(12));
    QCOMPARE(p.threshold, qint64(3));
    QCOMPARE(p.unitPrice, std::optional<double>(12.0));
    QCOMPARE(p.partCode, std::optional<QString>("KT-0003"));
    QVERIFY(p.isDisabled());

    // The same cutting applies to the totals: a kind_count of 4.2 reads as 4, while total_value
    // remains a double.
    const PartStats s = PartStats::fromJson(jr::parse(R"({"kind_count": 4.2, "total_qty": 120, "total_value": 3600})"));
    QCOMPARE(s.kindCount, qint64(4));
    QCOMPARE(s.totalQty, qint64(120));
    QCOMPARE(s.totalValue, 3600.0);
    QCOMPARE(PartStats::fromJson(jr::parse("{}")), PartStats());
}

void StoreRecordsTest::lowStock_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("low");
    // Quantity 5 against the default threshold of 5 is low, so the limit itself belongs to the low
    // side; 6 is the first quantity that is not.
    QTest::newRow("at the default threshold") << QByteArray(R"({"quantity": 5})") << true;
    QTest::newRow("above the default") << QByteArray(R"({"quantity": 6})") << false;
    QTest::newRow("below its own") << QByteArray(R"({"quantity": 1, "threshold": 2})") << true;
    QTest::newRow("above its own") << QByteArray(R"({"quantity": 3, "threshold": 2})") << false;
    // Without any keys the quantity is 0 and the threshold 5, so an empty part counts as low.
    QTest::newRow("empty") << QByteArray("{}") << true;
}

// Goes through fromJson instead of setting fields, so the default threshold takes part in the
// result.
void StoreRecordsTest::lowStock()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, low);
    QCOMPARE(PartItem::fromJson(jr::parse(json)).isLowStock(), low);
}

// Checks the default status, what counts as pending, and one filled requisition.
void StoreRecordsTest::requisition()
{
    const PartRequisition empty = PartRequisition::fromJson(jr::parse("{}"));
    QCOMPARE(empty.status, QString("pending"));
    QVERIFY(empty.isPending());
    // A status that the labels do not know is not treated as pending; the default applies when the
    // key is absent or null, not when its value is strange.
    QVERIFY(!PartRequisition::fromJson(jr::parse(R"({"status": "shipped"})")).isPending());
    QVERIFY(!PartRequisition::fromJson(jr::parse(R"({"status": "completed"})")).isPending());

    // Quantity 2.5 is cut to 2, and the null unit stays without a value. Several keys here are not
    // compared afterwards; wrongTypesFail covers the type checks of user_id, part_id, vehicle_id,
    // approved_by and others.
    const PartRequisition r = PartRequisition::fromJson(jr::parse(R"({"id": 7, "quantity": 2.5, "reason": "更换",
        "status": "rejected", "part_name": "滤芯", "unit": null, "user_name": "张三", "plate_number": "A",
        "created_at": "2024-05-06 01:00:00", "user_id": 1, "part_id": 3, "vehicle_id": null, "approved_by": 3,
        "picked_up_at": null, "part_code": "KT-0003", "updated_at": "2024-05-06 02:00:00"})"));
    QCOMPARE(r.id, qint64(7));
    QCOMPARE(r.quantity, qint64(2));
    QCOMPARE(r.reason, std::optional<QString>("更换"));
    QCOMPARE(r.status, QString("rejected"));
    QVERIFY(!r.unit);
    QCOMPARE(r.userName, std::optional<QString>("张三"));
}

// Both screens agree on the three statuses; they differ only on one they do not know.
void StoreRecordsTest::requisitionStatusLabel_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("driverSheet");
    QTest::addColumn<QString>("management");
    QTest::addColumn<bool>("pending");
    // An absent status and a null one both become "pending" while reading, which is why these rows
    // carry the same label as an explicit "pending".
    QTest::newRow("no status") << QByteArray("{}") << "待确认" << "待确认" << true;
    QTest::newRow("null status") << QByteArray(R"({"status": null})") << "待确认" << "待确认" << true;
    QTest::newRow("pending") << QByteArray(R"({"status": "pending"})") << "待确认" << "待确认" << true;
    QTest::newRow("completed") << QByteArray(R"({"status": "completed"})") << "已出库" << "已出库" << false;
    QTest::newRow("rejected") << QByteArray(R"({"status": "rejected"})") << "已驳回" << "已驳回" << false;
    // For a code outside the three, the driver sheet shows a fixed word and the management screen
    // shows the code as it was sent.
    QTest::newRow("unknown code") << QByteArray(R"({"status": "approved"})") << "未知" << "approved" << false;
    // Codes are compared with their case, so "Pending" is an unknown code and is not pending.
    QTest::newRow("other case") << QByteArray(R"({"status": "Pending"})") << "未知" << "Pending" << false;
    // An empty text is a value, so the default does not replace it. The management label is then
    // empty too.
    QTest::newRow("empty") << QByteArray(R"({"status": ""})") << "未知" << "" << false;
}

// Asks one record for both labels; the argument of statusLabel decides what an unknown code turns
// into.
void StoreRecordsTest::requisitionStatusLabel()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, driverSheet);
    QFETCH(QString, management);
    QFETCH(bool, pending);
    const PartRequisition r = PartRequisition::fromJson(jr::parse(json));
    QCOMPARE(r.statusLabel(PartRequisition::UnknownStatus::Unknown), driverSheet);
    QCOMPARE(r.statusLabel(PartRequisition::UnknownStatus::Code), management);
    QCOMPARE(r.isPending(), pending);
}

void StoreRecordsTest::wrongTypesFail_data()
{
    // Names the type whose fromJson must refuse the row; wrongTypesFail chooses its branch by it.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("attendance date as number") << "attendance" << QByteArray(R"({"attendance_date": 20240506})");
    QTest::newRow("attendance hours as text") << "attendance" << QByteArray(R"({"overtime_hours": "2"})");
    QTest::newRow("attendance oxygen as text") << "attendance" << QByteArray(R"({"blood_oxygen": "97"})");
    // The reader must check the type of this key too, although no other test here compares its
    // value.
    QTest::newRow("attendance driver_id as text") << "attendance" << QByteArray(R"({"driver_id": "1"})");
    QTest::newRow("attendance notes as number") << "attendance" << QByteArray(R"({"notes": 1})");
    // An array is valid JSON, so parsing succeeds and the refusal has to come from fromJson. The
    // "null" and "x" rows below work the same way.
    QTest::newRow("attendance not an object") << "attendance" << QByteArray("[]");
    QTest::newRow("part quantity as text") << "part" << QByteArray(R"({"quantity": "5"})");
    QTest::newRow("part price as text") << "part" << QByteArray(R"({"unit_price": "12"})");
    QTest::newRow("part updated_at as number") << "part" << QByteArray(R"({"updated_at": 1})");
    // The null status of partItem takes the default, but a flag is a wrong type and must fail.
    QTest::newRow("part status as flag") << "part" << QByteArray(R"({"status": true})");
    QTest::newRow("stats value as text") << "stats" << QByteArray(R"({"total_value": "1"})");
    QTest::newRow("stats not an object") << "stats" << QByteArray("null");
    QTest::newRow("requisition user_id as text") << "requisition" << QByteArray(R"({"user_id": "1"})");
    QTest::newRow("requisition approved_by as text") << "requisition" << QByteArray(R"({"approved_by": "3"})");
    QTest::newRow("requisition picked_up_at as number") << "requisition" << QByteArray(R"({"picked_up_at": 1})");
    QTest::newRow("requisition part_code as number") << "requisition" << QByteArray(R"({"part_code": 3})");
    QTest::newRow("requisition part_id as text") << "requisition" << QByteArray(R"({"part_id": "3"})");
    QTest::newRow("requisition vehicle_id as flag") << "requisition" << QByteArray(R"({"vehicle_id": true})");
    QTest::newRow("requisition updated_at as number") << "requisition" << QByteArray(R"({"updated_at": 5})");
    QTest::newRow("requisition status as number") << "requisition" << QByteArray(R"({"status": 1})");
    QTest::newRow("requisition not an object") << "requisition" << QByteArray(R"("x")");
    QTest::newRow("part created_at as number") << "part" << QByteArray(R"({"created_at": 20240501})");
    QTest::newRow("part threshold as text") << "part" << QByteArray(R"({"threshold": "5"})");
    QTest::newRow("requisition quantity as text") << "requisition" << QByteArray(R"({"quantity": "2"})");
}

// Expects FormatError in particular; another exception type fails the row as well.
void StoreRecordsTest::wrongTypesFail()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    // Parsing stays outside the checks below, so an exception from broken JSON in a row cannot
    // pass for the expected refusal.
    const Json j = jr::parse(json);
    // The last branch takes any name that is not matched before it, so a new record type needs its
    // own branch here or its rows would be tried on PartRequisition.
    if (record == "attendance")
        QVERIFY_THROWS_EXCEPTION(FormatError, AttendanceRecord::fromJson(j));
    else if (record == "part")
        QVERIFY_THROWS_EXCEPTION(FormatError, PartItem::fromJson(j));
    else if (record == "stats")
        QVERIFY_THROWS_EXCEPTION(FormatError, PartStats::fromJson(j));
    else
        QVERIFY_THROWS_EXCEPTION(FormatError, PartRequisition::fromJson(j));
}

// The .moc include below belongs to this: a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same file, or linking fails.
VARDELO_TEST_MAIN(StoreRecordsTest)
#include "store_records_test.moc"

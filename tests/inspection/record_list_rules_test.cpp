/*
 * Turns JSON vehicle records into list entries and checks which checks a record is split into, how
 * the entries are ordered under day separators, and how an entry's time is shortened. The JSON of
 * a data row is parsed into VehicleRecordRow values, passed to expandRecordRows or
 * vehicleRecordEntries, and the result is flattened into strings. One list comparison therefore
 * covers the number of entries, their order and their text at once. The time cases skip the rows
 * and call recordEntryTime directly on a string.
 */
#include "support/test_main.h"

#include "pages/inspection/record_list_rules.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// The JSON has to be an array, because the loop turns its elements into rows one by one. Input
// order is kept, so any reordering seen in a test comes from the rules being checked.
QList<VehicleRecordRow> ruleRows(const QByteArray& json)
{
    QList<VehicleRecordRow> rows;
    for (const Json& j : jr::parse(json))
        rows << VehicleRecordRow::fromJson(j);
    return rows;
}

// "<tag>:<check>:<time>" per entry (the check the detail opens), "|<day>" per day.
QStringList ruleShown(const QList<RecordEntry>& entries)
{
    // An entry with no time ends in a bare colon, as in "晚检:evening:", so a missing timestamp is
    // visible in the expected text.
    QStringList out;
    for (const RecordEntry& e : entries) {
        if (e.kind == RecordEntry::Kind::Day)
            out << QLatin1Char('|') + e.date;
        else
            out << e.tag() + QLatin1Char(':') + e.check() + QLatin1Char(':') + e.showTime;
    }
    return out;
}

// "<id>/<tag>" per entry, days as above.
QStringList ruleOrder(const QList<RecordEntry>& entries)
{
    QStringList out;
    for (const RecordEntry& e : entries)
        out << (e.kind == RecordEntry::Kind::Day ? QLatin1Char('|') + e.date
                                                 : e.row.idText + QLatin1Char('/') + e.tag());
    return out;
}

} // namespace

// Qt Test pairs a slot with the one named the same plus "_data" and runs it once for each row
// added there. Renaming one of a pair means renaming the other.
class RecordListRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void expansion_data();
    void expansion();
    void entriesKeepTheRow();
    void orderAndGrouping_data();
    void orderAndGrouping();
    void entryTime_data();
    void entryTime();
};

void RecordListRulesTest::expansion_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QStringList>("entries");
    // The created and updated times differ so that the expected text shows which of the two an
    // entry took.
    const QString c = QStringLiteral("2024-05-02 07:30:00");
    const QString u = QStringLiteral("2024-05-02 18:10:00");
    QTest::newRow("mid type with a morning reading") << QByteArray(R"({"id":1,"inspection_type":"mid","start_hours":120,
        "created_at":"2024-05-02 07:30:00"})") << QStringList{"中检:mid:" + c};
    // Expansion gives mid, morning, evening in that order. The morning entry takes the created
    // time 07:30, while the other two take the updated time 18:10.
    QTest::newRow("morning row carrying all three")
        << QByteArray(R"({"id":1,"inspection_type":"morning","start_hours":120,"end_hours":128,"risk_identify":"是",
            "created_at":"2024-05-02 07:30:00","updated_at":"2024-05-02 18:10:00"})")
        << QStringList{"中检:mid:" + u, "早检:morning:" + c, "晚检:evening:" + u};
    // The start_km of 500 would suggest a morning reading, but the evening type suppresses it.
    // With no updated_at, the evening entry falls back to the created time.
    QTest::newRow("evening row keeps no morning part")
        << QByteArray(R"({"id":1,"inspection_type":"evening","start_km":500,"current_km":620,"created_at":"2024-05-02 07:30:00"})")
        << QStringList{"晚检:evening:" + c};
    // A count of 0 is no evening check and nothing else is filled in, so the record still yields
    // one entry, the morning one, and never vanishes from the list.
    QTest::newRow("nothing at all opens the morning")
        << QByteArray(R"({"id":1,"evening_check_count":0,"created_at":"2024-05-02 07:30:00"})")
        << QStringList{"早检:morning:" + c};
    QTest::newRow("evening count alone") << QByteArray(R"({"id":1,"evening_check_count":2})")
                                         << QStringList{"晚检:evening:"};
    // The briefing counts because it has an answer, even though that answer is "否". The null
    // updated_at makes the mid entry use the created time.
    QTest::newRow("safety briefing alone is a mid check")
        << QByteArray(R"({"id":1,"safety_briefing":"否","updated_at":null,"created_at":"2024-05-02 07:30:00"})")
        << QStringList{"中检:mid:" + c};
    // If -3 end hours counted as a reading, an evening entry would appear here. The lone morning
    // entry is the same fallback as for an empty record.
    QTest::newRow("zero and text readings count for nothing")
        << QByteArray(R"({"id":1,"start_hours":0,"start_km":"500","end_hours":-3,"current_km":null})")
        << QStringList{"早检:morning:"};
    QTest::newRow("km on a morning row") << QByteArray(R"({"id":1,"start_km":30120.5})") << QStringList{"早检:morning:"};
    QTest::newRow("a fractional evening count is no count")
        << QByteArray(R"({"id":1,"evening_check_count":1.5})") << QStringList{"晚检:evening:"};
    // A negative count is none: the entry is a morning check and opens as one.
    QTest::newRow("a negative evening count") << QByteArray(R"({"id":1,"evening_check_count":-1})")
                                              << QStringList{"早检:morning:"};
    // The text "2" is not converted to a number, so no evening entry appears and the morning
    // fallback applies.
    QTest::newRow("the evening count as a text is none")
        << QByteArray(R"({"id":1,"evening_check_count":"2","created_at":"2024-05-02 07:30:00"})")
        << QStringList{"早检:morning:" + c};
}

void RecordListRulesTest::expansion()
{
    QFETCH(QByteArray, row);
    QFETCH(QStringList, entries);
    // A data row holds a single object, and the brackets make it the one-element array that
    // ruleRows expects.
    QCOMPARE(ruleShown(expandRecordRows(ruleRows("[" + row + "]"))), entries);
}

void RecordListRulesTest::entriesKeepTheRow()
{
    // The risk answer yields the mid entry and start_hours the morning one, so two entries come
    // from one record and both must carry its fields.
    const QList<RecordEntry> entries = expandRecordRows(ruleRows(R"([{"id":9,"driver_name":"张师傅","risk_identify":"是",
        "start_hours":10,"overall_status":"abnormal"}])"));
    QCOMPARE(entries.size(), 2);
    for (const RecordEntry& e : entries) {
        QCOMPARE(e.row.id, qint64(9));
        QCOMPARE(e.row.driverName, QStringLiteral("张师傅"));
        QCOMPARE(e.row.overallStatus, QStringLiteral("abnormal"));
    }
    QCOMPARE(entries[0].kind, RecordEntry::Kind::Mid);
    QCOMPARE(entries[0].check(), QStringLiteral("mid"));
    QCOMPARE(entries[1].kind, RecordEntry::Kind::Morning);
    QCOMPARE(entries[1].check(), QStringLiteral("morning"));
}

void RecordListRulesTest::orderAndGrouping_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QStringList>("shown");
    // Within the record the order is now morning, mid, evening, although expandRecordRows puts mid
    // first. The ordering step has to rearrange the expanded entries.
    QTest::newRow("one row, three checks under one day")
        << QByteArray(R"([{"id":1,"inspection_date":"2024-05-02","inspection_type":"morning","start_hours":120,
            "end_hours":128,"risk_identify":"是","created_at":"2024-05-02 07:30:00","updated_at":"2024-05-02 18:10:00"}])")
        << QStringList{"|2024-05-02", "1/早检", "1/中检", "1/晚检"};
    // Inside 2024-05-02 the later time wins as well: id 3 at 08:00 stands above id 2 at 07:00.
    QTest::newRow("two rows of one day share a separator; later days first")
        << QByteArray(R"([{"id":1,"inspection_date":"2024-05-01","start_hours":1,"created_at":"2024-05-01 07:00:00"},
            {"id":2,"inspection_date":"2024-05-02","start_hours":1,"created_at":"2024-05-02 07:00:00"},
            {"id":3,"inspection_date":"2024-05-02","start_hours":1,"created_at":"2024-05-02 08:00:00"}])")
        << QStringList{"|2024-05-02", "3/早检", "2/早检", "|2024-05-01", "1/早检"};
    // Ids are compared as numbers even when sent as text: 12 comes before "7", whereas a text
    // comparison would put "7" first. An id that is no number goes last.
    QTest::newRow("same day and time: larger id first")
        << QByteArray(R"([{"id":"7","inspection_date":"2024-05-02","start_hours":1},
            {"id":12,"inspection_date":"2024-05-02","start_hours":1},
            {"id":"x","inspection_date":"2024-05-02","start_hours":1}])")
        << QStringList{"|2024-05-02", "12/早检", "7/早检", "x/早检"};
    // The record without a day comes first in the input, so its last place in the result is due to
    // sorting.
    QTest::newRow("no day: no separator, sorted last")
        << QByteArray(R"([{"id":1,"start_hours":1},{"id":2,"inspection_date":"2024-05-02","start_hours":1}])")
        << QStringList{"|2024-05-02", "2/早检", "1/早检"};
    // The time part and the surrounding spaces are dropped before days are compared, so both
    // records fall under one separator. The morning entry precedes the evening one although its id
    // is smaller.
    QTest::newRow("timestamps as days")
        << QByteArray(R"([{"id":1,"inspection_date":"2024-05-02T00:00:00","start_hours":1},
            {"id":2,"inspection_date":" 2024-05-02 ","evening_check_count":1}])")
        << QStringList{"|2024-05-02", "1/早检", "2/晚检"};
}

void RecordListRulesTest::orderAndGrouping()
{
    QFETCH(QByteArray, rows);
    QFETCH(QStringList, shown);
    QCOMPARE(ruleOrder(vehicleRecordEntries(ruleRows(rows))), shown);
}

void RecordListRulesTest::entryTime_data()
{
    QTest::addColumn<QString>("showTime");
    QTest::addColumn<QString>("shown");
    QTest::newRow("date and time") << "2024-05-02 18:10:00" << "05-02 18:10";
    // Seconds are optional: 18:10 is shown with or without them.
    QTest::newRow("date and minutes") << "2024-05-02 18:10" << "05-02 18:10";
    QTest::newRow("date") << "2024-05-02" << "05-02";
    // An hour without minutes is left out, so only the month and day remain.
    QTest::newRow("date and hour") << "2024-05-02 18" << "05-02";
    // Text too short to hold a full date passes through unchanged instead of being cut.
    QTest::newRow("five characters") << "18:10" << "18:10";
    QTest::newRow("empty") << "" << "";
}

void RecordListRulesTest::entryTime()
{
    QFETCH(QString, showTime);
    QFETCH(QString, shown);
    QCOMPARE(recordEntryTime(showTime), shown);
}

// Q_OBJECT is used in a .cpp file here, so the generated .moc must be included after the class. Qt
// Test finds the slots through that meta-object data.
VARDELO_TEST_MAIN(RecordListRulesTest)
#include "record_list_rules_test.moc"

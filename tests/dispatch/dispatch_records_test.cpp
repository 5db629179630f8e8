// The dispatch matter record: defaults of an object with only "id", texts from any value, the
// photo rule (a JSON array or its text, never a bare path), numbers that must be numbers, the
// progress lines, and the category and status tables with their fall-backs.
#include "theme/app_palette.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "models/dispatch.h"
#include "support/test_main.h"
#include "utils/json_read.h"
#include "widgets/ui/app_icons.h"

#include <nlohmann/json.hpp>

namespace dispatchrecords {

// Takes the same road as a server answer: parse the text, then build the record. A FormatError
// thrown on the way passes through to the caller.
DispatchReport matterOf(const QByteArray& json)
{
    return DispatchReport::fromJson(jr::parse(json));
}

} // namespace dispatchrecords

using namespace dispatchrecords;

// These tests need no page and no server; they work on records and lookup tables alone.
class DispatchRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyIdGivesThePendingCoordinationMatter();
    void readsEveryField();
    void photoForms_data();
    void photoForms();
    void malformedAnswersFailTheRecord_data();
    void malformedAnswersFailTheRecord();
    void tablesAndUnknownCodes_data();
    void tablesAndUnknownCodes();
    void urgentOnlyUntilDone_data();
    void urgentOnlyUntilDone();
    void tableIconsAreGlyphs();
};

void DispatchRecordsTest::onlyIdGivesThePendingCoordinationMatter()
{
    const DispatchReport r = matterOf(R"({"id":7})");
    // A default-constructed record with the id set is the yardstick: a key that is absent must
    // leave its field at the default.
    DispatchReport expected;
    expected.id = 7;
    QCOMPARE(r, expected);
    // The defaults are spelled out too. The comparison above would still pass if a default itself
    // were changed, since both sides would change together.
    QCOMPARE(r.category, QString("coordination"));
    QCOMPARE(r.status, QString("pending"));
    QCOMPARE(r.urgency, QString("normal"));
    QVERIFY(r.title.isEmpty() && r.description.isEmpty() && r.reporterName.isEmpty() && r.createdAt.isEmpty());
    QVERIFY(r.photos.isEmpty() && r.progress.isEmpty());
    // The assignee's id and name are optional values: "nobody assigned" is told apart from an id
    // of 0 or an empty name.
    QVERIFY(!r.assigneeId && !r.assigneeName);
    QCOMPARE(r.progressCount, 0);

    // Null is absent: the defaults again, and no assignee.
    const DispatchReport nulls = matterOf(R"({"id":7,"category":null,"status":null,"urgency":null,"title":null,)"
                                          R"("assignee_id":null,"assignee_name":null,"progress":null,"photos":null,)"
                                          R"("reporter_id":null,"is_anonymous":null,"progress_count":null})");
    QCOMPARE(nulls, expected);
}

void DispatchRecordsTest::readsEveryField()
{
    // Mixes types on purpose: a number as title, a flag as description, an object as location and
    // fractions for whole numbers. None of them may fail the record.
    const DispatchReport r = matterOf(
        R"({"id":12.9,"category":"hazard","title":2024,"description":true,"photos":["/a.jpg",5],)"
        R"("reporter_name":"张三","reporter_id":3,"is_anonymous":0,"assigner_name":"王五","updated_at":"x",)"
        R"("location":{"k":1},"urgency":"urgent","status":"processing","assignee_id":4.5,"assignee_name":"李四",)"
        R"("created_at":"2024-03-05 08:30:00","progress_count":2.0,)"
        R"("progress":[{"id":1,"content":"已到场","name":"李四","created_at":"2024-03-05 09:00:00"},{"content":7}]})");
    QCOMPARE(r.id, 12); // a fraction is cut
    QCOMPARE(r.category, QString("hazard"));
    // Texts take the text form of whatever the key holds.
    QCOMPARE(r.title, QString("2024"));
    QCOMPARE(r.description, QString("true"));
    QCOMPARE(r.location, QString(R"({"k":1})"));
    // A photo entry is turned into text like the other texts, so the number 5 becomes "5" and
    // keeps its place in the list.
    QCOMPARE(r.photos, (QStringList{"/a.jpg", "5"}));
    QCOMPARE(r.reporterName, QString("张三"));
    // Optional ids are cut like the main id: 4.5 becomes 4.
    QCOMPARE(r.assigneeId, std::optional<qint64>(4));
    QCOMPARE(r.assigneeName, std::optional<QString>("李四"));
    QCOMPARE(r.createdAt, QString("2024-03-05 08:30:00"));
    QCOMPARE(r.progressCount, 2);
    QCOMPARE(r.progress.size(), 2);
    QCOMPARE(r.progress[0], (DispatchProgress{1, "已到场", "李四", "2024-03-05 09:00:00"}));
    // The second line has nothing but a content of 7: the id falls back to 0, the content becomes
    // "7", and name and time stay empty.
    QCOMPARE(r.progress[1], (DispatchProgress{0, "7", QString(), QString()}));
}

// Each value is raw JSON that is pasted into the record. A row for a text therefore brings its own
// quotes, with the inner ones escaped.
void DispatchRecordsTest::photoForms_data()
{
    QTest::addColumn<QByteArray>("photos");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("array") << QByteArray(R"(["/uploads/a.jpg","/uploads/b.jpg"])") << QStringList{"/uploads/a.jpg", "/uploads/b.jpg"};
    QTest::newRow("text of an array") << QByteArray(R"("[\"/uploads/a.jpg\",\"/uploads/b.jpg\"]")")
                                      << QStringList{"/uploads/a.jpg", "/uploads/b.jpg"};
    // A path alone is not a JSON array, so it gives no photo instead of one. The record itself is
    // still accepted.
    QTest::newRow("one bare path") << QByteArray(R"("/uploads/a.jpg")") << QStringList{};
    // Not the bracket lists of other records: unquoted items are no JSON.
    QTest::newRow("bracket list without quotes") << QByteArray(R"("[/uploads/a.jpg,/uploads/b.jpg]")") << QStringList{};
    QTest::newRow("text of an object") << QByteArray(R"("{\"a\":1}")") << QStringList{};
    QTest::newRow("number") << QByteArray("5") << QStringList{};
    // A null inside the list becomes an empty text and is not skipped, so three elements stay
    // three.
    QTest::newRow("elements in text form") << QByteArray(R"("[1,null,\"x\"]")") << QStringList{"1", "", "x"};
    QTest::newRow("empty text") << QByteArray(R"("")") << QStringList{};
}

void DispatchRecordsTest::photoForms()
{
    QFETCH(QByteArray, photos);
    QFETCH(QStringList, expected);
    QCOMPARE(matterOf(R"({"id":1,"photos":)" + photos + "}").photos, expected);
}

// Texts are read leniently, numbers are not: "5" in quotes is no id. Each row breaks one rule, and
// the record has to be refused as a whole, not filled with defaults.
void DispatchRecordsTest::malformedAnswersFailTheRecord_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("id a text") << QByteArray(R"({"id":"5"})");
    QTest::newRow("reporter id a text") << QByteArray(R"({"id":5,"reporter_id":"3"})");
    // Anonymity is sent as a number. The 0 in readsEveryField is accepted, while true is refused.
    QTest::newRow("anonymity a flag") << QByteArray(R"({"id":5,"is_anonymous":true})");
    QTest::newRow("assignee id a text") << QByteArray(R"({"id":5,"assignee_id":"4"})");
    QTest::newRow("progress count a text") << QByteArray(R"({"id":5,"progress_count":"2"})");
    QTest::newRow("progress an object") << QByteArray(R"({"id":5,"progress":{"content":"x"}})");
    // Unlike the photos, progress is not accepted as the text of an array.
    QTest::newRow("progress a text") << QByteArray(R"({"id":5,"progress":"[]"})");
    // The first line is good and the second is not. One bad line fails the whole matter, so no
    // line is dropped silently.
    QTest::newRow("a progress line no object") << QByteArray(R"({"id":5,"progress":[{"content":"x"},"y"]})");
    QTest::newRow("a progress line's id a text") << QByteArray(R"({"id":5,"progress":[{"id":"1"}]})");
    QTest::newRow("no object") << QByteArray(R"([{"id":5}])");
}

void DispatchRecordsTest::malformedAnswersFailTheRecord()
{
    QFETCH(QByteArray, json);
    // Asks for this exact kind of error. All the rows are valid JSON, so the error has to come
    // from reading the record and not from parsing the text.
    QVERIFY_THROWS_EXCEPTION(FormatError, matterOf(json));
}

void DispatchRecordsTest::tablesAndUnknownCodes_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("categoryLabel");
    QTest::addColumn<QColor>("categoryColor");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("statusLabel");
    QTest::addColumn<QColor>("statusColor");
    // The expected colours are taken from the palette that is active now, and the test resolves
    // the colours under the same palette, so the rows hold for whichever theme is set.
    const AppPalette& pal = AppColors::active();
    QTest::newRow("coordination, pending") << "coordination" << "协调" << pal.gold() << "pending" << "待处理" << pal.text2();
    // Categories with a colour given in numbers do not follow the palette; the others do. Each row
    // pairs a category with a status only to check two lookups at once; the two do not influence
    // each other.
    QTest::newRow("hazard, processing") << "hazard" << "隐患" << QColor(0xE0, 0x7B, 0x3C) << "processing" << "处理中"
                                        << pal.color(ColorRole::Warning);
    QTest::newRow("dispute, done") << "dispute" << "纠纷" << QColor(0x4A, 0x90, 0xD9) << "done" << "已完成"
                                   << pal.color(ColorRole::Success);
    QTest::newRow("report back") << "report_back" << "报备" << pal.text2() << "done" << "已完成" << pal.color(ColorRole::Success);
    QTest::newRow("tip-off") << "tip_off" << "举报" << QColor(0x7B, 0x68, 0xEE) << "pending" << "待处理" << pal.text2();
    QTest::newRow("sensitive") << "sensitive_info" << "敏感信息汇报" << pal.color(ColorRole::Warning) << "pending"
                               << "待处理" << pal.text2();
    QTest::newRow("emergency") << "emergency" << "应急事件" << pal.color(ColorRole::Danger) << "pending" << "待处理"
                               << pal.text2();
    // Outside the tables: the code itself, gold for a category, text2 for a status.
    QTest::newRow("unknown codes") << "drill" << "drill" << pal.gold() << "archived" << "archived" << pal.text2();
    // Codes are compared exactly. "Hazard" and "Done" count as unknown and show up unchanged as
    // their own labels.
    QTest::newRow("case matters") << "Hazard" << "Hazard" << pal.gold() << "Done" << "Done" << pal.text2();
}

void DispatchRecordsTest::tablesAndUnknownCodes()
{
    QFETCH(QString, category);
    QFETCH(QString, categoryLabel);
    QFETCH(QColor, categoryColor);
    QFETCH(QString, status);
    QFETCH(QString, statusLabel);
    QFETCH(QColor, statusColor);
    QCOMPARE(DispatchReport::categoryLabel(category), categoryLabel);
    // The lookup returns a colour that is still to be resolved against the palette, so it is
    // resolved before the comparison with a plain QColor.
    QCOMPARE(dispatchCategoryColor(category).resolve(), categoryColor);
    QCOMPARE(DispatchReport::statusLabel(status), statusLabel);
    QCOMPARE(dispatchStatusColor(status).resolve(), statusColor);
}

void DispatchRecordsTest::urgentOnlyUntilDone_data()
{
    QTest::addColumn<QString>("urgency");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("urgent");
    QTest::newRow("urgent, pending") << "urgent" << "pending" << true;
    QTest::newRow("urgent, processing") << "urgent" << "processing" << true;
    // The rule asks for "not done", not for a list of open states, so a status the tables do not
    // know still counts as urgent.
    QTest::newRow("urgent, unknown status") << "urgent" << "archived" << true;
    QTest::newRow("urgent, done") << "urgent" << "done" << false;
    QTest::newRow("normal") << "normal" << "pending" << false;
    QTest::newRow("case matters") << "URGENT" << "pending" << false;
}

void DispatchRecordsTest::urgentOnlyUntilDone()
{
    QFETCH(QString, urgency);
    QFETCH(QString, status);
    QFETCH(bool, urgent);
    // Only the two fields that decide are set; the rest keep their defaults.
    DispatchReport r;
    r.urgency = urgency;
    r.status = status;
    QCOMPARE(r.isUrgent(), urgent);
}

void DispatchRecordsTest::tableIconsAreGlyphs()
{
    // Both tables name their icons by text, so a mistyped name would not be caught by the
    // compiler. Looking each one up in the glyph table finds it here.
    QStringList icons;
    for (const DispatchCategory& c : dispatchCategories())
        icons << c.icon;
    for (const DispatchStatus& s : dispatchStatuses())
        icons << s.icon;
    for (const QString& icon : icons)
        QVERIFY2(AppIcons::hasGlyph(AppIcons::glyphName(icon)), qPrintable(icon));
}

VARDELO_TEST_MAIN(DispatchRecordsTest)
#include "dispatch_records_test.moc"

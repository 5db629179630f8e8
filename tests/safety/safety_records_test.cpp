/*
 * Checks how JSON text becomes safety records (Assessment, Hazard, PersonChoice) and how the draft
 * of a hazard form comes back from storage. Most tests are table driven: Qt Test calls the _data
 * slot first, then runs the slot of the same name once per row, which fetches its columns, parses
 * the JSON and compares fields. Two templates turn a FormatError into an optional, so rows that
 * must fail are compared like ordinary values. The draft tests write into a temporary preferences
 * file made anew for each call, so they leave nothing behind for one another.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "models/hazard.h"
#include "models/safety.h"
#include "services/draft_fields.h"
#include "services/form_draft_store.h"
#include "services/hazard_report_draft.h"
#include "services/preferences.h"
#include "safety/safety_helpers.h"
#include "utils/json_read.h"

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

using namespace safetytest;

namespace {

using OptionalPaths = std::optional<QStringList>;

// Reads one T only to learn how it fails. The parsing stands inside the try as well, so a
// FormatError from jr::parse would be reported like one from fromJson; exceptions of other types
// pass through to the test.
template<class T>
std::optional<QString> readFailure(const QByteArray& json)
{
    try {
        (void)T::fromJson(jr::parse(json));
    } catch (const FormatError& e) {
        return e.message();
    }
    // None means the record was read, the reverse of listSize, where none means failure.
    return std::nullopt;
}

// The records of a list; none when it fails to read.
template<class T>
std::optional<int> listSize(const QByteArray& data)
{
    try {
        // Narrowed to int to match the int size column of the list table.
        return int(T::listFromJson(jr::parse(data)).size());
    } catch (const FormatError&) {
        // A failed list gives none and an empty one gives 0, so a comparison cannot confuse the
        // two.
        return std::nullopt;
    }
}

} // namespace

// Qt Test finds the tests through the private slots. A slot ending in _data is no test itself but
// fills the table for the slot named before the suffix, so the two names must be changed together.
class SafetyRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void assessmentStatus_data();
    void assessmentStatus();
    void assessmentDefaultsAndFields();
    void photoRule_data();
    void photoRule();
    void wrongTypeFailsTheRecord_data();
    void wrongTypeFailsTheRecord();
    void oneBadRecordFailsTheList_data();
    void oneBadRecordFailsTheList();
    void hazardStatus_data();
    void hazardStatus();
    void hazardDefaultsAndFields();
    void hazardStateCopyClearsMessagesNotGiven();
    void fixturesHoldEveryStatus();
    void personFields_data();
    void personFields();
    void hazardDraftKeepsTheFormsFields();
    void hazardDraftPersonIsAWholeId_data();
    void hazardDraftPersonIsAWholeId();
};

// Absent and null both give the default status approved. A status with no label of its own is
// shown as the text that was sent.
void SafetyRecordsTest::assessmentStatus_data()
{
    // Column names and types must match the QFETCH lines of the test, and each row streams its
    // values in this order. A bare literal is stored as a QString, so the values of a QByteArray
    // column need the explicit constructor.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("rejected");
    QTest::addColumn<QString>("label");
    QTest::newRow("absent: approved") << QByteArray("{}") << "approved" << false << "已通过";
    QTest::newRow("null: approved") << QByteArray(R"({"status":null})") << "approved" << false << "已通过";
    QTest::newRow("pending") << QByteArray(R"({"status":"pending"})") << "pending" << false << "待审批";
    QTest::newRow("rejected") << QByteArray(R"({"status":"rejected"})") << "rejected" << true << "已驳回";
    // Status matching is case sensitive: Rejected is stored as sent, isRejected() is false, and
    // the label falls back to the same text.
    QTest::newRow("capitalised is not rejected") << QByteArray(R"({"status":"Rejected"})") << "Rejected" << false
                                                 << "Rejected";
    QTest::newRow("other shown unchanged") << QByteArray(R"({"status":"withdrawn"})") << "withdrawn" << false
                                           << "withdrawn";
}

void SafetyRecordsTest::assessmentStatus()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, status);
    QFETCH(bool, rejected);
    QFETCH(QString, label);
    // Text, flag and label are taken from one record, so the default for {} has to show in all
    // three: approved, not rejected, 已通过.
    const Assessment a = Assessment::fromJson(jr::parse(json));
    QCOMPARE(a.status, status);
    QCOMPARE(a.isRejected(), rejected);
    QCOMPARE(a.statusLabel(), label);
}

void SafetyRecordsTest::assessmentDefaultsAndFields()
{
    // Three keys are null and the others absent, so one record covers both ways of having no
    // value. Both lead to the default: 通报 for the type, 0 for the id.
    const Assessment none = Assessment::fromJson(jr::parse(R"({"assess_type":null,"photos":null,"issuer_name":null})"));
    QCOMPARE(none.assessType, QString("通报"));
    QCOMPARE(none.id, 0);
    // Names and photos are optionals and stay unset. The texts checked after them are plain
    // strings, where a missing value can only be seen as an empty one.
    QVERIFY(!none.issuerName && !none.targetName && !none.photos);
    QVERIFY(none.assessNo.isEmpty() && none.assessDate.isEmpty() && none.rejectReason.isEmpty());

    // Each value differs from its default, and the two ids and two names differ from each other,
    // so a field read from the wrong key shows up. The unknown key extra, holding an object, must
    // not disturb the reading.
    const Assessment a = Assessment::fromJson(jr::parse(
        R"({"id":29,"assess_no":"KH1","issuer_id":8,"issuer_name":"王","target_id":21,"target_name":"李","title":"超速",
            "content":"矿区","assess_type":"警告","photos":["/a.jpg"],"created_at":"2025-02-25 10:05:00",
            "status":"rejected","approver_name":"处长","approved_at":"2025-02-25 15:00:00","reject_reason":"证据不足",
            "assess_date":"20250225","extra":{"x":1}})"));
    QCOMPARE(a.id, 29);
    QCOMPARE(a.assessNo, QString("KH1"));
    QCOMPARE(a.issuerId, 8);
    QCOMPARE(a.issuerName, std::optional<QString>("王"));
    QCOMPARE(a.targetId, 21);
    QCOMPARE(a.targetName, std::optional<QString>("李"));
    QCOMPARE(a.title, QString("超速"));
    QCOMPARE(a.content, QString("矿区"));
    QCOMPARE(a.assessType, QString("警告"));
    QCOMPARE(a.photos, OptionalPaths(QStringList{"/a.jpg"}));
    // Times stay text exactly as sent; reading neither parses nor converts them.
    QCOMPARE(a.createdAt, QString("2025-02-25 10:05:00"));
    QCOMPARE(a.approverName, QString("处长"));
    QCOMPARE(a.approvedAt, QString("2025-02-25 15:00:00"));
    QCOMPARE(a.rejectReason, QString("证据不足"));
    QCOMPARE(a.assessDate, QString("20250225"));
}

// The rule behind the rows: an array gives its elements, a text that itself parses as an array
// gives that array's elements, any other text is one path, and every other value leaves the list
// unset.
void SafetyRecordsTest::photoRule_data()
{
    QTest::addColumn<QByteArray>("photos"); // the value of "photos" / "photos_before"; empty: absent
    QTest::addColumn<OptionalPaths>("paths");
    const OptionalPaths two = QStringList{"/uploads/a.jpg", "/uploads/b.jpg"};
    QTest::newRow("array of two") << QByteArray(R"(["/uploads/a.jpg","/uploads/b.jpg"])") << two;
    // The text is parsed a second time: its content, without the escapes, is the array of the row
    // before, so both rows expect the same two paths.
    QTest::newRow("text holding that array") << QByteArray(R"("[\"/uploads/a.jpg\",\"/uploads/b.jpg\"]")") << two;
    QTest::newRow("text of one path") << QByteArray(R"("/uploads/a.jpg")") << OptionalPaths(QStringList{"/uploads/a.jpg"});
    // An empty text is still a text, so the list is set and has one element, the empty path. Code
    // that counts photos sees 1 here, not 0.
    QTest::newRow("empty text: one empty path") << QByteArray(R"("")") << OptionalPaths(QStringList{""});
    QTest::newRow("text holding an object") << QByteArray(R"("{\"a\":1}")") << OptionalPaths(QStringList{R"({"a":1})"});
    // Only an array inside a text is unpacked. The text "12" becomes one path, 12, while the bare
    // number 5 further down gives no list at all.
    QTest::newRow("text holding a number") << QByteArray(R"("12")") << OptionalPaths(QStringList{"12"});
    // Elements are converted, not filtered: 5 becomes "5" and true becomes "true", so the list
    // keeps the length of the array.
    QTest::newRow("elements by their text form") << QByteArray(R"(["/a.jpg",5,true])")
                                                 << OptionalPaths(QStringList{"/a.jpg", "5", "true"});
    QTest::newRow("text holding an array of numbers") << QByteArray(R"("[1,2]")") << OptionalPaths(QStringList{"1", "2"});
    // A set but empty list, which differs from the unset one expected for an absent key.
    QTest::newRow("empty array") << QByteArray("[]") << OptionalPaths(QStringList{});
    QTest::newRow("absent") << QByteArray() << OptionalPaths();
    QTest::newRow("null") << QByteArray("null") << OptionalPaths();
    QTest::newRow("number") << QByteArray("5") << OptionalPaths();
    QTest::newRow("object") << QByteArray(R"({"a":"/x.jpg"})") << OptionalPaths();
    QTest::newRow("flag") << QByteArray("true") << OptionalPaths();
}

void SafetyRecordsTest::photoRule()
{
    QFETCH(QByteArray, photos);
    QFETCH(OptionalPaths, paths);
    // Builds a record with just the one key, for example {"photos_after":[]}. An empty byte array
    // stands for a missing key and gives {}, which is not the same input as the JSON null of
    // another row.
    const auto record = [&photos](const char* key) {
        return jr::parse(photos.isEmpty() ? QByteArray("{}") : "{\"" + QByteArray(key) + "\":" + photos + "}");
    };
    // One rule for the notices and both lists of a hazard.
    QCOMPARE(Assessment::fromJson(record("photos")).photos, paths);
    QCOMPARE(Hazard::fromJson(record("photos_before")).photosBefore, paths);
    QCOMPARE(Hazard::fromJson(record("photos_after")).photosAfter, paths);
}

// Fields are not converted to the expected type: one wrong value makes the whole record
// unreadable. The hazard column chooses which record type reads the row.
void SafetyRecordsTest::wrongTypeFailsTheRecord_data()
{
    QTest::addColumn<bool>("hazard");
    QTest::addColumn<QByteArray>("json");
    // 5.0 has a whole value, but JSON written with a decimal point is a real number, and an id
    // takes integers only.
    QTest::newRow("notice id as real") << false << QByteArray(R"({"id":5.0})");
    QTest::newRow("notice id as text") << false << QByteArray(R"({"id":"5"})");
    QTest::newRow("notice target as real") << false << QByteArray(R"({"target_id":1.5})");
    QTest::newRow("notice title as number") << false << QByteArray(R"({"title":5})");
    QTest::newRow("notice status as flag") << false << QByteArray(R"({"status":true})");
    QTest::newRow("notice issuer name as number") << false << QByteArray(R"({"issuer_name":3})");
    // A date written as digits is refused rather than turned into text, unlike a number inside a
    // photo array.
    QTest::newRow("notice date as number") << false << QByteArray(R"({"assess_date":20250301})");
    // The top level must be an object; a list around one good record is not unwrapped.
    QTest::newRow("notice not an object") << false << QByteArray(R"([{"id":1}])");
    QTest::newRow("hazard id as real") << true << QByteArray(R"({"id":5.0})");
    QTest::newRow("hazard responsible as real") << true << QByteArray(R"({"responsible_id":3.0})");
    QTest::newRow("hazard responsible as text") << true << QByteArray(R"({"responsible_id":"3"})");
    QTest::newRow("hazard reporter name as number") << true << QByteArray(R"({"reporter_name":5})");
    QTest::newRow("hazard severity as number") << true << QByteArray(R"({"severity":2})");
    QTest::newRow("hazard deadline as number") << true << QByteArray(R"({"deadline":20250305})");
    // rectify_desc may be absent or null, but being optional does not let it hold another type.
    QTest::newRow("hazard rectify text as list") << true << QByteArray(R"({"rectify_desc":["x"]})");
    QTest::newRow("hazard not an object") << true << QByteArray(R"("隐患")");
}

void SafetyRecordsTest::wrongTypeFailsTheRecord()
{
    QFETCH(bool, hazard);
    QFETCH(QByteArray, json);
    const std::optional<QString> failure = hazard ? readFailure<Hazard>(json) : readFailure<Assessment>(json);
    // QVERIFY leaves the test function when it fails, so the next line dereferences failure only
    // when it holds a message.
    QVERIFY(failure);
    // Only the beginning of the message is fixed; what follows it may vary with the cause.
    QVERIFY2(failure->startsWith("数据格式错误"), qPrintable(*failure));
}

// A list is read as a whole or not at all. Were bad elements skipped, the row with one wrong type
// would give 1 instead of failing.
void SafetyRecordsTest::oneBadRecordFailsTheList_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("size"); // -1: the list fails
    QTest::newRow("null is empty") << QByteArray("null") << 0;
    QTest::newRow("two records") << QByteArray(R"([{"id":1},{"id":2}])") << 2;
    QTest::newRow("one wrong type") << QByteArray(R"([{"id":1},{"id":2,"title":7}])") << -1;
    QTest::newRow("an element that is no object") << QByteArray(R"([{"id":1},3])") << -1;
    QTest::newRow("an object for a list") << QByteArray(R"({"id":1})") << -1;
}

void SafetyRecordsTest::oneBadRecordFailsTheList()
{
    QFETCH(QByteArray, data);
    QFETCH(int, size);
    QByteArray hazardData = data;
    // Puts the wrong-typed 7 under location, a text field that Hazard reads, so the same row tests
    // both record types. Rows without the title key are left as they are.
    hazardData.replace("\"title\"", "\"location\"");
    const std::optional<int> expected = size < 0 ? std::nullopt : std::optional<int>(size);
    QCOMPARE(listSize<Assessment>(data), expected);
    QCOMPARE(listSize<Hazard>(hazardData), expected);
}

// In these rows a status offers one action or none. assigned and rectifying have different labels
// but the same action, and a status outside the table offers nothing.
void SafetyRecordsTest::hazardStatus_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("offers"); // a: assign, r: rectify, v: verify
    QTest::newRow("absent: reported") << QByteArray("{}") << "待指派" << "a";
    QTest::newRow("null: reported") << QByteArray(R"({"status":null})") << "待指派" << "a";
    QTest::newRow("reported") << QByteArray(R"({"status":"reported"})") << "待指派" << "a";
    QTest::newRow("assigned") << QByteArray(R"({"status":"assigned"})") << "已指派" << "r";
    QTest::newRow("rectifying") << QByteArray(R"({"status":"rectifying"})") << "整改中" << "r";
    QTest::newRow("completed") << QByteArray(R"({"status":"completed"})") << "待确认" << "v";
    QTest::newRow("verified") << QByteArray(R"({"status":"verified"})") << "已闭环" << "";
    QTest::newRow("outside the table") << QByteArray(R"({"status":"archived"})") << "archived" << "";
    QTest::newRow("capitalised is outside") << QByteArray(R"({"status":"Completed"})") << "Completed" << "";
}

void SafetyRecordsTest::hazardStatus()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, label);
    QFETCH(QString, offers);
    const Hazard h = Hazard::fromJson(jr::parse(json));
    QCOMPARE(h.statusLabel(), label);
    // One letter for each permitted action, in the order a, r, v. An action offered too much would
    // lengthen the text, such as "ar" where "a" is expected, so refused actions are checked too.
    QString offered;
    if (h.canAssign())
        offered += QLatin1Char('a');
    if (h.canRectify())
        offered += QLatin1Char('r');
    if (h.canVerify())
        offered += QLatin1Char('v');
    QCOMPARE(offered, offers);
}

void SafetyRecordsTest::hazardDefaultsAndFields()
{
    const Hazard none = Hazard::fromJson(jr::parse(R"({"severity":null,"responsible_id":null,"photos_after":null})"));
    QCOMPARE(none.severity, QString("一般"));
    QCOMPARE(none.status, QString("reported"));
    QVERIFY(!none.responsibleId && !none.responsibleName && !none.reporterName);
    // In a Hazard the reject reason is an optional, whereas in an Assessment it is a plain text
    // that is empty by default.
    QVERIFY(!none.photosBefore && !none.photosAfter && !none.rectifyDesc && !none.rejectReason);
    QVERIFY(none.deadline.isEmpty() && none.createdAt.isEmpty() && none.hazardNo.isEmpty());

    // verifier_name holds a number and updated_at a flag, yet the record reads: keys that Hazard
    // does not use are not checked for their type. A number in reporter_name, which it does use,
    // fails the record.
    const Hazard h = Hazard::fromJson(jr::parse(
        R"({"id":49,"hazard_no":"YH1","reporter_id":8,"reporter_name":"王","responsible_id":21,"responsible_name":"李",
            "location":"破碎站","description":"护栏松动","severity":"紧急","status":"rectifying","deadline":"2025-03-02",
            "photos_before":"/uploads/b.jpg","photos_after":[],"rectify_desc":"加固","reject_reason":"仍晃动",
            "created_at":"2025-02-27 02:30:00","verified_by":"not read","verifier_name":7,"updated_at":false})"));
    QCOMPARE(h.id, 49);
    QCOMPARE(h.hazardNo, QString("YH1"));
    QCOMPARE(h.reporterId, 8);
    QCOMPARE(h.reporterName, std::optional<QString>("王"));
    // The responsible person is optional, so nobody assigned is kept apart from an id of 0; the
    // reporter's id is a plain number.
    QCOMPARE(h.responsibleId, std::optional<qint64>(21));
    QCOMPARE(h.responsibleName, std::optional<QString>("李"));
    QCOMPARE(h.location, QString("破碎站"));
    QCOMPARE(h.description, QString("护栏松动"));
    QCOMPARE(h.severity, QString("紧急"));
    QCOMPARE(h.deadline, QString("2025-03-02"));
    QCOMPARE(h.photosBefore, OptionalPaths(QStringList{"/uploads/b.jpg"}));
    // An empty array sent by the server stays a set list, so it can be told from a hazard without
    // that key.
    QCOMPARE(h.photosAfter, OptionalPaths(QStringList{}));
    QCOMPARE(h.rectifyDesc, std::optional<QString>("加固"));
    QCOMPARE(h.rejectReason, std::optional<QString>("仍晃动"));
    QCOMPARE(h.createdAt, QString("2025-02-27 02:30:00"));
}

// copyWith treats its arguments differently: loading keeps its value when not given, while the two
// messages are dropped when not given. A message therefore lasts only until the next copy unless
// it is passed again.
void SafetyRecordsTest::hazardStateCopyClearsMessagesNotGiven()
{
    const HazardActionsState failed(false, QString("指派失败"), std::nullopt);
    QCOMPARE(failed.copyWith(true), HazardActionsState(true, std::nullopt, std::nullopt));
    QCOMPARE(failed.copyWith(), HazardActionsState(false, std::nullopt, std::nullopt));
    const HazardActionsState busy(true, std::nullopt, QString("上报成功"));
    // None for loading keeps true, "x" becomes the first message, and the second, 上报成功, is gone
    // because it was not passed.
    QCOMPARE(busy.copyWith(std::nullopt, QString("x")), HazardActionsState(true, QString("x"), std::nullopt));
    QCOMPARE(busy.copyWith(false, std::nullopt, QString("已指派")), HazardActionsState(false, std::nullopt, QString("已指派")));
    QVERIFY(!HazardActionsState().loading && !SafetyActionsState().loading);
}

void SafetyRecordsTest::fixturesHoldEveryStatus()
{
    // The page tests start from these files: every status a page shows is there.
    QStringList notices;
    for (const Assessment& a : Assessment::listFromJson(jr::parse(fixture("assessments.json"))))
        notices << a.status;
    // Order and number count as well as content, so a record added to the file needs a matching
    // entry here.
    QCOMPARE(notices, (QStringList{"pending", "approved", "rejected", "approved"}));
    QStringList hazards;
    for (const Hazard& h : Hazard::listFromJson(jr::parse(fixture("hazards.json"))))
        hazards << h.status;
    // The last status, archived, is outside the label table, so the data also has a case where the
    // raw text is shown.
    QCOMPARE(hazards, (QStringList{"reported", "assigned", "rectifying", "completed", "verified", "archived"}));
    const Json persons = jr::parse(fixture("persons.json"));
    // The array check is needed beside the size, because a JSON object also has a size, namely its
    // number of members.
    QVERIFY(persons.is_array() && persons.size() >= 3);
    for (const Json& p : persons)
        QVERIFY(p.contains("id") && p.contains("name") && p.contains("role"));
}

// Unlike the record types above, a person tolerates a wrong type in its fields: the field is left
// empty and the person still reads. id takes integers only, while wholeId also takes a real number
// and cuts its fraction off.
void SafetyRecordsTest::personFields_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("id");      // "-": none
    QTest::addColumn<QString>("wholeId"); // "-": none
    QTest::addColumn<QString>("label");
    QTest::newRow("plain") << QByteArray(R"({"id":21,"name":"李师傅","role":"driver"})") << "21" << "21" << "李师傅（driver）";
    QTest::newRow("fraction") << QByteArray(R"({"id":9.7,"name":"小数","role":"leader"})") << "-" << "9" << "小数（leader）";
    // The fraction is cut towards zero: -2.5 gives -2, where rounding down would give -3.
    QTest::newRow("negative fraction") << QByteArray(R"({"id":-2.5})") << "-" << "-2" << "（）";
    QTest::newRow("text id") << QByteArray(R"({"id":"9","name":"文本"})") << "-" << "-" << "文本（）";
    // This is 2^64 - 1. It fits an unsigned 64-bit number but not a qint64, where a plain cast
    // would wrap it to -1; both ids must be none instead.
    QTest::newRow("beyond the range") << QByteArray(R"({"id":18446744073709551615})") << "-" << "-" << "（）";
    // 1e19 lies above the largest qint64, about 9.22e18, and C++ does not define the conversion of
    // a real number outside the target's range.
    QTest::newRow("real beyond the range") << QByteArray(R"({"id":1e19})") << "-" << "-" << "（）";
    // A number or flag as JSON writes it; a list or object is no name.
    QTest::newRow("number name, flag role") << QByteArray(R"({"id":1,"name":5.0,"role":true})") << "1" << "1"
                                            << "5.0（true）";
    QTest::newRow("list name, object role") << QByteArray(R"({"id":1,"name":["a"],"role":{"r":1}})") << "1" << "1"
                                            << "（）";
    QTest::newRow("null name") << QByteArray(R"({"id":1,"name":null,"role":"ops"})") << "1" << "1" << "（ops）";
}

void SafetyRecordsTest::personFields()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, id);
    QFETCH(QString, wholeId);
    QFETCH(QString, label);
    const PersonChoice p = PersonChoice::fromJson(jr::parse(json));
    // The dash cannot be mistaken for an id, since a negative number has digits after its sign.
    const auto shown = [](std::optional<qint64> v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    QCOMPARE(shown(p.id), id);
    QCOMPARE(shown(p.wholeId), wholeId);
    QCOMPARE(p.label(), label);
    // A person that is no object fails, and with it the list.
    QCOMPARE(listSize<PersonChoice>("[" + json + ",3]"), std::nullopt);
    // The same person alone makes a list of one, so the failure above is due to the 3 and not to
    // the row's own JSON.
    QCOMPARE(listSize<PersonChoice>("[" + json + "]"), std::optional<int>(1));
}

namespace {

// The hazard form's draft as the form reads it back from a kept text: none when the store
// holds no draft object.
std::optional<HazardReportDraft> keptHazardDraft(const QByteArray& text)
{
    // Declared first and so destroyed last: the directory exists for as long as the preferences
    // that keep their file in it.
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("p.ini")));
    FormDraftStore store(prefs);
    const QString formId = QStringLiteral("hazard_report_7");
    // The text is written under the store's own key but past its saving code, which lets a test
    // plant content that is no draft at all.
    prefs.setString(FormDraftStore::keyFor(formId), QString::fromUtf8(text));
    const std::optional<DraftFields> fields = DraftFields::load(store, formId);
    // None here means that no fields could be loaded. A single unusable field does not lead here;
    // it only comes back empty in the draft.
    return fields ? std::optional<HazardReportDraft>(HazardReportDraft::fromFields(*fields)) : std::nullopt;
}

} // namespace

// The report form's kept draft: written in the form's order, read back the same, and a field
// of another type (a hand-edited or older file) is left empty instead of failing the draft.
void SafetyRecordsTest::hazardDraftKeepsTheFormsFields()
{
    HazardReportDraft draft;
    draft.description = QStringLiteral("边坡落石");
    draft.location = QStringLiteral("3号矿坑");
    draft.severity = QStringLiteral("高");
    draft.responsibleId = 21;
    draft.deadline = QStringLiteral("2025-03-05");
    draft.photos = {QStringLiteral("local://a.jpg")};
    // Compared as text because the order of the keys is part of what is checked; the expected
    // order is not alphabetical.
    QCOMPARE(QString::fromUtf8(jr::dump(draft.fields().json())),
             QString(R"({"description":"边坡落石","location":"3号矿坑","severity":"高","responsibleId":21,)"
                     R"("deadline":"2025-03-05","photos":["local://a.jpg"]})"));
    QCOMPARE(keptHazardDraft(jr::dump(draft.fields().json())), std::optional<HazardReportDraft>(draft));
    // Without a severity or a person: an empty severity text, a null person.
    QCOMPARE(QString::fromUtf8(jr::dump(HazardReportDraft().fields().json())),
             QString(R"({"description":"","location":"","severity":"","responsibleId":null,"deadline":"","photos":[]})"));

    // Every field of a wrong type is dropped by itself: description 5 becomes empty and the person
    // "21" becomes none although it has only digits. location still comes through, and the extra
    // key _savedAt does no harm.
    const std::optional<HazardReportDraft> odd = keptHazardDraft(
        R"({"description":5,"location":"北坑","severity":null,"responsibleId":"21","photos":["a.jpg",3],"_savedAt":"x"})");
    QVERIFY(odd);
    QCOMPARE(odd->description, QString());
    QCOMPARE(odd->location, QString("北坑"));
    QCOMPARE(odd->severity, std::optional<QString>());
    QCOMPARE(odd->responsibleId, std::optional<qint64>());
    // The 3 is left out of the draft's photos, whereas the photo rule of the server records would
    // turn it into the text "3".
    QCOMPARE(odd->photos, QStringList{"a.jpg"});
    // Valid JSON that is no object and text that is no JSON end the same way: no draft.
    QVERIFY(!keptHazardDraft("[1]"));
    QVERIFY(!keptHazardDraft("not json"));
}

void SafetyRecordsTest::hazardDraftPersonIsAWholeId_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<std::optional<qint64>>("person");
    QTest::newRow("whole") << QByteArray("21") << std::optional<qint64>(21);
    // Stricter than the wholeId of a person, which accepts a real number: even 21.0, with nothing
    // after the point, gives no person here.
    QTest::newRow("a fraction") << QByteArray("21.0") << std::optional<qint64>();
    QTest::newRow("a text") << QByteArray("\"21\"") << std::optional<qint64>();
    QTest::newRow("beyond an id") << QByteArray("18446744073709551615") << std::optional<qint64>();
    QTest::newRow("null") << QByteArray("null") << std::optional<qint64>();
}

// A person kept under any other value than a whole number is no person, never a rounded or
// wrapped one.
void SafetyRecordsTest::hazardDraftPersonIsAWholeId()
{
    QFETCH(QByteArray, stored);
    QFETCH(std::optional<qint64>, person);
    // The stored bytes are pasted in unquoted, so each row decides the JSON type itself: 21.0
    // arrives as a real number and "21", with its quotes, as a text.
    const std::optional<HazardReportDraft> draft = keptHazardDraft(R"({"location":"北坑","responsibleId":)" + stored + "}");
    // The draft must exist even when the person is refused, which shows that only this field is
    // lost.
    QVERIFY(draft);
    QCOMPARE(draft->responsibleId, person);
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it, as the last line does.
VARDELO_TEST_MAIN(SafetyRecordsTest)
#include "safety_records_test.moc"

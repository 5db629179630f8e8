// The photo history's records and client: the strict reader, the derived texts of a photo
// (dates in two time zones, header line, caption), the source colours, and the query and
// failures of GET "/photos/history".
#include "theme/app_palette.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "models/photo_history.h"
#include "services/photo_history_service.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "support/time_zone.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/status_badge.h"

#include <nlohmann/json.hpp>

namespace photorecords {

// Goes through the same reader as an item in a server answer, so a missing field or a wrong type
// is treated as it would be there.
PhotoItem itemOf(const char* json)
{
    return PhotoItem::fromJson(jr::parse(QByteArray(json)));
}

} // namespace photorecords

using namespace photorecords;

// The reading, text and colour tests work on records alone. The last two,
// queryCarriesOnlyGivenFilters and answersAndRefusals, send real calls through PhotoHistoryService
// to a fake server, with a new world for each run.
class PhotoRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordDates_data();
    void recordDates();
    void headerAndCaption_data();
    void headerAndCaption();
    void readsPersonsAndVideos();
    void wrongTypesFailTheRead_data();
    void wrongTypesFailTheRead();
    void sourceColours_data();
    void sourceColours();
    void queryCarriesOnlyGivenFilters();
    void answersAndRefusals_data();
    void answersAndRefusals();
};

void PhotoRecordsTest::recordDates_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("recordDate");
    QTest::addColumn<QString>("dateShort");
    QTest::addColumn<QString>("dateMd");

    // A time is read as UTC and shown in local time: late evening in UTC is the next day here.
    QTest::newRow("time with T, Beijing") << QByteArray("Asia/Shanghai") << "2024-03-05T20:30:00" << "2024-03-06 04:30" << "03-06";
    // New York is five hours behind on this date, so 02:30 on the 5th becomes 21:30 on the 4th.
    QTest::newRow("time with T, New York") << QByteArray("America/New_York") << "2024-03-05T02:30:00" << "2024-03-04 21:30" << "03-04";
    // The shortest text that is read as a time, here with a space for the T and no seconds. Eight
    // hours on from 20:00 on 31 December also changes the year.
    QTest::newRow("16 characters is a time") << QByteArray("Asia/Shanghai") << "2024-12-31 20:00" << "2025-01-01 04:00" << "01-01";
    QTest::newRow("date alone") << QByteArray("Asia/Shanghai") << "2024-03-05" << "2024-03-05" << "03-05";
    // A bare date must not be shifted. Read as midnight UTC it would show as 4 March in New York.
    QTest::newRow("date alone, New York") << QByteArray("America/New_York") << "2024-03-05" << "2024-03-05" << "03-05";
    // One character short of a time, so the text is cut to its first ten characters and no zone is
    // applied.
    QTest::newRow("15 characters: the date part") << QByteArray("Asia/Shanghai") << "2024-03-05T08:3" << "2024-03-05" << "03-05";
    // Seven characters are too few for a full date, so the short form does not try to cut the year
    // off.
    QTest::newRow("month alone unchanged") << QByteArray("Asia/Shanghai") << "2024-03" << "2024-03" << "2024-03";
    QTest::newRow("no hyphens") << QByteArray("Asia/Shanghai") << "20240305" << "20240305" << "20240305";
    QTest::newRow("empty") << QByteArray("Asia/Shanghai") << "" << "" << "";
    // At 18 characters it is long enough to be tried as a time. The attempt fails and the text is
    // kept whole, not cut.
    QTest::newRow("long text that is no time") << QByteArray("Asia/Shanghai") << "记录日期未知，待补录，请联系调度核实"
                                               << "记录日期未知，待补录，请联系调度核实" << "记录日期未知，待补录，请联系调度核实";
    // Eleven characters: too short for a time, so it is cut to ten and loses its closing bracket.
    // Without hyphens the short form stays the same.
    QTest::newRow("short text that is no date") << QByteArray("Asia/Shanghai") << "记录日期未知（待补录）" << "记录日期未知（待补录"
                                                << "记录日期未知（待补录";
}

void PhotoRecordsTest::recordDates()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, recordDate);
    QFETCH(QString, dateShort);
    QFETCH(QString, dateMd);
    // The zone has to be in place before the date texts are asked for, since they are worked out
    // from recordDate in local time.
    testsupport::ZoneScope scope(zone);
    PhotoItem item;
    item.recordDate = recordDate;
    item.sourceLabel = QStringLiteral("维修照片");
    QCOMPARE(item.dateShort(), dateShort);
    QCOMPARE(item.dateMd(), dateMd);
    QCOMPARE(item.subLine(), QStringLiteral("维修照片/") + dateMd);
}

void PhotoRecordsTest::headerAndCaption_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("caption");

    // Covers the three kinds of person: role and name are joined by a space, an empty role leaves
    // the name alone, and a person with an empty name is left out. Plate and order turn to
    // capitals in both texts.
    QTest::newRow("plate and order, lower case")
        << QByteArray(R"({"vehicle_plate":"kz-a12","order_no":"wx2024","source_label":"维修照片","record_date":"2024-03-05",)"
                      R"("persons":[{"role":"司机","name":"张三"},{"role":"","name":"李四"},{"role":"修理厂","name":""}]})")
        << "KZ-A12/WX2024" << "车牌 KZ-A12  ·  单号 WX2024  ·  维修照片  ·  2024-03-05  ·  司机 张三  ·  李四";
    QTest::newRow("no plate: the order alone") << QByteArray(R"({"order_no":"yh-7","source_label":"整改前"})") << "YH-7"
                                               << "单号 YH-7  ·  整改前";
    // The slash belongs to the plate: it stays when the order is missing, while an order without a
    // plate gets none. The caption just leaves out the missing part.
    QTest::newRow("plate without order keeps its slash") << QByteArray(R"({"vehicle_plate":"a1"})") << "A1/" << "车牌 A1";
    QTest::newRow("nothing at all") << QByteArray("{}") << "" << "";
    // Expects local time to be eight hours ahead of UTC. Unlike recordDates, this test sets no
    // zone itself.
    QTest::newRow("time in the caption") << QByteArray(R"({"record_date":"2024-03-05T20:30:00","persons":[{"name":"王五"}]})")
                                         << "" << "2024-03-06 04:30  ·  王五";
}

void PhotoRecordsTest::headerAndCaption()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, header);
    QFETCH(QString, caption);
    const PhotoItem item = PhotoItem::fromJson(jr::parse(json));
    QCOMPARE(item.headerLine(), header);
    QCOMPARE(item.detailCaption(), caption);
}

void PhotoRecordsTest::readsPersonsAndVideos()
{
    // Of the six entries the number, the text and the null are skipped as they are no objects, and
    // the one without a name is dropped. Two are left, one of them with an empty role.
    const PhotoItem item = itemOf(R"({"url":"/uploads/a.mp4","source_label":"点检视频","record_id":12,"category":"inspection",)"
                                  R"("persons":[5,"x",null,{"role":"司机","name":"张三"},{"role":"安全员"},{"name":"李四"}]})");
    QVERIFY(item.isVideo());
    QCOMPARE(item.persons.size(), 2);
    QCOMPARE(item.persons[0], (PhotoPerson{QStringLiteral("司机"), QStringLiteral("张三")}));
    QCOMPARE(item.persons[1], (PhotoPerson{QString(), QStringLiteral("李四")}));
    QVERIFY(!itemOf(R"({"source_label":"维修照片"})").isVideo());
    // The label alone is enough to make a video; there is no url here.
    QVERIFY(itemOf(R"({"source_label":"视频"})").isVideo());
    QVERIFY(itemOf(R"({"persons":null,"url":null})").persons.isEmpty());

    const PhotoHistoryAnswer empty = PhotoHistoryAnswer::fromJson(jr::parse(R"({"items":null})"));
    QVERIFY(empty.items.isEmpty());
    QVERIFY(!empty.page);
    // A fraction in `page` is cut off, so 3.7 gives 3. The reader is stricter with record_id,
    // where 12.5 fails.
    QCOMPARE(PhotoHistoryAnswer::fromJson(jr::parse(R"({"page":3.7})")).page, std::optional<qint64>(3));
}

// A missing or null field is accepted elsewhere in these tests, but a value of the wrong type is
// not. Every row is valid JSON, so the failure comes from reading the record and not from parsing.
void PhotoRecordsTest::wrongTypesFailTheRead_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("url a number") << QByteArray(R"({"items":[{"url":5}]})");
    QTest::newRow("label a list") << QByteArray(R"({"items":[{"source_label":["视频"]}]})");
    QTest::newRow("record id a text") << QByteArray(R"({"items":[{"record_id":"12"}]})");
    QTest::newRow("record id a real") << QByteArray(R"({"items":[{"record_id":12.5}]})");
    QTest::newRow("category a number") << QByteArray(R"({"items":[{"category":1}]})");
    QTest::newRow("persons an object") << QByteArray(R"({"items":[{"persons":{"name":"张三"}}]})");
    // Entries that are no objects are skipped in `persons`, but within a person object a wrong
    // type still fails the read.
    QTest::newRow("person's name a number") << QByteArray(R"({"items":[{"persons":[{"name":7}]}]})");
    // The first item is good. One bad item fails the whole answer instead of being left out.
    QTest::newRow("an item that is no object") << QByteArray(R"({"items":[{"url":"/a.jpg"},"b.jpg"]})");
    QTest::newRow("items an object") << QByteArray(R"({"items":{"url":"/a.jpg"}})");
    QTest::newRow("page a text") << QByteArray(R"({"items":[],"page":"2"})");
}

void PhotoRecordsTest::wrongTypesFailTheRead()
{
    QFETCH(QByteArray, data);
    QVERIFY_THROWS_EXCEPTION(FormatError, PhotoHistoryAnswer::fromJson(jr::parse(data)));
}

void PhotoRecordsTest::sourceColours_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QColor>("color");
    // The expected colours are taken from the active palette when the rows are built, and
    // resolve() is compared with them later, so the palette must not change in between.
    const AppPalette& pal = AppColors::active();
    QTest::newRow("vehicle") << "vehicle" << QColor(0x5B, 0x8D, 0xEF);
    QTest::newRow("assessment") << "assessment" << QColor(0xD4, 0xA0, 0x17);
    QTest::newRow("machinery") << "machinery" << QColor(0xE0, 0x7B, 0x3C);
    QTest::newRow("quote") << "quote_new" << QColor(0x8B, 0x5C, 0xF6);
    QTest::newRow("external") << "external" << pal.color(ColorRole::Danger);
    QTest::newRow("inspection") << "inspection" << pal.color(ColorRole::Success);
    QTest::newRow("hazard after") << "hazard_after" << pal.color(ColorRole::Warning);
    // A type that is not known gets the palette's secondary text colour. The next row shows that
    // the match is case-sensitive, as "Vehicle" ends up here too.
    QTest::newRow("unknown") << "drone" << pal.text2();
    QTest::newRow("case matters") << "Vehicle" << pal.text2();
}

void PhotoRecordsTest::sourceColours()
{
    QFETCH(QString, type);
    QFETCH(QColor, color);
    QCOMPARE(photoSourceColor(type).resolve(), color);
}

void PhotoRecordsTest::queryCarriesOnlyGivenFilters()
{
    testsupport::AppWorld w(testsupport::WorldOptions{});
    w.server.on("GET", QStringLiteral("/api/photos/history"), FakeResponse::json(R"({"code":200,"data":{"items":[]}})"));
    PhotoHistoryService service(w.app->http());
    // Only the page is given, so the query must hold nothing beyond page and limit. outcomeOf
    // hands back a failure as a value, which is why `error` is checked instead of catching an
    // exception.
    QVERIFY(!testsupport::outcomeOf(service.getHistory(3)).error);
    QVERIFY(!testsupport::outcomeOf(service.getHistory(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"),
                                                       QStringLiteral("hazard")))
                 .error);
    const QList<FakeRequest> sent = w.server.requests("GET", QStringLiteral("/api/photos/history"));
    QCOMPARE(sent.size(), 2);
    // Comparing the whole query also catches a filter that was sent empty, and it fixes the order
    // of the keys.
    QCOMPARE(sent[0].query.query(QUrl::FullyDecoded), QStringLiteral("page=3&limit=50"));
    QCOMPARE(sent[1].query.query(QUrl::FullyDecoded),
             QStringLiteral("page=1&limit=50&start_date=2024-01-01&end_date=2024-12-31&category=hazard"));
}

void PhotoRecordsTest::answersAndRefusals_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count"); // -1: fails
    QTest::addColumn<QString>("error");

    QTest::newRow("200 with items") << QByteArray(R"({"code":200,"data":{"items":[{"url":"/a.jpg"},{"url":"/b.jpg"}],"page":1}})") << 2 << "";
    QTest::newRow("202 counts too") << QByteArray(R"({"code":202,"data":{"items":[{"url":"/a.jpg"}]}})") << 1 << "";
    // A missing list counts as no photos, but `data` itself must be an object: the two rows below
    // fail with the format message.
    QTest::newRow("no items key") << QByteArray(R"({"code":200,"data":{}})") << 0 << "";
    QTest::newRow("data a list") << QByteArray(R"({"code":200,"data":[]})") << -1 << "照片历史返回格式异常";
    QTest::newRow("data null") << QByteArray(R"({"code":200,"data":null})") << -1 << "照片历史返回格式异常";
    QTest::newRow("refusal with msg") << QByteArray(R"({"code":403,"msg":"无权查看照片"})") << -1 << "无权查看照片";
    // Without a message from the server the service falls back to a general text, so the user does
    // not see an empty error.
    QTest::newRow("refusal without msg") << QByteArray(R"({"code":500})") << -1 << "加载失败";
}

void PhotoRecordsTest::answersAndRefusals()
{
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    QFETCH(QString, error);
    testsupport::AppWorld w(testsupport::WorldOptions{});
    w.server.on("GET", QStringLiteral("/api/photos/history"), FakeResponse::json(body));
    PhotoHistoryService service(w.app->http());
    auto out = testsupport::outcomeOf(service.getHistory(1));
    if (count < 0) {
        // The error is checked before its text is read, so a call that wrongly succeeds fails
        // here.
        QVERIFY(out.error);
        QCOMPARE(errorText(out.error), error);
    } else {
        // Puts the error's text into the test output, and stops before `value` is used, which a
        // failed call would not have filled.
        QVERIFY2(!out.error, qPrintable(errorText(out.error)));
        QCOMPARE(out.value->items.size(), count);
    }
}

// As with the other test class declared in a .cpp file, its moc output is included right after.
VARDELO_TEST_MAIN(PhotoRecordsTest)
#include "photo_records_test.moc"

/*
 * Opens the inspection detail page against a fake server and compares what it shows with the JSON
 * it was given. A test first registers the record's answer and then calls openDetail(), which
 * starts the app, pushes the route for record 42 and returns once loading has ended. The type in
 * the query picks the kind of check, and with it the title and sections. The helpers sections()
 * and rows() flatten the widget tree into plain strings, so one comparison covers content and
 * order together. Server and app belong to the fixture and are set up and stopped around each
 * test.
 */
#include "widgets/ui/overlay_host.h"
#include "support/images.h"
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "inspection_page_fixture.h"
#include "pages/inspection/inspection_detail_page.h"
#include "widgets/media_thumbnail.h"
#include "widgets/photo_viewer.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>

namespace {

// The 42 has to match the id in the route that openDetail() pushes, or the page would ask for a
// path without an answer.
const QString kDetailPath = QStringLiteral("/api/inspection/record/42");

// Takes further JSON members without outer braces, such as "end_hours":0, and puts them behind the
// common ones. The comma is added only when there are any, so an empty argument still gives valid
// JSON.
QByteArray detailAnswer(const QByteArray& fields)
{
    return R"({"code":200,"data":{"id":42,"plate_number":"蒙K1001","vehicle_type":"矿用卡车","driver_name":"张师傅",
        "inspection_date":"2026-03-14","created_at":"2026-03-14 07:30:00")" + (fields.isEmpty() ? "" : "," + fields) + "}}";
}

// A real PNG, because the thumbnail has to decode it before it counts as an image.
QByteArray detailPng()
{
    return testsupport::pngOf(Qt::darkGreen, QSize(24, 24));
}

} // namespace

class InspectionDetailPageTest : public InspectionPageFixture {
    Q_OBJECT

    InspectionDetailPage* openDetail(const QString& query)
    {
        // The only route given to the app; :recordId takes the 42 from the pushed address.
        InspectionPageFixture::startApp({RouteDef::page(QStringLiteral("/inspection/detail/:recordId"),
                                                        [](const PageContext& ctx) -> QWidget* {
                                                            return new InspectionDetailPage(ctx);
                                                        })});
        // Each failure along the way gives null, so a test needs a single check on the page before
        // using it.
        if (!router)
            return nullptr;
        router->push(QStringLiteral("/inspection/detail/42") + query);
        auto* page = qobject_cast<InspectionDetailPage*>(router->currentPage());
        // Waits for any state other than Loading, so a failed request ends the wait as well and
        // the error tests can use this helper too.
        if (!page || !server.waitFor([&] { return page->bodyArea()->state() != AsyncView::State::Loading; })
            || !settle())
            return nullptr;
        return page;
    }

    // The sections under the header, each as its title.
    static QStringList sections(InspectionDetailPage* page)
    {
        QStringList out;
        // Only a title that is a direct child counts. The header card has none and is left out,
        // and a card around another one would not report the inner title as its own.
        for (Card* card : page->findChildren<Card*>())
            if (auto* title = card->findChild<QLabel*>(QStringLiteral("sectionTitle"), Qt::FindDirectChildrenOnly))
                out << title->text();
        return out;
    }

    // "<section>/<label>=<value>" of every row, sections in order.
    static QStringList rows(InspectionDetailPage* page, bool withBasic)
    {
        QStringList out;
        for (Card* card : page->findChildren<Card*>()) {
            auto* title = card->findChild<QLabel*>(QStringLiteral("sectionTitle"), Qt::FindDirectChildrenOnly);
            // The basic section is the same for records built on the common members, so the
            // section tests leave it out.
            if (!title || (!withBasic && title->text() == u"基本信息"))
                continue;
            // Labels and values are found separately and paired by position, so each row in a card
            // must hold one of each, in the same order.
            const QList<QLabel*> labels = card->findChildren<QLabel*>(QStringLiteral("rowLabel"));
            const QList<QLabel*> values = card->findChildren<QLabel*>(QStringLiteral("rowValue"));
            for (qsizetype i = 0; i < labels.size(); ++i)
                out << title->text() + QLatin1Char('/') + labels[i]->text() + QLatin1Char('=') + values[i]->text();
        }
        return out;
    }

private Q_SLOTS:
    // The theme is set once for the whole run, before any page is built.
    void initTestCase() { applyAppTheme(); }

    void init()
    {
        // Runs before each data row too. The section test expects exactly one request per row, so
        // counts must not carry over.
        resetServer();
        // Registered after the reset and before any test starts the app, so the signed-in driver
        // is there for each of them.
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(signedInDriver()));
    }

    void cleanup() { stopApp(); }

    void checkSections_data()
    {
        // Each row gives the record's extra members and the query, followed by the title, sections
        // and rows they must lead to.
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QStringList>("rows");

        // Without a query the page shows the morning check. Known codes become words, as high
        // becomes 高位, and the absent protective gear counts as complete (齐全).
        QTest::newRow("no type is the morning check, readings default to 0.0")
            << QByteArray(R"("oil_level":"high","coolant_level":"low","appearance":"damaged","tire_condition":"worn",
                "toolkit_check":"normal","mental_state":"abnormal","overall_status":"abnormal")")
            << "" << "早检详情" << QStringList{"基本信息", "检查项目", "上班读数"}
            << QStringList{"检查项目/机油油位=高位", "检查项目/冷却液位=低位", "检查项目/外观情况=有损坏",
                           "检查项目/轮胎状况=磨损", "检查项目/随车九样=齐全", "检查项目/个人精神状态=不正常",
                           "检查项目/劳保用品=齐全", "检查项目/总体状态=异常", "上班读数/上班工时=0.0",
                           "上班读数/上班公里=0.0"};
        // An unknown code is shown as it came (odd) and an absent one as a dash, but an absent
        // mental state reads 正常. The high pressure alone is enough for the section, whose low
        // value is then a dash. The remark adds a section without rows.
        QTest::newRow("morning with pressure, readings and a remark")
            << QByteArray(R"("oil_level":"odd","ppe_wearing":"missing","blood_pressure_high":135,"start_hours":1520,
                "start_km":30120.5,"abnormal_desc":"刹车异响")")
            << "?type=morning" << "早检详情" << QStringList{"基本信息", "检查项目", "血压", "上班读数", "异常描述"}
            << QStringList{"检查项目/机油油位=odd", "检查项目/冷却液位=-", "检查项目/外观情况=-", "检查项目/轮胎状况=-",
                           "检查项目/随车九样=-", "检查项目/个人精神状态=正常", "检查项目/劳保用品=缺失",
                           "检查项目/总体状态=-", "血压/高压=135", "血压/低压=-", "上班读数/上班工时=1520.0",
                           "上班读数/上班公里=30120.5"};
        // The high value decides about the pressure section: with 0 there, the low value of 80 is
        // not shown either. An empty remark adds no section.
        QTest::newRow("zero high pressure hides the pressure")
            << QByteArray(R"("blood_pressure_high":0,"blood_pressure_low":80,"start_km":0.1,"abnormal_desc":"")")
            << "?type=morning" << "早检详情" << QStringList{"基本信息", "检查项目", "上班读数"}
            << QStringList{"检查项目/机油油位=-", "检查项目/冷却液位=-", "检查项目/外观情况=-", "检查项目/轮胎状况=-",
                           "检查项目/随车九样=-", "检查项目/个人精神状态=正常", "检查项目/劳保用品=齐全",
                           "检查项目/总体状态=-", "上班读数/上班工时=0.0", "上班读数/上班公里=0.1"};
        // The empty mid_photos list falls back to the record's own photos. An empty answer reads
        // as a dash just like an absent one, empty notes give no row, and the morning's
        // start_hours is ignored.
        QTest::newRow("mid check with its work and the record's photos")
            << QByteArray(R"("risk_identify":"是","safety_briefing":"否","work_permit":"","work_location":"北采场",
                "notes":"","photos":["/uploads/whole.png"],"mid_photos":[],"start_hours":100)")
            << "?type=mid" << "中检详情" << QStringList{"基本信息", "现场安全检查", "作业信息", "照片"}
            << QStringList{"现场安全检查/风险辨识=是", "现场安全检查/安全交底=否", "现场安全检查/作业票齐全=-",
                           "现场安全检查/拉设警戒线=-", "现场安全检查/对讲机正常=-", "现场安全检查/交叉作业=-",
                           "作业信息/作业地点=北采场"};
        // The six safety rows appear whatever the record holds, while the work section needs at
        // least one filled member.
        QTest::newRow("mid check without work")
            << QByteArray(R"("site_supervisor":"","cross_operation":"否")") << "?type=mid" << "中检详情"
            << QStringList{"基本信息", "现场安全检查"}
            << QStringList{"现场安全检查/风险辨识=-", "现场安全检查/安全交底=-", "现场安全检查/作业票齐全=-",
                           "现场安全检查/拉设警戒线=-", "现场安全检查/对讲机正常=-", "现场安全检查/交叉作业=否"};
        // Zeros and empty texts count as not given, so no row is left, yet the readings section
        // keeps its title. The start_hours value belongs to the morning and does not appear.
        QTest::newRow("evening without readings keeps an empty section")
            << QByteArray(R"("end_hours":0,"fuel_amount":0,"parking_location":"","start_hours":120)") << "?type=evening"
            << "晚检详情" << QStringList{"基本信息", "下班读数"} << QStringList{};
        // Each evening row stands or falls by itself: current_km of 0 and the empty windows_locked
        // disappear, the others stay. Numbers get one decimal, so 35 becomes 35.0 L. The section
        // title 加油/停车 contains a slash of its own.
        QTest::newRow("evening in full")
            << QByteArray(R"("end_hours":128.5,"current_km":0,"fuel_amount":35,"parking_location":"一号停车场",
                "parking_safety":"是","windows_locked":"")")
            << "?type=evening" << "晚检详情" << QStringList{"基本信息", "下班读数", "加油/停车", "安全确认"}
            << QStringList{"下班读数/下班工时=128.5", "加油/停车/加油量=35.0 L", "加油/停车/停车地点=一号停车场",
                           "安全确认/停车安全=是"};
        // The parking place opens the fuel and parking section without any fuel amount.
        QTest::newRow("parking alone")
            << QByteArray(R"("current_km":620,"parking_location":"二号停车场","windows_locked":"否")") << "?type=evening"
            << "晚检详情" << QStringList{"基本信息", "下班读数", "加油/停车", "安全确认"}
            << QStringList{"下班读数/下班公里=620.0", "加油/停车/停车地点=二号停车场", "安全确认/车窗门锁=否"};
        // An unknown type takes the evening title but none of the check sections, even though the
        // record has members for all three checks. The videos come as one string in brackets
        // instead of a JSON array and still get their section.
        QTest::newRow("another type shows no check")
            << QByteArray(R"("oil_level":"high","end_hours":120,"risk_identify":"是","photos":["/uploads/whole.png"],
                "morning_photos":["/uploads/m.png"],"videos":"[/uploads/v.mp4]")")
            << "?type=weekly" << "晚检详情" << QStringList{"基本信息", "照片", "视频"} << QStringList{};
    }

    void checkSections()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, rows);
        server.on("GET", kDetailPath, FakeResponse::json(detailAnswer(fields)));
        InspectionDetailPage* page = openDetail(query);
        QVERIFY(page);
        QCOMPARE(page->findChild<AppBar*>()->title(), title);
        // The class name is needed because the fetched variables sections and rows hide the
        // functions of the same name.
        QCOMPARE(InspectionDetailPageTest::sections(page), sections);
        QCOMPARE(InspectionDetailPageTest::rows(page, false), rows);
        // Compares presence with expectation in both directions: the notice must be there for a
        // mid check and must be absent for the others.
        QCOMPARE(page->findChild<QWidget*>(QStringLiteral("midNotice")) != nullptr, query == u"?type=mid");
        QCOMPARE(page->findChild<QWidget*>(QStringLiteral("detailAbnormal")) != nullptr,
                 sections.contains(QStringLiteral("异常描述")));
        // Building the page must ask for the record once, not again for each part that shows it.
        QCOMPARE(server.count("GET", kDetailPath), 1);
    }

    void headerAndBasics_data()
    {
        // Holds the complete answer, not just extra members, so that a row can leave out names and
        // the creation time.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("basics");
        // Times are cut to the minute: 07:30:00 is shown as 07:30.
        QTest::newRow("updated as created")
            << detailAnswer(R"("updated_at":"2026-03-14 07:30:00")") << QStringList{"蒙K1001", "矿用卡车  ·  张师傅", "2026-03-14"}
            << QStringList{"基本信息/车牌号=蒙K1001", "基本信息/车型=矿用卡车", "基本信息/驾驶员=张师傅",
                           "基本信息/检查日期=2026-03-14", "基本信息/创建时间=2026-03-14 07:30"};
        // A T between date and time is accepted and shown as a blank, and 18:05:09 becomes 18:05.
        QTest::newRow("updated later")
            << detailAnswer(R"("updated_at":"2026-03-14T18:05:09")")
            << QStringList{"蒙K1001", "矿用卡车  ·  张师傅", "2026-03-14"}
            << QStringList{"基本信息/车牌号=蒙K1001", "基本信息/车型=矿用卡车", "基本信息/驾驶员=张师傅",
                           "基本信息/检查日期=2026-03-14", "基本信息/创建时间=2026-03-14 07:30",
                           "基本信息/最后更新=2026-03-14 18:05"};
        // Missing names stay empty in the header, which leaves the bare separator, but read as a
        // dash in the basic rows. An empty creation time gives no row at all, so the update
        // follows the inspection date directly.
        QTest::newRow("no names, no creation time")
            << QByteArray(R"({"code":200,"data":{"id":42,"inspection_date":"2026-03-14","created_at":"","updated_at":"2026-03-14 18:05:00"}})")
            << QStringList{"", "  ·  ", "2026-03-14"}
            << QStringList{"基本信息/车牌号=-", "基本信息/车型=-", "基本信息/驾驶员=-", "基本信息/检查日期=2026-03-14",
                           "基本信息/最后更新=2026-03-14 18:05"};
    }

    void headerAndBasics()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, header);
        QFETCH(QStringList, basics);
        server.on("GET", kDetailPath, FakeResponse::json(answer));
        InspectionDetailPage* page = openDetail(QString());
        QVERIFY(page);
        auto* head = page->findChild<Card*>(QStringLiteral("detailHeader"));
        QVERIFY(head);
        QCOMPARE((QStringList{head->findChild<QLabel*>(QStringLiteral("headerPlate"))->text(),
                              head->findChild<QLabel*>(QStringLiteral("headerWho"))->text(),
                              head->findChild<QLabel*>(QStringLiteral("headerDate"))->text()}),
                 header);
        // The basic rows come first; the rows of the morning check follow them and are cut off by
        // the expected length.
        QCOMPARE(rows(page, true).mid(0, basics.size()), basics);
    }

    // The check's photos load from the server's files, a missing one shows its broken box, and
    // a tap opens the viewer over this check's photos at the tapped one.
    void photosAndVideos()
    {
        // The record has photos of its own as well as morning photos, to see which ones a morning
        // check shows. The second morning photo is a bare file name without a folder.
        server.on("GET", kDetailPath,
                  FakeResponse::json(detailAnswer(R"("photos":["/uploads/whole.png"],"morning_photos":["/uploads/a.png","b.png"],
                      "videos":["/uploads/v.mp4"])")));
        server.on("GET", QStringLiteral("/uploads/a.png"), FakeResponse::bytes(detailPng(), "image/png"));
        // The missing file makes the second tile end as a broken image while the first one loads
        // normally.
        server.on("GET", QStringLiteral("/uploads/b.png"), FakeResponse::empty(404));
        InspectionDetailPage* page = openDetail(QStringLiteral("?type=morning"));
        QVERIFY(page);
        QWidget* photos = page->findChild<QWidget*>(QStringLiteral("detailPhotos"));
        QVERIFY(photos);
        const QList<MediaThumbnail*> tiles = photos->findChildren<MediaThumbnail*>();
        // Two tiles, not three: the check's own photos replace those of the record and are not
        // added to them.
        QCOMPARE(tiles.size(), 2);
        QCOMPARE(tiles[0]->path(), QStringLiteral("/uploads/a.png"));
        QCOMPARE(tiles[0]->sizeHint(), QSize(100, 100));
        // The files load after the page has settled, so the content is polled until it changes.
        QTRY_COMPARE(tiles[0]->content(), MediaThumbnail::Content::Image);
        QTRY_COMPARE(tiles[1]->content(), MediaThumbnail::Content::BrokenImage);
        QVERIFY(!tiles[0]->findChild<QAbstractButton*>());

        // Opened on the broken tile on purpose: it still leads to the viewer, counts among its 2
        // photos and is the current one at index 1, counted from 0.
        OverlayEntry* viewerEntry = tiles[1]->open();
        QVERIFY(viewerEntry);
        auto* viewer = viewerEntry->findChild<PhotoViewer*>();
        QVERIFY(viewer);
        QCOMPARE(viewer->count(), 2);
        QCOMPARE(viewer->currentIndex(), 1);
        viewerEntry->dismiss();

        const QList<MediaThumbnail*> videos = page->findChild<QWidget*>(QStringLiteral("detailVideos"))->findChildren<MediaThumbnail*>();
        QCOMPARE(videos.size(), 1);
        // A video tile ends with an icon; no answer is registered for the file itself.
        QTRY_COMPARE(videos[0]->content(), MediaThumbnail::Content::VideoIcon);
        testsupport::finishRequests(*app);
    }

    void failureReplacesTheBody_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        // The failure code is inside the JSON body, and the msg next to it becomes the error text.
        QTest::newRow("server's message") << QByteArray(R"({"code":404,"msg":"记录已删除"})") << "记录已删除";
        // A success code with null data counts as a failure too, and the page supplies the text
        // because the answer has none.
        QTest::newRow("success without data") << QByteArray(R"({"code":200,"data":null})") << "记录不存在";
    }

    void failureReplacesTheBody()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        server.on("GET", kDetailPath, FakeResponse::json(answer));
        InspectionDetailPage* page = openDetail(QStringLiteral("?type=mid"));
        QVERIFY(page);
        QCOMPARE(page->bodyArea()->state(), AsyncView::State::Error);
        QCOMPARE(page->bodyArea()->errorText(), text);
        // The error offers no retry.
        QVERIFY(!page->bodyArea()->retryButton()->isVisible());
        // The error takes the place of the whole content; not even the header card is built.
        QVERIFY(page->findChildren<Card*>().isEmpty());
    }
};

// The moc output follows because the Q_OBJECT class is defined in this .cpp and not in a header.
VARDELO_TEST_MAIN(InspectionDetailPageTest)
#include "inspection_detail_page_test.moc"

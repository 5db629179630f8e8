/*
 * Tests the compact order card and the photo thumbnail against real widgets. The text checks are
 * data driven: Qt Test runs the check once per row, building a card from that row's JSON and
 * finding its parts by object name. The click test puts a card beside a small router and reads the
 * router's page stack to see whether a click navigated. The thumbnail test needs the fake server,
 * because it waits for a photo request to fail before opening the viewer.
 */
#include "support/test_main.h"

#include "settings/api_config.h"
#include "theme/app_theme.h"
#include "program/routes.h"
#include "widgets/repair/compact_order_card.h"
#include "support/fake_server/fake_server.h"
#include "utils/json_read.h"
#include "widgets/photo_viewer.h"

#include <QLabel>
#include <QPushButton>
#include <nlohmann/json.hpp>

namespace {

QString labelText(QWidget* root, const char* name)
{
    auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
}

} // namespace

class CompactOrderCardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lines_data();
    void lines();
    void clickOpensDetailExceptOnTrailing();
    void thumbnailOpensViewerOnItsGroup();

private:
    FakeServer server;
};

void CompactOrderCardTest::lines_data()
{
    // Names and types here must match the QFETCH lines in the test, and each row supplies its
    // values in this order.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("plate");
    QTest::addColumn<bool>("urgent");
    QTest::addColumn<QString>("people");
    QTest::addColumn<QString>("amount");

    QTest::newRow("full") << QByteArray(R"({"id":5,"order_no":"WX1","plate_number":"蒙K1","is_urgent":1,"driver_name":"张三","repair_shop_name":"一号厂","quote_amount":1234.5})")
                          << "蒙K1" << true << "张三 · 一号厂" << "¥1,234.50";
    // Without a driver the separator stays in front of the shop, and without quote_amount there is
    // no amount label at all.
    QTest::newRow("no plate, shop only") << QByteArray(R"({"id":5,"order_no":"WX1","repair_shop_name":"一号厂"})") << ""
                                         << false << " · 一号厂" << "<none>";
    // A quote of 0 still counts as a quote and reads "¥0.00", unlike a missing one.
    QTest::newRow("driver only") << QByteArray(R"({"id":5,"order_no":"WX1","driver_name":"张三","quote_amount":0})")
                                 << "" << false << "张三" << "¥0.00";
    QTest::newRow("neither") << QByteArray(R"({"id":5,"order_no":"WX1","is_urgent":0})") << "" << false << ""
                             << "<none>";
}

void CompactOrderCardTest::lines()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, plate);
    QFETCH(bool, urgent);
    QFETCH(QString, people);
    QFETCH(QString, amount);

    CompactOrderCard card(RepairOrder::fromJson(jr::parse(json)), nullptr, nullptr);
    QCOMPARE(labelText(&card, "cardPlate"), plate);
    QCOMPARE(labelText(&card, "cardOrderNo"), QString("WX1"));
    QCOMPARE(card.findChild<QWidget*>(QStringLiteral("cardUrgent")) != nullptr, urgent);
    QCOMPARE(labelText(&card, "cardPeople"), people);
    QCOMPARE(labelText(&card, "cardAmount"), amount);
}

void CompactOrderCardTest::clickOpensDetailExceptOnTrailing()
{
    RouterOptions options;
    options.redirect = appRedirect;
    options.routes = {RouteDef::page(QStringLiteral("/list"), [](const PageContext&) { return new QWidget; }),
                      RouteDef::page(QStringLiteral("/repair/detail/:orderId"),
                                     [](const PageContext&) { return new QWidget; })};
    options.initialLocation = QStringLiteral("/list");
    options.signIn = [] { return SignInSnapshot{true, std::nullopt}; };
    Router router(std::move(options));

    // 40 repeats of five characters give 200, far more than fits in 360 pixels, so wrapping would
    // show up as extra label height.
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("发动机异响");
    Json j = jr::parse(R"({"id":42,"order_no":"WX42"})");
    j["fault_description"] = jr::utf8(longText);
    int accepted = 0;
    auto* accept = new QPushButton(QStringLiteral("接单"));
    QObject::connect(accept, &QPushButton::clicked, [&accepted] { ++accepted; });
    CompactOrderCard card(RepairOrder::fromJson(j), accept, &router);
    card.resize(360, card.sizeHint().height());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    // The long description stays on one line.
    auto* fault = card.findChild<QLabel*>(QStringLiteral("cardFault"));
    QCOMPARE(fault->height(), fault->fontMetrics().height());

    // The button's click must reach its own handler once and leave the stack at "/list"; a click
    // passed on to the card would push the detail page.
    QTest::mouseClick(accept, Qt::LeftButton);
    QCOMPARE(accepted, 1);
    QCOMPARE(router.pageLocations(), QStringList{"/list"});
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(router.pageLocations(), (QStringList{"/list", "/repair/detail/42"}));
}

void CompactOrderCardTest::thumbnailOpensViewerOnItsGroup()
{
    ApiConfig::setHost(server.origin());
    server.on("GET", QStringLiteral("/uploads/gone.png"), FakeResponse::empty(404));
    QWidget window;
    window.resize(400, 600);
    window.show();
    const QStringList group{"/uploads/a.png", "/uploads/gone.png"};
    // An index past the group's end opens its last photo; a photo that does not load shows
    // the broken square and still opens.
    auto* thumb = new PhotoThumbnail(QStringLiteral("/uploads/gone.png"), group, 5, {}, 60, &window);
    QCOMPARE(thumb->size(), QSize(60, 60));
    QVERIFY(server.waitFor([&] { return thumb->content() == MediaThumbnail::Content::BrokenImage; }));
    const QImage shown = thumb->grab().toImage();
    // Samples 4 pixels from the left edge at mid-height of the 60-pixel square, so the background
    // is compared rather than the centre.
    QCOMPARE(QColor(shown.pixel(4, 30)), AppColors::surface2());
    // A child added to a window already on screen stays hidden until shown explicitly.
    thumb->show();
    QTest::mouseClick(thumb, Qt::LeftButton);
    auto* viewer = window.findChild<PhotoViewer*>();
    QVERIFY(viewer);
    QCOMPARE(viewer->count(), 2);
    // The requested index 5 is limited to 2 - 1 = 1.
    QCOMPARE(viewer->currentIndex(), 1);
}

VARDELO_TEST_MAIN(CompactOrderCardTest)
#include "compact_order_card_test.moc"

// The order detail page offers the rating through the ratings feature's start-up wiring.
#include "ratings/ratings_helpers.h"

#include <QPushButton>

using namespace detailtest;
using namespace ratingstest;

class DetailRatingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ratingButton_data();
    void ratingButton();
};

void DetailRatingTest::ratingButton_data()
{
    QTest::addColumn<QString>("bizType");
    QTest::addColumn<int>("idOffset");
    QTest::addColumn<int>("status"); // of the owed list's answer
    QTest::addColumn<bool>("shown");

    QTest::newRow("repair task of this order") << "repair" << 0 << 200 << true;
    QTest::newRow("repair task of another order") << "repair" << 1 << 200 << false;
    QTest::newRow("dispatch task with the same id") << "dispatch_driver" << 0 << 200 << false;
    QTest::newRow("owed list fails") << "repair" << 0 << 500 << false;
}

void DetailRatingTest::ratingButton()
{
    QFETCH(QString, bizType);
    QFETCH(int, idOffset);
    QFETCH(int, status);
    QFETCH(bool, shown);

    PageWorld world(QStringLiteral("driver"));
    registerRatingsFeature(*world.store);
    const qint64 id = fixtureId("accepted");
    // A failed read is sent twice more by the transport before the page hears of the failure.
    const int asks = status == 200 ? 1 : 3;
    QList<FakeResponse> owed;
    for (int i = 0; i < asks; ++i)
        owed << (status == 200 ? FakeResponse::json(todoAnswer({{bizType, id + idOffset}}))
                               : FakeResponse::text("boom", status));
    owed << FakeResponse::json(todoAnswer({}));
    world.server.onSequence("GET", "/api/ratings/todo", owed);
    OrderDetailPage* page = world.open(id);
    QVERIFY(page);
    QCOMPARE(world.server.count("GET", "/api/ratings/todo"), asks);
    QVERIFY(world.store->read(myRatingTodosProvider).hasError() == (status != 200));
    auto* button = page->findChild<QPushButton*>("ratingButton");
    QCOMPARE(button != nullptr && button->isVisibleTo(page), shown);
    if (!shown)
        return;

    button->click();
    RatingSheet* sheet = nullptr;
    QVERIFY(world.waitUntil([&] {
        for (RatingSheet* s : world.window->findChildren<RatingSheet*>())
            if (!s->isClosed())
                sheet = s;
        return sheet != nullptr;
    }));
    QCOMPARE(sheet->findChildren<QLabel*>("dimName").value(0)->text(), QString("响应速度"));
    // Closed without a rating: the owed list is asked for again, and now it is empty.
    sheet->dismiss();
    QVERIFY(world.waitUntil([&] { return world.server.count("GET", "/api/ratings/todo") == asks + 1; }));
    QVERIFY(world.waitUntil([&] {
        auto* b = page->findChild<QPushButton*>("ratingButton");
        return !b || !b->isVisibleTo(page);
    }));
}

VARDELO_TEST_MAIN(DetailRatingTest)
#include "detail_rating_test.moc"

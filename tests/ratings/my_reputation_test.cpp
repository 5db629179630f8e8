// The reputation page over the signed-in user's received ratings: the summary and the ratings
// in the server's order, the failure's text without a retry, and the value kept from one
// visit to the next until the user signs in again.
#include "support/page_world.h"
#include "support/test_main.h"
#include "support/wait.h"

#include "pages/rating/my_reputation_page.h"
#include "providers/auth_provider.h"
#include "providers/rating_provider.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

const QString kReputationMinePath = QStringLiteral("/api/ratings/mine");
const QString kReputationRoute = QStringLiteral("/rating/mine");

// The single start-up setup both test bodies and the sign-in test use, so a role, route or feature
// changed here changes for all of them. The page is reached through the route, and the rating
// providers come from the same registration function that rating_service_test.cpp checks.
testsupport::WorldOptions reputationWorldOptions()
{
    return {.role = QStringLiteral("repair_shop"),
            .features = {registerRatingsFeature},
            .routes = {testsupport::pageRoute<MyReputationPage>(kReputationRoute)},
            .size = {560, 900}};
}

// Pastes the raw bytes in as they are, without parsing them, so a row can hand over data of the
// wrong shape: "[]" gives {"code":200,"msg":"success","data":[]}.
QByteArray reputationAnswer(const QByteArray& data)
{
    return R"({"code":200,"msg":"success","data":)" + data + "}";
}

// An absent label and a hidden one both give an empty string, so a test can expect "not shown"
// without knowing which of the two the page does. Visibility is asked relative to the parent, so
// it does not depend on the window being on screen.
QString reputationLabelText(QWidget* parent, const char* name)
{
    auto* l = parent->findChild<QLabel*>(QLatin1String(name));
    return l && l->isVisibleTo(parent) ? l->text() : QString();
}

// Each received rating as "score|time|comment", top to bottom.
QStringList shownReceivedRatings(MyReputationPage* page)
{
    QStringList out;
    for (Card* card : page->findChildren<Card*>(QStringLiteral("receivedRating"))) {
        // A card may exist and still be hidden; counting it would report a rating the user cannot
        // see.
        if (!card->isVisibleTo(page))
            continue;
        // The three parts are joined even when empty, so a rating without a comment keeps its last
        // bar: "4.5|2025-02-20 08:05|".
        out << QStringList{reputationLabelText(card, "ratingScore"), reputationLabelText(card, "ratingTime"),
                           reputationLabelText(card, "ratingComment")}
                   .join(u'|');
    }
    return out;
}

bool reputationShowsData(MyReputationPage* page)
{
    return page->ratingView()->state() == AsyncView::State::Data;
}

} // namespace

// Each test body builds its own PageWorld, so canned answers, request counts and the kept rating
// value do not leak from one row to the next.
class MyReputationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsWhatWasReceived_data();
    void showsWhatWasReceived();
    void failureShowsItsTextWithoutRetry_data();
    void failureShowsItsTextWithoutRetry();
    void keepsItsValueUntilTheNextSignIn();
};

void MyReputationTest::showsWhatWasReceived_data()
{
    // The expected texts fix the formatting as well as the values. Averages have one decimal,
    // rounded: 4.56 becomes "4.6" and 3.96 becomes "4.0". Times lose their seconds, "2025-03-01
    // 10:00:00" becoming "2025-03-01 10:00", while a text that is no date, such as "上周三", is shown
    // unchanged.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("average");
    QTest::addColumn<QString>("countLine");
    QTest::addColumn<QStringList>("ratings"); // none: the empty text shows

    QTest::newRow("nothing received, no comments key")
        << QByteArray(R"({"avg":0,"count":0})") << "0.0" << "综合评分 · 共 0 条评价" << QStringList();
    QTest::newRow("comments null") << QByteArray(R"({"avg":0,"count":0,"comments":null})") << "0.0"
                                   << "综合评分 · 共 0 条评价" << QStringList();
    // The count is the server's, not the length of the list; the order is the server's.
    QTest::newRow("ratings in the server's order")
        << QByteArray(R"({"avg":4.56,"count":12,"comments":[
               {"biz_type":"repair","comment":"修得快","created_at":"2025-03-01 10:00:00","avg":5},
               {"biz_type":"repair","comment":"","created_at":"2025-02-20 08:05:09","avg":4.5},
               {"comment":"态度好","created_at":"上周三","avg":3.96}]})")
        << "4.6" << "综合评分 · 共 12 条评价"
        << QStringList{"5.0|2025-03-01 10:00|修得快", "4.5|2025-02-20 08:05|", "4.0|上周三|态度好"};
    // An integer in the JSON still gets its decimal, 5 becoming "5.0", and an empty time stays
    // empty, hence the two bars side by side in "5.0||好".
    QTest::newRow("a whole average") << QByteArray(R"({"avg":5,"count":1,"comments":[{"comment":"好","created_at":"","avg":5}]})")
                                     << "5.0" << "综合评分 · 共 1 条评价" << QStringList{"5.0||好"};
}

void MyReputationTest::showsWhatWasReceived()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, average);
    QFETCH(QString, countLine);
    QFETCH(QStringList, ratings);

    testsupport::PageWorld w;
    // The answer has to be in place before the page opens, because opening the page is what makes
    // it ask.
    w.server.on("GET", kReputationMinePath, FakeResponse::json(reputationAnswer(data)));
    QVERIFY(w.start(reputationWorldOptions()));
    auto* page = w.open<MyReputationPage>(kReputationRoute);
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), QString("我的口碑"));
    QVERIFY(w.waitUntil([&] { return reputationShowsData(page); }));

    QCOMPARE(reputationLabelText(page, "reputationAverage"), average);
    QCOMPARE(reputationLabelText(page, "reputationCount"), countLine);
    QCOMPARE(shownReceivedRatings(page), ratings);
    // Checked in both directions: the empty text must show when there are no ratings and must be
    // gone when there are some. Hidden reads as an empty string through reputationLabelText.
    QCOMPARE(reputationLabelText(page, "reputationEmpty"), ratings.isEmpty() ? QString("还没有收到评价") : QString());
}

void MyReputationTest::failureShowsItsTextWithoutRetry_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");

    // The first three rows fail on the outer shape, as data must be an object, and share one
    // general text. Null counts as a failure here, not as "nothing received".
    QTest::newRow("data a list") << reputationAnswer("[]") << 200 << "评价数据格式错误";
    QTest::newRow("data null") << reputationAnswer("null") << 200 << "评价数据格式错误";
    QTest::newRow("data a text") << reputationAnswer(R"("4.5")") << 200 << "评价数据格式错误";
    // Here data is an object, so the outer check passes and the failure comes from inside a
    // comment, where avg is the text "5" instead of a number. The message then names the field.
    QTest::newRow("a comment of the wrong type") << reputationAnswer(R"({"avg":4,"count":1,"comments":[{"avg":"5"}]})")
                                                 << 200 << "数据格式错误: 字段 avg 应为数字";
    // A refusal's message comes without the prefix a lower layer put before it.
    QTest::newRow("refused") << QByteArray(R"({"msg":"Exception: 无权查看"})") << 403 << "无权查看";
}

void MyReputationTest::failureShowsItsTextWithoutRetry()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, shown);

    testsupport::PageWorld w;
    w.server.on("GET", kReputationMinePath, FakeResponse::json(body, status));
    QVERIFY(w.start(reputationWorldOptions()));
    auto* page = w.open<MyReputationPage>(kReputationRoute);
    // Waiting for the Error state comes first, since the text and the button are meaningful once
    // the read has ended.
    QVERIFY(w.waitUntil([&] { return page->ratingView()->state() == AsyncView::State::Error; }));
    QCOMPARE(page->ratingView()->errorText(), shown);
    QVERIFY(!page->ratingView()->retryButton()->isVisibleTo(page));
    // Passes either when the page has no cards at all or when the first one found is hidden, so
    // the page is free to build its cards before the answer arrives.
    QVERIFY(page->findChildren<Card*>().isEmpty() || !page->findChild<Card*>()->isVisibleTo(page));
    // Neither a malformed answer nor a 403 is asked for again, unlike the 500 in
    // detail_rating_test.cpp, which takes three requests.
    QCOMPARE(w.server.count("GET", kReputationMinePath), 1);
}

void MyReputationTest::keepsItsValueUntilTheNextSignIn()
{
    testsupport::PageWorld w;
    // The two answers differ in average and count, so the text on the page tells which request it
    // came from: 4.2 and 3 from the first, 3.1 and 8 from the second.
    w.server.onSequence("GET", kReputationMinePath,
                        {FakeResponse::json(reputationAnswer(R"({"avg":4.2,"count":3,"comments":[]})")),
                         FakeResponse::json(reputationAnswer(R"({"avg":3.1,"count":8,"comments":[]})"))});
    w.server.on("POST", QStringLiteral("/api/auth/login"),
                FakeResponse::json(R"({"code":200,"data":{"token":"tok-2","user":{"id":7,"name":"测试用户",)"
                                   R"("phone":"13800000007","role":"repair_shop"}}})"));
    QVERIFY(w.start(reputationWorldOptions()));
    auto* page = w.open<MyReputationPage>(kReputationRoute);
    QVERIFY(w.waitUntil([&] { return reputationShowsData(page); }));
    QCOMPARE(reputationLabelText(page, "reputationAverage"), QString("4.2"));

    // A second visit shows the kept value at once, without asking again.
    QVERIFY(w.router->pop());
    // Carries out the pending deleteLater calls now, so the first page is really gone before the
    // second is built. What the second visit shows must then come from the store and not from a
    // surviving page. The old page pointer must not be used between here and the next open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    page = w.open<MyReputationPage>(kReputationRoute);
    // Checked without waitUntil on purpose: a page that went through a loading state first would
    // fail here.
    QVERIFY(reputationShowsData(page));
    QCOMPARE(reputationLabelText(page, "reputationAverage"), QString("4.2"));
    // Gives a late request the time to reach the server; without it the count of 1 could be read
    // too early and prove nothing.
    w.settle();
    QCOMPARE(w.server.count("GET", kReputationMinePath), 1);
    QVERIFY(w.router->pop());
    // The second page is deleted before the sign-out, so no page is left showing the rating while
    // the user changes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Signing out and in again drops it: the next visit fetches the new user's ratings.
    QCoro::waitFor(w.store->read(authProvider).logout());
    QCoro::waitFor(w.store->read(authProvider).login(QStringLiteral("13800000007"), QStringLiteral("pw")));
    QVERIFY(w.signedIn());
    page = w.open<MyReputationPage>(kReputationRoute);
    // The average is part of the condition, so data that still held 4.2 would not end the wait.
    QVERIFY(w.waitUntil([&] { return reputationShowsData(page) && reputationLabelText(page, "reputationAverage") == "3.1"; }));
    QCOMPARE(reputationLabelText(page, "reputationCount"), QString("综合评分 · 共 8 条评价"));
    // One request for each sign-in, although the page was opened three times.
    QCOMPARE(w.server.count("GET", kReputationMinePath), 2);
}

VARDELO_TEST_MAIN(MyReputationTest)
#include "my_reputation_test.moc"

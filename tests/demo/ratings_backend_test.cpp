// What each demo account has received, read through the program's rating service: the repair
// shop and the driver have ratings with and without a comment, the others none; the average
// and count follow from the ratings, nothing is dated after today, and the repair shop's
// newest ratings are the very ones the rating board lists for its shop.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "services/rating_service.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

class RatingsDemoBackendTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void receivedRatingsPerAccount_data();
    void receivedRatingsPerAccount();
};

void RatingsDemoBackendTest::receivedRatingsPerAccount_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("rated");

    QTest::newRow("repair shop") << "repair_shop" << true;
    QTest::newRow("driver") << "driver" << true;
    QTest::newRow("administrator") << "admin" << false;
    QTest::newRow("applicant") << "applicant" << false;
}

void RatingsDemoBackendTest::receivedRatingsPerAccount()
{
    QFETCH(QString, role);
    QFETCH(bool, rated);

    const QDateTime now(QDate(2026, 3, 1), QTime(9, 0));
    DemoBackendEnv env(now);
    QVERIFY(!env.signIn(role).isEmpty());
    RatingService ratings(env.http());
    QString error;
    const std::optional<MyRating> mine = demoRead(ratings.getMine(), &error);
    QVERIFY2(mine, qPrintable(error));

    if (!rated) {
        QCOMPARE(*mine, MyRating());
        return;
    }
    QVERIFY(mine->comments.size() >= 3);
    QCOMPARE(mine->count, qint64(mine->comments.size()));
    double sum = 0;
    for (const RatingCommentItem& c : mine->comments)
        sum += c.avg;
    QCOMPARE(mine->avg, std::round(sum / double(mine->comments.size()) * 100) / 100);
    const auto has = [&](auto pred) { return std::any_of(mine->comments.begin(), mine->comments.end(), pred); };
    QVERIFY(has([](const RatingCommentItem& c) { return c.comment.isEmpty(); }));
    QVERIFY(has([](const RatingCommentItem& c) { return !c.comment.isEmpty(); }));
    QVERIFY(has([](const RatingCommentItem& c) { return c.avg == 5.0; }));
    QString newer;
    for (const RatingCommentItem& c : mine->comments) {
        const QDateTime at = QDateTime::fromString(c.createdAt, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(at.isValid() && at <= now, qPrintable(c.createdAt));
        QVERIFY2(newer.isEmpty() || c.createdAt <= newer, qPrintable(c.createdAt)); // newest first
        newer = c.createdAt;
    }

    if (role == u"repair_shop") {
        const auto board = demoRead(ratings.getRankingDetail(QStringLiteral("repair"), 1), &error);
        QVERIFY2(board && !board->isEmpty(), qPrintable(error));
        QCOMPARE(mine->comments.mid(0, board->size()), *board);
    }
}

VARDELO_TEST_MAIN(RatingsDemoBackendTest)
#include "ratings_backend_test.moc"

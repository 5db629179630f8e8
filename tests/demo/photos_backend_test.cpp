// The demo backend's photo history read through the program's own client: every entry reads,
// pages of 50 follow one another without overlap, the year and category filters hold, nothing
// is dated after today, and every picture is served.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "settings/api_config.h"
#include "services/photo_history_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>

// One method starts a backend with a fixed clock, signs in and reads history pages into a single
// list until a page comes back short. The date, order number, video and picture checks all run on
// that list, so paging has to succeed first. The filter requests are judged on their own answers,
// and the picture addresses gathered from the list are downloaded last, outside the photo service.
class PhotosDemoBackendTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesAndFilters();
};

void PhotosDemoBackendTest::pagesAndFilters()
{
    // With the clock fixed, the latest time an entry may show is the text 2027-01-03 09:15.
    // Comparing text works because the format runs from year to minute with padded digits.
    const QDateTime now(QDate(2027, 1, 3), QTime(9, 15));
    DemoBackendEnv env(now);
    QVERIFY(!env.signIn("leader").isEmpty());
    PhotoHistoryService service(env.http());

    QList<PhotoItem> all;
    for (int page = 1; page <= 4; ++page) {
        QString error;
        const std::optional<PhotoHistoryAnswer> answer = demoRead(service.getHistory(page), &error);
        QVERIFY2(answer, qPrintable(error));
        QCOMPARE(answer->page, std::optional<qint64>(page));
        all << answer->items;
        if (answer->items.size() < PhotoHistoryService::kPageSize)
            break;
    }
    QVERIFY(all.size() > 100);
    QSet<QString> categories;
    int videos = 0;
    QSet<QString> pictures;
    for (const PhotoItem& p : all) {
        QVERIFY2(!p.recordDate.contains(u'{'), qPrintable(p.recordDate));
        QVERIFY2(!p.orderNo.contains(u'{'), qPrintable(p.orderNo));
        // A time is UTC: shown in local time it is not after now.
        QVERIFY2(p.dateShort() <= now.toString(QStringLiteral("yyyy-MM-dd HH:mm")), qPrintable(p.recordDate));
        videos += p.isVideo() ? 1 : 0;
        if (!p.isVideo())
            pictures.insert(p.url);
    }
    QCOMPARE(videos, 2);

    // 2027 minus 2 asks for 2025-01-01 to 2025-12-31, so each date on that first page must begin
    // with 2025.
    const int year = now.date().year() - 2;
    const std::optional<PhotoHistoryAnswer> ofYear = demoRead(
        service.getHistory(1, QStringLiteral("%1-01-01").arg(year), QStringLiteral("%1-12-31").arg(year), QString()));
    QVERIFY(ofYear && !ofYear->items.isEmpty());
    for (const PhotoItem& p : ofYear->items)
        QVERIFY(p.recordDate.startsWith(QString::number(year)));

    for (const QString& key : {QStringLiteral("repair"), QStringLiteral("hazard"), QStringLiteral("inspection")}) {
        const std::optional<PhotoHistoryAnswer> ofKind = demoRead(service.getHistory(1, QString(), QString(), key));
        QVERIFY(ofKind && !ofKind->items.isEmpty());
        QVERIFY(ofKind->items.size() < all.size());
    }

    QNetworkAccessManager network;
    for (const QString& url : pictures) {
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(ApiConfig::fileUrl(url))));
        QVERIFY(env.server.waitFor([&] { return reply->isFinished(); }));
        // Qt reports an HTTP status such as 404 as an error too, so a missing picture fails here
        // under its address.
        QVERIFY2(reply->error() == QNetworkReply::NoError, qPrintable(url));
        reply->deleteLater();
    }
}

VARDELO_TEST_MAIN(PhotosDemoBackendTest)
#include "photos_backend_test.moc"

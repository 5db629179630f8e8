// The demo backend's dispatch matters read and changed through the program's own client: every
// category and status is there, one urgent, names and counts follow the accounts and the lines,
// the statistics count the list, the photos are served; each change is kept, pushes
// "dispatch_updated", and the writes refuse the roles that may not send them.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "settings/api_config.h"
#include "demo_server/demo_core.h"
#include "demo_server/demo_dispatch.h"
#include "services/dispatch_service.h"
#include "services/realtime_service.h"
#include "utils/json_read.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <nlohmann/json.hpp>

namespace {

// Adds to the demo environment a realtime channel whose dispatch pushes are counted in pushes. One
// test reads lists, details, statistics and photos and checks them against each other; one takes a
// new matter from report to closing while the push count grows; one sends writes that must be
// refused. Requests act as whoever signed in last, while the channel keeps the token it was opened
// with. Where the client's view is not enough, the tests ask the backend's DemoDispatch directly.
struct DispatchDemoEnv : DemoBackendEnv {
    int pushes = 0;
    std::unique_ptr<RealtimeService> realtime;

    explicit DispatchDemoEnv(const QDateTime& now) : DemoBackendEnv(now) {}
    // This body runs before the base is destroyed, so the channel stops while the server it is
    // connected to still exists. The pointer is null in tests that never open a channel.
    ~DispatchDemoEnv()
    {
        if (realtime)
            realtime->stop();
    }
    bool signInHearingPushes(const QString& role)
    {
        const QString token = signIn(role);
        if (token.isEmpty())
            return false;
        // The channel offers this sign-in's token whoever signs in on the client later.
        realtime = std::make_unique<RealtimeService>([token] { return token; });
        // The callback is set before start, so no push can arrive without being counted. It
        // captures this, so the environment must outlive the channel and stay where it is.
        realtime->onDispatchUpdated = [this](const Json&) { ++pushes; };
        realtime->start(1);
        // Waiting for the socket matters: a push sent before the connection stands would be missed
        // and the later counts would fall short.
        return server.waitForWebSockets(1);
    }
};

} // namespace

class DispatchDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mattersStatisticsAndPhotos();
    void aMatterFromReportToClosing();
    void writesRefuseOtherRoles();
};

void DispatchDemoTest::mattersStatisticsAndPhotos()
{
    const QDateTime now(QDate(2027, 3, 2), QTime(9, 15));
    DispatchDemoEnv env(now);
    QVERIFY(!env.signIn("dispatcher").isEmpty());
    DispatchService service(env.http());
    QString error;
    const auto all = demoRead(service.listReports(std::nullopt), &error);
    QVERIFY2(all, qPrintable(error));
    QSet<QString> categories, statuses;
    int urgent = 0;
    QSet<QString> photos;
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    // These two are tallied from the list itself, to be held against the server's statistics
    // further down.
    int createdToday = 0, processing = 0;
    for (const DispatchReport& m : *all) {
        categories << m.category;
        statuses << m.status;
        urgent += m.isUrgent() ? 1 : 0;
        for (const QString& p : m.photos)
            photos << p;
        // Comparing the times as text works because the format is zero-padded from year to second,
        // so text order is time order: "2027-03-01 18:00:00" sorts before the limit "2027-03-02
        // 09:15:00".
        QVERIFY2(!m.createdAt.contains(u'{') && m.createdAt <= now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 qPrintable(m.createdAt));
        QVERIFY(!m.reporterName.isEmpty());
        // An assignee's name and id come together or not at all.
        QCOMPARE(m.assigneeName.has_value(), m.assigneeId.has_value());
        createdToday += m.createdAt.startsWith(today) ? 1 : 0;
        processing += m.status == u"processing" ? 1 : 0;
    }
    for (const DispatchCategory& c : dispatchCategories())
        QVERIFY2(categories.contains(c.code), qPrintable(c.code));
    QCOMPARE(statuses, (QSet<QString>{"pending", "processing", "done"}));
    // Exactly one urgent matter is expected, so adding another to the demo data breaks this.
    QCOMPARE(urgent, 1);
    QVERIFY(!photos.isEmpty());

    // A category's list holds only its own; a detail brings its lines, named by their writers.
    const auto hazards = demoRead(service.listReports(QStringLiteral("hazard")));
    QVERIFY(hazards && !hazards->isEmpty());
    for (const DispatchReport& m : *hazards)
        QCOMPARE(m.category, QString("hazard"));
    for (const DispatchReport& m : *all) {
        const auto detail = demoRead(service.getDetail(m.id));
        QVERIFY(detail);
        // The count shown in the list must match the lines the detail really brings.
        QCOMPARE(detail->progress.size(), m.progressCount);
        for (const DispatchProgress& line : detail->progress)
            QVERIFY(!line.name.isEmpty() && !line.content.isEmpty());
    }

    // The statistics count the list.
    const auto stats = demoRead(service.getStats());
    QVERIFY(stats);
    // The statistics arrive as text, so the tallies are turned into strings before comparing.
    QCOMPARE(stats->todayTotal, QString::number(createdToday));
    QCOMPARE(stats->processing, QString::number(processing));
    QVERIFY(stats->todayDone.toLongLong() >= 1);
    QVERIFY(!stats->monthByCategory.isEmpty());

    // The assignees are accounts; the driver's own matters are his.
    const auto assignees = demoRead(service.getAssignees());
    QVERIFY(assignees && assignees->size() >= 3);
    // The lookup and the null test both run under the core's lock, and only the bool leaves it, so
    // no pointer to a user is held outside.
    for (const DispatchAssignee& a : *assignees)
        QVERIFY(env.backend->core().locked([&] { return env.backend->core().user(a.id) != nullptr; }));
    // The same service now acts as the driver. His list must be strictly shorter than the
    // dispatcher's, which shows that it is filtered.
    QVERIFY(!env.signIn("driver").isEmpty());
    const auto mine = demoRead(service.myReports());
    QVERIFY(mine && mine->size() >= 3 && mine->size() < all->size());

    QNetworkAccessManager network;
    // The set holds each path once, so a photo shared by several matters is fetched a single time.
    for (const QString& path : photos) {
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(ApiConfig::fileUrl(path))));
        QVERIFY(env.server.waitFor([&] { return reply->isFinished(); }));
        QVERIFY2(reply->error() == QNetworkReply::NoError, qPrintable(path));
        reply->deleteLater();
    }
}

void DispatchDemoTest::aMatterFromReportToClosing()
{
    DispatchDemoEnv env(QDateTime(QDate(2027, 3, 2), QTime(9, 15)));
    QVERIFY(env.signInHearingPushes("driver"));
    DispatchService service(env.http());
    // Taken before the report is sent, so the new matter shows as exactly one more entry.
    const auto before = demoRead(service.myReports());
    QVERIFY(before);
    QString error;
    QVERIFY2(!testsupport::outcomeOf(service.create(jr::parse(
                                           R"({"category":"tip_off","title":"夜班吸烟","description":"","photos":[],"location":"","is_anonymous":true})")))
                  .error,
             "create");
    QVERIFY(env.server.waitFor([&] { return env.pushes == 1; }));
    const auto after = demoRead(service.myReports());
    QCOMPARE(after->size(), before->size() + 1);
    // The new matter is expected at the head of the list.
    const DispatchReport created = after->first();
    QCOMPARE(created.title, QString("夜班吸烟"));
    // The anonymous name replaces the reporter's even in his own list.
    QCOMPARE(created.reporterName, QString("匿名"));
    QCOMPARE(created.status, QString("pending"));

    // The dispatcher claims it (and becomes its follower), writes a line and closes it.
    QVERIFY(!env.signIn("dispatcher").isEmpty());
    QVERIFY(!testsupport::outcomeOf(service.updateStatus(created.id, QStringLiteral("processing"))).error);
    QVERIFY(!testsupport::outcomeOf(service.addProgress(created.id, QStringLiteral("已通知班长"))).error);
    QVERIFY(!testsupport::outcomeOf(service.updateStatus(created.id, QStringLiteral("done"))).error);
    const auto detail = demoRead(service.getDetail(created.id), &error);
    QVERIFY2(detail, qPrintable(error));
    QCOMPARE(detail->status, QString("done"));
    // No assign call was made: moving the matter to processing is what put the dispatcher's name
    // here.
    QCOMPARE(detail->assigneeName, std::optional<QString>("演示调度员"));
    QCOMPARE(detail->progress.size(), 1);
    QCOMPARE(detail->progress[0].name, QString("演示调度员"));
    // Asks the backend's own store, so the closing is confirmed apart from what the client read.
    QCOMPARE(env.backend->feature<DemoDispatch>().matterStatus(created.id), QString("done"));
    // Four pushes in all: the report, the claim, the progress line and the closing. They reach the
    // channel opened for the driver although the dispatcher made the last three.
    QVERIFY(env.server.waitFor([&] { return env.pushes == 4; }));
}

void DispatchDemoTest::writesRefuseOtherRoles()
{
    DispatchDemoEnv env(QDateTime(QDate(2027, 3, 2), QTime(9, 15)));
    DispatchService service(env.http());
    const DemoDispatch& dispatch = env.backend->feature<DemoDispatch>();
    // Zero means none was found. The search wants a matter in processing that is not the driver's,
    // so the refusals below come from who he is and not from the matter's status.
    qint64 othersMatter = 0;
    for (qint64 id : dispatch.matterIds())
        if (dispatch.matterStatus(id) == u"processing" && dispatch.matterAssignee(id) != env.backend->account("driver")->userId)
            othersMatter = id;
    QVERIFY(othersMatter);
    QVERIFY(!env.signIn("driver").isEmpty());
    QCOMPARE(errorText(testsupport::outcomeOf(service.updateStatus(othersMatter, QStringLiteral("done"))).error), QString("无权操作此事项"));
    QCOMPARE(errorText(testsupport::outcomeOf(service.assign(othersMatter, 3)).error), QString("无权指派"));
    QCOMPARE(errorText(testsupport::outcomeOf(service.addProgress(othersMatter, QStringLiteral("x"))).error), QString("无权操作此事项"));
    // Only the listed people can be chosen.
    QVERIFY(!env.signIn("admin").isEmpty());
    // The admin gets past the permission check that stopped the driver, so this refusal is about
    // person 1 not being a valid choice.
    QCOMPARE(errorText(testsupport::outcomeOf(service.assign(othersMatter, 1)).error), QString("请选择有效的调度员"));
    // None of the refused writes may have moved the matter.
    QCOMPARE(dispatch.matterStatus(othersMatter), QString("processing"));
}

VARDELO_TEST_MAIN(DispatchDemoTest)
#include "dispatch_demo_test.moc"

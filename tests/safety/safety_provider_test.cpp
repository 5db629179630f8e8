/*
 * Runs the notice and hazard actions against a fake server and checks what each one returns, what
 * its shared state shows meanwhile, and which queries it reloads. A test builds a SafetyWorld,
 * tracks queries in a FetchLog, and calls ready() so that the first loads are finished and dropped
 * from the log. It then starts an action, waits for its outcome, and waits for the log to settle
 * before comparing the names in the order their fetches began. The later tests cover overlapping
 * calls, an unreachable server, signing out and the home page's refresh.
 */
#include "support/test_main.h"

#include "pages/home/home_dashboard.h"
#include "providers/auth_provider.h"
#include "safety/safety_helpers.h"
#include "services/offline_queue.h"

#include <nlohmann/json.hpp>

using namespace safetytest;

namespace {

// Every notice query, and two notices of the detail family.
void trackNoticeQueries(FetchLog& log)
{
    // The names given here are the strings the data rows expect, so renaming one means changing
    // the expected lists too.
    log.track(allUsersProvider, "users");
    log.track(assessmentListProvider, "list");
    log.track(myAssessmentsProvider, "my");
    log.track(myIssuedAssessmentsProvider, "issued");
    log.track(approvedAssessmentsProvider, "approved");
    log.track(pendingAssessmentsProvider, "pending");
    log.track(assessmentDetailProvider(31), "detail 31");
    // The actions work on notice 31, so 30 is the bystander: it would show up in the log if an
    // action reloaded the whole family instead of one member.
    log.track(assessmentDetailProvider(30), "detail 30");
}

// Every hazard query: the lists of none and "verified" (the family, noted once: its members
// reload in no fixed order), two hazards, the user's and the alerts.
void trackHazardQueries(FetchLog& log)
{
    log.track(hazardListProvider(std::nullopt), "lists");
    // FetchLog notes a name once however many queries share it, so the two list members leave a
    // single "lists" whichever reloads first.
    log.track(hazardListProvider(QString("verified")), "lists");
    log.track(myHazardsProvider, "mine");
    log.track(hazardAlertsProvider, "alerts");
    log.track(hazardDetailProvider(48), "hazard 48");
    log.track(hazardDetailProvider(47), "hazard 47");
}

// Hands back the notifier's own task without awaiting it, which lets the caller look at the
// loading state before the answer arrives. An action name that matches none of the tests above the
// last line runs the rejection.
QCoro::Task<SafetyActionsState> runNoticeAction(SafetyActionsNotifier& actions, const QString& action)
{
    if (action == u"issue")
        return actions.issueAssessment("未系安全带", "巡查发现", "通报", {}, 1, "20250301");
    if (action == u"resubmit")
        return actions.resubmitAssessment(31, "补充", "内容", "通报", {}, 1, QString());
    if (action == u"approve")
        return actions.approveAssessment(31, true, QString(), "iVBORw0KGgo=");
    // A rejection is the approval call with false, a reason and no signature, which is why both
    // rows expect the same path.
    return actions.approveAssessment(31, false, "证据不足", QString());
}

// As with the notices, the task is returned unawaited and the last action is the fallback. The
// outcome wraps the state together with a queued flag, which the notice actions do not have.
QCoro::Task<HazardActionOutcome> runHazardAction(HazardActionsNotifier& actions, const QString& action)
{
    if (action == u"report")
        return actions.reportHazard("破碎站", "护栏松动", "高", std::nullopt, QString(), {});
    if (action == u"assign")
        return actions.assignHazard(48, 21, "2025-03-05");
    if (action == u"rectify")
        return actions.rectifyHazard(48, {"/uploads/after.jpg"}, "已加固");
    if (action == u"verify")
        return actions.verifyHazard(48);
    return actions.rejectRectify(48, "仍晃动");
}

// The states a watcher of the actions object heard, loading flag and texts in one line.
template<class State>
QString stateLine(const State& s)
{
    // A missing text becomes "-", so a refusal reads "idle|无权操作|-" and a success "idle|-|已指派". One
    // comparison therefore also proves that the other text is absent.
    return QStringLiteral("%1|%2|%3").arg(s.loading ? "loading" : "idle", s.error.value_or("-"), s.successMsg.value_or("-"));
}

} // namespace

class SafetyProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noticeActions_data();
    void noticeActions();
    void hazardActions_data();
    void hazardActions();
    void clearMessagesKeepsLoading();
    void overlappingActionsEachReturnTheirOwnOutcome();
    void unreachableReportIsQueuedAndSaysSo();
    void signInAndOutResetEveryQuery();
    void homeRefreshReloadsTheSafetyLists();
};

// The refreshed column is compared in order and in full. For "approve" it is pending, list,
// approved, issued, detail 31, so a reload of "users", "my" or "detail 30" would fail the row just
// as a missing one would.
void SafetyProviderTest::noticeActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("outcome");    // the state line it ends in
    QTest::addColumn<QStringList>("refreshed"); // in this order
    const QStringList lists{"list", "approved", "issued"};
    QTest::newRow("issue") << "issue" << "/api/safety/assessment" << true << "idle|-|已提交，待处室领导审批" << lists;
    // Resubmitting changes a notice that already exists, so its detail follows the lists; issuing
    // has no earlier detail to reload.
    QTest::newRow("resubmit") << "resubmit" << "/api/safety/assessment/31" << true << "idle|-|已重新提交，待处室领导审批"
                              << (lists + QStringList{"detail 31"});
    QTest::newRow("approve") << "approve" << "/api/safety/assessment/31/approve" << true << "idle|-|已通过，通知已下发"
                             << (QStringList{"pending"} + lists + QStringList{"detail 31"});
    QTest::newRow("reject") << "reject" << "/api/safety/assessment/31/approve" << true << "idle|-|已驳回"
                            << (QStringList{"pending"} + lists + QStringList{"detail 31"});
    // The refusals carry their code in the JSON body and expect an empty list: a refused action
    // must leave every tracked query alone.
    QTest::newRow("issue refused") << "issue" << "/api/safety/assessment" << false << "idle|无权操作|-" << QStringList();
    QTest::newRow("resubmit refused") << "resubmit" << "/api/safety/assessment/31" << false << "idle|无权操作|-"
                                      << QStringList();
    QTest::newRow("approve refused") << "approve" << "/api/safety/assessment/31/approve" << false << "idle|无权操作|-"
                                     << QStringList();
}

void SafetyProviderTest::noticeActions()
{
    QFETCH(QString, action);
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    QFETCH(QString, outcome);
    QFETCH(QStringList, refreshed);
    SafetyWorld w;
    const QByteArray method = action == u"resubmit" ? "PUT" : "POST";
    w.server.on(method, path,
                FakeResponse::json(accepted ? R"({"code":200,"msg":"ok","data":{"id":40}})"
                                            : R"({"code":403,"msg":"无权操作"})"));
    FetchLog log(w);
    trackNoticeQueries(log);
    // Must come before the action: the first loads would otherwise be logged as reloads.
    QVERIFY(log.ready());

    SafetyActionsNotifier& actions = w.store->read(safetyActionsProvider);
    QStringList heard;
    // Subscribed before the action starts, so that the change to loading is heard as well.
    w.store->watch(safetyActionsProvider, &w.watcher, [&] { heard << stateLine(actions.state()); });
    auto task = runNoticeAction(actions, action);
    // A QCoro task runs at once up to its first suspension, so loading is already set here, before
    // the event loop has turned.
    QCOMPARE(stateLine(actions.state()), QString("loading|-|-"));
    const auto out = testsupport::outcomeOf(std::move(task));
    QVERIFY(!out.error); // never passed on
    QCOMPARE(stateLine(*out.value), outcome);
    QCOMPARE(stateLine(actions.state()), outcome);
    // Waits until no tracked query is fetching, so reloads still running when the action returned
    // are in the log before it is compared.
    QVERIFY(log.settled());
    QCOMPARE(log.started, refreshed);
    // Exactly two notifications: a state published in between, or the same outcome published
    // twice, would fail here.
    QCOMPARE(heard, (QStringList{"loading|-|-", outcome}));
    QCOMPARE(w.server.count(method, path), 1);
}

// Every hazard action is a POST, so the rows carry the whole answer instead of an accepted flag.
// This allows refusals both with and without a message.
void SafetyProviderTest::hazardActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("refreshed"); // in this order
    const QByteArray ok = R"({"code":200,"msg":"ok"})";
    const QStringList lists{"lists"};
    const QStringList listsAndHazard{"lists", "hazard 48"};
    // The report's arguments name no existing hazard, so there is no detail to reload; the other
    // actions work on 48 and reload it after the lists.
    QTest::newRow("report: the lists, no detail") << "report" << "/api/hazards/report" << ok << "idle|-|上报成功" << lists;
    QTest::newRow("assign") << "assign" << "/api/hazards/assign/48" << ok << "idle|-|已指派" << listsAndHazard;
    QTest::newRow("rectify") << "rectify" << "/api/hazards/rectify/48" << ok << "idle|-|整改已提交" << listsAndHazard;
    QTest::newRow("verify") << "verify" << "/api/hazards/verify/48" << ok << "idle|-|已验收通过" << listsAndHazard;
    QTest::newRow("reject") << "reject" << "/api/hazards/reject-rectify/48" << ok << "idle|-|已驳回" << listsAndHazard;
    QTest::newRow("assign refused with msg") << "assign" << "/api/hazards/assign/48"
                                             << QByteArray(R"({"code":400,"msg":"请选择整改人"})") << "idle|请选择整改人|-"
                                             << QStringList();
    // With no msg in the answer the error is a text of the action's own: 指派失败 for assigning, 上报失败
    // for reporting.
    QTest::newRow("assign refused without msg") << "assign" << "/api/hazards/assign/48"
                                                << QByteArray(R"({"code":500})") << "idle|指派失败|-" << QStringList();
    QTest::newRow("report refused") << "report" << "/api/hazards/report" << QByteArray(R"({"code":403})")
                                    << "idle|上报失败|-" << QStringList();
}

void SafetyProviderTest::hazardActions()
{
    QFETCH(QString, action);
    QFETCH(QString, path);
    QFETCH(QByteArray, answer);
    QFETCH(QString, outcome);
    QFETCH(QStringList, refreshed);
    SafetyWorld w;
    w.server.on("POST", path, FakeResponse::json(answer));
    FetchLog log(w);
    trackHazardQueries(log);
    QVERIFY(log.ready());

    // The log cannot tell the two list members apart, as they share a name. Counting requests from
    // this baseline shows that an accepted action reads the list twice, once for each member, and
    // a refused one not at all.
    const int listReads = w.count("GET", "/hazards/list");
    HazardActionsNotifier& actions = w.store->read(hazardActionsProvider);
    QStringList heard;
    w.store->watch(hazardActionsProvider, &w.watcher, [&] { heard << stateLine(actions.state()); });
    auto task = runHazardAction(actions, action);
    QCOMPARE(stateLine(actions.state()), QString("loading|-|-"));
    const auto out = testsupport::outcomeOf(std::move(task));
    QVERIFY(!out.error); // never passed on
    QCOMPARE(stateLine(out.value->state), outcome);
    // The server answered, even if with a refusal, so nothing may be marked as queued.
    QVERIFY(!out.value->queued);
    QCOMPARE(stateLine(actions.state()), outcome);
    QVERIFY(log.settled());
    QCOMPARE(log.started, refreshed);
    QCOMPARE(w.count("GET", "/hazards/list") - listReads, refreshed.isEmpty() ? 0 : 2); // both members
    QCOMPARE(heard, (QStringList{"loading|-|-", outcome}));
}

// Clearing is tried in three situations: after a refusal, during a call and after a success. In
// each the texts go while the loading flag stays as it was.
void SafetyProviderTest::clearMessagesKeepsLoading()
{
    SafetyWorld w;
    w.server.on("POST", "/api/hazards/verify/48", FakeResponse::json(R"({"code":400,"msg":"尚未整改"})"));
    // The gate holds back the answer to the assignment, which keeps that call loading for as long
    // as the test needs.
    auto gate = FakeGate::create();
    w.server.on("POST", "/api/hazards/assign/48", FakeResponse::json(R"({"code":200})").heldBy(gate));
    HazardActionsNotifier& actions = w.store->read(hazardActionsProvider);

    QCOMPARE(stateLine(testsupport::outcomeOf(actions.verifyHazard(48)).value->state), QString("idle|尚未整改|-"));
    actions.clearMessages();
    QCOMPARE(stateLine(actions.state()), QString("idle|-|-"));

    // While a call runs, clearing keeps it loading.
    auto running = actions.assignHazard(48, 21, QString());
    actions.clearMessages();
    QCOMPARE(stateLine(actions.state()), QString("loading|-|-"));
    // The outcome that follows shows that clearing during the call did not cost it its success
    // text.
    gate->open();
    QCOMPARE(stateLine(testsupport::outcomeOf(std::move(running)).value->state), QString("idle|-|已指派"));
    // The text stays until cleared.
    QCOMPARE(stateLine(actions.state()), QString("idle|-|已指派"));
    actions.clearMessages();
    QCOMPARE(stateLine(actions.state()), QString("idle|-|-"));
}

// Each notifier has one shared state, yet two calls on it can overlap. What a caller gets back
// must be the result of its own call, not whatever the shared state holds at that moment.
void SafetyProviderTest::overlappingActionsEachReturnTheirOwnOutcome()
{
    SafetyWorld w;
    auto gate = FakeGate::create();
    // One gate holds both slow calls, the approval of 31 and the assignment of 48, while the
    // refusals for 30 and 47 are answered straight away.
    w.server.on("POST", "/api/safety/assessment/31/approve", FakeResponse::json(R"({"code":200})").heldBy(gate));
    w.server.on("POST", "/api/safety/assessment/30/approve", FakeResponse::json(R"({"code":409,"msg":"已审批"})"));
    w.server.on("POST", "/api/hazards/assign/48", FakeResponse::json(R"({"code":200})").heldBy(gate));
    w.server.on("POST", "/api/hazards/verify/47", FakeResponse::json(R"({"code":400,"msg":"尚未整改"})"));
    SafetyActionsNotifier& notices = w.store->read(safetyActionsProvider);
    HazardActionsNotifier& hazards = w.store->read(hazardActionsProvider);

    // Two cards decide at once: the held approval finishes after the refused one.
    auto approve = notices.approveAssessment(31, true, QString(), "sig");
    auto assign = hazards.assignHazard(48, 21, QString());
    // Started second but finished first, while the approval of 31 is still held.
    const auto refused = testsupport::outcomeOf(notices.approveAssessment(30, true, QString(), "sig"));
    QCOMPARE(stateLine(*refused.value), QString("idle|已审批|-"));
    const auto notDone = testsupport::outcomeOf(hazards.verifyHazard(47));
    QCOMPARE(stateLine(notDone.value->state), QString("idle|尚未整改|-"));

    // Frees both held calls together. Their outcomes must carry no trace of the refusals that
    // ended in between.
    gate->open();
    const auto approved = testsupport::outcomeOf(std::move(approve));
    QCOMPARE(stateLine(*approved.value), QString("idle|-|已通过，通知已下发"));
    const auto assigned = testsupport::outcomeOf(std::move(assign));
    QCOMPARE(stateLine(assigned.value->state), QString("idle|-|已指派"));
    // The shared state is the last to finish.
    QCOMPARE(stateLine(notices.state()), QString("idle|-|已通过，通知已下发"));
    QCOMPARE(stateLine(hazards.state()), QString("idle|-|已指派"));
}

// Covers both sides of the queued flag: a report that could not reach the server, and one the
// server accepted with a code that might be mistaken for queuing.
void SafetyProviderTest::unreachableReportIsQueuedAndSaysSo()
{
    SafetyWorld w;
    FetchLog log(w);
    log.track(hazardListProvider(std::nullopt), "lists");
    QVERIFY(log.ready());
    w.app->offlineQueue().setCurrentUserId(7);
    HazardActionsNotifier& actions = w.store->read(hazardActionsProvider);

    // Cut off only after ready(), so the list has loaded once and a later fetch counts as a
    // reload.
    w.server.setReachable(false);
    const auto out = testsupport::outcomeOf(
        actions.reportHazard("北采场", "路面塌陷", "紧急", qint64(3), "2025-03-05", {"/uploads/a.jpg"}));
    // A queued report shows the same success text as a delivered one, so the queued flag is what
    // tells a caller the difference.
    QCOMPARE(stateLine(out.value->state), QString("idle|-|上报成功"));
    QVERIFY(out.value->queued);
    QCOMPARE(w.app->offlineQueue().entries().size(), 1);
    // The entry holds the path without the /api prefix that the server's own routes carry.
    QCOMPARE(w.app->offlineQueue().entries().first().path(), QString("/hazards/report"));
    w.server.setReachable(true);
    QVERIFY(log.settled());
    // A fetch is logged when it starts, so the reload counts whether or not it got an answer.
    QCOMPARE(log.started, QStringList{"lists"});

    // A report the server itself answers with 202 was delivered.
    w.server.on("POST", "/api/hazards/report", FakeResponse::json(R"({"code":202,"msg":"已受理"})"));
    const auto delivered = testsupport::outcomeOf(actions.reportHazard(QString(), "描述", "一般", std::nullopt, QString(), {}));
    QCOMPARE(stateLine(delivered.value->state), QString("idle|-|上报成功"));
    // The answer's code 202 alone must not set the flag.
    QVERIFY(!delivered.value->queued);
}

// Checks the registered names first and then the effect: signing out must make every tracked query
// fetch again.
void SafetyProviderTest::signInAndOutResetEveryQuery()
{
    SafetyWorld w;
    // The comparison includes the order, with the notice queries ahead of the hazard ones. A
    // family such as hazardListProvider is registered once, whatever members it has.
    QCOMPARE(w.store->hooks().userScopedNames(),
             (QStringList{"allUsersProvider", "approvedAssessmentsProvider", "assessmentDetailProvider",
                          "assessmentListProvider", "myAssessmentsProvider", "myIssuedAssessmentsProvider",
                          "pendingAssessmentsProvider", "hazardAlertsProvider", "hazardDetailProvider",
                          "hazardListProvider", "myHazardsProvider"}));
    // A hazard's notifications refresh the hazard queries.
    QCOMPARE(w.store->hooks().realtimeEvents(), (QStringList{"new_hazard", "hazard_assigned", "hazard_completed",
                                                             "hazard_rejected", "hazard_verified"}));

    FetchLog log(w);
    trackNoticeQueries(log);
    trackHazardQueries(log);
    QVERIFY(log.ready());
    const int before = w.server.requests().size();
    // The addresses are kept to show after signing out that these are the same objects, so
    // references held to them remain usable.
    const SafetyActionsNotifier* notices = &w.store->read(safetyActionsProvider);
    const HazardActionsNotifier* hazards = &w.store->read(hazardActionsProvider);

    QCoro::waitFor(w.store->read(authProvider).logout());
    QVERIFY(log.settled());
    // Eight notice names and five hazard names make 13. The two list members count as one name but
    // send two requests, hence at least 14 below; the bound is a minimum because signing out may
    // send requests of its own.
    QCOMPARE(log.started.size(), 13);
    QVERIFY(w.server.requests().size() >= before + 14);
    // The actions objects stay.
    QCOMPARE(&w.store->read(safetyActionsProvider), notices);
    QCOMPARE(&w.store->read(hazardActionsProvider), hazards);
}

void SafetyProviderTest::homeRefreshReloadsTheSafetyLists()
{
    SafetyWorld w;
    FetchLog log(w);
    trackNoticeQueries(log);
    trackHazardQueries(log);
    QVERIFY(log.ready());
    QList<HomeRefreshTarget> safety;
    // The first letter is left out of each fragment so that a name matches whether it is written
    // with a capital or not, as in "hazardList" and "myHazards".
    for (const HomeRefreshTarget& t : homeRefreshTargets())
        if (QByteArray(t.name).contains("azard") || QByteArray(t.name).contains("ssessment"))
            safety << t;
    QCOMPARE(safety.size(), 3);
    runRefreshTargets(*w.store, safety);
    QVERIFY(log.settled());
    // The hazard lists start before the notice lists. Everything else that is tracked, such as
    // "my", "pending" and the details, must stay as it is.
    QCOMPARE(log.started, (QStringList{"lists", "list", "approved"}));
}

VARDELO_TEST_MAIN(SafetyProviderTest)
#include "safety_provider_test.moc"

// The applicant's dashboard against the fake server: the month's figures and the cost card
// (a failed read shows "—", not 0), the running applications' cards, every tap's route, the
// early end (asked first; told only while the dashboard is shown; both queries reloaded) and
// the dashboard's own refresh.
#include "core/clock.h"
#include "home/management_helpers.h"
#include "pages/home/applicant_dashboard.h"
#include "support/snacks.h"
#include "support/test_main.h"
#include "widgets/machinery_early_end_confirm.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/dashboard/dash_block.h"
#include "widgets/dashboard/stat_strip.h"

#include <QPointer>
#include <functional>

using namespace hometest;

namespace {

// The same path strings script the fake server and count its requests, so a count compares exactly
// the endpoint that was answered.
const QString kCostStatsPath = QStringLiteral("/api/machinery/my-cost-stats");
const QString kActivePath = QStringLiteral("/api/machinery/active");
// The refusal is the code inside the body: it goes out through the same FakeResponse::json as a
// good answer, and the msg is what a reader of the envelope could show.
const QByteArray kApplicantRefused = R"({"code":500,"msg":"服务繁忙"})";

// Every good read in these tests is wrapped this way: code 200 beside the payload under data.
QByteArray applicantEnvelope(const Json& data)
{
    return QByteArray::fromStdString(Json{{"code", 200}, {"data", data}}.dump());
}

// The all-time count is set three above the month's, so a dashboard that took the wrong block
// would show 7 where the test expects 4. The two costs are separate arguments for the same reason.
QByteArray costAnswer(qint64 monthCount, double monthCost, double allTimeCost)
{
    return applicantEnvelope({{"thisMonth", {{"totalCount", monthCount}, {"totalCost", monthCost}}},
                              {"allTime", {{"totalCost", allTimeCost}, {"totalCount", monthCount + 3}}},
                              {"recentItems", Json::array()}});
}

// "Now" is 2025-03-01 10:00 in these tests.
Json waitingApplication()
{
    // Driver and rate are the server's leftovers: without a plate they are not shown.
    return {{"id", 31},          {"application_no", "JX31"},        {"status", "pending"},
            {"is_hazardous", 1}, {"vehicle_type", "随车吊"},         {"application_type", "short_term"},
            {"driver_name", "李四"}, {"hourly_rate", 260.0},         {"scheduled_start", "2025-03-02 09:00"},
            {"scheduled_end", "2025-03-02 12:00"}, {"work_location", "机修车间"}, {"work_purpose", "吊装配件"}};
}

// The fully filled case. Its start, 10:30, lies 30 minutes after the fixed "now", which is what
// the early-end dialog's not-yet-started box is checked against. The rate is a JSON integer here
// and a fraction in the running application, so both number kinds get read.
Json assignedApplication()
{
    return {{"id", 32},
            {"application_no", "JX32"},
            {"status", "assigned"},
            {"vehicle_type", "挖掘机"},
            {"application_type", "long_term"},
            {"assigned_plate", "矿A-003"},
            {"assigned_vehicle_type", "挖掘机"},
            {"assigned_vehicle_model", "PC200"},
            {"driver_name", "王五"},
            {"hourly_rate", 350},
            {"scheduled_start", "2025-03-01 10:30"},
            {"scheduled_end", "2025-03-05 18:00"},
            {"work_location", "三号采场"},
            {"work_altitude", "3580m"},
            {"work_purpose", "剥离表土"}};
}

// The sparse case: a plate with no vehicle type, model or driver, an altitude of blanks only, and
// an application type that the card shows untranslated.
Json runningApplication()
{
    return {{"id", 33},
            {"application_no", "JX33"},
            {"status", "in_progress"},
            {"vehicle_type", "装载机"},
            {"application_type", "hourly"},
            {"assigned_plate", "矿A-009"},
            {"hourly_rate", 12.5},
            {"scheduled_start", "2025-03-01 08:00"},
            {"scheduled_end", "2025-03-01 18:00"},
            {"work_location", "一号采场"},
            {"work_altitude", "  "},
            {"work_purpose", "装车"}};
}

// Starting from Json::array() matters for the empty list: a default Json would serialise as null,
// not as an empty array.
QByteArray activeAnswer(const QList<Json>& applications)
{
    Json list = Json::array();
    for (const Json& a : applications)
        list.push_back(a);
    return applicantEnvelope(list);
}

// The applicant signed in, the two reads scripted, the snack bars recorded.
struct ApplicantWorld : ManagementWorld {
    // Texts in the order shown; snackOptions holds the options of the same bar at the same index.
    QStringList snacks;
    QList<SnackBarOptions> snackOptions;

    // Sets the clock and scripts both reads before any test signs in, so the dashboard's first
    // requests already meet their answers. It does not sign in itself: a test calls
    // startApplicant(), or takes the steps by hand when an answer hangs.
    ApplicantWorld(const FakeResponse& cost, const FakeResponse& active)
    {
        Clock::setNow(QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
        server.on("GET", kCostStatsPath, cost);
        server.on("GET", kActivePath, active);
        SnackBarQueue* queue = OverlayHost::of(root.get())->snackBars();
        // The signal carries only the text, so the options are taken from the queue's current bar.
        // With no current bar a default entry is stored, which keeps the two lists equally long.
        QObject::connect(queue, &SnackBarQueue::shown, queue, [this, queue](const QString& text) {
            snacks << text;
            snackOptions << (queue->current() ? queue->current()->options() : SnackBarOptions());
        });
    }
    // This body runs before the members here and in the base are destroyed, so a snack bar shown
    // while requests finish still finds live lists to be recorded in.
    ~ApplicantWorld() { testsupport::finishRequests(*app); }

    // Gives the root its size, signs in, then waits for both reads. It cannot succeed with a
    // hanging answer, because ready() waits for the end of loading.
    bool startApplicant()
    {
        root->resize(900, 1400);
        return signInAs(QStringLiteral("applicant")) && ready();
    }
    // Null until the home page holds an applicant dashboard. Look it up again after a refresh or a
    // route change instead of keeping the pointer, since the widget may have been replaced.
    ApplicantDashboard* applicant() const
    {
        return home() ? qobject_cast<ApplicantDashboard*>(home()->dashboard()) : nullptr;
    }
    // True once the dashboard exists and neither query is loading or refetching. A refused read
    // counts as done too, which lets the failure rows use it. The dashboard is tested first, so
    // the store is not read before there is one.
    bool ready()
    {
        const bool ok = waitUntil([&] {
            auto done = [](const auto& q) { return !q.isLoading() && !q.isFetching(); };
            return applicant() && done(store->read(machineryCostStatsProvider))
                && done(store->read(activeMachineryApplicationsProvider));
        });
        // Lets widget updates still queued from the last answer run before a test looks at the
        // cards.
        QCoreApplication::processEvents();
        return ok;
    }
    // The figures by position, to be compared with the labels in the same order; an item without a
    // figure gives an empty string.
    QStringList values() const
    {
        QStringList out;
        for (StatValueItem* s : shown<StatValueItem>())
            out << s->value();
        return out;
    }
    // The navigation cards share one object name, so the title is matched against the accessible
    // name. Null when no shown card has it.
    QAbstractButton* navCard(const QString& title) const
    {
        for (DashCardButton* c : shown<DashCardButton>(QStringLiteral("applicantNavCard")))
            if (c->accessibleName() == title)
                return c;
        return nullptr;
    }
    // Each card's accessible name is its application number, so this list checks both which cards
    // are shown and their order.
    QStringList cards() const
    {
        QStringList out;
        for (Card* c : shown<Card>(QStringLiteral("applicantActiveCard")))
            out << c->accessibleName();
        return out;
    }
    Card* card(const QString& no) const
    {
        for (Card* c : shown<Card>(QStringLiteral("applicantActiveCard")))
            if (c->accessibleName() == no)
                return c;
        return nullptr;
    }
    // Visibility is asked relative to the card, so pieces hidden inside it are left out whatever
    // the state of the widgets around it. Labels give their text, other widgets their accessible
    // name.
    static QStringList texts(QWidget* card, const char* name)
    {
        QStringList out;
        for (QWidget* w : card->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(card))
                out << (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : w->accessibleName());
        return out;
    }
    // Every card has buttons with the same labels, so the button must also name its application in
    // the accessible description. Null when the card or the button is missing.
    QAbstractButton* cardButton(const QString& no, const QString& label) const
    {
        Card* c = card(no);
        if (!c)
            return nullptr;
        for (auto* b : c->findChildren<QAbstractButton*>(QStringLiteral("applicantCardButton")))
            if (b->accessibleName() == label && b->accessibleDescription() == no)
                return b;
        return nullptr;
    }
    // Only a visible dialog counts: one that is hidden but still a child of the root is taken as
    // closed, which is how the dismissal is awaited.
    EarlyEndConfirmDialog* dialog() const
    {
        for (auto* d : root->findChildren<EarlyEndConfirmDialog*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
};

} // namespace

// Tests that need the server build their own ApplicantWorld, for each data row anew, so requests
// and snack bars do not carry over. The clock is the exception and is reset separately.
class ApplicantDashboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after every test function and data row, also after a failed check has
    // returned early, so the fixed time cannot leak into the next one.
    void cleanup() { Clock::reset(); }
    void rateText_data();
    void rateText();
    void figuresAndCostCard_data();
    void figuresAndCostCard();
    void runningApplicationCards();
    void everyTapPushesItsRoute();
    void earlyEnd_data();
    void earlyEnd();
    void earlyEndAfterARefreshReplacedTheDashboard();
    void refreshReloadsBothQueries();
};

void ApplicantDashboardTest::rateText_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("text");
    // A whole number keeps one decimal, while the later rows show that existing decimals are
    // neither padded nor cut: 12.5 stays 12.5 and 99.99 stays 99.99.
    QTest::newRow("whole") << 350.0 << "350.0";
    QTest::newRow("one decimal") << 12.5 << "12.5";
    QTest::newRow("two decimals") << 99.99 << "99.99";
    QTest::newRow("zero") << 0.0 << "0.0";
    // QString::number with its default format would give 1e+06 here, so this row catches a change
    // to it.
    QTest::newRow("a million, no exponent") << 1e6 << "1000000.0";
}

void ApplicantDashboardTest::rateText()
{
    QFETCH(double, rate);
    QFETCH(QString, text);
    QCOMPARE(ApplicantDashboard::rateText(rate), text);
}

void ApplicantDashboardTest::figuresAndCostCard_data()
{
    QTest::addColumn<QByteArray>("cost");      // empty: never answers
    QTest::addColumn<QByteArray>("active");    // empty: never answers
    QTest::addColumn<QStringList>("values");   // 申请用车, 进行中, 本月申请, 本月费用
    QTest::addColumn<int>("runningColor");
    QTest::addColumn<QString>("costSubtitle");
    QTest::addColumn<QStringList>("cards");

    // The two costs are formatted differently: 12345.6 becomes the rounded figure ¥12,346, while
    // 23456.5 becomes ¥23,456.50 with two decimals in the subtitle.
    const QByteArray cost = costAnswer(4, 12345.6, 23456.5);
    const QByteArray two = activeAnswer({waitingApplication(), assignedApplication()});
    QTest::newRow("figures") << cost << two << QStringList{"", "2", "4", "¥12,346"} << int(ColorRole::Success)
                             << "累计 ¥23,456.50" << QStringList{"JX31", "JX32"};
    // An empty answer is a real zero: the figure reads 0 in the muted colour, unlike the dash of a
    // failed read.
    QTest::newRow("nothing running") << cost << activeAnswer({}) << QStringList{"", "0", "4", "¥12,346"}
                                     << int(ColorRole::Text2) << "累计 ¥23,456.50" << QStringList{};
    // Failed reads are not zeros.
    QTest::newRow("cost refused") << kApplicantRefused << two << QStringList{"", "2", "—", "—"} << int(ColorRole::Success)
                                  << "—" << QStringList{"JX31", "JX32"};
    // Each read fails on its own: the running figure turns into a dash and the cards go, while the
    // cost figures stay.
    QTest::newRow("active refused") << cost << kApplicantRefused << QStringList{"", "—", "4", "¥12,346"}
                                    << int(ColorRole::Text2) << "累计 ¥23,456.50" << QStringList{};
    // While loading, the figures are zeros and only the subtitle tells of the wait; the dash is
    // kept for failures.
    QTest::newRow("both loading") << QByteArray() << QByteArray() << QStringList{"", "0", "0", "¥0"}
                                  << int(ColorRole::Text2) << "加载中..." << QStringList{};
}

void ApplicantDashboardTest::figuresAndCostCard()
{
    QFETCH(QByteArray, cost);
    QFETCH(QByteArray, active);
    QFETCH(QStringList, values);
    QFETCH(int, runningColor);
    QFETCH(QString, costSubtitle);
    QFETCH(QStringList, cards);
    auto answer = [](const QByteArray& body) { return body.isEmpty() ? FakeResponse::hang() : FakeResponse::json(body); };
    ApplicantWorld w(answer(cost), answer(active));
    // The row with no cost answer has no active answer either, so startApplicant() would wait in
    // vain. Waiting until the active read has reached the server makes sure the page is seen
    // loading, not before it asked.
    if (cost.isEmpty()) {
        w.root->resize(900, 1400);
        QVERIFY(w.signInAs(QStringLiteral("applicant")));
        QVERIFY(w.waitUntil([&] { return w.applicant() && w.server.count("GET", kActivePath) > 0; }));
        QCoreApplication::processEvents();
    } else {
        QVERIFY(w.startApplicant());
    }
    QCOMPARE(w.statLabels(), (QStringList{"申请用车", "进行中", "本月申请", "本月费用"}));
    QCOMPARE(w.values(), values);
    QVERIFY(w.stat("申请用车")->color().isRole(ColorRole::Gold));
    QVERIFY(w.stat("进行中")->color().isRole(ColorRole(runningColor)));
    QVERIFY(w.stat("本月申请")->color().isRole(ColorRole::Text));
    QVERIFY(w.stat("本月费用")->color().isRole(ColorRole::Danger));
    QCOMPARE(w.navCard("费用统计")->accessibleDescription(), costSubtitle);
    QCOMPARE(w.navCard("申请记录")->accessibleDescription(), QStringLiteral("查看·提前结束"));
    QCOMPARE(w.cards(), cards);
    // The heading only over cards.
    QCOMPARE(!w.shown<QLabel>(QStringLiteral("applicantActiveHeading")).isEmpty(), !cards.isEmpty());
}

void ApplicantDashboardTest::runningApplicationCards()
{
    ApplicantWorld w(FakeResponse::json(costAnswer(1, 0, 0)),
                     FakeResponse::json(activeAnswer({waitingApplication(), assignedApplication(), runningApplication()})));
    QVERIFY(w.startApplicant());
    QCOMPARE(w.cards(), (QStringList{"JX31", "JX32", "JX33"}));

    struct Expected {
        QString no;
        QStringList tags;
        QStringList lines;
    };
    // Tags and lines are compared as whole lists, so a line too many fails as well as a missing
    // one. The plate line joins plate, type and model, and the altitude follows the place in
    // brackets; without a plate, the waiting text stands in for plate, driver and rate.
    const QList<Expected> expected{
        {"JX31",
         {"待指派", "危险"},
         {"随车吊 · 短期用车", "等待调度员分派车辆", "2025-03-02 09:00 — 2025-03-02 12:00", "机修车间", "吊装配件"}},
        {"JX32",
         {"已指派"},
         {"挖掘机 · 长期用车", "矿A-003（挖掘机 PC200）", "王五", "¥350.0/h", "2025-03-01 10:30 — 2025-03-05 18:00",
          "三号采场 (3580m)", "剥离表土"}},
        // No type or model beside the plate, no driver; a blank altitude is none.
        {"JX33",
         {"用车中"},
         {"装载机 · hourly用车", "矿A-009", "¥12.5/h", "2025-03-01 08:00 — 2025-03-01 18:00", "一号采场", "装车"}},
    };
    for (const Expected& e : expected) {
        Card* card = w.card(e.no);
        // Stops here with the number in the message, as the checks below dereference the card.
        QVERIFY2(card, qPrintable(e.no));
        QCOMPARE(ApplicantWorld::texts(card, "applicantApplicationNo"), QStringList{e.no});
        QCOMPARE(ApplicantWorld::texts(card, "applicantTag"), e.tags);
        QCOMPARE(ApplicantWorld::texts(card, "applicantInfoText"), e.lines);
        QCOMPARE(ApplicantWorld::texts(card, "applicantCardButton"), (QStringList{"提前结束", "详情"}));
        // Both sides are true for cards without a waiting box: JX31, which has no plate, must have
        // one and the others must not.
        QCOMPARE(!card->findChild<QWidget*>(QStringLiteral("applicantWaitingBox")), e.no != u"JX31");
    }
    // TabFocus is one bit of the policy, so any policy that includes it passes, StrongFocus among
    // them.
    QVERIFY(w.cardButton("JX32", "提前结束")->focusPolicy() & Qt::TabFocus);
}

void ApplicantDashboardTest::everyTapPushesItsRoute()
{
    ApplicantWorld w(FakeResponse::json(costAnswer(1, 10, 10)), FakeResponse::json(activeAnswer({assignedApplication()})));
    QVERIFY(w.startApplicant());
    // Each target is looked up anew: a reload may have rebuilt the dashboard since.
    const QList<std::function<QAbstractButton*()>> targets{
        [&] { return w.stat("申请用车"); },
        [&] { return w.stat("本月申请"); },
        [&] { return w.navCard("申请记录"); },
        [&] { return w.navCard("费用统计"); },
        [&] { return w.cardButton("JX32", "详情"); },
    };
    const QStringList routes{"/machinery/apply", "/machinery/my-applications", "/machinery/my-applications",
                             "/machinery/cost-stats", "/machinery/detail/32"};
    // Targets and routes pair up by index, so an entry added to one list needs its counterpart at
    // the same place in the other.
    for (int i = 0; i < targets.size(); ++i) {
        QVERIFY2(w.tapPushes(targets[i](), routes[i]), qPrintable(routes[i]));
        // Waits for any reload to settle before the next target is looked up, or the tap could
        // land on a widget about to be replaced.
        QVERIFY(w.ready());
    }
    // The other two figures are no tap targets.
    for (const char* label : {"进行中", "本月费用"})
        QVERIFY(w.stat(label)->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void ApplicantDashboardTest::earlyEnd_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("snack"); // empty: none
    QTest::addColumn<bool>("success");
    QTest::newRow("ended") << true
                           << QByteArray(R"({"code":200,"msg":"用车已结束","data":{"working_hours":0,"total_cost":0}})")
                           << "用车已结束" << true;
    // The refusal's message alone.
    QTest::newRow("refused") << true << QByteArray(R"({"code":400,"msg":"该申请当前不在用车中"})") << "该申请当前不在用车中"
                             << false;
    // With no msg to show, the text falls back to a fixed one instead of an empty bar.
    QTest::newRow("refused without msg") << true << QByteArray(R"({"code":400})") << "操作失败" << false;
    // The scripted answer would succeed, so the missing request and snack bar come from the
    // dismissal alone.
    QTest::newRow("dismissed") << false << QByteArray(R"({"code":200})") << "" << false;
}

void ApplicantDashboardTest::earlyEnd()
{
    QFETCH(bool, confirm);
    QFETCH(QByteArray, answer);
    QFETCH(QString, snack);
    QFETCH(bool, success);
    ApplicantWorld w(FakeResponse::json(costAnswer(2, 100, 900)),
                     FakeResponse::json(activeAnswer({waitingApplication(), assignedApplication()})));
    const QString endPath = QStringLiteral("/api/machinery/early-end/32");
    w.server.on("POST", endPath, FakeResponse::json(answer));
    QVERIFY(w.startApplicant());
    // Counted after the first load has settled, so any later increase is due to the early end.
    const int costReads = w.server.count("GET", kCostStatsPath);
    const int activeReads = w.server.count("GET", kActivePath);

    QTest::mouseClick(w.cardButton("JX32", "提前结束"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    EarlyEndConfirmDialog* dialog = w.dialog();
    QStringList texts;
    for (QLabel* l : dialog->panel()->findChildren<QLabel*>())
        texts << l->text();
    QVERIFY(texts.contains("单号：JX32"));
    QVERIFY(texts.contains("车辆：矿A-003 挖掘机 PC200"));
    QVERIFY(texts.contains("计划：2025-03-01 10:30 开始"));
    // Half an hour before the planned start.
    QVERIFY(dialog->notStartedBox());
    // The planned 10:30 minus the fixed 10:00 gives the 30 minutes.
    QVERIFY(dialog->notStartedBox()->text().contains("还差约 30 分钟"));
    QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
    if (!confirm) {
        QVERIFY(w.waitUntil([&] { return w.dialog() == nullptr; }));
        // Outstanding requests are finished before counting, so the zero below is not just a look
        // taken too early.
        testsupport::finishRequests(*w.app);
        QCOMPARE(w.server.count("POST", endPath), 0);
        QVERIFY(w.snacks.isEmpty());
        QCOMPARE(w.server.count("GET", kCostStatsPath), costReads);
        return;
    }
    QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    QCOMPARE(w.snacks, QStringList{snack});
    QVERIFY(w.snackOptions.first().background->isRole(success ? ColorRole::Success : ColorRole::Danger));
    QCOMPARE(w.snackOptions.first().durationMs, 4000);
    const QList<FakeRequest> posts = w.server.requests("POST", endPath);
    QCOMPARE(posts.size(), 1);
    // The application is named by the path, so the body carries nothing; the three spellings of an
    // empty body are all accepted.
    QVERIFY(posts.first().body.isEmpty() || posts.first().body == "{}" || posts.first().body == "null");
    if (success) {
        // The cost statistics too, which the early end itself leaves alone.
        QVERIFY(w.waitUntil([&] {
            // Only an increase is asked for, not an exact number of reads, so an extra reload does
            // not fail the test.
            return w.server.count("GET", kCostStatsPath) > costReads && w.server.count("GET", kActivePath) > activeReads;
        }));
        QVERIFY(w.ready());
    } else {
        // Nothing reloads; the card stays.
        testsupport::finishRequests(*w.app);
        QCOMPARE(w.server.count("GET", kCostStatsPath), costReads);
        QCOMPARE(w.server.count("GET", kActivePath), activeReads);
        QCOMPARE(w.cards(), (QStringList{"JX31", "JX32"}));
    }
}

void ApplicantDashboardTest::earlyEndAfterARefreshReplacedTheDashboard()
{
    ApplicantWorld w(FakeResponse::json(costAnswer(2, 100, 900)), FakeResponse::json(activeAnswer({assignedApplication()})));
    const QString endPath = QStringLiteral("/api/machinery/early-end/32");
    // The gate holds back the answer to the early end, which leaves time to replace the dashboard
    // while the request is still under way.
    const auto answer = FakeGate::create();
    w.server.on("POST", endPath, FakeResponse::json(R"({"code":200,"data":{}})").heldBy(answer));
    QVERIFY(w.startApplicant());
    QTest::mouseClick(w.cardButton("JX32", "提前结束"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    QTest::mouseClick(w.dialog()->confirmButton(), Qt::LeftButton);
    // The request must have arrived before the refresh; otherwise the old dashboard could go
    // before it had sent anything.
    QVERIFY(w.waitUntil([&] { return w.server.count("POST", endPath) == 1; }));
    // The QPointer turns null when the old dashboard is deleted. The wait below needs that and a
    // new dashboard, so it cannot pass on the old one.
    QPointer<ApplicantDashboard> before = w.applicant();
    w.home()->refreshButton()->click();
    QVERIFY(w.waitUntil([&] { return before.isNull() && w.applicant(); }));
    QVERIFY(w.ready());
    // Taken once the refresh's own reads are done and before the gate opens, so a higher count can
    // only follow the answer.
    const int refreshed = w.server.count("GET", kCostStatsPath);
    answer->open();
    // The answer still reloads the cost statistics (a read after it, not the refresh's), but
    // nothing is told on the new dashboard.
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", kCostStatsPath) > refreshed; }));
    // The reload is over before the snack bars are checked, which gives a late message the chance
    // to appear.
    QVERIFY(w.ready());
    QVERIFY(w.snacks.isEmpty());
}

void ApplicantDashboardTest::refreshReloadsBothQueries()
{
    ApplicantWorld w(FakeResponse::json(costAnswer(2, 100, 900)), FakeResponse::json(activeAnswer({})));
    QVERIFY(w.startApplicant());
    const int cost = w.server.count("GET", kCostStatsPath);
    const int active = w.server.count("GET", kActivePath);
    // Unlike the home page's refresh button, refreshOwn() must keep the widget. The QPointer would
    // be null at the last comparison if the dashboard had been deleted and rebuilt.
    QPointer<HomeDashboard> before = w.home()->dashboard();
    before->refreshOwn();
    QVERIFY(w.waitUntil([&] {
        return w.server.count("GET", kCostStatsPath) > cost && w.server.count("GET", kActivePath) > active;
    }));
    QVERIFY(w.ready());
    QCOMPARE(w.home()->dashboard(), before.data());
}

// The moc include that follows is needed because the Q_OBJECT class is declared in a source file,
// not in a header.
VARDELO_TEST_MAIN(ApplicantDashboardTest)
#include "applicant_dashboard_test.moc"

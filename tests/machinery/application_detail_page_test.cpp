/*
 * Opens the application detail page in a routed window against a fake server and checks what it
 * shows, which buttons it offers and which requests its actions cause; the rule for the offers is
 * also tested by itself, without a page. A page test builds a DetailWorld, which fixes the clock
 * and registers default answers, replaces the answers it cares about, opens the page and acts on
 * it. An answer has to be in place before the fetch that should receive it, so replacements come
 * before open() or before the click that leads to a refetch. Request counts taken before an action
 * are compared with those after it.
 */
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"
#include "support/wait.h"

#include <QTest>

#include "machinery/machinery_helpers.h"
#include "models/rating.h"
#include "models/user.h"
#include "pages/machinery/application_detail_page.h"
#include "providers/rating_provider.h"
#include "widgets/machinery_early_end_confirm.h"
#include "widgets/rating_sheet.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/pill.h"
#include "widgets/status_badge.h"

#include <QDir>
#include <QLabel>
#include <QApplication>
#include <QPointer>
#include <QPushButton>

using namespace machinerytest;

namespace {

// The JSON texts below write this id out as 7, so the two must change together. The default
// application has applicant 9 and driver 1, so this user has no part in it until a test overrides
// one of those ids.
constexpr qint64 kMe = 7; // the signed-in user of the world

// An application of id 40; `extra` (JSON members) replaces or adds fields.
QByteArray detailJson(const QByteArray& extra = {})
{
    // The text stops before its closing brace, and both ways out of the function add it.
    QByteArray base = R"({"id":40,"application_no":"JX2025030140","applicant_id":9,"applicant_dept":"采矿一队",
        "cost_center":"","applicant_name":"李四","applicant_phone":"13900000000","vehicle_type":"挖掘机",
        "application_type":"short_term","scheduled_start":"2025-03-01 08:00","scheduled_end":"2025-03-01 18:00",
        "work_location":"北采场","work_purpose":"清理边坡","is_hazardous":1,"urgency":"urgent","status":"assigned",
        "assigned_vehicle_id":3,"assigned_driver_id":1,"assigned_plate":"蒙K1234","assigned_vehicle_type":"挖掘机",
        "assigned_vehicle_model":"PC200","driver_name":"赵铁柱","driver_phone":"13800000001","dispatcher_name":"王调度",
        "hourly_rate":300)";
    if (!extra.isEmpty()) {
        // Merging by key makes an override replace the default instead of leaving the key in
        // twice: {"status":"completed"} takes the place of "assigned", while a key the base lacks,
        // such as "total_cost", is added. A null in `extra` stays in the result as null, which is
        // how the tests send a field without a value.
        Json merged = jr::parse(base + "}");
        const Json changes = jr::parse(extra);
        for (const auto& [key, value] : changes.items())
            merged[key] = value;
        return QByteArray::fromStdString(merged.dump());
    }
    return base + "}";
}

QByteArray todoJson(const QList<QPair<QString, qint64>>& tasks)
{
    // Made an array explicitly, because a default Json would be null: with no tasks the answer
    // then carries an empty list.
    Json list = Json::array();
    for (const auto& [type, id] : tasks)
        list.push_back(Json{{"biz_type", jr::utf8(type)}, {"biz_id", id}, {"order_no", "JX"}, {"target_name", "x"}});
    return okEnvelope(QByteArray::fromStdString(list.dump()));
}

// A user of `role` signed in as id 7, the detail page routed. "Now" is 2025-03-01 10:00,
// inside the planned span of the default application.
struct DetailWorld : RoutedMachineryWorld {
    explicit DetailWorld(const QString& role)
        : RoutedMachineryWorld(QStringLiteral("tok"),
                               {RouteDef::page(QStringLiteral("/machinery/detail/:appId"),
                                               [](const PageContext& ctx) -> QWidget* {
                                                   return new ApplicationDetailPage(ctx);
                                               })},
                               QSize(560, 1600), role)
    {
        // The pill depends on this time: at 10:00, between 08:00 and 18:00, an application with
        // status "assigned" is expected to read 用车中.
        Clock::setNow(QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
        serveDetail(detailJson());
        serveTodos({});
    }
    void serveDetail(const QByteArray& application)
    {
        // A later call replaces the answer for the same route. revoke() relies on that: the page
        // loads from the first answer and its refetch gets the second.
        server.on("GET", route("/machinery/detail/40"), FakeResponse::json(okEnvelope(application)));
    }
    // With a gate, the answer waits until the test opens it.
    void serveTodos(const QList<QPair<QString, qint64>>& tasks, std::shared_ptr<FakeGate> gate = nullptr)
    {
        server.on("GET", route("/ratings/todo"), FakeResponse::json(todoJson(tasks)).heldBy(std::move(gate)));
    }
    ApplicationDetailPage* open()
    {
        // Returns null when another page is on top or a wait runs out, so callers check the result
        // before using it. Leaving Loading covers Error as well as Data; a test that needs one of
        // them has to check the state itself. The owed ratings may still be unanswered when this
        // returns.
        router->push(QStringLiteral("/machinery/detail/40"));
        auto* page = qobject_cast<ApplicationDetailPage*>(router->currentPage());
        if (!page || !waitUntil([&] { return page->body()->state() != AsyncView::State::Loading; }) || !settle())
            return nullptr;
        return page;
    }
    // The owed ratings are a separate request, so a page in its Data state says nothing about
    // them.
    bool ratingsSettled() { return settled(store->read(myRatingTodosProvider)); }
    // Read before an action and again after it: the difference is the number of refetches,
    // whatever opening the page took.
    int detailGets() const { return count("/machinery/detail/40"); }
    int posts(const QString& path) const { return server.count("POST", route(path)); }
    static QStringList sections(QWidget* page)
    {
        // isVisibleTo(page) leaves out cards hidden somewhere below the page. The names keep the
        // order in which the cards are found, so comparing the whole list checks the order of the
        // sections as well as their presence.
        QStringList out;
        for (Card* c : page->findChildren<Card*>(QStringLiteral("detailSection")))
            if (c->isVisibleTo(page))
                out << c->accessibleName();
        return out;
    }
    // "label value" of every row shown.
    static QStringList rows(QWidget* page)
    {
        QStringList out;
        // The accessible name of a value label holds the row's label, a space and the value, such
        // as "费供 甲供", so one string is enough to check both.
        for (QLabel* l : page->findChildren<QLabel*>(QStringLiteral("detailValue")))
            if (l->isVisibleTo(page))
                out << l->accessibleName();
        return out;
    }
    // The text must match exactly; null when no button in the dialog has it.
    static QPushButton* dialogButton(OverlayEntry* d, const QString& text)
    {
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

QString offersText(const ApplicationDetailPage::Offers& o)
{
    // The names come in this fixed order whatever the order of the owed tasks, so an expected
    // string has to be written the same way: "revoke,earlyEnd", not the reverse. No offers give an
    // empty string.
    QStringList out;
    if (o.revoke)
        out << "revoke";
    if (o.earlyEnd)
        out << "earlyEnd";
    if (o.rateAsApplicant)
        out << "rateAsApplicant";
    if (o.rateAsDriver)
        out << "rateAsDriver";
    return out.join(',');
}

} // namespace

// Qt Test runs the private slots one by one; a slot whose name ends in _data fills the table for
// its namesake, which then runs once per row.
class ApplicationDetailPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void offers_data();
    void offers();
    void showsTheApplication_data();
    void showsTheApplication();
    void buttonsFollowUserAndOwedRatings();
    void failedFetchShowsItsText();
    void revoke_data();
    void revoke();
    void earlyEnd_data();
    void earlyEnd();
    void closingTheRatingSheetFetchesAgain();
    void keysComeBackToTheRatingButton_data();
    void keysComeBackToTheRatingButton();
    void snapshots();
};

// Each row sets one user against one application and names everything offered, so an offer too
// many fails just like a missing one. Neighbouring rows mostly differ in a single column, which
// shows what that column decides.
void ApplicationDetailPageTest::offers_data()
{
    QTest::addColumn<QString>("role"); // empty: nobody signed in
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("relation"); // applicant, driver, both, neither
    QTest::addColumn<QStringList>("owed"); // "type:id"
    QTest::addColumn<QString>("expected");
    const QStringList none;
    // Revoke: "assigned" and a machinery manager; early end: active and involved, or admin / dispatcher.
    QTest::newRow("dispatcher, assigned") << "dispatcher" << "assigned" << "neither" << none << "revoke,earlyEnd";
    // Only the status differs from the row above: revoking needs "assigned", while ending early
    // also holds for "in_progress".
    QTest::newRow("dispatcher, in_progress: no revoke") << "dispatcher" << "in_progress" << "neither" << none << "earlyEnd";
    QTest::newRow("admin, assigned") << "admin" << "assigned" << "neither" << none << "revoke,earlyEnd";
    // The two rights are separate. This role may revoke without a part in the application, but
    // needs to be its applicant or driver to end it early, as the next row shows.
    QTest::newRow("ops not involved: revoke only") << "ops" << "assigned" << "neither" << none << "revoke";
    QTest::newRow("ops as applicant") << "ops" << "assigned" << "applicant" << none << "revoke,earlyEnd";
    QTest::newRow("dept_leader not involved") << "dept_leader" << "assigned" << "neither" << none << "revoke";
    QTest::newRow("dept_leader as driver, running") << "dept_leader" << "in_progress" << "driver" << none << "earlyEnd";
    // Unlike dept_leader, this role doesn't count as a machinery manager, so even "assigned"
    // brings no revoke.
    QTest::newRow("leader not involved: neither") << "leader" << "assigned" << "neither" << none << "";
    QTest::newRow("leader as applicant") << "leader" << "in_progress" << "applicant" << none << "earlyEnd";
    QTest::newRow("applicant's own") << "applicant" << "assigned" << "applicant" << none << "earlyEnd";
    QTest::newRow("applicant, another's") << "applicant" << "assigned" << "neither" << none << "";
    QTest::newRow("driver's own, running") << "driver" << "in_progress" << "driver" << none << "earlyEnd";
    // The role has both rights, yet a pending application isn't active and there is nothing to
    // revoke or end.
    QTest::newRow("dispatcher, pending") << "dispatcher" << "pending" << "neither" << none << "";
    QTest::newRow("admin, cancelled") << "admin" << "cancelled" << "applicant" << none << "";
    // Being both applicant and driver of a finished application isn't enough for a rating; an owed
    // task has to be there too.
    QTest::newRow("admin, completed, nothing owed") << "admin" << "completed" << "both" << none << "";
    QTest::newRow("signed out") << "" << "assigned" << "neither" << none << "";
    // Ratings: finished by code, the user's part, and a matching owed task.
    QTest::newRow("applicant rates the driver") << "applicant" << "completed" << "applicant"
                                                << QStringList{"dispatch_driver:40"} << "rateAsApplicant";
    // The task type names the side being rated, not the one who rates: the driver owes
    // "dispatch_applicant" and the applicant owes "dispatch_driver". "early_completed" counts as
    // finished, like "completed".
    QTest::newRow("driver rates the organisation")
        << "driver" << "early_completed" << "driver" << QStringList{"dispatch_applicant:40"} << "rateAsDriver";
    // The tasks are listed driver's first, yet the expected text starts with rateAsApplicant,
    // since offersText sets the order.
    QTest::newRow("both parts, both owed") << "dispatcher" << "completed" << "both"
                                           << QStringList{"dispatch_applicant:40", "dispatch_driver:40"}
                                           << "rateAsApplicant,rateAsDriver";
    // The type fits but the id is 41 and the application's is 40, so the task belongs elsewhere.
    QTest::newRow("owed for another application") << "applicant" << "completed" << "applicant"
                                                   << QStringList{"dispatch_driver:41"} << "";
    QTest::newRow("owed the driver's type") << "applicant" << "completed" << "applicant"
                                            << QStringList{"dispatch_applicant:40"} << "";
    // Both tasks match by type and id, but the user is neither applicant nor driver, and a role
    // with wide rights doesn't make up for that.
    QTest::newRow("owed, but not the applicant") << "dispatcher" << "completed" << "neither"
                                                 << QStringList{"dispatch_driver:40", "dispatch_applicant:40"} << "";
    // The task is owed already, but ratings wait until the application is finished; being its
    // applicant gives early end only.
    QTest::newRow("owed, still running") << "applicant" << "in_progress" << "applicant"
                                         << QStringList{"dispatch_driver:40"} << "earlyEnd";
}

void ApplicationDetailPageTest::offers()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(QString, relation);
    QFETCH(QStringList, owed);
    QFETCH(QString, expected);
    MachineryApplication a;
    a.id = 40;
    a.status = status;
    // 9 and 1 stand for other people, as in the default JSON. "both" sets the two ids to 7, and
    // "neither" leaves 9 and 1.
    a.applicantId = relation == "applicant" || relation == "both" ? kMe : 9;
    a.assignedDriverId = relation == "driver" || relation == "both" ? kMe : 1;
    QList<RatingTask> tasks;
    // "dispatch_driver:40" splits at the colon into the type "dispatch_driver" and the id 40.
    for (const QString& t : owed)
        tasks.append(RatingTask{t.section(':', 0, 0), t.section(':', 1).toLongLong()});
    User user;
    user.id = kMe;
    user.role = role;
    // An empty role stands for nobody signed in and is passed as a null user, not as a user
    // without a role.
    const ApplicationDetailPage::Offers o = ApplicationDetailPage::offersFor(role.isEmpty() ? nullptr : &user, a, tasks);
    QCOMPARE(offersText(o), expected);
}

void ApplicationDetailPageTest::showsTheApplication_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<QStringList>("present"); // rows that must be shown
    QTest::addColumn<QStringList>("absent");  // row labels that must not
    // Missing values follow two rules here. The empty cost centre loses its whole row, while the
    // fee provider, supervisor and altitude, which the default JSON doesn't have, keep theirs with
    // a "-".
    QTest::newRow("assigned inside its span") << QByteArray()
        << "用车中" << QStringList{"申请信息", "用车需求", "派车信息"}
        << QStringList{"申请编号 订单号：JX2025030140", "费供 -", "申请类型 短期", "紧急程度 加急", "状态 用车中",
                       "预用车时间 2025-03-01 08:00 ~ 2025-03-01 18:00", "现场监护人 -", "作业海拔 -", "危险作业 是 ⚠️",
                       "指派车辆 蒙K1234 挖掘机 PC200", "指派驾驶员 赵铁柱", "调度员 王调度", "小时单价 ¥300.00/小时"}
        << QStringList{"成本中心", "交底方式", "乙供单位", "实际结束时间"};
    // Missing numbers show as zero with two decimals, missing times and the driver's name as "-".
    // The total still reads ¥1234.50 with no hours and no rate, so it is the amount sent and not a
    // product of the two.
    QTest::newRow("completed without hours, rate or times")
        << QByteArray(R"({"status":"completed","hourly_rate":null,"total_cost":1234.5,"cost_center":"CC-01",
                         "fee_provider":"party_a","briefing_method":"现场交底","site_supervisor":"周工","work_altitude":"3500m",
                         "is_hazardous":0,"driver_name":null})")
        << "已完成" << QStringList{"申请信息", "用车需求", "派车信息", "结算信息"}
        << QStringList{"成本中心 CC-01", "费供 甲供", "现场监护人 周工", "作业海拔 3500m", "危险作业 否",
                       "交底方式 现场交底", "指派驾驶员 -", "小时单价 ¥0.00/小时", "实际结束时间 -", "结算结束时间 -",
                       "工作工时 0.00 h", "总费用 ¥1234.50"}
        << QStringList{"乙供单位"};
    // The driver's name from the default JSON is still sent, yet no dispatch section is expected:
    // a name alone doesn't bring it up. An empty briefing method drops its row.
    QTest::newRow("party_b with a name, no vehicle id but a driver name")
        << QByteArray(R"({"status":"pending","fee_provider":"party_b","fee_provider_name":"宏达机械","assigned_vehicle_id":null,
                         "urgency":"emergency","application_type":"long_term","briefing_method":""})")
        << "待指派" << QStringList{"申请信息", "用车需求"}
        << QStringList{"费供 乙供", "乙供单位 宏达机械", "紧急程度 紧急", "申请类型 长期"}
        << QStringList{"指派驾驶员", "交底方式", "工作工时"};
    // Codes without a known label, "rush" and "yearly", pass through unchanged instead of being
    // blanked. A cancelled application that had a vehicle keeps its dispatch section but gets no
    // settlement section.
    QTest::newRow("party_b without a name; unknown codes shown as sent")
        << QByteArray(R"({"status":"cancelled","fee_provider":"party_b","fee_provider_name":"","urgency":"rush",
                         "application_type":"yearly"})")
        << "已取消" << QStringList{"申请信息", "用车需求", "派车信息"}
        << QStringList{"费供 乙供", "紧急程度 rush", "申请类型 yearly"} << QStringList{"乙供单位", "总费用"};
    // Ending early brings the same settlement section as "completed", here with the times filled
    // in.
    QTest::newRow("early_completed settles")
        << QByteArray(R"({"status":"early_completed","working_hours":2.5,"total_cost":750,"actual_end_time":"2025-03-01 10:30",
                         "settlement_end_time":"2025-03-01 10:30"})")
        << "提前结束" << QStringList{"申请信息", "用车需求", "派车信息", "结算信息"}
        << QStringList{"实际结束时间 2025-03-01 10:30", "工作工时 2.50 h", "总费用 ¥750.00"} << QStringList{};
}

void ApplicationDetailPageTest::showsTheApplication()
{
    QFETCH(QByteArray, extra);
    QFETCH(QString, pill);
    QFETCH(QStringList, sections);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    DetailWorld w("dispatcher");
    w.serveDetail(detailJson(extra));
    ApplicationDetailPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), QString("申请详情"));
    QCOMPARE(page->body()->state(), AsyncView::State::Data);
    auto* status = page->findChild<Pill*>(QStringLiteral("detailStatus"));
    QCOMPARE(status->text(), pill);
    // The expected colour is looked up from the status code and not from the pill's text, since an
    // assigned application can read 用车中.
    QCOMPARE(status->color().resolve(), machineryStatusColor(page->application()->status).resolve());
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("detailNumber"))->text(), QString("订单号：JX2025030140"));
    QCOMPARE(DetailWorld::sections(page), sections);
    const QStringList rows = DetailWorld::rows(page);
    for (const QString& row : present)
        QVERIFY2(rows.contains(row), qPrintable(row + " not in " + rows.join(" | ")));
    // The space after the label makes it match as a whole: "成本中心" finds "成本中心 CC-01" but not a
    // longer label that merely begins the same way.
    for (const QString& label : absent)
        for (const QString& row : rows)
            QVERIFY2(!row.startsWith(label + ' '), qPrintable(row));
    // Nothing active: no header buttons, and no rating block without an owed rating.
    if (!page->application()->isActive()) {
        // A button that isn't offered is null, whereas the rating block exists all the time and is
        // only hidden. The owed list is empty in this world, so the block must stay hidden for
        // finished applications too.
        QVERIFY(!page->revokeButton() && !page->earlyEndButton());
        QVERIFY(!page->findChild<QWidget*>(QStringLiteral("ratingBlock"))->isVisibleTo(page));
    }
}

void ApplicationDetailPageTest::buttonsFollowUserAndOwedRatings()
{
    // The applicant of a finished application: the rating button comes with the owed list.
    DetailWorld w("applicant");
    // User 7 is made both applicant and driver, so that one page can offer both ratings and their
    // order can be checked.
    w.serveDetail(detailJson(R"({"status":"completed","applicant_id":7,"assigned_driver_id":7})"));
    // The gate holds back the owed ratings while the application itself is answered, so open()
    // succeeds with the page in between the two answers.
    const auto todos = FakeGate::create();
    w.serveTodos({{"dispatch_applicant", 40}, {"dispatch_driver", 40}}, todos);
    ApplicationDetailPage* page = w.open();
    QVERIFY(page);
    QVERIFY(!page->rateAsApplicantButton()); // still loading: nothing owed yet
    todos->open();
    // Nothing is clicked or reloaded here: the page has to add the buttons by itself when the owed
    // list arrives.
    QVERIFY(w.waitUntil([&] { return page->rateAsApplicantButton() != nullptr; }));
    QVERIFY(page->rateAsDriverButton());
    QCOMPARE(page->rateAsApplicantButton()->accessibleName(), QString("评价本次派车"));
    QCOMPARE(page->rateAsDriverButton()->accessibleName(), QString("评价本次用车组织"));
    // The applicant's first.
    QVERIFY(page->rateAsApplicantButton()->y() < page->rateAsDriverButton()->y());

    // A dispatcher on an assigned application inside its span: the label reads "用车中" and
    // both header buttons are offered, the revoke first.
    DetailWorld d("dispatcher");
    // The second world uses the default application, in which user 7 has no part, so both buttons
    // come from the role alone.
    ApplicationDetailPage* other = d.open();
    QVERIFY(other);
    QVERIFY(other->revokeButton() && other->earlyEndButton());
    QCOMPARE(other->revokeButton()->accessibleName(), QString("撤销指派"));
    QCOMPARE(other->earlyEndButton()->accessibleName(), QString("提前结束"));
    QVERIFY(other->revokeButton()->y() < other->earlyEndButton()->y());
    QVERIFY(d.ratingsSettled());
}

void ApplicationDetailPageTest::failedFetchShowsItsText()
{
    DetailWorld w("dispatcher");
    // The refusal is in the body's code and msg, and the page must show that msg word for word.
    w.server.on("GET", w.route("/machinery/detail/40"), FakeResponse::json(R"({"code":404,"msg":"申请不存在"})"));
    ApplicationDetailPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->body()->state(), AsyncView::State::Error);
    QCOMPARE(page->body()->errorText(), QString("申请不存在"));
    // An answer of this kind offers no retry, and the page is left without an application to show.
    QVERIFY(!page->body()->retryButton()->isVisibleTo(page->body()));
    QVERIFY(!page->application());
    QVERIFY(w.ratingsSettled());
}

void ApplicationDetailPageTest::revoke_data()
{
    QTest::addColumn<QString>("answer"); // cancel, escape, confirm
    // The rows that don't confirm still set this to true: a request sent by mistake would then
    // succeed and show up in the snacks as well as in the POST count.
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("snack");
    QTest::newRow("取消") << "cancel" << true << "";
    QTest::newRow("Esc counts as no") << "escape" << true << "";
    QTest::newRow("confirmed") << "confirm" << true << "已撤销，按撤销时间结算";
    QTest::newRow("refused") << "confirm" << false << "该申请当前不可撤销";
}

void ApplicationDetailPageTest::revoke()
{
    QFETCH(QString, answer);
    QFETCH(bool, accepted);
    QFETCH(QString, snack);
    DetailWorld w("dispatcher");
    w.server.on("POST", w.route("/machinery/revoke/40"),
                accepted ? FakeResponse::json(R"({"code":200,"msg":"已撤销，按撤销时间结算"})")
                         : FakeResponse::json(R"({"code":400,"msg":"该申请当前不可撤销"})"));
    ApplicationDetailPage* page = w.open();
    QVERIFY(page);
    QVERIFY(page->revokeButton());
    // Taken after opening and before the click, so that only fetches caused by the answer to the
    // dialog are counted.
    const int gets = w.detailGets();
    // The next fetch would bring a different status. Seeing "early_completed" on the page
    // therefore proves a refetch, and still seeing "assigned" proves there was none.
    w.serveDetail(detailJson(R"({"status":"early_completed"})"));
    QTest::mouseClick(page->revokeButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    OverlayEntry* dialog = w.dialog();
    QCOMPARE(dialog->title(), QString("确认撤销指派"));
    QStringList texts;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        texts << l->text();
    QVERIFY(texts.contains("确认撤销 \"JX2025030140\" 的指派吗？"));
    QVERIFY(texts.contains("撤销后按撤销时间结算并结束本次用车，订单不再回到待指派。"));
    QVERIFY(DetailWorld::dialogButton(dialog, "取消"));

    if (answer == "cancel")
        QTest::mouseClick(DetailWorld::dialogButton(dialog, "取消"), Qt::LeftButton);
    else if (answer == "escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(DetailWorld::dialogButton(dialog, "确认撤销"), Qt::LeftButton);
    // The dialog has to close for every answer, including a confirmation the server refuses.
    QTRY_VERIFY(!w.dialog());
    if (answer == "confirm")
        QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    // Only an accepted revoke changes the application, so only then is exactly one more fetch
    // expected.
    const bool refetched = answer == "confirm" && accepted;
    if (refetched)
        QVERIFY(w.waitUntil([&] { return page->application() && page->application()->status == "early_completed"; }));
    // The owed ratings have to be in before the counts below are compared, so that these are read
    // when the page has come to rest.
    QVERIFY(w.settled(w.store->read(myRatingTodosProvider)));
    QCOMPARE(w.posts("/machinery/revoke/40"), answer == "confirm" ? 1 : 0);
    QCOMPARE(w.snacks, snack.isEmpty() ? QStringList() : QStringList{snack});
    QCOMPARE(w.detailGets(), gets + (refetched ? 1 : 0));
    // A refusal keeps the page and what it shows.
    QCOMPARE(w.router->currentPage(), static_cast<QWidget*>(page));
    QCOMPARE(page->body()->state(), AsyncView::State::Data);
    if (!refetched)
        QCOMPARE(page->application()->status, QString("assigned"));
}

void ApplicationDetailPageTest::earlyEnd_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("snack");
    // The server's msg is "ok" here, so this text is the page's own; the refusal in the next row
    // shows the server's msg. Revoking differs in that it shows the server's text in both cases.
    QTest::newRow("confirmed") << true << true << "用车已结束";
    QTest::newRow("refused") << true << false << "该申请当前不在用车中";
    QTest::newRow("not confirmed") << false << true << "";
}

void ApplicationDetailPageTest::earlyEnd()
{
    QFETCH(bool, confirm);
    QFETCH(bool, accepted);
    QFETCH(QString, snack);
    DetailWorld w("applicant");
    // The signed-in user is the applicant of a running application: that gives early end through
    // the part played, and no revoke.
    w.serveDetail(detailJson(R"({"applicant_id":7,"status":"in_progress"})"));
    w.server.on("POST", w.route("/machinery/early-end/40"),
                accepted ? FakeResponse::json(R"({"code":200,"msg":"ok","data":{"working_hours":2,"total_cost":600}})")
                         : FakeResponse::json(R"({"code":400,"msg":"该申请当前不在用车中"})"));
    ApplicationDetailPage* page = w.open();
    QVERIFY(page);
    QVERIFY(!page->revokeButton());
    QVERIFY(page->earlyEndButton());
    const int gets = w.detailGets();
    QTest::mouseClick(page->earlyEndButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    auto* dialog = qobject_cast<EarlyEndConfirmDialog*>(w.dialog());
    QVERIFY(dialog);
    QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
    if (confirm)
        QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    QTRY_VERIFY(!w.dialog());
    const bool refetched = confirm && accepted;
    // The detail answer isn't replaced in this test, so a refetch brings the same status again and
    // can only be seen in the count.
    if (refetched)
        QVERIFY(w.waitUntil([&] { return w.detailGets() == gets + 1; }));
    // A refetch puts the page back into its loading state, so Data has to be waited for; the count
    // goes up before the answer is shown.
    QVERIFY(w.waitUntil([&] { return page->body()->state() == AsyncView::State::Data; }));
    QCOMPARE(w.posts("/machinery/early-end/40"), confirm ? 1 : 0);
    QCOMPARE(w.snacks, snack.isEmpty() ? QStringList() : QStringList{snack});
    QCOMPARE(w.detailGets(), gets + (refetched ? 1 : 0));
    QVERIFY(w.ratingsSettled());
}

void ApplicationDetailPageTest::closingTheRatingSheetFetchesAgain()
{
    DetailWorld w("driver");
    w.serveDetail(detailJson(R"({"status":"completed","assigned_driver_id":7})"));
    // The first answer offers the rating and the second takes it away, so the button can only
    // vanish if the owed list really is fetched again.
    w.server.onSequence("GET", w.route("/ratings/todo"),
                        {FakeResponse::json(todoJson({{"dispatch_applicant", 40}})), FakeResponse::json(todoJson({}))});
    ApplicationDetailPage* page = w.open();
    QVERIFY(page);
    QVERIFY(w.waitUntil([&] { return page->rateAsDriverButton() != nullptr; }));
    QVERIFY(!page->rateAsApplicantButton());
    const int gets = w.detailGets();
    page->rateAsDriverButton()->click();
    RatingSheet* sheet = nullptr;
    // The sheet opens some time after the click. The pointer is set inside the condition, so once
    // the wait succeeds it isn't null.
    QVERIFY(w.waitUntil([&] {
        sheet = qobject_cast<RatingSheet*>(w.dialog());
        return sheet != nullptr;
    }));
    // Closed without a rating: the application and the owed ratings are asked for again.
    sheet->dismiss();
    // Two in all: one from opening the page and one after the sheet is closed.
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", w.route("/ratings/todo")) == 2; }));
    QVERIFY(w.waitUntil([&] { return w.detailGets() == gets + 1; }));
    QVERIFY(w.waitUntil([&] { return page->body()->state() == AsyncView::State::Data && !page->rateAsDriverButton(); }));
    QCOMPARE(w.server.count("POST", w.route("/ratings")), 0);
    QVERIFY(w.ratingsSettled());
}

void ApplicationDetailPageTest::keysComeBackToTheRatingButton_data()
{
    QTest::addColumn<bool>("ratingsLast");
    QTest::newRow("owed ratings answer first") << false;
    QTest::newRow("owed ratings answer last") << true;
}

// The page shows its loading state and is drawn again once the sheet closes, and the rating
// buttons are made anew when the owed ratings answer, in either order: the keys find the rating
// button, made anew, and not the page's scroll area or the next control.
void ApplicationDetailPageTest::keysComeBackToTheRatingButton()
{
    QFETCH(bool, ratingsLast);
    DetailWorld w("driver");
    // Both fetches get the same finished application and the same owed task, so the button must be
    // there again after the sheet and can take the focus.
    const QByteArray detail = detailJson(R"({"status":"completed","assigned_driver_id":7})");
    const QByteArray owed = todoJson({{"dispatch_applicant", 40}});
    // The answer that comes second after the sheet is held until the other one is in.
    const auto second = FakeGate::create();
    // The gate sits on just one of the two second answers. With ratingsLast false the application
    // is held and the owed ratings come at once; with true it is the other way round. A null gate
    // holds nothing.
    w.server.onSequence("GET", w.route("/machinery/detail/40"),
                        {FakeResponse::json(okEnvelope(detail)),
                         FakeResponse::json(okEnvelope(detail)).heldBy(ratingsLast ? nullptr : second)});
    w.server.onSequence("GET", w.route("/ratings/todo"),
                        {FakeResponse::json(owed), FakeResponse::json(owed).heldBy(ratingsLast ? second : nullptr)});
    ApplicationDetailPage* page = w.open();
    QVERIFY(page);
    QVERIFY(page->rateAsDriverButton());
    const int gets = w.detailGets();
    // The page makes its rating buttons anew, so this one may be deleted while the test runs; a
    // QPointer then turns null instead of dangling.
    QPointer<QPushButton> opener = page->rateAsDriverButton();
    // The button is focused and pressed by key, as a keyboard user would do it, so the focus is on
    // it when the sheet opens.
    opener->setFocus(Qt::TabFocusReason);
    QTest::keyClick(opener, Qt::Key_Space);
    RatingSheet* sheet = nullptr;
    QVERIFY(w.waitUntil([&] {
        sheet = qobject_cast<RatingSheet*>(w.dialog());
        return sheet != nullptr;
    }));
    sheet->dismiss();
    // The server counts a request when it arrives, not when it is answered, so both numbers are
    // reached although one answer is still held.
    QVERIFY(w.waitUntil([&] {
        return w.detailGets() == gets + 1 && w.server.count("GET", w.route("/ratings/todo")) == 2;
    }));
    QVERIFY(w.settle());
    // With the ratings held, the application is back and the focus must already be on the rating
    // button. In the other order the page is still waiting for the application, so there is
    // nothing to check yet.
    if (ratingsLast) {
        QCOMPARE(page->body()->state(), AsyncView::State::Data);
        QCOMPARE(QApplication::focusWidget(), page->rateAsDriverButton());
    }
    // Lets the second answer in. When that is the owed list, the buttons are made once more and
    // the focus has to move to the new one.
    second->open();
    QVERIFY(w.settle());
    QCOMPARE(page->body()->state(), AsyncView::State::Data);
    QVERIFY(page->rateAsDriverButton());
    // Compared with the button the page has now, not with `opener`, which may be gone.
    QCOMPARE(QApplication::focusWidget(), page->rateAsDriverButton());
}

// Writes two pictures to the output directory. They aren't compared with a reference; the test
// fails only if a page doesn't open, the rating button doesn't come or a file can't be saved.
void ApplicationDetailPageTest::snapshots()
{
    DetailWorld w("dispatcher");
    QVERIFY(w.open());
    const QString dir = testsupport::outputDir();
    QVERIFY(w.router->grab().save(QDir(dir).filePath("machinery_detail_assigned.png")));
    // Leaves the first page, so that the open() below pushes a new one, which fetches the
    // completed application.
    w.router->pop();
    w.serveDetail(detailJson(R"({"status":"completed","applicant_id":7,"assigned_driver_id":7,"working_hours":4,
                                 "total_cost":1200,"actual_end_time":"2025-03-01 12:00","settlement_end_time":"2025-03-01 12:00"})"));
    w.serveTodos({{"dispatch_driver", 40}, {"dispatch_applicant", 40}});
    // The store may still hold the empty list from the first page; marking it invalid makes the
    // new answer be asked for.
    w.store->invalidate(myRatingTodosProvider);
    ApplicationDetailPage* page = w.open();
    QVERIFY(page);
    // open() doesn't wait for the owed ratings, and a picture taken too early would lack the
    // rating buttons.
    QVERIFY(w.waitUntil([&] { return page->rateAsDriverButton() != nullptr; }));
    QVERIFY(w.router->grab().save(QDir(dir).filePath("machinery_detail_completed.png")));
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header; without it the class's meta-object code would be missing at link time.
VARDELO_TEST_MAIN(ApplicationDetailPageTest)
#include "application_detail_page_test.moc"

// The role summaries of the profile page: each role's figures counted from its sources (one
// small fixture per role), the "—" of a source without a value, the last value kept through a
// failed reload, the month taken anew at every drawing, the grid's shape, and where taps lead.
#include "profile/profile_helpers.h"

#include "core/clock.h"
#include "pages/profile/my_role_template.h"
#include "pages/profile/profile_tile.h"
#include "state/store.h"

#include <QAbstractScrollArea>

namespace {

using profiletest::envelope;
using Routes = QList<QPair<QString, QByteArray>>; // path (after /api) → answer

const QString kTemplateAdmin = QStringLiteral("admin");

// Keeps the order in which the template lists its entries, so the comparison in figuresOfEachRole
// covers their sequence too.
QStringList entryLabels(MyRoleTemplate* t)
{
    QStringList out;
    for (const RoleEntry& e : t->entries())
        out << e.label;
    return out;
}

// The template once every figure has settled (none shows "—" unless expected to).
MyRoleTemplate* openTemplate(testsupport::PageWorld& w, const QStringList& expected)
{
    // Needs a world that has been started. A missing page or template gives null, which callers
    // check. If the expected values never appear, the template is returned all the same, so that
    // the caller's comparison can print what was shown instead.
    auto* page = w.open<ProfilePage>(QStringLiteral("/profile"));
    if (!page || !page->roleTemplate())
        return nullptr;
    MyRoleTemplate* t = page->roleTemplate();
    w.waitUntil([&] { return t->values() == expected; });
    return t;
}

// Every source of the role's template holds a failure.
bool sourcesFailed(Store& s, const QString& role)
{
    // Each branch names the sources behind that role's figures and must be kept in step with the
    // template: a source left out here would let the test compare values before that source has
    // failed.
    if (role == u"repair_shop")
        return s.read(shopOrdersProvider(std::nullopt)).hasError() && s.read(pendingAcceptProvider).hasError();
    // The work hours are looked up by their parameters, so month and driver must match what the
    // page asks for: "2026-03" from midMarch() and 7, the id of the world's user. Other values
    // would be a different request.
    if (role == u"driver")
        return s.read(myOrdersProvider(std::nullopt)).hasError()
               && s.read(workHoursProvider(WorkHoursParams{QStringLiteral("2026-03"), 7, std::nullopt})).hasError();
    if (role == u"applicant")
        return s.read(machineryCostStatsProvider).hasError() && s.read(activeMachineryApplicationsProvider).hasError();
    if (role == u"dispatcher")
        return s.read(dispatcherPendingProvider).hasError() && s.read(machineryPendingListProvider).hasError()
               && s.read(partRequisitionsProvider(std::nullopt)).hasError();
    if (role == u"safety_officer")
        return s.read(hazardListProvider(std::nullopt)).hasError() && s.read(myIssuedAssessmentsProvider).hasError();
    // Roles without a branch of their own end here, with the management figures and the
    // maintenance alerts behind the banner.
    return s.read(adminDashboardProvider).hasError() && s.read(maintenanceAlertCountsProvider).hasError();
}

// The profile page of `role`, every source answering an empty list, once its grid is laid out.
ProfilePage* shownProfile(testsupport::PageWorld& w, const QString& role)
{
    // Set before start, so that every source finds an answer. An empty list counts as a value,
    // which makes the figures read 0 and not "—".
    w.server.setFallback([](const FakeRequest&) { return FakeResponse::json(envelope("[]")); });
    if (!w.start(profiletest::profileWorld(role)))
        return nullptr;
    auto* page = w.open<ProfilePage>(QStringLiteral("/profile"));
    if (!page || !page->roleTemplate())
        return nullptr;
    RoleStatsGrid* grid = page->roleTemplate()->grid();
    // Visible is not enough: the boxes and the points that are clicked mean something only once
    // the layout has given the grid its real width. A timeout gives null, like the other failures
    // here.
    return w.waitUntil([&] { return grid->isVisible() && grid->width() > 100; }) ? page : nullptr;
}

// Only GET answers are registered, and paths are given without "/api". To take effect for the
// first load, this has to run before the page opens.
void serve(testsupport::PageWorld& w, const Routes& routes)
{
    for (const auto& [path, body] : routes)
        w.server.on("GET", QStringLiteral("/api") + path, FakeResponse::json(body));
}

} // namespace

// The figures are tested from the outside: the fake server's answers go in, and the texts of the
// template's cells, entries and banner come out. Three tests read the store as well, to know when
// a source has failed or to have one loaded again.
class RoleTemplateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void figuresOfEachRole_data();
    void figuresOfEachRole();
    void failedSourcesShowDash_data();
    void failedSourcesShowDash();
    void failedReloadKeepsTheEarlierFigure();
    void newMonthAsksForItsOwnReport();
    void gridIsTwoColumnsOfWideCells();
    void tapsPushTheirRoutes();
    void formats_data();
    void formats();
};

// The values stand in the order of the grid's cells, units included. For the driver only the first
// element of "summary" counts: in the first row the 99 hours of the second element appear nowhere.
void RoleTemplateTest::figuresOfEachRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<Routes>("routes");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("banner");

    // Three of the six count as open: pending, accepted and repairing. Cancelled, rejected and
    // completed do not, hence "3 单".
    const QByteArray myOrders = envelope(R"([{"id":1,"status":"pending"},{"id":2,"status":"accepted"},
        {"id":3,"status":"repairing"},{"id":4,"status":"cancelled"},{"id":5,"status":"rejected"},
        {"id":6,"status":"completed"}])");
    const QStringList driverEntries{"我的维修", "我的点检", "我的考勤", "作业工时", "我的口碑"};
    // A real, a whole number as text and a whole number: 12.3, 7 and 7.
    QTest::newRow("driver") << "driver"
                            << Routes{{"/inspection/work-hours-report",
                                       envelope(R"({"summary":[{"total_hours":12.34,"total_km":"7.0","days":7},
                                                                {"total_hours":99}]})")},
                                      {"/repair/my-orders", myOrders}}
                            << QStringList{"12.3 h", "7 km", "7 天", "3 单"} << driverEntries << QString();
    // With no first element in the summary there is nothing to read, so all three work figures are
    // "—". The orders come from another source and keep their 3.
    QTest::newRow("driver, empty summary") << "driver"
                                           << Routes{{"/inspection/work-hours-report", envelope(R"({"summary":[]})")},
                                                     {"/repair/my-orders", myOrders}}
                                           << QStringList{"—", "—", "—", "3 单"} << driverEntries << QString();
    // Neither "abc" nor true may be taken for a number, and days is missing altogether. The empty
    // order list on the other hand is a proper answer, so it reads "0 单" and not "—".
    QTest::newRow("driver, text that is no number")
        << "driver"
        << Routes{{"/inspection/work-hours-report", envelope(R"({"summary":[{"total_hours":"abc","total_km":true}]})")},
                  {"/repair/my-orders", envelope("[]")}}
        << QStringList{"—", "—", "—", "0 单"} << driverEntries << QString();

    // The active count is the length of its own list, while the other three figures come from
    // "thisMonth". 7.0 loses its decimal, and 1234.6 is rounded to 1235.
    QTest::newRow("applicant")
        << "applicant"
        << Routes{{"/machinery/my-cost-stats",
                   envelope(R"({"thisMonth":{"totalCount":4,"totalHours":7.0,"totalCost":1234.6},"allTime":{}})")},
                  {"/machinery/active", envelope(R"([{"id":1},{"id":2}])")}}
        << QStringList{"4 单", "2 单", "7 h", "¥1235"} << QStringList{"我的用车申请", "费用统计", "我的口碑"}
        << QString();

    // March holds only requests 1 and 4: request 2 is from February, and request 3 has no date and
    // so belongs to no month.
    QTest::newRow("external repair")
        << "external_repair"
        << Routes{{"/external-repair/my-requests",
                   envelope(R"([{"id":1,"status":"pending_dispatcher","created_at":"2026-03-02 08:00:00"},
                                {"id":2,"status":"completed","created_at":"2026-02-28 08:00:00"},
                                {"id":3,"status":"accepted"},
                                {"id":4,"status":"rejected","created_at":"2026-03-10 08:00:00"}])")}}
        << QStringList{"2 单", "2 单", "1 单"} << QStringList{"我的外部报修", "外部报修首页", "我的口碑"} << QString();

    // Completed this month: 1000.4 (updated), 234.2 (created only); not: last month's, one
    // without a time, one still repairing.
    QTest::newRow("repair shop")
        << "repair_shop"
        << Routes{{"/repair/shop-orders",
                   envelope(R"([{"id":1,"status":"pending_quote"},{"id":2,"status":"approved"},
                                {"id":3,"status":"repairing","quote_amount":500,"updated_at":"2026-03-05 08:00:00"},
                                {"id":4,"status":"completed","quote_amount":1000.4,"updated_at":"2026-03-05 08:00:00",
                                 "created_at":"2026-02-20 08:00:00"},
                                {"id":5,"status":"accepted","quote_amount":234.2,"created_at":"2026-03-01 08:00:00"},
                                {"id":6,"status":"completed","quote_amount":999,"updated_at":"2026-02-27 08:00:00",
                                 "created_at":"2026-03-01 08:00:00"},
                                {"id":7,"status":"completed","quote_amount":50},
                                {"id":8,"status":"accepted","updated_at":"2026-03-10 08:00:00"}])")},
                  {"/repair/pending-accept", envelope(R"([{"id":9},{"id":10}])")}}
        << QStringList{"1 单", "2 单", "2 单", "¥1235"} << QStringList{"待接单", "我的工单", "我的口碑"} << QString();

    // The world's user is id 7; reporter 9's hazard is not counted.
    QTest::newRow("safety officer")
        << "safety_officer"
        << Routes{{"/hazards/list",
                   envelope(R"([{"id":1,"reporter_id":7,"status":"reported","created_at":"2026-03-03 08:00:00"},
                                {"id":2,"reporter_id":7,"status":"completed","created_at":"2026-02-10 08:00:00"},
                                {"id":3,"reporter_id":7,"status":"verified","created_at":"2026-03-09 08:00:00"},
                                {"id":4,"reporter_id":7,"status":"rectifying","created_at":"2026-01-09 08:00:00"},
                                {"id":5,"reporter_id":9,"status":"reported","created_at":"2026-03-01 08:00:00"}])")},
                  {"/safety/assessments",
                   envelope(R"([{"id":1,"created_at":"2026-03-01 08:00:00"},{"id":2,"created_at":"2026-02-11"}])")}}
        << QStringList{"2 条", "2 条", "1 条", "去答题"} << QStringList{"隐患上报", "隐患列表", "考核通报"} << QString();

    // The three sources have three shapes: a bare list that is counted whole, an object whose
    // "list" is counted, and a list of which only the pending items count, here 1 and 3.
    QTest::newRow("dispatcher")
        << "dispatcher"
        << Routes{{"/repair/pending-dispatcher", envelope(R"([{"id":1},{"id":2},{"id":3}])")},
                  {"/machinery/pending-list", envelope(R"({"list":[{"id":1},{"id":2}],"stats":{}})")},
                  {"/inspection/parts/requisitions",
                   envelope(R"([{"id":1,"status":"pending"},{"id":2,"status":"completed"},{"id":3,"status":"pending"}])")}}
        << QStringList{"3 单", "2 单", "2 条"} << QStringList{"派车看板", "调度事项", "配件管理", "我的口碑"}
        << QString();

    // The first management figure adds both kinds of approval: 2 + 3 = 5. The other three are
    // taken over as they are.
    const QByteArray dashboard = envelope(R"({"totalVehicles":30,"repairingCount":4,"pendingApprovalCount":2,
        "pendingDeptApprovalCount":3,"hazardOverdue":1})");
    const QStringList managementValues{"5 单", "4 台", "30 台", "1 条"};
    // Shared by all management rows. "admin" and "ops" get two more entries in front of these;
    // "leader" and an unknown role do not.
    const QStringList allEntries{"全部维修工单", "派车看板", "调度事项", "照片历史", "单车核算"};
    QTest::newRow("admin")
        << kTemplateAdmin
        << Routes{{"/admin/dashboard", dashboard},
                  {"/maintenance/list", envelope(R"([{"vehicle_id":1,"status":"overdue"},{"vehicle_id":2,"status":"soon"},
                                                     {"vehicle_id":3,"status":"soon"},{"vehicle_id":4,"status":"normal"}])")}}
        << managementValues << (QStringList{"维修审批", "账号与配置"} + allEntries)
        << QString("保养提醒：过期 1 台 · 即将到期 2 台");
    // No maintenance items means no banner at all, not one that reports zero vehicles.
    QTest::newRow("ops")
        << "ops" << Routes{{"/admin/dashboard", dashboard}, {"/maintenance/list", envelope("[]")}} << managementValues
        << (QStringList{"维修审批", "账号与配置"} + allEntries) << QString();
    // An item with status "normal" needs no reminder, so the banner stays empty although the list
    // is not.
    QTest::newRow("leader")
        << "leader"
        << Routes{{"/admin/dashboard", dashboard},
                  {"/maintenance/list", envelope(R"([{"vehicle_id":4,"status":"normal"}])")}}
        << managementValues << allEntries << QString();
    QTest::newRow("an unknown role") << "auditor" << Routes{{"/admin/dashboard", dashboard}} << managementValues
                                     << allEntries << QString();
}

void RoleTemplateTest::figuresOfEachRole()
{
    QFETCH(QString, role);
    QFETCH(Routes, routes);
    QFETCH(QStringList, values);
    QFETCH(QStringList, entries);
    QFETCH(QString, banner);

    testsupport::PageWorld w;
    // The answers are registered before the world starts, so no source can ask for its data too
    // early.
    serve(w, routes);
    QVERIFY(w.start(profiletest::profileWorld(role)));
    MyRoleTemplate* t = openTemplate(w, values);
    QVERIFY(t);
    QCOMPARE(t->values(), values);
    QCOMPARE(entryLabels(t), entries);
    // Every entry is shown as a row, whatever the role guard will say on arrival.
    QCOMPARE(t->findChildren<ProfileTile*>(QStringLiteral("roleEntry")).size(), entries.size());
    // The banner has a source of its own and may arrive after the figures, so a text is waited
    // for. That it stays empty cannot be waited for; the settle below gives a wrong banner time to
    // appear before the comparison.
    if (!banner.isEmpty())
        QVERIFY(w.waitUntil([&] { return t->bannerText() == banner; }));
    w.settle();
    QCOMPARE(t->bannerText(), banner);

    if (role == u"driver") {
        // Checks the question and not only the answer: the month comes from the world's clock and
        // the driver from the signed-in user. The department must be absent from the query, not
        // sent empty.
        const QList<FakeRequest> asked = w.server.requests("GET", QStringLiteral("/api/inspection/work-hours-report"));
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first().queryValue(QStringLiteral("month")), QString("2026-03"));
        QCOMPARE(asked.first().queryValue(QStringLiteral("driver_id")), QString("7"));
        QVERIFY(!asked.first().query.hasQueryItem(QStringLiteral("department_id")));
    }
}

// The number of cells still follows the role, so the dispatcher has three dashes where the other
// roles have four cells.
void RoleTemplateTest::failedSourcesShowDash_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("values");
    // The shop's completed amount is no "¥0" while its orders have no value.
    QTest::newRow("repair shop") << "repair_shop" << QStringList{"—", "—", "—", "—"};
    QTest::newRow("driver") << "driver" << QStringList{"—", "—", "—", "—"};
    QTest::newRow("applicant") << "applicant" << QStringList{"—", "—", "—", "—"};
    QTest::newRow("dispatcher") << "dispatcher" << QStringList{"—", "—", "—"};
    // The last cell is a fixed invitation to the quiz and depends on no source, so it stays when
    // everything else fails.
    QTest::newRow("safety officer") << "safety_officer" << QStringList{"—", "—", "—", "去答题"};
    QTest::newRow("admin") << kTemplateAdmin << QStringList{"—", "—", "—", "—"};
}

void RoleTemplateTest::failedSourcesShowDash()
{
    QFETCH(QString, role);
    QFETCH(QStringList, values);

    testsupport::PageWorld w;
    // Every request without an answer of its own fails from the start, so no source has an earlier
    // value to fall back on; failedReloadKeepsTheEarlierFigure covers the other case.
    w.server.setFallback([](const FakeRequest&) { return FakeResponse::json(profiletest::failure()); });
    QVERIFY(w.start(profiletest::profileWorld(role)));
    auto* page = w.open<ProfilePage>(QStringLiteral("/profile"));
    QVERIFY(page && page->roleTemplate());
    // Once the sources have answered (and failed), the rest of the page stands as usual.
    QVERIFY(w.waitUntil([&] { return sourcesFailed(*w.store, role); }));
    // The errors are waited for first because a figure whose answer has not come yet has no value
    // either; comparing at once could pass without testing a failure.
    w.settle();
    QCOMPARE(page->roleTemplate()->values(), values);
    QCOMPARE(page->roleTemplate()->bannerText(), QString());
    QVERIFY(page->actionRow(QStringLiteral("关于")));
}

void RoleTemplateTest::failedReloadKeepsTheEarlierFigure()
{
    testsupport::PageWorld w;
    w.server.on("GET", QStringLiteral("/api/inspection/work-hours-report"), FakeResponse::json(envelope(R"({"summary":[]})")));
    // The first load gets one pending order and the next one a failure. The order of this list is
    // the order of the requests, so the page has to have loaded once before the reload is forced.
    w.server.onSequence("GET", QStringLiteral("/api/repair/my-orders"),
                        {FakeResponse::json(envelope(R"([{"id":1,"status":"pending"}])")),
                         FakeResponse::json(profiletest::failure())});
    QVERIFY(w.start(profiletest::profileWorld(QStringLiteral("driver"))));
    MyRoleTemplate* t = openTemplate(w, {"—", "—", "—", "1 单"});
    QVERIFY(t);
    QCOMPARE(t->values().last(), QString("1 单"));

    // Called without parameters, so it covers the list whatever status filter it was read with,
    // including the unfiltered one used here.
    w.store->invalidate(myOrdersProvider);
    // The error in the store proves that the second answer has arrived. Without this wait the old
    // figure might still stand simply because the reload was not over.
    QVERIFY(w.waitUntil([&] { return w.store->read(myOrdersProvider(std::nullopt)).hasError(); }));
    w.settle();
    QCOMPARE(t->values().last(), QString("1 单"));
}

// A page left open over midnight must not go on showing last month's hours: the template has to
// work out the month each time it is drawn, not once when it is built.
void RoleTemplateTest::newMonthAsksForItsOwnReport()
{
    testsupport::PageWorld w;
    // Both months are answered on the same path and told apart only by the query, so the hours
    // shown tell which month was asked for: 40 for March, 2 for April.
    w.server.on("GET", QStringLiteral("/api/inspection/work-hours-report"),
                FakeResponse::json(envelope(R"({"summary":[{"total_hours":40}]})")), {{"month", "2026-03"}});
    w.server.on("GET", QStringLiteral("/api/inspection/work-hours-report"),
                FakeResponse::json(envelope(R"({"summary":[{"total_hours":2}]})")), {{"month", "2026-04"}});
    w.server.on("GET", QStringLiteral("/api/repair/my-orders"), FakeResponse::json(envelope("[]")));
    // One minute before the month ends; setting the clock to 00:01 on 1 April below moves it by
    // only two minutes, but into another month.
    QVERIFY(w.start(profiletest::profileWorld(QStringLiteral("driver"), QDateTime(QDate(2026, 3, 31), QTime(23, 59)))));
    MyRoleTemplate* t = openTemplate(w, {"40 h", "—", "—", "0 单"});
    QVERIFY(t);
    QCOMPARE(t->values().first(), QString("40 h"));

    Clock::setNow(QDateTime(QDate(2026, 4, 1), QTime(0, 1)));
    w.store->invalidate(myOrdersProvider); // any change draws the template again
    // The work hours themselves were not invalidated. "2 h" can therefore only come from a new
    // request made with the new month.
    QVERIFY(w.waitUntil([&] { return t->values().first() == u"2 h"; }));
    const QList<FakeRequest> asked = w.server.requests("GET", QStringLiteral("/api/inspection/work-hours-report"));
    QCOMPARE(asked.last().queryValue(QStringLiteral("month")), QString("2026-04"));
}

void RoleTemplateTest::gridIsTwoColumnsOfWideCells()
{
    testsupport::PageWorld w;
    // The dispatcher has three cells, an odd number, so the second row is only half filled and the
    // third cell shows where a new row begins.
    ProfilePage* page = shownProfile(w, QStringLiteral("dispatcher"));
    QVERIFY(page);
    RoleStatsGrid* grid = page->roleTemplate()->grid();
    w.settle();
    const QList<QRect> boxes = grid->boxes();
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes[0].top(), boxes[1].top());
    // QRect::right() is the last pixel inside the box, one less than left plus width, hence the
    // extra 1. A box at 0 with a width of 100 ends at 99; with a gap of 8 the next one starts at
    // 108, and 108 - 99 - 1 = 8.
    QCOMPARE(boxes[1].left() - boxes[0].right() - 1, RoleStatsGrid::kGap);
    QCOMPARE(boxes[2].left(), boxes[0].left());
    QCOMPARE(boxes[2].top() - boxes[0].bottom() - 1, RoleStatsGrid::kGap);
    // Widths and heights are whole pixels, so the ratio can only come close to the wanted one.
    QVERIFY(qAbs(double(boxes[0].width()) / boxes[0].height() - RoleStatsGrid::kAspect) < 0.05);
    // As high as its rows: the page scrolls, the grid does not.
    QVERIFY(grid->height() >= boxes[2].bottom());
    QVERIFY(grid->findChildren<QAbstractScrollArea*>().isEmpty());
    // Each cell is named by its label and says its value.
    QCOMPARE(grid->cells().first()->accessibleName(), QString("维修待审批"));
    // The empty answer of shownProfile makes a real zero here, not the "—" of a source without a
    // value.
    QCOMPARE(grid->cells().first()->accessibleDescription(), QString("0 单"));
}

void RoleTemplateTest::tapsPushTheirRoutes()
{
    testsupport::PageWorld w;
    // This role has both kinds of cell in one grid: a figure that cannot be tapped first, and the
    // quiz in fourth place.
    ProfilePage* page = shownProfile(w, QStringLiteral("safety_officer"));
    QVERIFY(page);
    RoleStatsGrid* grid = page->roleTemplate()->grid();

    // A figure without a tap takes none; "今日一测" opens the daily quiz.
    QTest::mouseClick(grid->cells()[0], Qt::LeftButton, {}, grid->cells()[0]->rect().center());
    // A tap that does nothing leaves nothing to wait for, so the world settles to give a wrong
    // navigation time to happen.
    w.settle();
    QCOMPARE(w.router->location(), QString("/profile"));
    QTest::mouseClick(grid->cells()[3], Qt::LeftButton, {}, grid->cells()[3]->rect().center());
    QVERIFY(w.waitUntil([&] { return w.router->location() == u"/quiz/daily"; }));
    // Going back has to lead to the profile, which shows that the quiz was pushed on top of it and
    // did not replace it. The same page object is used again below.
    w.router->pop();
    QVERIFY(w.waitUntil([&] { return w.router->location() == u"/profile"; }));

    // An entry whose page is not built yet is pushed all the same.
    const QList<ProfileTile*> rows = page->roleTemplate()->findChildren<ProfileTile*>(QStringLiteral("roleEntry"));
    // The rows follow the order of the entries, so the last one is "考核通报". profileWorld registers
    // no page for its route, and still the location must change.
    QCOMPARE(rows.size(), 3);
    rows[2]->click();
    QVERIFY(w.waitUntil([&] { return w.router->location() == u"/safety/assessment/list"; }));
}

// The formatter has to keep "no value" apart from zero: the first gives "—" without a unit, the
// second "0 h".
void RoleTemplateTest::formats_data()
{
    QTest::addColumn<std::optional<double>>("value");
    QTest::addColumn<QString>("hours");
    QTest::newRow("none") << std::optional<double>() << "—";
    QTest::newRow("whole") << std::optional<double>(7) << "7 h";
    QTest::newRow("one decimal") << std::optional<double>(12.34) << "12.3 h";
    QTest::newRow("zero") << std::optional<double>(0) << "0 h";
    // Qt's default number format has six significant digits and would turn this into 1.23457e+08;
    // the figure must be written out in full.
    QTest::newRow("large whole") << std::optional<double>(123456789) << "123456789 h";
}

void RoleTemplateTest::formats()
{
    QFETCH(std::optional<double>, value);
    QFETCH(QString, hours);
    QCOMPARE(roletemplate::numText(value, QStringLiteral(" h")), hours);
    // Amounts are rounded to whole yuan in both directions: 1234.6 goes up to 1235, while
    // 1234567.4 goes down to 1234567. Neither thousands separators nor an exponent may appear.
    QCOMPARE(roletemplate::moneyText(1234.6), QString("¥1235"));
    QCOMPARE(roletemplate::moneyText(1234567.4), QString("¥1234567"));
}

VARDELO_TEST_MAIN(RoleTemplateTest)
#include "role_template_test.moc"

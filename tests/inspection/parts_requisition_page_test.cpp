/*
 * Exercises the form with which a driver requests one part for one vehicle, from loading through
 * checks and drafts to the posted request. Each test starts from default answers for the user, the
 * vehicles and the parts, replaces what it needs, starts the app and opens the form for a part id.
 * An edit starts a short timer that saves a draft under part and user; leaving the page saves what
 * is still pending, while a submit that is accepted or queued offline removes the draft. Since the
 * page writes on its way out, tests make sure it is really destroyed before they look at the
 * stored draft.
 */
#include "support/test_main.h"
#include "support/driven_timer.h"

#include "theme/app_theme.h"
#include "inspection_page_fixture.h"
#include "pages/inspection/parts_requisition_page.h"
#include "providers/auth_provider.h"
#include "providers/inspection_provider.h"
#include "program/realtime_bridge.h"
#include "program/root_overlays.h"
#include "services/form_draft_store.h"
#include "services/offline_queue.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/ui/card.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <nlohmann/json.hpp>

namespace {

// The id 7 returns in the draft keys and as the offline queue's user, so those have to follow if
// it changes.
const QByteArray kRequisitionDriver = R"({"code":200,"data":{"id":7,"name":"张师傅","phone":"13800000001","role":"driver"}})";
// The order matters: index 0 in the vehicle box is id 1 and index 1 is id 2, which the expected
// bodies rely on.
const QByteArray kRequisitionVehicles = R"({"code":200,"data":[)"
                              R"({"id":1,"plate_number":"蒙K1001","vehicle_type":"挖掘机"},)"
                              R"({"id":2,"plate_number":"蒙K2002","vehicle_type":"装载机"}]})";
// A part without a unit, one without code and price, and a disabled one.
const QByteArray kRequisitionParts = R"({"code":200,"data":[)"
                           R"({"id":5,"part_name":"机油滤芯","part_code":"KT-0005","quantity":5,"unit_price":85.5,"threshold":5},)"
                           R"({"id":6,"part_name":"液压油","part_code":"","quantity":40,"unit":"桶"},)"
                           R"({"id":8,"part_name":"旧款刹车片","part_code":"KT-0008","quantity":6,"unit":"套","status":"disabled"}]})";
// Its msg differs from the page's own 领用申请已提交, so a test can tell which of the two was shown.
const QByteArray kRequisitionAccepted = R"({"code":200,"msg":"申请已提交，等待确认","data":{"id":31}})";
const QString kRequisitionPostPath = QStringLiteral("/api/inspection/parts/requisition");
const QString kRequisitionPartsPath = QStringLiteral("/api/inspection/parts-list");
const QString kRequisitionVehiclesPath = QStringLiteral("/api/inspection/my-vehicles");

// Writes both sides of a comparison with the same writer, so that blanks in the source text drop
// out.
QString requisitionJson(const Json& json)
{
    return QString::fromUtf8(jr::dump(json));
}

} // namespace

// The class has a startApp of its own that hides the fixture's, fixing the route and the window
// size. Widgets are found by their object names, so a name changed in the page has to be changed
// here too.
class PartsRequisitionPageTest : public InspectionPageFixture {
    Q_OBJECT

    // Signs in driver 7 from the stored token (or nobody without one) and puts the page's
    // router in a window.
    void startApp(bool signedIn = true)
    {
        // The token has to be gone before the app starts, because that is when the app looks for
        // it.
        if (!signedIn)
            platform.secureStorage.values.remove(QStringLiteral("jwt_token"));
        InspectionPageFixture::startApp({RouteDef::page(QStringLiteral("/inspection/parts/requisition/:partId"),
                                                        [](const PageContext& ctx) -> QWidget* {
                                                            return new PartsRequisitionPage(ctx);
                                                        })},
                                        {480, 800}, signedIn);
    }

    // Opens the form of a part and lets it load both lists and restore its draft.
    PartsRequisitionPage* openPage(qint64 partId = 5)
    {
        // The id becomes the :partId piece of the route, so any number can be opened, even one
        // that is in no list, such as 99.
        router->push(QStringLiteral("/inspection/parts/requisition/%1").arg(partId));
        auto* page = qobject_cast<PartsRequisitionPage*>(router->currentPage());
        // Returns before settling, since without the page there is nothing to wait for; callers
        // check for null.
        if (!page)
            return nullptr;
        return settle() ? page : nullptr;
    }

    // Gives null for a name the page does not use, and callers such as vehicleState use the result
    // directly.
    template<class T>
    T* find(PartsRequisitionPage* page, const QString& name)
    {
        return page->findChild<T*>(name);
    }
    QLineEdit* quantity(PartsRequisitionPage* page) { return find<QLineEdit>(page, QStringLiteral("quantity")); }
    QPlainTextEdit* reason(PartsRequisitionPage* page) { return find<QPlainTextEdit>(page, QStringLiteral("reason")); }
    QComboBox* combo(PartsRequisitionPage* page) { return find<QComboBox>(page, QStringLiteral("vehicleCombo")); }
    FilledActionButton* submitButton(PartsRequisitionPage* page)
    {
        return find<FilledActionButton>(page, QStringLiteral("submitButton"));
    }
    // Asks about visibility within the page, so the answer does not depend on the window being
    // shown. A widget that is not there counts as not shown.
    bool shown(PartsRequisitionPage* page, const char* name)
    {
        auto* w = find<QWidget>(page, QLatin1String(name));
        return w && w->isVisibleTo(page);
    }
    // The widget the vehicle block shows now.
    QString vehicleState(PartsRequisitionPage* page)
    {
        // The stack shows one of vehiclesLoading, vehicleFailure, noVehicles and vehicleCard, so
        // the name of its current widget serves as the block's state.
        return find<QStackedWidget>(page, QStringLiteral("vehicleSection"))->currentWidget()->objectName();
    }

    // Chooses a vehicle as a click in the drop-down does.
    void choose(PartsRequisitionPage* page, int index)
    {
        // Setting the index does not emit activated, which Qt keeps for choices made by the user,
        // so the signal is sent by hand. The index comes first, so that a slot reading the box
        // already finds the new choice.
        combo(page)->setCurrentIndex(index);
        Q_EMIT combo(page)->activated(index);
    }

    // Belongs to driver 7: for part 5 the key is parts_requisition_5_7. A test without a signed-in
    // user has to build its key itself.
    QString draftKey(qint64 partId = 5) const { return PartsRequisitionPage::draftKey(partId, 7); }
    // Reads what is stored at this moment and is empty if there is none; an edit still waiting for
    // its timer is not in it.
    std::optional<Json> draft(qint64 partId = 5) { return app->formDrafts().load(draftKey(partId)); }

    // Leaves the page and lets it go, as the back arrow does.
    void leave()
    {
        QVERIFY(router->pop());
        QTRY_VERIFY(!qobject_cast<PartsRequisitionPage*>(router->currentPage()));
        // The popped page is deleted later through a posted event. Delivering it here makes sure
        // the destructor has run and the last edit is stored before the test goes on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void render(const QString& name)
    {
        QCoreApplication::processEvents();
        QVERIFY(window->grab().save(testsupport::outputDir() + QStringLiteral("/parts_requisition_%1.png").arg(name)));
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }

    void init()
    {
        // Comes before the answers below, which are the defaults; a test that needs another answer
        // registers it again for the same path.
        resetServer();
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(kRequisitionDriver));
        server.on("GET", kRequisitionVehiclesPath, FakeResponse::json(kRequisitionVehicles));
        server.on("GET", kRequisitionPartsPath, FakeResponse::json(kRequisitionParts));
        server.on("POST", kRequisitionPostPath, FakeResponse::json(kRequisitionAccepted));
    }

    void cleanup() { stopApp(); }

    // The part box and the quantity label for each kind of part; the list is asked once.
    void partBox_data()
    {
        QTest::addColumn<qint64>("partId");
        QTest::addColumn<QByteArray>("parts");
        QTest::addColumn<QString>("name");  // empty: no card, the refusal instead
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("quantityLabel");
        // The missing unit becomes 个, the code follows the name in brackets, and 85.5 is written
        // with two decimals.
        QTest::newRow("with code, without unit") << qint64(5) << kRequisitionParts << "机油滤芯（KT-0005）"
                                                 << "库存 5个 · 档案单价 ¥85.50" << "数量 *（库存 5个）";
        // An empty code is treated like none, so no empty brackets follow the name; the missing
        // price is shown as 0.00.
        QTest::newRow("empty code, no price") << qint64(6) << kRequisitionParts << "液压油" << "库存 40桶 · 档案单价 ¥0.00"
                                              << "数量 *（库存 40桶）";
        // The record is in the list, so the label still knows its stock of 6 even though the box
        // refuses the part.
        QTest::newRow("disabled") << qint64(8) << kRequisitionParts << "" << "" << "数量 *（库存 6套）";
        QTest::newRow("not in the list") << qint64(99) << kRequisitionParts << "" << "" << "数量 *";
        QTest::newRow("list failed") << qint64(5) << QByteArray(R"({"code":500,"msg":"库房维护中"})") << "" << ""
                                     << "数量 *";
        // The quantity is a text where a number is expected, so the record cannot be used and the
        // form ends up as it does after a failed list.
        QTest::newRow("record of the wrong type")
            << qint64(5) << QByteArray(R"({"code":200,"data":[{"id":5,"quantity":"5"}]})") << "" << "" << "数量 *";
    }
    void partBox()
    {
        QFETCH(qint64, partId);
        QFETCH(QByteArray, parts);
        QFETCH(QString, name);
        QFETCH(QString, stock);
        QFETCH(QString, quantityLabel);
        // Replaces the default from init before the app starts, so the page's single read gets
        // this row's answer.
        server.on("GET", kRequisitionPartsPath, FakeResponse::json(parts));
        startApp();
        PartsRequisitionPage* page = openPage(partId);
        QVERIFY(page);
        QCOMPARE(page->partId(), partId);
        QVERIFY(!shown(page, "partLoading"));
        // Card and refusal exclude each other; with loading over, exactly one of them has to be
        // there.
        QCOMPARE(shown(page, "partCard"), !name.isEmpty());
        QCOMPARE(shown(page, "partMissing"), name.isEmpty());
        if (!name.isEmpty()) {
            QCOMPARE(find<QLabel>(page, QStringLiteral("partName"))->text(), name);
            QCOMPARE(find<QLabel>(page, QStringLiteral("partStock"))->text(), stock);
        } else {
            QCOMPARE(find<QLabel>(page, QStringLiteral("partMissing"))->text(),
                     QStringLiteral("该配件不存在或已停用，无法领用"));
        }
        QCOMPARE(find<QLabel>(page, QStringLiteral("quantityLabel"))->text(), quantityLabel);
        // Box and label share one read, and a failure or a missing part must not lead to another.
        QCOMPARE(server.count("GET", kRequisitionPartsPath), 1);
    }

    // The form as it opens, named for screen readers; nothing is saved or announced.
    void opensEmpty()
    {
        startApp();
        PartsRequisitionPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(quantity(page)->text(), QStringLiteral("1"));
        QCOMPARE(quantity(page)->accessibleName(), QStringLiteral("数量"));
        QCOMPARE(reason(page)->toPlainText(), QString());
        QCOMPARE(reason(page)->accessibleName(), QStringLiteral("领用原因"));
        QCOMPARE(vehicleState(page), QStringLiteral("vehicleCard"));
        QCOMPARE(combo(page)->accessibleName(), QStringLiteral("选择车辆"));
        QCOMPARE(combo(page)->placeholderText(), QStringLiteral("请选择车辆（必选）"));
        // Nothing is preselected, not even with a short list, because the cost is booked to the
        // vehicle and the driver has to choose it.
        QCOMPARE(combo(page)->currentIndex(), -1);
        QStringList entries;
        for (int i = 0; i < combo(page)->count(); ++i)
            entries << combo(page)->itemText(i);
        QCOMPARE(entries, (QStringList{QStringLiteral("蒙K1001 (挖掘机)"), QStringLiteral("蒙K2002 (装载机)")}));
        QCOMPARE(submitButton(page)->text(), QStringLiteral("提交领用申请"));
        QCOMPARE(submitButton(page)->accessibleName(), QStringLiteral("提交领用申请"));
        QCOMPARE(find<QPushButton>(page, QStringLiteral("vehicleRetry"))->accessibleName(), QStringLiteral("重试"));
        // Filling in the starting values must not count as an edit, or opening a form would
        // already leave a draft.
        QVERIFY(!page->isDraftSavePending());
        QVERIFY(snacks.isEmpty());
        QVERIFY(!draft());
        render(QStringLiteral("loaded"));
    }

    // The part box waits for the list, also while it loads again after a change in the store,
    // and a submit meanwhile is refused.
    void partBoxWhileLoading()
    {
        // The gate holds the answer back until it is opened. The page is pushed by hand here
        // because openPage waits for the traffic to settle, which it cannot do while the answer is
        // held.
        const auto first = FakeGate::create();
        server.on("GET", kRequisitionPartsPath, FakeResponse::json(kRequisitionParts).heldBy(first));
        startApp();
        router->push(QStringLiteral("/inspection/parts/requisition/5"));
        auto* page = qobject_cast<PartsRequisitionPage*>(router->currentPage());
        QVERIFY(page);
        QVERIFY(shown(page, "partLoading"));
        QVERIFY(!shown(page, "partCard") && !shown(page, "partMissing"));
        QCOMPARE(find<QLabel>(page, QStringLiteral("partLoading"))->text(), QStringLiteral("配件信息加载中..."));
        first->open();
        QTRY_VERIFY(shown(page, "partCard"));
        // The vehicles load on their own and may come after the part, and the choice below needs
        // their entries.
        QTRY_COMPARE(vehicleState(page), QStringLiteral("vehicleCard"));
        // With a vehicle chosen and the quantity at 1, the reloading list is the one thing left
        // that can stop the submit further down.
        choose(page, 0);

        // Needs a new gate, since the first is already open and would let the answer through at
        // once.
        const auto reload = FakeGate::create();
        server.on("GET", kRequisitionPartsPath, FakeResponse::json(kRequisitionParts).heldBy(reload));
        store->invalidate(partsListProvider);
        QTRY_VERIFY(shown(page, "partLoading"));
        // The old card must not stay up during a reload, because its stock figure may no longer be
        // true.
        QVERIFY(!shown(page, "partCard"));
        QCoro::waitFor(page->submit());
        QCOMPARE(snacks.last(), QStringLiteral("配件信息加载中，请稍后再提交"));
        reload->open();
        QTRY_VERIFY(shown(page, "partCard"));
        QCOMPARE(server.count("POST", kRequisitionPostPath), 0);
    }

    // Loading, failed with 重试, empty, and the choice.
    void vehicleBlock()
    {
        const auto failure = FakeGate::create();
        // Holding the failure back makes the loading state visible first; opening the gate then
        // leads to the failed state.
        server.on("GET", kRequisitionVehiclesPath, FakeResponse::json(R"({"code":500,"msg":"车辆服务维护中"})").heldBy(failure));
        startApp();
        router->push(QStringLiteral("/inspection/parts/requisition/5"));
        auto* page = qobject_cast<PartsRequisitionPage*>(router->currentPage());
        QVERIFY(page);
        QCOMPARE(vehicleState(page), QStringLiteral("vehiclesLoading"));
        QCOMPARE(find<QLabel>(page, QStringLiteral("vehiclesLoading"))->text(), QStringLiteral("车辆列表加载中..."));
        failure->open();
        QTRY_COMPARE(vehicleState(page), QStringLiteral("vehicleFailure"));
        QVERIFY(shown(page, "vehiclesFailed"));
        QCOMPARE(find<QLabel>(page, QStringLiteral("vehiclesFailed"))->text(),
                 QStringLiteral("车辆列表加载失败，暂时无法提交领用"));
        render(QStringLiteral("vehicles_failed"));
        // The failed list brings no message of its own at submit: no vehicle is chosen, so the
        // ordinary vehicle check speaks.
        QCoro::waitFor(page->submit());
        QCOMPARE(snacks.last(), QStringLiteral("请选择车辆（配件费会计入该车成本）"));

        // Registered before the click, so that the retry already gets this answer: a valid but
        // empty list, which is a different state from the failure.
        server.on("GET", kRequisitionVehiclesPath, FakeResponse::json(R"({"code":200,"data":[]})"));
        QTest::mouseClick(find<QPushButton>(page, QStringLiteral("vehicleRetry")), Qt::LeftButton);
        QTRY_COMPARE(vehicleState(page), QStringLiteral("noVehicles"));
        QCOMPARE(find<QLabel>(page, QStringLiteral("noVehicles"))->text(),
                 QStringLiteral("暂无可选车辆，无法提交领用，请联系管理员"));
        // One read as the form opened and one for the retry; neither the failure nor the empty
        // list may set off another by itself.
        QCOMPARE(server.count("GET", kRequisitionVehiclesPath), 2);

        server.on("GET", kRequisitionVehiclesPath, FakeResponse::json(kRequisitionVehicles));
        store->invalidate(myVehiclesProvider);
        QTRY_COMPARE(vehicleState(page), QStringLiteral("vehicleCard"));
        QCOMPARE(combo(page)->count(), 2);
        QCOMPARE(server.count("POST", kRequisitionPostPath), 0);
    }

    // The checks run in order; the first that fails speaks and nothing is sent.
    void submitChecks_data()
    {
        // The checks go quantity, part, stock, vehicle. Several rows break more than one rule at
        // once, so that the message shows which check comes first.
        QTest::addColumn<qint64>("partId");
        QTest::addColumn<QString>("quantityText");
        QTest::addColumn<bool>("vehicle");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("请输入有效数量");
        const QString unusable = QStringLiteral("该配件不存在或已停用，无法领用");
        const QString noVehicle = QStringLiteral("请选择车辆（配件费会计入该车成本）");
        QTest::newRow("zero") << qint64(5) << "0" << true << invalid;
        QTest::newRow("negative") << qint64(5) << "-2" << true << invalid;
        QTest::newRow("letters") << qint64(5) << "abc" << true << invalid;
        QTest::newRow("empty") << qint64(5) << "" << true << invalid;
        // A fraction is refused and not cut down to 1.
        QTest::newRow("fraction") << qint64(5) << "1.5" << true << invalid;
        // Everything is wrong here: the text is no number, part 8 is disabled and no vehicle is
        // chosen. The quantity speaks.
        QTest::newRow("quantity before the part") << qint64(8) << "abc" << false << invalid;
        QTest::newRow("disabled part") << qint64(8) << "1" << true << unusable;
        QTest::newRow("unknown part") << qint64(99) << "1" << true << unusable;
        // There is no stock to compare 600 with, so the missing part has to be noticed first.
        QTest::newRow("part before the stock") << qint64(99) << "600" << false << unusable;
        QTest::newRow("above the stock, no unit") << qint64(5) << "6" << true << "库存不足（当前 5个）";
        // With 41 asked of 40 and no vehicle chosen, the stock message must win over the
        // vehicle's.
        QTest::newRow("above the stock, own unit") << qint64(6) << "41" << false << "库存不足（当前 40桶）";
        // Asking for 5 of 5 is allowed, so the submit gets past the stock check and stops at the
        // vehicle.
        QTest::newRow("no vehicle") << qint64(5) << "5" << false << noVehicle;
    }
    void submitChecks()
    {
        QFETCH(qint64, partId);
        QFETCH(QString, quantityText);
        QFETCH(bool, vehicle);
        QFETCH(QString, message);
        startApp();
        PartsRequisitionPage* page = openPage(partId);
        QVERIFY(page);
        quantity(page)->setText(quantityText);
        if (vehicle)
            choose(page, 0);
        // Runs the submit to its end, so a message or request that comes late is caught by the
        // checks below.
        QCoro::waitFor(page->submit());
        QCOMPARE(snacks, QStringList{message});
        QCOMPARE(OverlayHost::of(window.get())->snackBars()->current()->durationMs(), 4000);
        QCOMPARE(server.count("POST", kRequisitionPostPath), 0);
        QCOMPARE(qobject_cast<PartsRequisitionPage*>(router->currentPage()), page);
        // A refused check must leave the button usable, since the driver is expected to correct
        // the form and try again.
        QVERIFY(submitButton(page)->isEnabled());
    }

    // A filled form posts its keys in order, the reason exactly as typed.
    void postBody_data()
    {
        QTest::addColumn<QString>("quantityText");
        QTest::addColumn<QString>("reasonText");
        QTest::addColumn<QByteArray>("body");
        // The quantity is trimmed and sent as the number 3, while the reason keeps its blanks. In
        // the raw string \n is JSON's escape and in the typed text a real line break; after
        // parsing they are the same.
        QTest::newRow("blanks around the quantity")
            << " 3 " << " 更换滤芯\n第二行 " << QByteArray(R"({"part_id":5,"vehicle_id":2,"quantity":3,"reason":" 更换滤芯\n第二行 "})");
        // Taking all 5 is within the stock, and an empty reason is sent as an empty text instead
        // of being left out.
        QTest::newRow("the whole stock, no reason")
            << "5" << "" << QByteArray(R"({"part_id":5,"vehicle_id":2,"quantity":5,"reason":""})");
    }
    void postBody()
    {
        QFETCH(QString, quantityText);
        QFETCH(QString, reasonText);
        QFETCH(QByteArray, body);
        startApp();
        PartsRequisitionPage* page = openPage();
        QVERIFY(page);
        quantity(page)->setText(quantityText);
        reason(page)->setPlainText(reasonText);
        // Index 1 is the second vehicle, whose id is 2; the body has to carry the id and not the
        // index.
        choose(page, 1);
        QCoro::waitFor(page->submit());
        const QList<FakeRequest> posts = server.requests("POST", kRequisitionPostPath);
        QCOMPARE(posts.size(), 1);
        // Compared as written: the key order counts.
        QCOMPARE(requisitionJson(jr::parse(posts[0].body)), requisitionJson(jr::parse(body)));
        QVERIFY(!posts[0].header("Idempotency-Key").isEmpty());
    }

    // Success closes the form without the server's text and leaves no draft, not even the edit
    // of the last half second; a refusal keeps everything.
    void submitOutcome_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closes");
        QTest::newRow("accepted") << FakeResponse::json(kRequisitionAccepted) << QStringLiteral("领用申请已提交") << true;
        // A code of 202 counts as success just like 200.
        QTest::newRow("accepted later by the server")
            << FakeResponse::json(R"({"code":202,"msg":"已受理"})") << QStringLiteral("领用申请已提交") << true;
        // The prefix "Exception: " is cut off, so the driver reads the reason alone.
        QTest::newRow("refused") << FakeResponse::json(R"({"code":400,"msg":"Exception: 领用数量超过库存"})")
                                 << QStringLiteral("领用数量超过库存") << false;
        QTest::newRow("refused without msg") << FakeResponse::json(R"({"code":500})") << QStringLiteral("申请失败")
                                             << false;
    }
    void submitOutcome()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        QFETCH(bool, closes);
        server.on("POST", kRequisitionPostPath, answer);
        startApp();
        PartsRequisitionPage* page = openPage();
        QVERIFY(page);
        choose(page, 0);
        reason(page)->insertPlainText(QStringLiteral("磨损"));
        // The save is still waiting when the submit begins. Success has to drop it, or the draft
        // would come back after the request was accepted.
        QVERIFY(page->isDraftSavePending());
        // The coroutine runs at once up to its first wait, so the busy state can be checked before
        // the answer is in. The task is kept and awaited below.
        QCoro::Task<void> task = page->submit();
        QVERIFY(page->isSubmitting());
        QVERIFY(!submitButton(page)->isEnabled());
        QCOMPARE(submitButton(page)->text(), QStringLiteral("提交中..."));
        // A task can be moved but not copied, hence the std::move.
        QCoro::waitFor(std::move(task));
        QCOMPARE(snacks, QStringList{message});
        QCOMPARE(OverlayHost::of(window.get())->snackBars()->current()->durationMs(), 4000);
        if (closes) {
            QTRY_VERIFY(!qobject_cast<PartsRequisitionPage*>(router->currentPage()));
            QCOMPARE(router->location(), QStringLiteral("/home"));
            // Destroys the page before the draft is looked for, because a pending edit could still
            // be written on its way out.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!draft());
        } else {
            QCOMPARE(qobject_cast<PartsRequisitionPage*>(router->currentPage()), page);
            QVERIFY(!page->isSubmitting());
            QVERIFY(submitButton(page)->isEnabled());
            QCOMPARE(submitButton(page)->text(), QStringLiteral("提交领用申请"));
            // Index 0 was chosen, which is vehicle id 1; a refusal must not reset it.
            QCOMPARE(page->vehicleId(), std::optional<qint64>(1));
            QCOMPARE(reason(page)->toPlainText(), QStringLiteral("磨损"));
            // The save that was pending before the submit still has to happen after a refusal, so
            // this waits for its timer.
            QTRY_VERIFY(draft());
            QCOMPARE(jr::textOr(*draft(), "reason"), QStringLiteral("磨损"));
        }
    }

    // On a dead network the request is queued and the form goes; once the server answers
    // again the bridge's flush delivers it once, under its first key.
    void offlineRequisitionQueuedThenDelivered()
    {
        startApp();
        // The program's own bridge: it loads the queue for the signed-in user and flushes it.
        const std::unique_ptr<RealtimeBridge> bridge(createRealtimeBridge(*store));
        OfflineQueue* queue = &app->offlineQueue();
        // The queue has to be loaded for the user before the submit, so that the entry is kept
        // under driver 7.
        QTRY_COMPARE(queue->currentUserId(), std::optional<qint64>(7));

        PartsRequisitionPage* page = openPage();
        QVERIFY(page);
        quantity(page)->setText(QStringLiteral("2"));
        choose(page, 1);
        // Cuts the connection without an answer. That is different from a refusal, which would
        // keep the form open and queue nothing.
        server.on("POST", kRequisitionPostPath, FakeResponse::drop());
        QCoro::waitFor(page->submit());
        QCOMPARE(snacks, QStringList{QStringLiteral("已离线保存，联网后自动补传")});
        QTRY_VERIFY(!qobject_cast<PartsRequisitionPage*>(router->currentPage()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The queued request takes the draft's place; keeping both would invite the driver to send
        // the same request again.
        QVERIFY(!draft());
        QCOMPARE(queue->count(), 1);
        const QByteArray key = queue->entries().first().key().toUtf8();
        QVERIFY(!key.isEmpty());

        server.on("POST", kRequisitionPostPath, FakeResponse::json(kRequisitionAccepted));
        // Counts the posts that ended in the dropped connection, so that the delivery can be told
        // apart from them whatever their number.
        const int attempts = server.count("POST", kRequisitionPostPath);
        // Any answered request shows that the server can be reached again, and this harmless read
        // is what sets off the flush.
        QCoro::waitFor(app->http().get(QStringLiteral("/inspection/my-vehicles")));
        QTRY_COMPARE(queue->count(), 0);
        const QList<FakeRequest> posts = server.requests("POST", kRequisitionPostPath);
        QCOMPARE(posts.size(), attempts + 1);
        // Includes the attempts that were dropped: the server may have seen one of them, and the
        // shared key lets it recognise the repeat.
        for (const FakeRequest& r : posts)
            QCOMPARE(r.header("Idempotency-Key"), key);
        QCOMPARE(requisitionJson(jr::parse(posts.last().body)),
                 requisitionJson(jr::parse(R"({"part_id":5,"vehicle_id":2,"quantity":2,"reason":""})")));
    }

    // A draft holding more than the starting values comes back once, with its notice; putting
    // it back is no edit.
    void restoresDraft_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("quantityText");
        QTest::addColumn<QString>("reasonText");
        QTest::addColumn<QString>("vehicleText");
        // Equal to the fresh form, so there is nothing to announce; absent keys in the next row
        // count as their starting values.
        QTest::newRow("starting values") << QByteArray(R"({"vehicleId":null,"quantity":"1","reason":""})") << false
                                         << "1" << "" << "";
        QTest::newRow("starting values, keys absent") << QByteArray(R"({"quantity":"1"})") << false << "1" << "" << "";
        QTest::newRow("only a reason") << QByteArray(R"({"vehicleId":null,"quantity":"1","reason":"更换"})") << true
                                       << "1" << "更换" << "";
        // The blank before the 3 comes back too: the draft holds the text as typed, and trimming
        // is left to the submit.
        QTest::newRow("only a quantity") << QByteArray(R"({"vehicleId":null,"quantity":" 3","reason":""})") << true
                                         << " 3" << "" << "";
        QTest::newRow("only a vehicle") << QByteArray(R"({"vehicleId":2,"quantity":"1","reason":""})") << true << "1"
                                        << "" << "蒙K2002 (装载机)";
        // Vehicle 9 is not among the two the server lists, so the box needs a text made from the
        // id alone.
        QTest::newRow("vehicle gone from the list") << QByteArray(R"({"vehicleId":9,"quantity":"2","reason":"x"})")
                                                    << true << "2" << "x" << PartsRequisitionPage::unlistedVehicleText(9);
    }
    void restoresDraft()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, restored);
        QFETCH(QString, quantityText);
        QFETCH(QString, reasonText);
        QFETCH(QString, vehicleText);
        startApp();
        // The draft needs the running app to be stored and has to be there before the page opens,
        // which is when it is read.
        app->formDrafts().save(draftKey(), jr::parse(stored));
        PartsRequisitionPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(snacks, restored ? QStringList{QStringLiteral("已恢复上次未提交的领用草稿")} : QStringList());
        QCOMPARE(quantity(page)->text(), quantityText);
        QCOMPARE(reason(page)->toPlainText(), reasonText);
        QCOMPARE(combo(page)->currentText(), vehicleText);
        // Restoring fills the same fields an edit would, so it must not start the timer.
        QVERIFY(!page->isDraftSavePending());
        QVERIFY(draft()); // an ignored draft stays stored

        // The tag is a plain character pointer; wrapping the other side in QByteArray makes this
        // compare the text and not the addresses.
        if (QTest::currentDataTag() == QByteArray("vehicle gone from the list")) {
            // Listed after the driver's own and sent as it is.
            QCOMPARE(combo(page)->count(), 3);
            QCOMPARE(page->vehicleId(), std::optional<qint64>(9));
            // The restored quantity of 2 is within the stock of 5, so the form can be sent without
            // touching it.
            QCoro::waitFor(page->submit());
            const QList<FakeRequest> posts = server.requests("POST", kRequisitionPostPath);
            QCOMPARE(posts.size(), 1);
            QCOMPARE(jr::intOr(jr::parse(posts[0].body), "vehicle_id"), 9);
        }
    }

    // A draft of one part or user is not another's; without a user it is user 0's.
    void draftKeys()
    {
        startApp(false);
        // Stored for part 6 without a user, so opening part 5 below must find nothing and stay
        // silent.
        app->formDrafts().save(PartsRequisitionPage::draftKey(6, std::nullopt), jr::parse(R"({"reason":"别的配件"})"));
        PartsRequisitionPage* page = openPage(5);
        QVERIFY(page);
        QVERIFY(snacks.isEmpty());
        reason(page)->insertPlainText(QStringLiteral("无人登录"));
        leave();
        // The key is written out in full here, so a change to its form, which would cut users off
        // from their stored drafts, is noticed.
        const std::optional<Json> saved = app->formDrafts().load(QStringLiteral("parts_requisition_5_0"));
        QVERIFY(saved);
        QCOMPARE(jr::textOr(*saved, "reason"), QStringLiteral("无人登录"));
        QCOMPARE(jr::textOr(*app->formDrafts().load(QStringLiteral("parts_requisition_6_0")), "reason"),
                 QStringLiteral("别的配件"));
    }

    // Each edit and vehicle choice schedules one save half a second after the last.
    void changesScheduleDraft_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* c : {"quantity", "reason", "vehicle"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void changesScheduleDraft()
    {
        QFETCH(QString, change);
        startApp();
        PartsRequisitionPage* page = openPage();
        QVERIFY(page);
        // Has to watch before the change is made, or a quick save could be missed.
        QSignalSpy saves(page, &PartsRequisitionPage::draftSaved);
        // The typed 2 goes behind the 1 already in the field, which is why the expected draft
        // holds "12".
        if (change == u"quantity")
            QTest::keyClicks(quantity(page), QStringLiteral("2"));
        else if (change == u"reason")
            reason(page)->insertPlainText(QStringLiteral("更换"));
        else
            choose(page, 1);
        QVERIFY(page->isDraftSavePending());
        // The half second itself is leavingKeepsLastEdit's to wait: here the save runs at once.
        auto* timer = page->findChild<QTimer*>(QStringLiteral("draftTimer"));
        QVERIFY(timer);
        // Starting a running timer again replaces its waiting time, so this brings the pending
        // save forward and does not add a second one.
        timer->start(0);
        QVERIFY(saves.wait(2000));
        QCOMPARE(saves.count(), 1);
        Json stored = *draft();
        // The stored draft also carries the time of saving, which differs from run to run and has
        // to go before the comparison.
        stored.erase("_savedAt");
        // Whichever field changed, the draft holds all three, with a vehicle not yet chosen
        // written as null.
        const QByteArray expected = change == u"quantity" ? R"({"vehicleId":null,"quantity":"12","reason":""})"
                                    : change == u"reason" ? R"({"vehicleId":null,"quantity":"1","reason":"更换"})"
                                                          : R"({"vehicleId":2,"quantity":"1","reason":""})";
        QCOMPARE(requisitionJson(stored), requisitionJson(jr::parse(expected)));
    }

    // Leaving within half a second of the last edit still keeps that edit.
    void leavingKeepsLastEdit()
    {
        startApp();
        PartsRequisitionPage* page = openPage();
        QVERIFY(page);
        QSignalSpy saves(page, &PartsRequisitionPage::draftSaved);
        reason(page)->insertPlainText(QStringLiteral("第一"));
        auto* timer = page->findChild<QTimer*>(QStringLiteral("draftTimer"));
        QVERIFY(timer && timer->isActive());
        testsupport::runOut(timer); // the half second is up
        // The save may already have been signalled while the timer ran out. Waiting then would be
        // for a second signal that does not come, so the count is asked first.
        QVERIFY(saves.count() == 1 || saves.wait());
        // Goes in at the cursor behind 第一, so the text becomes 第一次; the first save has only the
        // first part, and the rest is still pending.
        reason(page)->insertPlainText(QStringLiteral("次"));
        QVERIFY(page->isDraftSavePending());
        // The timer has no time to fire here, so the edit can reach the store only through the
        // page's own departure.
        leave();
        QCOMPARE(jr::textOr(*draft(), "reason"), QStringLiteral("第一次"));

        // Nothing pending: leaving writes nothing.
        app->formDrafts().clear(draftKey());
        page = openPage();
        QVERIFY(page);
        leave();
        // The draft was cleared before the page opened and nothing was edited, so a save on
        // leaving would have to come from the untouched form.
        QVERIFY(!draft());
    }

    // A disabled part as the driver sees it.
    void disabledPartImage()
    {
        startApp();
        // Part 8 is in the list but disabled, so the picture shows the refusal together with a
        // label that still names the stock.
        PartsRequisitionPage* page = openPage(8);
        QVERIFY(page);
        QVERIFY(shown(page, "partMissing"));
        render(QStringLiteral("disabled_part"));
    }
};

// Supplies the program's entry point for this one test class; the moc output included after it is
// needed because the class lives in a .cpp.
VARDELO_TEST_MAIN(PartsRequisitionPageTest)
#include "parts_requisition_page_test.moc"

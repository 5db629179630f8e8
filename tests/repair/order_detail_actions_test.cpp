/*
 * Presses the buttons of the order detail page's action bar and checks which ones a role gets at
 * each status, where they lead, what they post and which cached queries are fetched again.
 * ActionWorld answers the list and change endpoints and watches the queries a change may touch. A
 * test opens the page, calls trackRefreshes, presses a button, waits for a snack and for
 * settled(), and then compares requests, messages and refreshed names. Tracking has to come after
 * opening and before the press, because it loads the watched queries and then empties the record.
 */
#include "support/test_main.h"

#include "theme/color_constants.h"
#include "providers/admin_provider.h"
#include "repair/detail_helpers.h"
#include "repair/repair_helpers.h"
#include "support/snacks.h"
#include "widgets/signature_pad.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>

using namespace detailtest;

namespace {

const QByteArray kOk = R"({"code":200,"msg":"ok"})";
// The msg is the exact text changes() waits for in the snack of a refused row.
const QByteArray kRefused = R"({"code":403,"msg":"无权操作"})";

// A signed-in page world that also serves every list the bar may refresh, and notes which
// watched queries were fetched again.
struct ActionWorld : PageWorld {
    // The context object of the store watches below. As a member of the derived struct it is
    // destroyed before the PageWorld base.
    QObject watcher;
    // Holds the names given to track and trackMember. Being a set, it lists a query once however
    // often it was fetched.
    QSet<QString> refreshed;
    // One test per tracked query, telling whether it is fetching right now; settled() polls them
    // all.
    QList<std::function<bool()>> fetching;

    explicit ActionWorld(const QString& role) : PageWorld(role)
    {
        for (const char* path : {"/api/repair/pending-accept", "/api/repair/pending-approval",
                                 "/api/repair/pending-dept-approval", "/api/repair/my-orders",
                                 "/api/repair/shop-orders", "/api/repair/pending-dispatcher"})
            server.on("GET", QString::fromLatin1(path), FakeResponse::json(R"({"code":200,"data":[]})"));
        // Here data is an object with the list inside, unlike the bare arrays above.
        server.on("GET", QStringLiteral("/api/repair/all-orders"), FakeResponse::json(R"({"code":200,"data":{"list":[]}})"));
        server.on("GET", QStringLiteral("/api/admin/dashboard"), FakeResponse::json(R"({"code":200,"data":{"pending":1}})"));
        // The default answer to a change. Tests that need a refusal or a delayed answer register
        // the same pattern again after construction.
        server.on("POST", QStringLiteral("/api/repair/*"), FakeResponse::json(kOk));
    }

    // Keeps def by reference in both lambdas, so it must outlive the watch and must not be a
    // temporary. trackMember below copies its member instead, which is why the results of provider
    // calls can be passed there.
    template<class D>
    void track(const D& def, const QString& name)
    {
        store->watch(def, &watcher, [this, &def, name] {
            // Only a state that is fetching counts as a refresh; a notification that merely brings
            // new data records nothing.
            if (store->read(def).isFetching())
                refreshed.insert(name);
        });
        fetching << [this, &def] { return store->read(def).isFetching(); };
    }
    template<class K, class T>
    void trackMember(FamilyMember<K, T> member, const QString& name)
    {
        store->watch(member, &watcher, [this, member, name] {
            if (store->read(member).isFetching())
                refreshed.insert(name);
        });
        fetching << [this, member] { return store->read(member).isFetching(); };
    }

    // Watches every query a change may refresh and waits until all are loaded.
    bool trackRefreshes(qint64 id)
    {
        // The names are the ones changes_data lists as expected refreshes, so both places must
        // change together.
        trackMember(orderDetailProvider(id), "detail");
        track(pendingAcceptProvider, "pendingAccept");
        track(pendingApprovalProvider, "pendingApproval");
        track(pendingDeptApprovalProvider, "pendingDeptApproval");
        trackMember(myOrdersProvider(std::nullopt), "myOrders");
        // The two "repairing" members and dispatcherPending stand in no expected list of
        // changes_data, so a change that fetched one of them again would fail the comparison
        // there.
        trackMember(myOrdersProvider(QStringLiteral("repairing")), "myOrders(repairing)");
        trackMember(shopOrdersProvider(std::nullopt), "shopOrders");
        trackMember(shopOrdersProvider(QStringLiteral("repairing")), "shopOrders(repairing)");
        trackMember(allOrdersProvider(AllOrdersParams{}), "allOrders");
        // A second parameter set of the same family, to check that a change reaches filtered and
        // later pages too and not just the default list.
        trackMember(allOrdersProvider(AllOrdersParams{QStringLiteral("approved"), std::nullopt, 2}), "allOrders(2)");
        track(dispatcherPendingProvider, "dispatcherPending");
        track(adminDashboardProvider, "adminDashboard");
        const bool ok = settled();
        // Cleared only once the first loads are over; otherwise those loads would be counted as
        // refreshes caused by the button.
        refreshed.clear();
        return ok;
    }
    bool settled()
    {
        // Waits until no tracked query is fetching and then lets the page world settle. If the
        // first wait times out, the second is skipped and the result is false. With nothing
        // tracked, none_of over the empty list is true at once, so only the world's own settling
        // counts.
        return waitUntil([this] {
            return std::none_of(fetching.begin(), fetching.end(), [](const auto& f) { return f(); });
        }) && testsupport::PageWorld::settle();
    }

    QList<FakeRequest> posts() const
    {
        QList<FakeRequest> out;
        for (const FakeRequest& r : server.requests())
            if (r.method == "POST")
                out << r;
        return out;
    }
    int postCount() const { return int(posts().size()); }

    static QPushButton* barButton(OrderDetailPage* page, const QString& label)
    {
        // A button counts only if neither it nor a parent below the page is hidden. The result is
        // null when no such button has the label, which changes() uses to accept a button that has
        // gone.
        for (QPushButton* b : page->findChild<QWidget*>(QStringLiteral("actionBar"))->findChildren<QPushButton*>())
            if (b->isVisibleTo(page) && b->text() == label)
                return b;
        return nullptr;
    }
    static QStringList barLabels(OrderDetailPage* page)
    {
        QStringList labels;
        QWidget* bar = page->findChild<QWidget*>(QStringLiteral("actionBar"));
        // Walks the layout instead of the child list, so the labels come in the order the row
        // shows them. Spacers have no widget and drop out at the cast.
        QLayout* row = bar->layout();
        for (int i = 0; i < row->count(); ++i)
            if (auto* b = qobject_cast<QPushButton*>(row->itemAt(i)->widget()))
                labels << b->text();
        return labels;
    }
    OverlayEntry* dialog() const
    {
        // Takes the last overlay entry as the dialog, or null when there is none, so the same call
        // serves for waiting until a dialog opens and until it has closed.
        const QList<OverlayEntry*> entries = OverlayHost::of(router)->entries();
        return entries.isEmpty() ? nullptr : entries.last();
    }
    bool waitForDialog()
    {
        return waitUntil([this] { return dialog() != nullptr; });
    }
    static QPushButton* dialogButton(OverlayEntry* dialog, const QString& text)
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

// A fixture order of `status` with `patch` merged in, served at its id.
qint64 serveOrder(PageWorld& world, const QString& status, const QByteArray& patch)
{
    Json detail = fixtureDetail(status);
    // A merge patch replaces the keys it names, removes those set to null and leaves the rest of
    // the fixture as it is. The id is read after the merge, so the order is served where its own
    // data says it lives.
    detail["order"].merge_patch(jr::parse(patch));
    const qint64 id = detail["order"]["id"].get<qint64>();
    world.serve(id, detail);
    return id;
}

} // namespace

// Qt Test fills the rows from the slot ending in _data and then runs its partner once per row.
// Each test slot builds its own world, so no request, snack or cached query carries over from one
// row to the next.
class OrderDetailActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buttonsByRoleAndStatus_data();
    void buttonsByRoleAndStatus();
    void navigation_data();
    void navigation();
    void changes_data();
    void changes();
    void signatureRequired_data();
    void signatureRequired();
    void reasonDialogsRefuseOrCancel();
    void buttonsDisabledWhileAChangeRuns_data();
    void buttonsDisabledWhileAChangeRuns();
    void signatureClearedAfterSignedApproval();
    void closedPageTellsNothing();
};

void OrderDetailActionsTest::buttonsByRoleAndStatus_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QStringList>("buttons");

    const QByteArray plain = R"({"is_urgent":0})";
    const QByteArray urgent = R"({"is_urgent":1})";
    const QStringList none;
    struct Row {
        const char* role;
        const char* status;
        QByteArray patch;
        QStringList buttons;
    };
    // A dispatcher's buttons at pending_dispatcher depend on the reject reason: an empty one gives
    // the same pair as none, while 报价过高 changes the pair to 复核通过 and 驳回至修理厂. The mark-urgent
    // button goes once is_urgent is 1, as the two leader rows at pending_approval show.
    const QList<Row> rows{
        {"driver", "completed", plain, {"试车验收"}},
        {"driver", "repairing", plain, none},
        {"driver", "accepted", plain, none},
        {"repair_shop", "pending_accept", plain, {"确认接单"}},
        {"repair_shop", "pending_quote", plain, {"提交报价"}},
        {"repair_shop", "rejected", plain, {"提交报价"}},
        {"repair_shop", "approved", plain, {"更新进度"}},
        {"repair_shop", "repairing", plain, {"更新进度", "完工"}},
        {"repair_shop", "completed", plain, none},
        {"repair_shop", "pending_approval", plain, none},
        {"dispatcher", "pending_dispatcher", plain, {"审批通过", "驳回"}},
        {"dispatcher", "pending_dispatcher", R"({"is_urgent":0,"reject_reason":""})", {"审批通过", "驳回"}},
        {"dispatcher", "pending_dispatcher", R"({"is_urgent":0,"reject_reason":"报价过高"})", {"复核通过", "驳回至修理厂"}},
        {"dispatcher", "pending_dispatcher_review", plain, {"审核通过", "驳回"}},
        {"dispatcher", "pending_approval", plain, none},
        {"leader", "pending_approval", plain, {"审批通过", "驳回", "标记加急"}},
        {"leader", "pending_approval", urgent, {"审批通过", "驳回"}},
        {"leader", "pending_dept_approval", plain, {"标记加急"}},
        {"leader", "repairing", plain, {"标记加急"}},
        {"leader", "pending_dispatcher", plain, {"标记加急"}},
        {"leader", "accepted", plain, none},
        {"leader", "cancelled", plain, none},
        {"admin", "pending_approval", plain, {"审批通过", "驳回", "标记加急"}},
        {"admin", "pending_dept_approval", plain, {"标记加急"}},
        {"ops", "pending_approval", plain, {"审批通过", "驳回", "标记加急"}},
        {"ops", "pending_dept_approval", plain, {"审批通过", "驳回至科级", "标记加急"}},
        {"ops", "completed", urgent, none},
        {"dept_leader", "pending_approval", plain, none},
        {"dept_leader", "pending_dept_approval", plain, {"审批通过", "驳回至科级"}},
        {"dept_leader", "repairing", plain, none},
        {"safety_officer", "pending_approval", plain, none},
    };
    // The patch is part of the row name because role and status alone repeat, as with the leader
    // at pending_approval, plain and urgent.
    for (const Row& r : rows)
        QTest::addRow("%s at %s %s", r.role, r.status, r.patch.constData())
            << QString::fromLatin1(r.role) << QString::fromLatin1(r.status) << r.patch << r.buttons;
}

void OrderDetailActionsTest::buttonsByRoleAndStatus()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(QByteArray, patch);
    QFETCH(QStringList, buttons);

    // Nothing is pressed here, so the plain page world will do; barLabels is static and needs no
    // ActionWorld.
    PageWorld world(role);
    OrderDetailPage* page = world.open(serveOrder(world, status, patch));
    QVERIFY(page);
    // The bar stays visible even where no buttons are expected, so an empty label list means an
    // empty bar and not a hidden one.
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("actionBar"))->isVisibleTo(page));
    QCOMPARE(ActionWorld::barLabels(page), buttons);
}

void OrderDetailActionsTest::navigation_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("location"); // %1: the order's id

    QTest::newRow("trial acceptance") << "driver" << "completed" << "试车验收" << "/repair/trial-accept/%1";
    QTest::newRow("quote") << "repair_shop" << "pending_quote" << "提交报价" << "/repair/submit-quote/%1";
    // The same button adds reQuote=1 when the order was rejected, while a pending_quote order gets
    // the bare path.
    QTest::newRow("quote again") << "repair_shop" << "rejected" << "提交报价" << "/repair/submit-quote/%1?reQuote=1";
    QTest::newRow("progress") << "repair_shop" << "repairing" << "更新进度" << "/repair/update-progress/%1";
    // Completion shares the progress page and differs only in its query, so the two buttons of a
    // repairing order are told apart by the location alone.
    QTest::newRow("completion") << "repair_shop" << "repairing" << "完工" << "/repair/update-progress/%1?complete=1";
}

void OrderDetailActionsTest::navigation()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(QString, button);
    QFETCH(QString, location);

    ActionWorld world(role);
    const qint64 id = fixtureId(status);
    OrderDetailPage* page = world.open(id);
    QVERIFY(page);
    // Loads the watched queries before the click, so whatever is recorded afterwards comes from
    // the click.
    QVERIFY(world.trackRefreshes(id));
    ActionWorld::barButton(page, button)->click();
    // Pushed above the detail page, so back returns to it; nothing is refreshed.
    QCOMPARE(world.router->pageLocations(),
             (QStringList{"/start", QStringLiteral("/repair/detail/%1").arg(id), location.arg(id)}));
    QVERIFY(world.refreshed.isEmpty());
    QCOMPARE(world.postCount(), 0);
}

void OrderDetailActionsTest::changes_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<bool>("sign");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("dialog"); // initial text, text to type, confirm button; empty: none
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body"); // @SIG@ stands for the signature
    QTest::addColumn<QString>("success");
    QTest::addColumn<QStringList>("refreshed");
    QTest::addColumn<bool>("refused");

    const QByteArray plain = R"({"is_urgent":0})";
    // Expected after accepting and after marking urgent. The decision set below is the same
    // without pendingAccept and myOrders, and serves the section and division levels for approval
    // and rejection alike.
    const QStringList everything{"detail", "pendingAccept", "pendingApproval", "pendingDeptApproval", "myOrders",
                                 "shopOrders", "allOrders", "allOrders(2)", "adminDashboard"};
    const QStringList decision{"detail", "pendingApproval", "pendingDeptApproval", "shopOrders", "allOrders",
                               "allOrders(2)", "adminDashboard"};
    // One change as the user makes it and as the server and the user see it afterwards. An empty
    // dialog list means the button posts directly, with no question in between.
    struct Row {
        const char* name;
        const char* role;
        const char* status;
        QByteArray patch;
        bool sign;
        const char* button;
        QStringList dialog;
        const char* path;
        QByteArray body;
        const char* success;
        QStringList refreshed;
    };
    // The number that ends each path is the fixture order's own id, so a fixture given another id
    // needs its path changed here. The reasons show two treatments: the dispatcher's " 车辆信息有误 " is
    // sent with its spaces, while the section level's "  配件价格偏高  " is sent trimmed.
    const QList<Row> rows{
        {"accept", "repair_shop", "pending_accept", plain, false, "确认接单", {}, "/api/repair/accept-order/2", "",
         "接单成功", everything},
        {"urgent", "leader", "repairing", plain, false, "标记加急", {}, "/api/repair/urgent/9", "", "已标记加急",
         everything},
        {"dispatcher approval", "dispatcher", "pending_dispatcher", plain, false, "审批通过", {},
         "/api/repair/dispatcher-approve/1", R"({"approved":true})", "审批通过",
         {"detail", "pendingAccept", "adminDashboard"}},
        {"dispatcher re-check", "dispatcher", "pending_dispatcher", R"({"reject_reason":"报价过高"})", false, "复核通过",
         {}, "/api/repair/dispatcher-approve/1", R"({"approved":true})", "审批通过",
         {"detail", "pendingAccept", "adminDashboard"}},
        {"dispatcher rejection, as typed", "dispatcher", "pending_dispatcher", plain, false, "驳回",
         {"", " 车辆信息有误 ", "确认驳回"}, "/api/repair/dispatcher-approve/1",
         R"({"approved":false,"reject_reason":" 车辆信息有误 "})", "已驳回", {"detail", "adminDashboard"}},
        {"return to the shop, reason kept", "dispatcher", "pending_dispatcher", R"({"reject_reason":"报价过高"})", false,
         "驳回至修理厂", {"报价过高", "报价过高", "确认驳回至修理厂"}, "/api/repair/dispatcher-approve/1",
         R"({"approved":false,"reject_reason":"报价过高"})", "已驳回至修理厂", {"detail", "shopOrders", "adminDashboard"}},
        {"quote review", "dispatcher", "pending_dispatcher_review", plain, true, "审核通过", {},
         "/api/repair/dispatcher-review-quote/4",
         R"({"approved":true,"signature":"@SIG@","inquiry_price":1200.5,"inquiry_notes":"三家均价"})",
         "审核通过，已流转至科级审批", {"detail", "pendingApproval", "adminDashboard"}},
        {"quote rejection", "dispatcher", "pending_dispatcher_review", plain, false, "驳回",
         {"", "价格偏高", "确认驳回报价"}, "/api/repair/dispatcher-review-quote/4",
         R"({"approved":false,"reject_reason":"价格偏高"})", "已驳回至修理厂",
         {"detail", "pendingApproval", "shopOrders", "adminDashboard"}},
        {"section approval", "leader", "pending_approval", plain, true, "审批通过", {}, "/api/repair/approve/5",
         R"({"approved":true,"signature":"@SIG@"})", "审批通过", decision},
        {"section rejection, trimmed", "admin", "pending_approval", plain, false, "驳回",
         {"", "  配件价格偏高  ", "确认驳回"}, "/api/repair/approve/5",
         R"({"approved":false,"reject_reason":"配件价格偏高"})", "已驳回", decision},
        {"division approval", "dept_leader", "pending_dept_approval", plain, true, "审批通过", {},
         "/api/repair/dept-approve/6", R"({"approved":true,"signature":"@SIG@"})", "审批通过", decision},
        {"division rejection", "ops", "pending_dept_approval", plain, false, "驳回至科级", {"", "退回复核", "确认驳回"},
         "/api/repair/dept-approve/6", R"({"approved":false,"reject_reason":"退回复核"})", "已驳回至科级复核", decision},
    };
    for (const Row& r : rows) {
        // Runs each change twice, so the 12 rows give 24 cases. The refused one expects the same
        // single request, but the server's message and no refresh.
        for (bool refused : {false, true}) {
            QTest::addRow("%s%s", r.name, refused ? ", refused" : "")
                << QString::fromLatin1(r.role) << QString::fromLatin1(r.status) << r.patch << r.sign
                << QString::fromUtf8(r.button) << r.dialog << QString::fromLatin1(r.path) << r.body
                << QString::fromUtf8(r.success) << r.refreshed << refused;
        }
    }
}

void OrderDetailActionsTest::changes()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(QByteArray, patch);
    QFETCH(bool, sign);
    QFETCH(QString, button);
    QFETCH(QStringList, dialog);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, success);
    QFETCH(QStringList, refreshed);
    QFETCH(bool, refused);

    ActionWorld world(role);
    // Takes the place of the success answer set up by the ActionWorld constructor, and has to do
    // so before the button is pressed.
    if (refused)
        world.server.on("POST", QStringLiteral("/api/repair/*"), FakeResponse::json(kRefused));
    const qint64 id = serveOrder(world, status, patch);
    OrderDetailPage* page = world.open(id);
    QVERIFY(page);
    QVERIFY(world.trackRefreshes(id));
    const QString signature = signaturePng(Qt::black, {90, 50});
    // Emitting the pad's signal stands for a finished signing, so these rows depend on the page's
    // handling of a signature and not on drawing one.
    if (sign)
        Q_EMIT page->signaturePad()->saved(signature);
    // The inputs show for a dispatcher at pending_dispatcher_review, so both the review and the
    // rejection row type into them. The review must send " 1200.5 " as the number 1200.5 and the
    // notes without their spaces; the rejection must send neither.
    if (page->inquiryPriceInput()->isVisibleTo(page)) {
        QTest::keyClicks(page->inquiryPriceInput(), " 1200.5 ");
        page->inquiryNotesInput()->setPlainText(QStringLiteral(" 三家均价 "));
    }

    ActionWorld::barButton(page, button)->click();
    if (!dialog.isEmpty()) {
        QVERIFY(world.waitForDialog());
        OverlayEntry* box = world.dialog();
        auto* field = box->findChild<QPlainTextEdit*>(QStringLiteral("reasonInput"));
        // The text is checked before it is replaced. In the row that returns an order to the shop
        // it already holds 报价过高, and the same text is then sent back.
        QCOMPARE(field->toPlainText(), dialog[0]);
        field->setPlainText(dialog[1]);
        ActionWorld::dialogButton(box, dialog[2])->click();
    }
    const QString expectedText = refused ? QStringLiteral("无权操作") : success;
    QVERIFY(world.waitUntil([&] { return world.snacks.contains(expectedText); }));
    // The snack may come before the refetches end, so the world has to settle before the refreshed
    // names are read. Comparing the whole snack list afterwards also catches a second message.
    QVERIFY(world.settled());
    QCOMPARE(world.snacks, QStringList{expectedText});

    const QList<FakeRequest> posts = world.posts();
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].path, path);
    // The signature is made at run time, so the placeholder is filled in here. Both bodies pass
    // through canonical before they are compared.
    QCOMPARE(repairtest::canonical(posts[0].body),
             repairtest::canonical(QString::fromUtf8(body).replace(QStringLiteral("@SIG@"), signature).toUtf8()));

    // A QSet gives its values in no fixed order, so both sides are sorted first.
    QStringList got = world.refreshed.values();
    got.sort();
    QStringList want = refused ? QStringList{} : refreshed;
    want.sort();
    QCOMPARE(got, want);
    // A refused signed change keeps the signature for another try; a successful one used it.
    if (sign)
        QCOMPARE(page->approvalSignature().has_value(), refused);
    // The button may be gone, or be back and enabled; what must not stay behind is a disabled one.
    QVERIFY(ActionWorld::barButton(page, button) == nullptr || ActionWorld::barButton(page, button)->isEnabled());
}

void OrderDetailActionsTest::signatureRequired_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");

    // The two approval levels share one message, while the dispatcher's review words it
    // differently, so the text is a column of its own.
    QTest::newRow("section level") << "leader" << "pending_approval" << "审批通过" << "请先签字";
    QTest::newRow("division level") << "dept_leader" << "pending_dept_approval" << "审批通过" << "请先签字";
    QTest::newRow("dispatcher review") << "dispatcher" << "pending_dispatcher_review" << "审核通过" << "请先签字确认";
}

void OrderDetailActionsTest::signatureRequired()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(QString, button);
    QFETCH(QString, message);

    ActionWorld world(role);
    OrderDetailPage* page = world.open(fixtureId(status));
    QVERIFY(page);
    // Pressed with no signature given: the page must answer with a message instead of a request.
    ActionWorld::barButton(page, button)->click();
    QVERIFY(world.waitUntil([&] { return !world.snacks.isEmpty(); }));
    QCOMPARE(world.snacks, QStringList{message});
    SnackBar* bar = OverlayHost::of(world.window.get())->snackBars()->current();
    // The pixel is taken 24 from the right edge at half height, to hit the fill of the bar and not
    // its text.
    const QImage shown = bar->grab().toImage();
    QCOMPARE(QColor(shown.pixel(shown.width() - 24, shown.height() / 2)), AppColors::warning());
    QCOMPARE(world.postCount(), 0);
}

void OrderDetailActionsTest::reasonDialogsRefuseOrCancel()
{
    // Section level: blanks are refused with a message and the dialog stays; cancel sends nothing.
    {
        ActionWorld world(QStringLiteral("leader"));
        OrderDetailPage* page = world.open(fixtureId("pending_approval"));
        QVERIFY(page);
        ActionWorld::barButton(page, "驳回")->click();
        QVERIFY(world.waitForDialog());
        OverlayEntry* box = world.dialog();
        QCOMPARE(box->title(), QString("驳回原因"));
        auto* field = box->findChild<QPlainTextEdit*>(QStringLiteral("reasonInput"));
        QCOMPARE(field->placeholderText(), QString("请填写驳回原因..."));
        QVERIFY(world.window->grab().save(testsupport::outputDir() + QStringLiteral("/order_detail_reason_dialog.png")));
        // This page's dialog labels its red button in the page's background colour.
        const QColor ink = repairtest::labelInk(ActionWorld::dialogButton(box, "确认驳回"), AppColors::danger());
        QVERIFY2(repairtest::nearColour(ink, AppColors::bg()), qPrintable(ink.name()));
        // Spaces and a line break only: a text that is not empty but must be refused as if it
        // were.
        field->setPlainText(QStringLiteral("   \n "));
        ActionWorld::dialogButton(box, "确认驳回")->click();
        QVERIFY(world.waitUntil([&] { return world.snacks.contains(QStringLiteral("请填写驳回原因")); }));
        // The same entry is still there, so the dialog stayed open and was not closed and opened
        // again.
        QCOMPARE(world.dialog(), box);
        ActionWorld::dialogButton(box, "取消")->click();
        QVERIFY(world.waitUntil([&] { return world.dialog() == nullptr; }));
        QCOMPARE(world.postCount(), 0);
    }
    // Dispatcher: an empty reason closes the dialog with no request and no message.
    {
        ActionWorld world(QStringLiteral("dispatcher"));
        OrderDetailPage* page = world.open(fixtureId("pending_dispatcher_review"));
        QVERIFY(page);
        ActionWorld::barButton(page, "驳回")->click();
        QVERIFY(world.waitForDialog());
        OverlayEntry* box = world.dialog();
        QCOMPARE(box->title(), QString("驳回报价原因"));
        QCOMPARE(box->findChild<QPlainTextEdit*>(QStringLiteral("reasonInput"))->placeholderText(), QString("请填写驳回原因"));
        // Pressed with the field untouched. Unlike the section level, this dialog closes on an
        // empty reason, so closing is the event to wait for.
        ActionWorld::dialogButton(box, "确认驳回报价")->click();
        QVERIFY(world.waitUntil([&] { return world.dialog() == nullptr; }));
        QCOMPARE(world.postCount(), 0);
        QVERIFY(world.snacks.isEmpty());
    }
}

void OrderDetailActionsTest::buttonsDisabledWhileAChangeRuns_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("sign");
    QTest::addColumn<QString>("button");

    // Covers changes with and without a signature, and bars with one button as well as with
    // several.
    QTest::newRow("accept") << "repair_shop" << "pending_accept" << false << "确认接单";
    QTest::newRow("urgent") << "leader" << "repairing" << false << "标记加急";
    QTest::newRow("signed approval") << "leader" << "pending_approval" << true << "审批通过";
    QTest::newRow("quote review") << "dispatcher" << "pending_dispatcher_review" << true << "审核通过";
    QTest::newRow("dispatcher approval") << "dispatcher" << "pending_dispatcher" << false << "审批通过";
}

void OrderDetailActionsTest::buttonsDisabledWhileAChangeRuns()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(bool, sign);
    QFETCH(QString, button);

    ActionWorld world(role);
    const auto answer = FakeGate::create();
    // The answer is held until the gate opens, which leaves a stretch of time in which the change
    // is surely still running.
    world.server.on("POST", QStringLiteral("/api/repair/*"), FakeResponse::json(kOk).heldBy(answer));
    OrderDetailPage* page = world.open(fixtureId(status));
    QVERIFY(page);
    if (sign)
        Q_EMIT page->signaturePad()->saved(signaturePng(Qt::black));
    QPushButton* pressed = ActionWorld::barButton(page, button);
    QTest::mouseClick(pressed, Qt::LeftButton);
    // Checked straight after the click, without another turn of the event loop, so the page has to
    // disable its buttons before it starts waiting.
    QVERIFY(!pressed->isEnabled());
    // The rest of the bar must be disabled as well, or a second, different change could start
    // while the first is running.
    for (const QString& label : ActionWorld::barLabels(page))
        QVERIFY2(!ActionWorld::barButton(page, label)->isEnabled(), qPrintable(label));
    QTest::mouseClick(pressed, Qt::LeftButton); // a double click
    answer->open();
    QVERIFY(world.waitUntil([&] { return !world.snacks.isEmpty(); }));
    QVERIFY(world.settle(page));
    // One request in all shows that the second click was ignored. The served order has not
    // changed, so the same buttons must be enabled again afterwards.
    QCOMPARE(world.postCount(), 1);
    for (const QString& label : ActionWorld::barLabels(page))
        QVERIFY2(ActionWorld::barButton(page, label)->isEnabled(), qPrintable(label));
}

void OrderDetailActionsTest::signatureClearedAfterSignedApproval()
{
    // An ops user signs at the section level; the order moves on to the division level, where
    // the same user approves again, and must sign again.
    ActionWorld world(QStringLiteral("ops"));
    const qint64 id = fixtureId("pending_approval");
    OrderDetailPage* page = world.open(id);
    QVERIFY(page);
    Q_EMIT page->signaturePad()->saved(signaturePng(Qt::black));
    QVERIFY(PageWorld::card(page, "approvalSignatureCard")->findChild<QWidget*>(QStringLiteral("signatureConfirmed")));

    // The order at the next level keeps the old id and is served before the click, because the
    // refetch that follows the approval must already find it.
    Json next = fixtureDetail("pending_dept_approval");
    next["order"]["id"] = id;
    world.serve(id, next);
    ActionWorld::barButton(page, "审批通过")->click();
    QVERIFY(world.waitUntil([&] { return world.snacks.contains(QStringLiteral("审批通过")); }));
    QVERIFY(world.settle(page));
    // 驳回至科级 belongs to the division level for an ops user, so its appearance shows that the page
    // has taken in the moved order.
    QVERIFY(world.waitUntil([&] { return ActionWorld::barLabels(page).contains(QStringLiteral("驳回至科级")); }));
    QVERIFY(!page->approvalSignature());
    QWidget* card = PageWorld::card(page, "approvalSignatureCard");
    QCOMPARE(card->accessibleName(), QString("处室领导签字"));
    QVERIFY(!card->findChild<QWidget*>(QStringLiteral("signatureConfirmed")));
    // The drawing has to go along with the stored signature; strokes left on the pad would look
    // like a signature for the new level.
    QVERIFY(!page->signaturePad()->controller()->hasInk());

    // Emptied so that the wait below ends on the new message and not on the earlier success text.
    world.snacks.clear();
    ActionWorld::barButton(page, "审批通过")->click();
    QVERIFY(world.waitUntil([&] {
        // The success snack may still be on screen with the new one queued behind it, so each poll
        // brings the queued one forward.
        testsupport::showQueuedSnackNow(world.window.get());
        return !world.snacks.isEmpty();
    }));
    QCOMPARE(world.snacks, QStringList{"请先签字"});
    // Only the division path is counted, since the section approval has rightly sent a request of
    // its own.
    QCOMPARE(world.server.count("POST", QStringLiteral("/api/repair/dept-approve/%1").arg(id)), 0);
}

void OrderDetailActionsTest::closedPageTellsNothing()
{
    ActionWorld world(QStringLiteral("repair_shop"));
    const qint64 id = fixtureId("pending_accept");
    const auto answer = FakeGate::create();
    world.server.on("POST", QStringLiteral("/api/repair/*"), FakeResponse::json(kOk).heldBy(answer));
    OrderDetailPage* page = world.open(id);
    QVERIFY(page);
    QVERIFY(world.trackRefreshes(id));
    ActionWorld::barButton(page, "确认接单")->click();
    // The request must have reached the server before the page closes; otherwise the test would
    // cover a change that was never sent.
    QVERIFY(world.waitUntil([&] { return world.postCount() == 1; }));
    world.router->pop();
    // Deferred deletions are carried out now, so the page is really gone when the answer arrives.
    // The page pointer must not be used from here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // as the event loop would
    answer->open();
    // There will be no snack to wait for, so the end of the change is read from the action's own
    // state in the store.
    QVERIFY(world.waitUntil([&] { return world.store->read(repairActionsProvider).state().isDone(); }));
    QCOMPARE(world.postCount(), 1);
    QVERIFY(world.snacks.isEmpty());
    QVERIFY(world.refreshed.isEmpty());
}

// The test class lives in a .cpp file, so its generated meta-object code has to be included after
// the class for its slots to be found.
VARDELO_TEST_MAIN(OrderDetailActionsTest)
#include "order_detail_actions_test.moc"

// The notification page against the fake server, signed in through the real root: the four
// views, the tile actions of the wide and the narrow form, the tap routes, the refresh, and
// that a refused change is told as a failure and leaves the count alone.
#include "widgets/ui/overlay_host.h"
#include "theme/color_constants.h"
#include "home/home_helpers.h"
#include "pages/notification/notification_list.h"
#include "pages/notification/notification_page.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <nlohmann/json.hpp>



namespace {

// The badge count is read from this path as well as the list. A test that registers one answer
// here therefore feeds both, and polls() rises for either request.
const QString kPageListPath = QStringLiteral("/api/notifications");

// Builds one record in the server's own shape. `is_read` goes out as the number 1 or 0 because the
// client's reader refuses a JSON flag there.
Json pageNotif(qint64 id, const QString& type, bool read, std::optional<qint64> orderId = std::nullopt,
               const QString& title = QStringLiteral("工单通知"))
{
    Json n = Json::object();
    n["id"] = id;
    n["type"] = type.toStdString();
    n["title"] = title.toStdString();
    n["content"] = "车辆 矿A-1024 的工单有新进展";
    n["is_read"] = read ? 1 : 0;
    // Without an order id the key is left out altogether, not sent as null or 0.
    if (orderId)
        n["order_id"] = *orderId;
    n["created_at"] = "2026-12-15T01:00:00";
    return n;
}

// Wraps the records in the answer envelope. `unread` is independent of `items`: several tests pass
// one or two records with a count of 3, so that a count taken from the rows would be noticed.
QByteArray pageListAnswer(const QList<Json>& items, int unread)
{
    Json list = Json::array();
    for (const Json& n : items)
        list.push_back(n);
    Json body = Json::object();
    body["code"] = 200;
    // Each inner pair starts with a string, so nlohmann builds an object with the two keys here
    // and not an array of arrays.
    body["data"] = Json{{"list", list}, {"unread", unread}};
    return jr::dump(body);
}

// Signed in as `role`, the server listing `items`, the page pushed above home and loaded.
struct PageWorld : hometest::World {
    QStringList snacks;

    // Each step feeds `ok` instead of using QVERIFY, which would only return from the constructor
    // and let the test run on. A test must therefore check `ok` before it touches page() or
    // view().
    PageWorld(const QString& role, const QList<Json>& items, int unread, int width = 900)
    {
        // The width picks the form of the tiles: from 600 the wide one with buttons, below it the
        // narrow one that is swiped. The default of 900 is wide.
        root->resize(width, 640);
        // Registered before signing in, so that a request for this path made during sign-in
        // already finds its answer.
        server.on("GET", kPageListPath, FakeResponse::json(pageListAnswer(items, unread)));
        ok = signInAs(role);
        // Connected after the sign-in, so `snacks` holds just the messages shown from here on and
        // tests can compare the whole list.
        QObject::connect(OverlayHost::of(root.get())->snackBars(), &SnackBarQueue::shown,
                [this](const QString& text) { snacks << text; });
        // The count the badge shows, polled once.
        store->read(unreadCountProvider).fetch();
        // The `ok &&` skips the remaining waits once one has failed, so a broken set-up doesn't
        // run into every timeout in turn.
        ok = ok && waitUntil([&] { return unreadCount() == unread; });
        router()->push(QStringLiteral("/notifications"));
        ok = ok && waitUntil([&] { return page() && page()->isVisible(); });
        // Waits for the rows and also for the fetch to end. A set-up request still under way could
        // otherwise be taken for the reload that a test looks for afterwards.
        ok = ok && waitUntil([&, n = items.size()] { return shownRows() == n && !isFetching(); });
    }
    // A destructor body runs before the base class's members are destroyed, so `root` still exists
    // while its requests are brought to an end.
    ~PageWorld() { testsupport::finishRequests(root.get()); }

    bool ok = false;
    // Null until the route has been pushed. view() and the helpers built on it dereference the
    // result unchecked, so they are for use after the page is up.
    NotificationPage* page() const { return root->findChild<NotificationPage*>(); }
    NotificationListView* view() const { return page()->listView(); }
    // Gives -1 while neither the list nor the empty notice is visible, as during loading or over
    // an error. That keeps "no rows yet" apart from 0, which means that the empty notice is really
    // on screen.
    int shownRows() const
    {
        NotificationPage* p = page();
        if (!p)
            return -1;
        // findChild also returns hidden widgets, so it is the visibility that tells which body is
        // shown.
        if (p->findChild<QWidget*>(QStringLiteral("notificationEmpty"))->isVisible())
            return 0;
        return p->listView()->isVisible() ? p->listView()->notificationModel()->rowCount() : -1;
    }
    bool isFetching() const { return store->read(notificationListProvider).isFetching(); }
    // Gives -1 when there is no value yet or the last poll failed. No test expects a count of -1,
    // so a wait on this keeps waiting in those states.
    int unreadCount() const
    {
        const QueryState<int>& s = store->read(unreadCountProvider).state();
        return s.hasValue() && !s.hasError() ? s.value() : -1;
    }
    // The rectangle is in viewport coordinates, which is what clickAt() and swipe() send their
    // events in.
    QRect rowRect(int row) const { return view()->visualRect(view()->model()->index(row, 0)); }
    void clickAt(const QPoint& pos) { QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, pos); }
    // A sideways drag of `dx` across the row, released there.
    void swipe(int row, int dx)
    {
        QWidget* vp = view()->viewport();
        const QPoint start = rowRect(row).center();
        QTest::mousePress(vp, Qt::LeftButton, {}, start);
        // The drag arrives in three growing moves, not one jump: a `dx` of 300 passes 75, 150 and
        // 300, a `dx` of -400 passes -100, -200 and -400.
        for (const int step : {dx / 4, dx / 2, dx}) {
            const QPoint at = start + QPoint(step, 0);
            // Built by hand so that the left button counts as held: a move event has NoButton as
            // its cause and carries the pressed buttons in the argument after it. Without that it
            // would be a hover, not a drag.
            QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
        }
        // Released at the point of the last move, so the release itself adds no distance.
        QTest::mouseRelease(vp, Qt::LeftButton, {}, start + QPoint(dx, 0));
    }
    // The open question, if any (a closed one may linger until deleted).
    ConfirmDialog* dialog() const
    {
        for (ConfirmDialog* d : root->findChildren<ConfirmDialog*>())
            if (!d->isClosed())
                return d;
        return nullptr;
    }
    int sent(const QByteArray& method, const QString& path) const { return server.count(method, path); }
};

// Finds the question by its opening words, as the dialog holds other labels too. With no match it
// returns an empty string, which then fails the caller's comparison with the full text.
QString dialogText(ConfirmDialog* d)
{
    for (QLabel* label : d->findChildren<QLabel*>())
        if (label->text().startsWith(u"确定删除"))
            return label->text();
    return {};
}

} // namespace

// Every test builds its own world, with a fake server and a signed-in root of its own, so no
// routes, counts or messages carry over between tests or data rows. The usual pattern is to set up
// the page, register the answers for the coming change, act, and then wait for the requests and
// the visible result. Answers must be registered before the action, because the reload follows it
// without further prompting.
class NotificationPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void views_data();
    void views();
    void firstLoadThenOldListKeptWhileReloading();
    void dividersUnderAllButTheLast();
    void tapRoutes_data();
    void tapRoutes();
    void tapOnUnreadMarksReadFirst_data();
    void tapOnUnreadMarksReadFirst();
    void wideFormButtons_data();
    void wideFormButtons();
    void swipeRight_data();
    void swipeRight();
    void swipeLeftAsks_data();
    void swipeLeftAsks();
    void markAllRead_data();
    void markAllRead();
    void refreshOverTheList();
    void rowsForScreenReaders();
};

// `shown` is the object name of the body expected on screen. `text` is the exact message for the
// empty and the error body; left empty on an error row, it means that any readable message will
// do.
void NotificationPageTest::views_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown"); // the visible body
    QTest::addColumn<bool>("readAll");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << pageListAnswer({}, 0) << "notificationEmpty" << false << "暂无通知";
    // Nothing is unread here, yet the button is expected: its visibility follows the presence of a
    // list, not the count.
    QTest::newRow("all read still offers read-all")
        << pageListAnswer({pageNotif(1, "new_order", true, 5), pageNotif(2, "urgent", true, 6)}, 0)
        << "notificationList" << true << "";
    QTest::newRow("unread") << pageListAnswer({pageNotif(1, "new_order", false, 5)}, 1) << "notificationList" << true << "";
    QTest::newRow("refused: the message alone") << QByteArray(R"({"code":500,"msg":"服务繁忙"})")
                                                << "notificationError" << false << "服务繁忙";
    QTest::newRow("wrong type: a format failure") << QByteArray(R"({"code":200,"data":{"list":[{"id":"1"}]}})")
                                                  << "notificationError" << false << "";
}

// Uses the plain World, since PageWorld waits for rows or the empty notice and would never become
// ready on the two error answers.
void NotificationPageTest::views()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    QFETCH(bool, readAll);
    QFETCH(QString, text);

    hometest::World w;
    w.server.on("GET", kPageListPath, FakeResponse::json(answer));
    QVERIFY(w.signInAs(QStringLiteral("driver")));
    w.router()->push(QStringLiteral("/notifications"));
    NotificationPage* page = nullptr;
    // The page is looked up anew on each try and kept in `page`, so the pointer is set once the
    // wait has succeeded.
    QVERIFY(w.waitUntil([&] {
        page = w.root->findChild<NotificationPage*>();
        return page && page->findChild<QWidget*>(shown) && page->findChild<QWidget*>(shown)->isVisible();
    }));
    QCOMPARE(page->readAllButton()->isVisible(), readAll);
    // The refresh button is compared with the same flag: both buttons show over a list and neither
    // shows over the empty or the error body.
    QCOMPARE(page->refreshButton()->isVisible(), readAll);
    if (shown == u"notificationEmpty") {
        QCOMPARE(page->findChild<EmptyState*>()->text(), text);
        bool hint = false;
        // Counts just a visible label, because the hint may exist in the page while another body
        // is on top.
        for (QLabel* l : page->findChildren<QLabel*>())
            hint = hint || (l->isVisible() && l->text() == u"新的报修、审批、进度消息将显示在这里");
        QVERIFY(hint);
    }
    if (shown == u"notificationError") {
        const QString error = page->findChild<QLabel*>(QStringLiteral("notificationErrorText"))->text();
        QVERIFY(!error.isEmpty());
        // A user must get a message in words, not the name of an exception type that slipped
        // through.
        QVERIFY(!error.contains(u"Exception"));
        if (!text.isEmpty())
            QCOMPARE(error, text);
        // No retry: F5 and the refresh button do nothing over an error.
        const int before = w.polls();
        // The button is hidden over an error, so it is triggered from code instead of being
        // clicked. The events are then processed to give an unwanted request the chance to be sent
        // before polls() is compared.
        page->refreshButton()->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(w.polls(), before);
    }
    // PageWorld does this in its destructor; with the plain World the test has to do it itself.
    testsupport::finishRequests(w.root.get());
}

// Uses gates to stop the server's answer midway, so that the states between request and answer can
// be looked at without any timing.
void NotificationPageTest::firstLoadThenOldListKeptWhileReloading()
{
    hometest::World w;
    w.server.on("GET", kPageListPath, FakeResponse::json(pageListAnswer({pageNotif(1, "new_order", false, 5)}, 1)));
    QVERIFY(w.signInAs(QStringLiteral("driver")));
    // The gate is put in place only after the sign-in. Held any earlier, it could also stall
    // requests that the sign-in makes for the same path.
    const auto first = FakeGate::create();
    w.server.on("GET", kPageListPath,
                FakeResponse::json(pageListAnswer({pageNotif(1, "new_order", false, 5)}, 1)).heldBy(first));
    w.router()->push(QStringLiteral("/notifications"));
    // Looked up without a wait: the page must exist as soon as push() returns, even if it becomes
    // visible later.
    NotificationPage* page = w.root->findChild<NotificationPage*>();
    QVERIFY(page);
    QVERIFY(w.waitUntil([&] { return page->isVisible(); }));
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("notificationLoading"))->isVisible());
    QVERIFY(!page->readAllButton()->isVisible());
    first->open();
    QVERIFY(w.waitUntil([&] { return page->listView()->isVisible(); }));

    // The server's order, untouched; during the reload the old list stays.
    const auto reload = FakeGate::create();
    // The ids 9, 3, 7 are in neither rising nor falling order, and the read record lies between
    // two unread ones. Sorting by id or by read state would change the sequence checked below.
    w.server.on("GET", kPageListPath,
                FakeResponse::json(pageListAnswer({pageNotif(9, "urgent", false, 1), pageNotif(3, "new_order", true, 2),
                                                   pageNotif(7, "quote_pending", false, 4)},
                                                  2))
                    .heldBy(reload));
    // Invalidating starts the reload once events are processed. The gate holds its answer, so the
    // provider must now report a reload while the one old row is still in the model.
    w.store->invalidate(notificationListProvider);
    QCoreApplication::processEvents();
    QVERIFY(w.store->read(notificationListProvider).isReloading());
    QVERIFY(page->listView()->isVisible());
    QCOMPARE(page->listView()->notificationModel()->rowCount(), 1);
    reload->open();
    QVERIFY(w.waitUntil([&] { return page->listView()->notificationModel()->rowCount() == 3; }));
    // A key is "notif_" followed by the record's id, so the keys show which record stands in which
    // row.
    QStringList keys;
    for (int row = 0; row < 3; ++row)
        keys << page->listView()->model()->index(row, 0).data(NotificationListModel::KeyRole).toString();
    QCOMPARE(keys, (QStringList{"notif_9", "notif_3", "notif_7"}));
    testsupport::finishRequests(w.root.get());
}

// Checks the painted pixels, since a divider is no widget that could be looked up.
void NotificationPageTest::dividersUnderAllButTheLast()
{
    PageWorld w(QStringLiteral("driver"), {pageNotif(1, "new_order", true, 5), pageNotif(2, "urgent", true, 6)}, 0);
    QVERIFY(w.ok);
    const QImage image = w.view()->viewport()->grab().toImage();
    const QColor border = AppColors::border();
    // Allows a difference of up to 11 in each colour channel, so that slight blending at the
    // line's edge doesn't fail the test.
    auto isBorder = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return qAbs(c.red() - border.red()) < 12 && qAbs(c.green() - border.green()) < 12
            && qAbs(c.blue() - border.blue()) < 12;
    };
    // QRect::bottom() is the last pixel row inside the rectangle, top + height - 1, so the divider
    // is looked for within its own row and not in the next one.
    const QRect first = w.rowRect(0);
    const QRect last = w.rowRect(1);
    QVERIFY(isBorder(120, first.bottom()));
    // 61 and 40 lie on either side of the indent: the line must already be there at 61 and must
    // not reach back to 40.
    QVERIFY(isBorder(61, first.bottom()));
    QVERIFY(!isBorder(40, first.bottom())); // indented by 60
    QVERIFY(!isBorder(120, last.bottom()));
}

// Each type has two expected locations, because an order id is needed to open anything. Even
// "assessment_pending", whose target doesn't contain the id, stays on the page without one.
void NotificationPageTest::tapRoutes_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("withId");    // location after a tap on one with order id 42
    QTest::addColumn<QString>("withoutId"); // ... and on one without an order id

    const QString stay = QStringLiteral("/notifications");
    struct Row {
        const char* type;
        const char* target;
    };
    // A null target means that the tap leaves the user on the notification page, even with an
    // order id. The loop below turns it into `stay`.
    const Row rows[] = {
        {"new_order", "/repair/detail/42"},
        {"order_accepted", "/repair/detail/42"},
        {"repair_completed", "/repair/detail/42"},
        {"quote_pending", "/repair/detail/42"},
        {"quote_approved", "/repair/detail/42"},
        {"quote_rejected", "/repair/detail/42"},
        {"urgent", "/repair/detail/42"},
        {"new_external_order", "/external-repair/detail/42"},
        {"machinery_dispatch", "/machinery/detail/42"},
        {"machinery_assigned", "/machinery/detail/42"},
        {"new_machinery", "/machinery/detail/42"},
        {"assessment_pending", "/safety/assessment/pending"},
        {"assessment_approved", "/safety/assessment/detail/42"},
        {"assessment_rejected", "/safety/assessment/detail/42"},
        {"assessment_issued", "/safety/assessment/detail/42"},
        {"progress_update", nullptr},
        {"order_urgent", nullptr},
        {"new_hazard", nullptr},
        {"hazard_assigned", nullptr},
        {"hazard_completed", nullptr},
        {"hazard_verified", nullptr},
        {"hazard_rejected", nullptr},
        {"machinery_revoked", nullptr},
        {"something_else", nullptr},
        {"New_Order", nullptr}, // exact, case-sensitive
    };
    for (const Row& r : rows)
        QTest::addRow("ops %s", r.type) << "ops" << r.type << (r.target ? QString::fromLatin1(r.target) : stay) << stay;
    // The pushed route passes the role guard like any other.
    QTest::newRow("driver assessment_pending") << "driver" << "assessment_pending" << "/home" << stay;
}

// Runs each type twice in a fresh world, with order id 42 and without one. The records are already
// read, so the tap is free of the marking step that tapOnUnreadMarksReadFirst() covers.
void NotificationPageTest::tapRoutes()
{
    QFETCH(QString, role);
    QFETCH(QString, type);
    QFETCH(QString, withId);
    QFETCH(QString, withoutId);

    for (const bool hasId : {true, false}) {
        PageWorld w(role, {pageNotif(1, type, true, hasId ? std::optional<qint64>(42) : std::nullopt)}, 0);
        QVERIFY(w.ok);
        // Taps a quarter of the row's width from its left edge, in the half away from the
        // right-hand end, so that the tile itself is hit.
        w.clickAt(w.rowRect(0).center() - QPoint(w.rowRect(0).width() / 4, 0));
        const QString expected = hasId ? withId : withoutId;
        // There is nothing to wait for when the location should stay as it is, since the condition
        // would hold at once. The events processed below give a wrong push time to happen before
        // the comparison.
        if (expected != u"/notifications")
            QVERIFY2(w.waitUntil([&] { return w.router()->location() == expected; }), qPrintable(w.router()->location()));
        QCoreApplication::processEvents();
        QCOMPARE(w.router()->location(), expected);
        // A read notification is not marked again.
        QCOMPARE(w.sent("PUT", QStringLiteral("/api/notifications/1/read")), 0);
    }
}

// `unreadAfter` starts from a count of 3: an accepted change takes it to 2, a refused one leaves
// it at 3. An empty `opens` means that the tap leads nowhere.
void NotificationPageTest::tapOnUnreadMarksReadFirst_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("putAnswer");
    QTest::addColumn<int>("unreadAfter");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<QString>("opens");

    const QByteArray ok(R"({"code":200})");
    QTest::newRow("marked, then opened") << "quote_pending" << ok << 2 << "" << "/repair/detail/42";
    // Refused: told in the danger colour, the count left to the next poll; the record still opens.
    QTest::newRow("refused, opened all the same") << "quote_pending" << QByteArray(R"({"code":500,"msg":"通知不存在"})")
                                                  << 3 << "通知不存在" << "/repair/detail/42";
    QTest::newRow("progress_update: only marked") << "progress_update" << ok << 2 << "" << "";
    QTest::newRow("new_hazard: only marked") << "new_hazard" << ok << 2 << "" << "";
}

// The answer to the PUT is held at first, which makes the order visible: the tap alone must not
// navigate, and only the answer, good or bad, lets the record open.
void NotificationPageTest::tapOnUnreadMarksReadFirst()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, putAnswer);
    QFETCH(int, unreadAfter);
    QFETCH(QString, snack);
    QFETCH(QString, opens);

    PageWorld w(QStringLiteral("ops"), {pageNotif(42, type, false, 42)}, 3);
    QVERIFY(w.ok);
    // Noted before the tap, so that any later rise in polls() is due to the tap.
    const int listLoads = w.polls();
    const auto answer = FakeGate::create();
    w.server.on("PUT", QStringLiteral("/api/notifications/42/read"), FakeResponse::json(putAnswer).heldBy(answer));
    w.clickAt(w.rowRect(0).center());
    QCoreApplication::processEvents();
    // Nothing opens before the answer.
    QCOMPARE(w.router()->location(), QStringLiteral("/notifications"));
    answer->open();
    QVERIFY(w.waitUntil([&] { return w.sent("PUT", QStringLiteral("/api/notifications/42/read")) == 1; }));
    // The list is reloaded either way.
    QVERIFY(w.waitUntil([&] { return w.polls() > listLoads; }));
    if (!opens.isEmpty())
        QVERIFY(w.waitUntil([&] { return w.router()->location() == opens; }));
    // The list path still answers with an unread count of 3, so the 2 after a success can only be
    // the client's own step down, 3 - 1, and not a number polled from the server.
    QCOMPARE(w.unreadCount(), unreadAfter);
    QCOMPARE(w.snacks, snack.isEmpty() ? QStringList() : QStringList{snack});
    // Without a target the check is that nothing happens, so pending events are run first and the
    // location is compared afterwards.
    if (opens.isEmpty()) {
        QCoreApplication::processEvents();
        QCOMPARE(w.router()->location(), QStringLiteral("/notifications"));
    }
}

// The two rows sit on both sides of the edge: 600 is the first wide width, 599 the last narrow
// one.
void NotificationPageTest::wideFormButtons_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::newRow("600 is wide") << 600 << true;
    QTest::newRow("599 is narrow") << 599 << false;
}

void NotificationPageTest::wideFormButtons()
{
    QFETCH(int, width);
    QFETCH(bool, wide);

    PageWorld w(QStringLiteral("driver"), {pageNotif(1, "new_order", false, 5), pageNotif(2, "urgent", true, 6)}, 1, width);
    QVERIFY(w.ok);
    // Makes sure that the window really took the width. If a minimum size had forced it wider, the
    // row for 599 would test the wrong form.
    QCOMPARE(w.page()->window()->width(), width);
    QCOMPARE(w.view()->isWide(), wide);
    if (!wide) {
        QVERIFY(w.view()->deleteButtonRect(0).isNull());
        // A drag does not move a wide tile; here it does.
        return;
    }
    // A null rectangle stands for a button that the tile doesn't offer. The unread row has both
    // buttons, the read one just the delete button.
    QVERIFY(!w.view()->markReadButtonRect(0).isNull());
    QVERIFY(w.view()->markReadButtonRect(1).isNull()); // read: no "已读"
    QVERIFY(!w.view()->deleteButtonRect(1).isNull());

    w.server.on("PUT", QStringLiteral("/api/notifications/1/read"), FakeResponse::json(R"({"code":200})"));
    w.clickAt(w.view()->markReadButtonRect(0).center());
    // The server's answer still says 1 unread, so reaching 0 shows that the count is lowered on
    // the client after the accepted change.
    QVERIFY(w.waitUntil([&] { return w.unreadCount() == 0; }));
    QCOMPARE(w.router()->location(), QStringLiteral("/notifications")); // not a tap

    // "删除" deletes at once, without a question; a drag moves nothing in the wide form.
    w.swipe(1, -400);
    QCOMPARE(w.view()->swipeOffset(1), 0);
    QVERIFY(!w.dialog());
    w.server.on("DELETE", QStringLiteral("/api/notifications/2"), FakeResponse::json(R"({"code":200})"));
    // The shortened list is registered before the click, because the reload follows the delete and
    // would otherwise bring record 2 back.
    w.server.on("GET", kPageListPath, FakeResponse::json(pageListAnswer({pageNotif(1, "new_order", true, 5)}, 0)));
    w.clickAt(w.view()->deleteButtonRect(1).center());
    QVERIFY(!w.dialog());
    QVERIFY(w.waitUntil([&] { return w.snacks.contains(QStringLiteral("已删除")); }));
    QCOMPARE(w.sent("DELETE", QStringLiteral("/api/notifications/2")), 1);
    // Waits until the reload has ended as well, so the single row is the settled state and not a
    // passing one.
    QVERIFY(w.waitUntil([&] { return w.shownRows() == 1 && !w.isFetching(); }));
}

void NotificationPageTest::swipeRight_data()
{
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("puts");
    QTest::newRow("unread: marked read") << false << 1;
    QTest::newRow("read: nothing") << true << 0;
}

// Swiping right marks an unread row as read and does nothing to a read one. In both cases the row
// returns to its place, no question is asked and no record opens.
void NotificationPageTest::swipeRight()
{
    QFETCH(bool, read);
    QFETCH(int, puts);

    // A width of 500 gives the narrow form, and the count matches the single record: 1 if it is
    // unread, 0 if it is read.
    PageWorld w(QStringLiteral("driver"), {pageNotif(5, "new_order", read, 5)}, read ? 0 : 1, 500);
    QVERIFY(w.ok);
    QVERIFY(!w.view()->isWide());
    w.server.on("PUT", QStringLiteral("/api/notifications/5/read"), FakeResponse::json(R"({"code":200})"));
    w.server.on("GET", kPageListPath, FakeResponse::json(pageListAnswer({pageNotif(5, "new_order", true, 5)}, 0)));
    const int loads = w.polls();
    w.swipe(0, 300);
    QCOMPARE(w.view()->swipeOffset(0), 0); // springs back at once
    if (puts) {
        // Still listed, now read.
        QVERIFY(w.waitUntil([&] { return w.polls() > loads && w.view()->notificationModel()->item(0).isRead; }));
        QCOMPARE(w.shownRows(), 1);
        QCOMPARE(w.unreadCount(), 0);
    }
    // Pending events are run before counting, so that a PUT wrongly sent for a read row, or a
    // second one for an unread row, would be seen.
    QCoreApplication::processEvents();
    QCOMPARE(w.sent("PUT", QStringLiteral("/api/notifications/5/read")), puts);
    QCOMPARE(w.router()->location(), QStringLiteral("/notifications"));
    QVERIFY(!w.dialog());
}

// The cancel and escape rows have an empty delete answer because no DELETE may be sent for them,
// which the test checks at its end.
void NotificationPageTest::swipeLeftAsks_data()
{
    QTest::addColumn<QString>("answer"); // confirm, cancel, escape
    QTest::addColumn<QByteArray>("deleteAnswer");
    QTest::addColumn<bool>("gone");
    QTest::addColumn<QString>("snack");

    QTest::newRow("confirmed") << "confirm" << QByteArray(R"({"code":200})") << true << "已删除";
    QTest::newRow("cancelled") << "cancel" << QByteArray() << false << "";
    QTest::newRow("escape") << "escape" << QByteArray() << false << "";
    QTest::newRow("refused") << "confirm" << QByteArray(R"({"code":500,"msg":"删除太频繁"})") << false << "删除太频繁";
}

// Swiping left opens the question and holds the row aside until it is answered. A confirmed and
// accepted delete removes the row at once; a refusal, cancel or escape puts it back and leaves the
// count at 3.
void NotificationPageTest::swipeLeftAsks()
{
    QFETCH(QString, answer);
    QFETCH(QByteArray, deleteAnswer);
    QFETCH(bool, gone);
    QFETCH(QString, snack);

    PageWorld w(QStringLiteral("driver"),
                {pageNotif(5, "new_order", false, 5, QStringLiteral("新工单")), pageNotif(6, "urgent", true, 6)}, 3, 500);
    QVERIFY(w.ok);
    w.server.on("DELETE", QStringLiteral("/api/notifications/5"), FakeResponse::json(deleteAnswer));
    // After a delete the server lists one and counts one unread: the count is polled again.
    const auto reload = FakeGate::create();
    // The gate keeps any reload from finishing, so the checks after the answer see what the client
    // did by itself.
    w.server.on("GET", kPageListPath, FakeResponse::json(pageListAnswer({pageNotif(6, "urgent", true, 6)}, 1)).heldBy(reload));

    w.swipe(0, -300);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    ConfirmDialog* d = w.dialog();
    QCOMPARE(d->title(), QStringLiteral("删除通知"));
    QCOMPARE(dialogText(d), QStringLiteral("确定删除「新工单」吗？"));
    QCOMPARE(d->confirmButton()->text(), QStringLiteral("删除"));
    QCOMPARE(d->cancelButton()->text(), QStringLiteral("取消"));
    QVERIFY(w.view()->swipeOffset(0) < 0); // held open while asking

    if (answer == u"confirm")
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    else if (answer == u"cancel")
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    else
        QTest::keyClick(d, Qt::Key_Escape);
    // dialog() passes over closed dialogs, so this waits for the closing and not for the object to
    // be deleted.
    QVERIFY(w.waitUntil([&] { return w.dialog() == nullptr; }));

    if (answer == u"confirm") {
        QVERIFY(w.waitUntil([&] { return w.sent("DELETE", QStringLiteral("/api/notifications/5")) == 1; }));
        QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
        QCOMPARE(w.snacks, QStringList{snack});
    }
    // rowOfKey() is negative once the record has left the model, so the comparison reads: still
    // listed exactly when not deleted.
    QCOMPARE(w.view()->notificationModel()->rowOfKey(QStringLiteral("notif_5")) >= 0, !gone);
    if (!gone) {
        QCOMPARE(w.view()->swipeOffset(w.view()->notificationModel()->rowOfKey(QStringLiteral("notif_5"))), 0);
        QCOMPARE(w.unreadCount(), 3);
    } else {
        QCOMPARE(w.view()->notificationModel()->rowCount(), 1); // left at once, before the reload
        reload->open();
        // The server's new count is 1, whereas simply stepping down would give 3 - 1 = 2. Only a
        // fresh poll can therefore satisfy this wait.
        QVERIFY(w.waitUntil([&] { return w.unreadCount() == 1; }));
    }
    if (answer != u"confirm") {
        QCoreApplication::processEvents();
        QCOMPARE(w.sent("DELETE", QStringLiteral("/api/notifications/5")), 0);
        QVERIFY(w.snacks.isEmpty());
    }
    // Lets a reload that is still held, as after a refusal, get its answer before the world ends.
    // After a successful delete the gate is already open and the call changes nothing.
    reload->open();
}

// The count starts at 3: success clears it to 0, a refusal leaves 3. Both outcomes show one
// message, the server's own in the case of a refusal.
void NotificationPageTest::markAllRead_data()
{
    QTest::addColumn<QByteArray>("putAnswer");
    QTest::addColumn<int>("unreadAfter");
    QTest::addColumn<QString>("snack");

    QTest::newRow("done") << QByteArray(R"({"code":200})") << 0 << "全部已读";
    QTest::newRow("refused: the badge stays") << QByteArray(R"({"code":500,"msg":"服务繁忙"})") << 3 << "服务繁忙";
}

// Read-all acts without a question. The page has two unread rows but a count of 3, so the result
// can't be confused with the number of rows.
void NotificationPageTest::markAllRead()
{
    QFETCH(QByteArray, putAnswer);
    QFETCH(int, unreadAfter);
    QFETCH(QString, snack);

    PageWorld w(QStringLiteral("driver"), {pageNotif(1, "new_order", false, 5), pageNotif(2, "urgent", false, 6)}, 3);
    QVERIFY(w.ok);
    w.server.on("PUT", QStringLiteral("/api/notifications/read-all"), FakeResponse::json(putAnswer));
    const int loads = w.polls();
    QVERIFY(!w.dialog());
    QTest::mouseClick(w.page()->readAllButton(), Qt::LeftButton);
    QVERIFY(!w.dialog()); // no question
    QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    QCOMPARE(w.snacks, QStringList{snack});
    // The list path goes on answering 3, so a count of 0 comes from the accepted change itself and
    // not from a poll.
    QCOMPARE(w.unreadCount(), unreadAfter);
    QVERIFY(w.waitUntil([&] { return w.polls() > loads; })); // the list reloads either way
    QCOMPARE(w.sent("PUT", QStringLiteral("/api/notifications/read-all")), 1);
    // The home page under it shows the count the notifier holds.
    QVERIFY(w.waitUntil([&] { return w.root->findChild<HomePage*>()->badgeText() == HomePage::badgeTextFor(unreadAfter); }));
}

// A refresh fetches the list and the count as two separate requests on the same path, so each
// refresh raises polls() by two: first to before + 2, then to before + 4.
void NotificationPageTest::refreshOverTheList()
{
    PageWorld w(QStringLiteral("driver"), {pageNotif(1, "new_order", true, 5)}, 0);
    QVERIFY(w.ok);
    // Both numbers differ from the first answer, rows from 1 to 2 and unread from 0 to 4, so each
    // half of the refresh can be seen on its own.
    w.server.on("GET", kPageListPath,
                FakeResponse::json(pageListAnswer({pageNotif(1, "new_order", true, 5), pageNotif(2, "urgent", false, 6)}, 4)));
    const int before = w.polls();
    QTest::keyClick(w.page(), Qt::Key_F5);
    // The list and the count, both without waiting.
    QVERIFY(w.waitUntil([&] { return w.polls() == before + 2; }));
    QVERIFY(w.waitUntil([&] { return w.shownRows() == 2 && w.unreadCount() == 4; }));
    w.page()->refreshButton()->click();
    QVERIFY(w.waitUntil([&] { return w.polls() == before + 4; }));
}

// Screen readers get no swipe and no painted button, so each row must carry its state in its name
// and its operations as named actions.
void NotificationPageTest::rowsForScreenReaders()
{
    PageWorld w(QStringLiteral("driver"),
                {pageNotif(1, "new_order", false, 5, QStringLiteral("新工单")), pageNotif(2, "urgent", true, 6, QStringLiteral("紧急"))},
                1, 500);
    QVERIFY(w.ok);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.view());
    QVERIFY(list);
    QCOMPARE(list->childCount(), 2);
    QAccessibleInterface* unread = list->child(0);
    QAccessibleInterface* read = list->child(1);
    QVERIFY(unread->text(QAccessible::Name).startsWith(u"新工单"));
    QVERIFY(unread->text(QAccessible::Name).endsWith(u"未读"));
    QCOMPARE(list->indexOfChild(read), 1);
    // The mark-read action is offered for the unread row only, in line with the buttons of the
    // wide form; deleting is offered for the read row too.
    QVERIFY(unread->actionInterface()->actionNames().contains(QStringLiteral("已读")));
    QVERIFY(!read->actionInterface()->actionNames().contains(QStringLiteral("已读")));
    QVERIFY(read->actionInterface()->actionNames().contains(QStringLiteral("删除")));

    // The narrow form's delete asks, as the swipe does.
    read->actionInterface()->doAction(QStringLiteral("删除"));
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    QCOMPARE(dialogText(w.dialog()), QStringLiteral("确定删除「紧急」吗？"));
    QTest::mouseClick(w.dialog()->cancelButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() == nullptr; }));
    // After cancelling, the row must be back in place, just as when the question was opened by a
    // swipe.
    QCOMPARE(w.view()->swipeOffset(1), 0);

    w.server.on("PUT", QStringLiteral("/api/notifications/1/read"), FakeResponse::json(R"({"code":200})"));
    unread->actionInterface()->doAction(QStringLiteral("已读"));
    QVERIFY(w.waitUntil([&] { return w.sent("PUT", QStringLiteral("/api/notifications/1/read")) == 1; }));
}

VARDELO_TEST_MAIN(NotificationPageTest)
#include "notification_page_test.moc"
